#include "voice/voice_engine.h"

#include <new>

#include "base/zelbase.h"
#include "dsp/core/memory.h"
#include "voice/devices/wave_out_mixer.h"
#include "voice/dsp/dtmf_tone.h"

CVoiceEngine::CVoiceEngine(IConferencer* pConferencer)
    : m_pEngine(new (std::nothrow) CVoipTransport(pConferencer)) {}

CVoiceEngine::~CVoiceEngine() { ReleaseMixer(); }

// One reference at most: a second Stop, or a Stop after a failed Start,
// must not take away a reference another player holds on the device.
void CVoiceEngine::AcquireMixer(int nDevice) {
  if (m_bHoldsMixer) return;
  AcquireWaveOutMixer(nDevice, m_pLog);
  m_bHoldsMixer = true;
}

void CVoiceEngine::ReleaseMixer() {
  if (!m_bHoldsMixer) return;
  ReleaseWaveOutMixer(m_nSpeakerDevice, m_pEngine.get());
  m_bHoldsMixer = false;
}

bool CVoiceEngine::Init(CZelBase* pLog, CSyncObject* pFrameLock, const GUID* pSession, const char* pszProfile,
                        int nHeaderRoom, int nOverhead, int nMicDevice, int nSpeakerDevice, void* pEventUser,
                        TEventCallback pEventCallback, TFrameOutCallback pFrameOut, bool bMixerControl) {
  if (!m_pEngine) return false;
  m_pLog = pLog;
  if (pszProfile) m_pEngine->SupplyConfiguration(pszProfile);
  // The application's log file stays: a call never deletes it.
  ReleaseMixer();
  m_bMixerControl = bMixerControl;
  m_nSpeakerDevice = nSpeakerDevice;
  const bool bOk = m_pEngine->Init(pLog, pFrameLock, pSession, nHeaderRoom, nOverhead, nMicDevice, nSpeakerDevice,
                                   pEventUser, pFrameOut, nullptr, pEventCallback, bMixerControl);
  if (bOk && m_bMixerControl) AcquireMixer(nSpeakerDevice);
  return bOk;
}

bool CVoiceEngine::InitConference(CZelBase* pLog, CSyncObject* pFrameLock, const char* pszProfile, int nHeaderRoom,
                                  int nOverhead, int nMicDevice, int nSpeakerDevice, void* pEventUser,
                                  TEventCallback pEventCallback, TConferenceFrameOutCallback pFrameOut,
                                  bool bMixerControl) {
  if (!m_pEngine) return false;
  ReleaseMixer();
  m_bMixerControl = bMixerControl;
  m_nSpeakerDevice = nSpeakerDevice;
  m_pLog = pLog;
  const bool bOk = m_pEngine->InitConference(pLog, pFrameLock, pszProfile, nHeaderRoom, nOverhead, nMicDevice,
                                             nSpeakerDevice, pEventUser, pFrameOut, pEventCallback, bMixerControl);
  if (bOk && m_bMixerControl) AcquireMixer(nSpeakerDevice);
  return bOk;
}

bool CVoiceEngine::Start(int nCodec, void* pFrameOutUser) {
  if (!m_pEngine) return false;
  // Opening the playout device clears its mute: a mute set before the
  // start is put back afterwards.
  const bool bMuted = m_pEngine->IsSpeakerMuted();
  const bool bOk = m_pEngine->Start(nCodec, pFrameOutUser);
  if (!bOk && m_bMixerControl) ReleaseMixer();
  if (bMuted) m_pEngine->MuteSpeaker(true);
  return bOk;
}

bool CVoiceEngine::Stop() {
  if (!m_pEngine) return false;
  const bool bOk = m_pEngine->Stop();
  if (m_bMixerControl) ReleaseMixer();
  return bOk;
}

bool CVoiceEngine::IsInitialized() const { return m_pEngine && m_pEngine->IsInitialized(); }
bool CVoiceEngine::IsStarted() const { return m_pEngine && m_pEngine->IsStarted(); }

bool CVoiceEngine::ChangeDevice(int nMicDevice, int nSpeakerDevice) {
  if (!m_pEngine) return false;
  if (m_bMixerControl) ReleaseMixer();
  const bool bOk = m_pEngine->ChangeDevice(nMicDevice, nSpeakerDevice);
  if (m_bMixerControl) {
    if (bOk) m_nSpeakerDevice = nSpeakerDevice;
    AcquireMixer(m_nSpeakerDevice);
  }
  return bOk;
}

bool CVoiceEngine::ChangeCodec(int nCodec) { return m_pEngine && m_pEngine->ChangeCodec(nCodec); }

void CVoiceEngine::WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence) {
  if (m_pEngine) m_pEngine->WriteFrame(pData, nLength, nSequence);
}

void CVoiceEngine::MuteMicrophone(bool bMute) {
  if (m_pEngine && m_pEngine->IsInitialized()) m_pEngine->MuteMicrophone(bMute);
}

bool CVoiceEngine::IsMicrophoneMuted() const {
  return m_pEngine && m_pEngine->IsInitialized() && m_pEngine->IsMicrophoneMuted();
}

void CVoiceEngine::MuteSpeaker(bool bMute) {
  if (m_pEngine) m_pEngine->MuteSpeaker(bMute);
}

bool CVoiceEngine::IsSpeakerMuted() const { return m_pEngine && m_pEngine->IsSpeakerMuted(); }

bool CVoiceEngine::InsertSound(const int16_t* pSamples, int nLength, int nSampleRate, bool bRepeat,
                               uint32_t nCookie) {
  const TWaveFormat format = MakePcmFormat(false, uint32_t(nSampleRate), 16);
  return InsertSound(reinterpret_cast<const uint8_t*>(pSamples), nLength, &format, bRepeat, nCookie);
}

bool CVoiceEngine::InsertSound(const uint8_t* pData, int nLength, const TWaveFormat* pFormat, bool bRepeat,
                               uint32_t nCookie) {
  if (!m_pEngine || !m_pEngine->IsInitialized()) return false;
  return m_pEngine->InsertSound(pData, nLength, pFormat, bRepeat, nCookie);
}

void CVoiceEngine::StopSoundInsertion() {
  if (m_pEngine && m_pEngine->IsInitialized()) m_pEngine->StopSoundInsertion();
}

bool CVoiceEngine::InsertTone(char cTone, uint32_t nCookie) {
  if (!m_pEngine) return false;
  int16_t* pSamples = nullptr;
  int nCount = 0;
  if (!GenerateDtmfTone(cTone, m_pEngine->GetEngineRate(), &pSamples, &nCount)) return false;
  const bool bOk = InsertSound(pSamples, nCount * 2, m_pEngine->GetEngineRate(), false, nCookie);
  ippsFree(pSamples);
  return bOk;
}

void CVoiceEngine::StartSilenceTicker() {
  if (m_pEngine && m_pEngine->IsInitialized()) m_pEngine->StartSilenceTicker();
}

void CVoiceEngine::StopSilenceTicker() {
  if (m_pEngine && m_pEngine->IsInitialized()) m_pEngine->StopSilenceTicker();
}

bool CVoiceEngine::StartRecordingToFile(const char* pszFileName) {
  return m_pEngine && m_pEngine->GetAudioComputation().StartRecordingToFile(pszFileName);
}

void CVoiceEngine::StopRecordingToFile() {
  if (m_pEngine) m_pEngine->GetAudioComputation().StopRecordingToFile();
}

bool CVoiceEngine::StartConversationRecording(const char* pszFileName) {
  return m_pEngine && m_pEngine->GetAudioComputation().StartConversationRecording(pszFileName);
}

void CVoiceEngine::StopConversationRecording() {
  if (m_pEngine) m_pEngine->GetAudioComputation().StopConversationRecording();
}

void CVoiceEngine::EnableEchoCancellation(bool bOn) {
  if (m_pEngine) m_pEngine->GetAudioComputation().EnableEchoCancellation(bOn);
}

bool CVoiceEngine::IsEchoCancellationEnabled() const {
  return m_pEngine && m_pEngine->GetAudioComputation().IsEchoCancellationEnabled();
}

void CVoiceEngine::FreezeEchoAdaptation(bool bOn) {
  if (m_pEngine) m_pEngine->GetAudioComputation().GetEchoCanceler().FreezeAdaptation(bOn);
}

bool CVoiceEngine::IsEchoAdaptationFrozen() const {
  return m_pEngine && m_pEngine->GetAudioComputation().GetEchoCanceler().IsAdaptationFrozen();
}

void CVoiceEngine::SetEchoSwitch2(bool bOn) {
  if (m_pEngine) m_pEngine->GetAudioComputation().GetEchoCanceler().SetSwitch2(bOn);
}

bool CVoiceEngine::GetEchoSwitch2() const {
  return m_pEngine && m_pEngine->GetAudioComputation().GetEchoCanceler().GetSwitch2();
}

void CVoiceEngine::SetEchoSwitch3(bool bOn) {
  if (m_pEngine) m_pEngine->GetAudioComputation().GetEchoCanceler().SetSwitch3(bOn);
}

bool CVoiceEngine::GetEchoSwitch3() const {
  return m_pEngine && m_pEngine->GetAudioComputation().GetEchoCanceler().GetSwitch3();
}

void CVoiceEngine::SetEchoSwitch4(bool bOn) {
  if (m_pEngine) m_pEngine->GetAudioComputation().GetEchoCanceler().SetSwitch4(bOn);
}

bool CVoiceEngine::GetEchoSwitch4() const {
  return m_pEngine && m_pEngine->GetAudioComputation().GetEchoCanceler().GetSwitch4();
}

void CVoiceEngine::GetEchoFilter(float* pBuffer, int nMaxCount, int* pCount) {
  if (m_pEngine)
    m_pEngine->GetAudioComputation().GetEchoFilter(pBuffer, nMaxCount, pCount);
  else if (pCount)
    *pCount = 0;
}

void CVoiceEngine::GetStatistics(TVoiceStatistics& statistics) {
  if (m_pEngine)
    m_pEngine->GetStatistics(statistics);
  else
    statistics = TVoiceStatistics{};
}

void CVoiceEngine::ResetStatistics() {
  if (m_pEngine) m_pEngine->ResetStatistics();
}

void CVoiceEngine::GetLevels(float* pMicPeak, float* pMicPower, float* pSpeakerPeak, float* pSpeakerPower) {
  if (m_pEngine) {
    m_pEngine->GetAudioComputation().GetLevels(pMicPeak, pMicPower, pSpeakerPeak, pSpeakerPower);
    return;
  }
  *pMicPeak = *pMicPower = *pSpeakerPeak = *pSpeakerPower = 0.0f;
}

void CVoiceEngine::DumpPlayout(bool bOn, const char* pszFileName) {
  if (m_pEngine) m_pEngine->GetJitterBuffer().DumpPlayout(bOn, pszFileName);
}

void CVoiceEngine::DumpEcStates(bool bOn, const char* pszFileName) {
  if (m_pEngine) m_pEngine->GetAudioComputation().DumpEcStates(bOn, pszFileName);
}

void CVoiceEngine::DumpEcDtd(bool bOn, const char* pszFileName) {
  if (m_pEngine) m_pEngine->GetAudioComputation().DumpEcDtd(bOn, pszFileName);
}

void CVoiceEngine::DumpEcPerform(bool bOn, const char* pszFileName) {
  if (m_pEngine) m_pEngine->GetAudioComputation().DumpEcPerform(bOn, pszFileName);
}

void CVoiceEngine::DumpMicSpeaker(bool bOn, const char* pszFileName) {
  if (m_pEngine) m_pEngine->GetAudioComputation().DumpMicSpeaker(bOn, pszFileName);
}

void CVoiceEngine::DumpVadA(bool bOn, const char* pszFileName) {
  if (m_pEngine) m_pEngine->GetAudioComputation().GetEchoCanceler().DumpMicDetector(bOn, pszFileName);
}

void CVoiceEngine::DumpVadB(bool bOn, const char* pszFileName) {
  if (m_pEngine) m_pEngine->GetAudioComputation().GetEchoCanceler().DumpSpeakerDetector(bOn, pszFileName);
}

CString CVoiceEngine::GetConfiguration() { return m_pEngine ? m_pEngine->GetConfiguration() : CString(); }

void CVoiceEngine::SupplyConfiguration(const char* pszText) {
  if (m_pEngine) m_pEngine->SupplyConfiguration(pszText);
}

void CVoiceEngine::GetProfileVersion(int& nHigh, int& nLow) {
  nHigh = CCalibrationProfile::kVersionHigh;
  nLow = CCalibrationProfile::kVersionLow;
}

bool CVoiceEngine::AddConferenceStream(void* pUser, int nCodec, int& nStream) {
  return m_pEngine && m_pEngine->AddConferenceStream(pUser, nCodec, nStream);
}

void CVoiceEngine::ActivateConferenceStream(int nStream) {
  if (m_pEngine) m_pEngine->ActivateConferenceStream(nStream);
}

void CVoiceEngine::RemoveConferenceStream(int nStream, void** ppUser) {
  if (m_pEngine) m_pEngine->RemoveConferenceStream(nStream, ppUser);
}

void CVoiceEngine::WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) {
  if (m_pEngine) m_pEngine->WriteConferenceFrame(nStream, pData, nLength, nSequence);
}

bool CVoiceEngine::ChangeConferenceCodec(int nStream, int nCodec) {
  return m_pEngine && m_pEngine->ChangeConferenceCodec(nStream, nCodec);
}

void CVoiceEngine::GetConferenceStreamStatistics(int nStream, TConferenceStreamStatistics& statistics) {
  if (m_pEngine)
    m_pEngine->GetConferenceStreamStatistics(nStream, statistics);
  else
    statistics = TConferenceStreamStatistics{};
}
