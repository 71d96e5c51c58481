// CVoiceEngine: the one object through which the program drives a voice
// engine. A call, the conference call and the audio test each create one.
// It owns exactly one engine object (CVoipTransport) and forwards every
// operation to it; without the engine object every operation does nothing
// and answers false, zero or an empty string. While its mixer-control flag
// is set it holds one reference of the wave-out mixer of its speaker device
// (AcquireWaveOutMixer and ReleaseWaveOutMixer).
//
// The owner serialises its calls (a call makes them under the kernel lock,
// which is also the engine's frame lock).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "afx/afxstr.h"
#include "voice/voice_statistics.h"
#include "voice/voip_transport.h"
#include "voice/wave_format.h"

class CSyncObject;
class CZelBase;

class CVoiceEngine {
 public:
  // The wave-out mixer of one device (devices/wave_out_mixer.h).
  class CWaveOutMixer;

  typedef CVoipTransport::TFrameOutCallback TFrameOutCallback;
  typedef CVoipTransport::TConferenceFrameOutCallback TConferenceFrameOutCallback;
  typedef CVoipTransport::TEventCallback TEventCallback;

  // The conferencer of the conference subsystem unless one is given (tests).
  explicit CVoiceEngine(IConferencer* pConferencer = nullptr);
  CVoiceEngine(const CVoiceEngine&) = delete;
  CVoiceEngine& operator=(const CVoiceEngine&) = delete;
  ~CVoiceEngine();

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, const GUID* pSession, const char* pszProfile, int nHeaderRoom,
            int nOverhead, int nMicDevice, int nSpeakerDevice, void* pEventUser, TEventCallback pEventCallback,
            TFrameOutCallback pFrameOut, bool bMixerControl);
  bool InitConference(CZelBase* pLog, CSyncObject* pFrameLock, const char* pszProfile, int nHeaderRoom,
                      int nOverhead, int nMicDevice, int nSpeakerDevice, void* pEventUser,
                      TEventCallback pEventCallback, TConferenceFrameOutCallback pFrameOut, bool bMixerControl);
  bool Start(int nCodec, void* pFrameOutUser);
  bool Stop();
  bool IsInitialized() const;
  bool IsStarted() const;
  bool ChangeDevice(int nMicDevice, int nSpeakerDevice);
  bool ChangeCodec(int nCodec);
  void WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence);

  void MuteMicrophone(bool bMute);
  bool IsMicrophoneMuted() const;
  void MuteSpeaker(bool bMute);
  bool IsSpeakerMuted() const;
  bool InsertSound(const int16_t* pSamples, int nLength, int nSampleRate, bool bRepeat, uint32_t nCookie);
  bool InsertSound(const uint8_t* pData, int nLength, const TWaveFormat* pFormat, bool bRepeat, uint32_t nCookie);
  void StopSoundInsertion();
  // A DTMF key tone (0-9, *, #, A-D) at the engine rate.
  bool InsertTone(char cTone, uint32_t nCookie);
  void StartSilenceTicker();
  void StopSilenceTicker();
  bool StartRecordingToFile(const char* pszFileName);
  void StopRecordingToFile();
  bool StartConversationRecording(const char* pszFileName);
  void StopConversationRecording();
  void EnableEchoCancellation(bool bOn);
  bool IsEchoCancellationEnabled() const;
  void FreezeEchoAdaptation(bool bOn);
  bool IsEchoAdaptationFrozen() const;
  void SetEchoSwitch2(bool bOn);
  bool GetEchoSwitch2() const;
  void SetEchoSwitch3(bool bOn);
  bool GetEchoSwitch3() const;
  void SetEchoSwitch4(bool bOn);
  bool GetEchoSwitch4() const;
  void SetEchoSwitch5(bool) {}
  bool GetEchoSwitch5() const { return false; }
  void GetEchoFilter(float* pBuffer, int nMaxCount, int* pCount);
  void GetStatistics(TVoiceStatistics& statistics);
  void ResetStatistics();
  void GetLevels(float* pMicPeak, float* pMicPower, float* pSpeakerPeak, float* pSpeakerPower);
  void DumpPlayout(bool bOn, const char* pszFileName);
  void DumpEcStates(bool bOn, const char* pszFileName);
  void DumpEcDtd(bool bOn, const char* pszFileName);
  void DumpEcPerform(bool bOn, const char* pszFileName);
  void DumpMicSpeaker(bool bOn, const char* pszFileName);
  void DumpVadA(bool bOn, const char* pszFileName);
  void DumpVadB(bool bOn, const char* pszFileName);
  CString GetConfiguration();
  void SupplyConfiguration(const char* pszText);
  static void GetProfileVersion(int& nHigh, int& nLow);

  bool AddConferenceStream(void* pUser, int nCodec, int& nStream);
  void ActivateConferenceStream(int nStream);
  void RemoveConferenceStream(int nStream, void** ppUser);
  void WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence);
  bool ChangeConferenceCodec(int nStream, int nCodec);
  void GetConferenceStreamStatistics(int nStream, TConferenceStreamStatistics& statistics);

  CVoipTransport* GetTransport() const { return m_pEngine.get(); }

 private:
  void AcquireMixer(int nDevice);
  void ReleaseMixer();

  std::unique_ptr<CVoipTransport> m_pEngine;
  CZelBase* m_pLog = nullptr;
  bool m_bMixerControl = true;
  int m_nSpeakerDevice = -1;
  bool m_bHoldsMixer = false;
};
