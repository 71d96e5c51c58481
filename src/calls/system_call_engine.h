// CSystemCallEngine: a call's voice engine in the program, the calls'
// engine interface over the voice engine on the real devices.
//
// The calls hand the engine their log sink as an untyped pointer; in the
// program it is always the call's log object (a CZelBase) or null.
//
// Core Audio needs COM on the thread that opens the devices, so every
// entry point that may open them (Init, Start, ChangeDevice) first makes
// sure COM is initialised on the calling thread.
#pragma once

#include <winsock2.h>

#include "calls/call_services.h"
#include "voice/voice_engine.h"

class CSystemCallEngine final : public ICallEngine {
 public:
  CSystemCallEngine() = default;

  bool Init(const TSetup& setup, TFrameCallback pfnFrame) override;
  bool InitConference(const TSetup& setup, TConferenceFrameCallback pfnFrame) override;
  bool IsInitialized() override { return m_engine.IsInitialized(); }
  bool IsStarted() override { return m_engine.IsStarted(); }
  bool Start(uint32_t nCodec, void* pFrameUser) override;
  bool Stop() override { return m_engine.Stop(); }
  bool ChangeDevice(int nMicDevice, int nSpeakerDevice) override;
  bool ChangeCodec(uint32_t nCodec) override { return m_engine.ChangeCodec(int(nCodec)); }
  void WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence) override {
    m_engine.WriteFrame(pData, nLength, nSequence);
  }
  void MuteMicrophone(bool bMute) override { m_engine.MuteMicrophone(bMute); }
  void MuteSpeaker(bool bMute) override { m_engine.MuteSpeaker(bMute); }
  bool InsertSound(const TCallSound& sound, bool bRepeat, uint32_t nCookie) override;
  void StopSoundInsertion() override { m_engine.StopSoundInsertion(); }
  bool InsertTone(char cTone, uint32_t nCookie) override { return m_engine.InsertTone(cTone, nCookie); }
  void StartSilenceTicker() override { m_engine.StartSilenceTicker(); }
  void StopSilenceTicker() override { m_engine.StopSilenceTicker(); }
  void GetStatistics(TCallMediaStatistics& statistics) override;
  void GetLevels(float& fMicPeak, float& fMicPower, float& fSpeakerPeak, float& fSpeakerPower) override {
    m_engine.GetLevels(&fMicPeak, &fMicPower, &fSpeakerPeak, &fSpeakerPower);
  }
  void GetEchoFilter(float* pBuffer, int nMaxCount, int& nCount) override {
    m_engine.GetEchoFilter(pBuffer, nMaxCount, &nCount);
  }
  void DumpMicSpeaker(bool bOn, const char* pszFile) override { m_engine.DumpMicSpeaker(bOn, pszFile); }
  void DumpEcPerform(bool bOn, const char* pszFile) override { m_engine.DumpEcPerform(bOn, pszFile); }
  void DumpEcStates(bool bOn, const char* pszFile) override { m_engine.DumpEcStates(bOn, pszFile); }
  void DumpEcDtd(bool bOn, const char* pszFile) override { m_engine.DumpEcDtd(bOn, pszFile); }
  CString GetConfiguration() override { return m_engine.GetConfiguration(); }
  bool AddConferenceStream(void* pUser, uint32_t nCodec, int& nStream) override {
    return m_engine.AddConferenceStream(pUser, int(nCodec), nStream);
  }
  void ActivateConferenceStream(int nStream) override { m_engine.ActivateConferenceStream(nStream); }
  void RemoveConferenceStream(int nStream) override {
    void* pUser = nullptr;
    m_engine.RemoveConferenceStream(nStream, &pUser);
  }
  void WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) override {
    m_engine.WriteConferenceFrame(nStream, pData, nLength, nSequence);
  }

  CVoiceEngine& Engine() { return m_engine; }

 private:
  CVoiceEngine m_engine;
};
