// CVoipTransport: the voice engine itself. It owns every part of the engine
// and wires them together: the capture (the wave-in microphone, or the
// Core Audio capture on Windows versions above 5), the playout (the wave-out
// speaker or the Core Audio renderer), the send-side processing, the jitter
// buffer, the DTMF detector, the callback events thread, the conferencer
// with its two resamplers, the vocoder and the calibration profile.
//
// Frames move in 20 ms of 16-bit mono samples at the engine rate (the
// codec's, or 16000 Hz in a conference). The send path runs on the capture
// thread with the owner's frame lock held: OnMicFrame, the send-side
// processing, SendEncodedFrame, DeliverFrame, the frame-out callback. The
// receive path, WriteFrame, runs on the owner's thread: length check,
// decoding, DTMF detection, the jitter buffer's put.
//
// Stopping: every engine thread takes the frame lock only through one wait
// together with its stop event (frame_lock.h), and Stop raises a stopping
// flag that the send path checks before it calls out, so the owner may
// stop the engine while it holds the frame lock, and no frame leaves an
// engine that is stopping.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "afx/afxstr.h"
#include "base/zelbase.h"
#include "codecs/vocoder.h"
#include "xml/xml_text_doc.h"
#include "voice/audio_transport.h"
#include "voice/calibration_profile.h"
#include "voice/callback_events.h"
#include "voice/conferencer.h"
#include "voice/devices/capture_owner.h"
#include "voice/devices/core_audio_play.h"
#include "voice/devices/core_audio_record.h"
#include "voice/devices/wave_in_microphone.h"
#include "voice/devices/wave_out_speaker.h"
#include "voice/dsp/audio_computation.h"
#include "voice/dsp/integer_resampler.h"
#include "voice/dtmf_detector.h"
#include "voice/jitter_buffer.h"
#include "voice/voice_statistics.h"

class CSyncObject;

class CVoipTransport : public CZelBase, public IAudioTransport, public ICaptureOwner {
 public:
  // The frame comes with the header room free in front of the encoded
  // bytes, for the owner to write its packet header into.
  typedef void (*TFrameOutCallback)(void* pUser, uint8_t* pData, int nLength);
  typedef void (*TConferenceFrameOutCallback)(void* pUser, int nStream, uint8_t* pData, int nLength);
  typedef CCallbackEvents::TEventCallback TEventCallback;

  static constexpr int kDecodeBufferBytes = 1466;
  static constexpr int kSendBufferBytes = 1470;
  static constexpr int kConferenceRate = 16000;

  // The conferencer of the conference subsystem unless one is given (tests).
  explicit CVoipTransport(IConferencer* pConferencer = nullptr);
  CVoipTransport(const CVoipTransport&) = delete;
  CVoipTransport& operator=(const CVoipTransport&) = delete;
  ~CVoipTransport() override;

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, const GUID* pSession, int nHeaderRoom, int nOverhead,
            int nMicDevice, int nSpeakerDevice, void* pEventUser, TFrameOutCallback pFrameOut,
            TConferenceFrameOutCallback pConferenceFrameOut, TEventCallback pEventCallback, bool bMixerControl);
  bool InitConference(CZelBase* pLog, CSyncObject* pFrameLock, const char* pszProfile, int nHeaderRoom,
                      int nOverhead, int nMicDevice, int nSpeakerDevice, void* pEventUser,
                      TConferenceFrameOutCallback pConferenceFrameOut, TEventCallback pEventCallback,
                      bool bMixerControl);
  bool Start(int nCodec, void* pFrameOutUser);
  bool Stop();
  bool ChangeCodec(int nCodec);
  bool ChangeDevice(int nMicDevice, int nSpeakerDevice);
  bool IsInitialized() const { return m_bInitialized; }
  bool IsStarted() const { return m_bStarted; }

  // The receive path: one received codec frame.
  void WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence);
  // The send path's steps (capture thread, frame lock held).
  void OnMicFrame(int16_t* pSamples, int nBytes, uint32_t nTimeLow, uint32_t nTimeHigh, bool bReplaced) override;
  void SendEncodedFrame(int16_t* pSamples, int nBytes) override;
  void DeliverFrame(bool bFromConferencer, uint8_t* pData, int nLength, void* pUser, int nStream);
  void OnSoundInsertionEnd(int nKind, uint32_t nCookie) override;
  void OnMicFramesSkipped(int nFrames) override;

  void MuteMicrophone(bool bMute);
  bool IsMicrophoneMuted() const;
  void MuteSpeaker(bool bMute);
  bool IsSpeakerMuted() const;
  bool InsertSound(const uint8_t* pData, int nLength, const TWaveFormat* pFormat, bool bRepeat, uint32_t nCookie);
  void StopSoundInsertion();
  void StartSilenceTicker();
  void StopSilenceTicker();
  void GetStatistics(TVoiceStatistics& statistics);
  void ResetStatistics() { m_jitterBuffer.ResetStatistics(); }
  CString GetConfiguration() { return m_profile.GetConfiguration(m_profileDocument); }
  void SupplyConfiguration(const char* pszText) { m_profile.SupplyConfiguration(m_profileDocument, pszText, this); }

  // Conference entry points; nothing (or false) outside conference mode.
  bool AddConferenceStream(void* pUser, int nCodec, int& nStream);
  void ActivateConferenceStream(int nStream);
  void RemoveConferenceStream(int nStream, void** ppUser);
  void WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence);
  bool ChangeConferenceCodec(int nStream, int nCodec);
  void GetConferenceStreamStatistics(int nStream, TConferenceStreamStatistics& statistics);

  // IAudioTransport: what the send-side processing asks of the engine.
  CZelBase* GetLog() override { return this; }
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) override;
  bool GetMicClockRatio(double& fRatio) override;
  bool GetSpeakerClockRatio(double& fRatio) override;
  uint32_t GetSpeakerStalledBytes() override;
  uint32_t GetSpeakerStallPosition() override;
  uint32_t GetSpeakerPlayedOnFrom() override;
  bool TracksSpeakerStalls() override { return !m_bUseCoreAudio; }
  const int16_t* GetLastSpeakerFrame(uint32_t nPosition, bool* pBeyond, bool* pUnderrunEnded) override;
  const int16_t* GetLastSpeakerFrameMix(uint32_t nPosition, bool* pBeyond, bool* pUnderrunEnded) override;
  bool SpeakerWasGivenUpTo(uint32_t nPosition) override;
  void SetMicVolume(uint16_t nVolume) override;
  void SetMicBoost(bool bOn) override;
  bool MicHasBoost() override;
  void WriteReceivedFrame(const int16_t* pSamples, int nBytes, uint16_t nSequence, int nPayloadLength) override;
  IConferenceMixing* GetConferenceMixing() override { return m_pConferencer.get(); }
  CCalibrationProfile& GetCalibrationProfile() override { return m_profile; }
  bool UsesFineDriftThreshold() override { return m_bUseCoreAudio; }

  // ICaptureOwner
  CZelBase* GetCaptureLog() override { return this; }
  CCalibrationProfile* GetCaptureProfile() override { return &m_profile; }

  // The parts, for the facade and for tests.
  CAudioComputation& GetAudioComputation() { return m_audio; }
  CJitterBuffer& GetJitterBuffer() { return m_jitterBuffer; }
  bool UsesCoreAudio() const { return m_bUseCoreAudio; }
  bool IsCaptureRunning() const;
  int GetEngineRate() const { return m_nEngineRate; }
  int GetFrameBytes() const { return m_nFrameBytes; }
  int GetCodec() const { return m_nCodec; }
  const CString& GetDevicePairKey() const { return m_devicePairKey; }
  const CString& GetMicDeviceName() const { return m_micName; }
  const CString& GetSpeakerDeviceName() const { return m_speakerName; }
  bool IsConferenceMode() const { return m_bConferenceMode; }
  int GetMainConferenceStream() const { return m_nMainStream; }

 private:
  static void OnConferenceFrame(void* pEngine, void* pUser, int nStream, uint8_t* pData, int nLength);
  CJitterBufferPlayout* Playout();
  bool StartCapture();
  bool InitCapture();
  void ReopenVocoder(int nCodec);
  void TakeMainStream(int nStream);

  GUID m_session = {};
  std::atomic<bool> m_bInitialized{false};
  std::atomic<bool> m_bStarted{false};
  std::atomic<bool> m_bStopping{false};
  TFrameOutCallback m_pFrameOut = nullptr;
  void* m_pFrameOutUser = nullptr;
  TEventCallback m_pEventCallback = nullptr;
  void* m_pEventUser = nullptr;
  CZelBase* m_pLogSink = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  int m_nMicDevice = -1;
  int m_nSpeakerDevice = -1;
  CString m_micName;
  CString m_speakerName;
  int m_nEngineRate = 0;
  int m_nOverhead = 0;
  int m_nHeaderRoom = 0;
  int m_nCodec = 0;
  std::atomic<bool> m_bPaused{false};
  bool m_bMixerControl = false;
  CMicrophone m_microphone;
  CSpeaker_waveout m_speaker;
  CWmAudio_Play m_corePlay;
  CWmAudio_Record m_coreRecord;
  bool m_bUseCoreAudio = false;
  CAudioComputation m_audio;
  CJitterBuffer m_jitterBuffer;
  CXmlTextDoc m_profileDocument;
  CString m_devicePairKey;
  CCalibrationProfile m_profile;
  CDtmfDetector m_dtmf;
  CCallbackEvents m_events;
  uint32_t m_nLastPlayoutDelay = 0;
  TConferenceFrameOutCallback m_pConferenceFrameOut = nullptr;
  std::unique_ptr<IConferencer> m_pConferencer;
  CIntegerResampler m_conferenceUp;
  CIntegerResampler m_conferenceDown;
  int16_t m_aConferenceWork[320] = {};  // two halves: a decoded and a downsampled narrowband frame
  int m_nMainStream = -1;
  bool m_bConferenceMode = false;
  bool m_bNarrowband = false;
  int m_nFrameBytes = 0;
  CVocoderPtr m_vocoder;
  int16_t m_aDecode[kDecodeBufferBytes / 2] = {};
  uint8_t m_aSend[kSendBufferBytes] = {};
};
