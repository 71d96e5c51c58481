#include "options/audio_test.h"

#include <cstdarg>
#include <cstdio>

#include "base/zelbase.h"
#include "options/diag_log.h"
#include "options/audio_test_states.h"

namespace {

CAudioTest::CState* NullState() { return CAudioTest::CStateNull::GetInstance(); }
CAudioTest::CState* InputState() { return CAudioTest::CStateTestingInputDevice::GetInstance(); }
CAudioTest::CState* OutputState() { return CAudioTest::CStateTestingOutputDevice::GetInstance(); }

bool HasFolder(const CString& strName) {
  return strName.Find('\\') >= 0 || strName.Find('/') >= 0 || strName.Find(':') >= 0;
}

}  // namespace

CAudioTest::CAudioTest(IAudioTestEngineFactory* pFactory, std::unique_ptr<ITestTimers> pTimers)
    : m_pState(NullState()), m_pFactory(pFactory), m_pTimers(std::move(pTimers)) {
  if (!m_pTimers) m_pTimers = std::make_unique<CQueueTestTimers>();
}

// The states are shared by every test and outlive it: a test on another
// page, or an event still being raised, may be using them.
CAudioTest::~CAudioTest() { Shutdown(); }

bool CAudioTest::Init(CZelBase* pLog, CSyncObject* pLock, TResultCallback pCallback, uint32_t nUser) {
  Shutdown();
  m_pTimers->Start(this);
  m_pLock = pLock;
  m_pCallback = pCallback;
  m_nUser = nUser;
  m_pLog = pLog;
  m_pEngine.reset(m_pFactory ? m_pFactory->CreateEngine(this) : nullptr);
  m_bInitialized = m_pEngine != nullptr;
  return m_bInitialized;
}

bool CAudioTest::Shutdown() {
  if (!m_bInitialized) return false;
  m_bInitialized = false;
  m_pTimers->KillAllTimers();
  m_pTimers->Stop();
  // The page still hears that its test ended.
  if (m_pState == InputState())
    m_pState->StopMicrophoneTest(this);
  else if (m_pState == OutputState())
    m_pState->StopPlaybackTest(this);
  Log("%s - delete m_pVoiceEngine", "CAudioTest::Shutdown");
  m_pEngine.reset();
  m_pLock = nullptr;
  m_pCallback = nullptr;
  m_nUser = 0;
  return true;
}

template <class TFunction>
void CAudioTest::Raise(const char* pszName, TFunction function) {
  if (!m_pLock) return;
  CSingleLock lock(m_pLock, TRUE);
  if (pszName) Log("\t%s", pszName);
  function(m_pState);
}

template <class TFunction>
void CAudioTest::RaiseStart(TFunction function) {
  if (!m_pLock) {
    Report(evtAudioTestNotInitialised);
    return;
  }
  Raise(nullptr, function);
}

void CAudioTest::StartMicrophoneTest(int nInput, int nOutput) {
  RaiseStart([&](CState* p) { p->StartMicrophoneTest(this, nInput, nOutput); });
}

void CAudioTest::StartRecordingTest(int nInput, int nOutput, int nSeconds, const char* pszFileName) {
  RaiseStart([&](CState* p) { p->StartRecordingTest(this, nInput, nOutput, nSeconds, pszFileName); });
}

void CAudioTest::PlayRecording(int nInput, int nOutput, uint32_t nFlag) {
  RaiseStart([&](CState* p) { p->PlayRecording(this, nInput, nOutput, nFlag); });
}

void CAudioTest::PlayVoiceFile(int nInput, int nOutput, uint32_t nFlag, const char* pszFileName) {
  RaiseStart([&](CState* p) { p->PlayVoiceFile(this, nInput, nOutput, nFlag, pszFileName); });
}

void CAudioTest::PlayResource(int nInput, int nOutput, uint32_t nFlag, uint32_t nResourceId) {
  RaiseStart([&](CState* p) { p->PlayResource(this, nInput, nOutput, nFlag, nResourceId); });
}

void CAudioTest::StopMicrophoneTest() {
  Raise(nullptr, [&](CState* p) { p->StopMicrophoneTest(this); });
}

void CAudioTest::StopPlaybackTest() {
  Raise(nullptr, [&](CState* p) { p->StopPlaybackTest(this); });
}

void CAudioTest::SetAudioDevice(int nInput, int nOutput) {
  if (nInput == m_nInput && nOutput == m_nOutput) return;
  Raise(nullptr, [&](CState* p) { p->SetAudioDevice(this, nInput, nOutput); });
}

void CAudioTest::MuteSpeaker(bool bMute) {
  Log("\t%s", "CAudioTest::MuteSpeaker");
  if (m_pEngine && m_pEngine->IsInitialized()) m_pEngine->MuteSpeaker(bMute);
}

#define AUDIO_TEST_EVENT(name) \
  void CAudioTest::name() { Raise("CAudioTest::" #name, [&](CState* p) { p->name(this); }); }
AUDIO_TEST_EVENT(OnStartVoiceEngineFailed)
AUDIO_TEST_EVENT(OnLoadingFileFailed)
AUDIO_TEST_EVENT(OnMicrophoneTestAborted)
AUDIO_TEST_EVENT(OnRecordingToFileAborted)
AUDIO_TEST_EVENT(OnRecordingToFileFailed)
AUDIO_TEST_EVENT(OnRecordingToFileFinished)
AUDIO_TEST_EVENT(OnRecordingAborted)
AUDIO_TEST_EVENT(OnRecordingFailed)
AUDIO_TEST_EVENT(OnRecordingFinished)
AUDIO_TEST_EVENT(OnInputLevelTimer)
AUDIO_TEST_EVENT(OnOutputLevelTimer)
AUDIO_TEST_EVENT(OnPlaybackAborted)
AUDIO_TEST_EVENT(OnPlaybackFailed)
AUDIO_TEST_EVENT(OnPlaybackFinished)
#undef AUDIO_TEST_EVENT

const char* CAudioTest::GetStateName() const { return m_pState->GetName(); }

void CAudioTest::OnTestTimer(uint32_t nTimer) {
  switch (nTimer) {
    case eInputLevelTimer:
      OnInputLevelTimer();
      break;
    case eOutputLevelTimer:
      OnOutputLevelTimer();
      break;
    case eRecordingTimer:
      if (!m_strRecordingFile.IsEmpty())
        OnRecordingToFileFinished();
      else
        OnRecordingFinished();
      break;
    default:
      break;
  }
}

void CAudioTest::OnEngineEvent(int nEvent) {
  if (nEvent == 1)
    OnPlaybackFinished();
  else if (nEvent == 4)
    OnPlaybackAborted();
}

void CAudioTest::OnEncodedFrame(const uint8_t* pFrame, int nSize) {
  CSyncObject* pLock = m_pLock;
  if (!pLock) return;
  // Stopping the engine under the lock waits for this thread: a frame that
  // cannot have the lock while a stop is under way is dropped.
  while (!pLock->Lock(10)) {
    if (m_bStoppingEngine) return;
  }
  if (m_pEngine && m_pEngine->IsStarted()) m_pEngine->WriteFrame(pFrame, nSize, m_nSequence);
  ++m_nSequence;
  pLock->Unlock();
}

void CAudioTest::SetState(CState* pState) {
  Log("\nStateChange from %s to %s\n", m_pState->GetName(), pState->GetName());
  m_pState = pState;
}

void CAudioTest::Report(int nCode, float fValue) {
  if (m_pCallback) m_pCallback(m_nUser, nCode, fValue);
}

bool CAudioTest::StartVoiceEngine() {
  Log("\t%s", "CAudioTest::StartVoiceEngine");
  if (!m_pEngine) return false;
  if (m_pEngine->IsInitialized()) return true;
  if (!m_pEngine->Init(m_nInput, m_nOutput)) return false;
  Log("\t\tInputdevice\t: %s", m_pEngine->DeviceName(IAudioTestEngine::eInput, m_nInput).GetString());
  Log("\t\tOutputdevice\t: %s", m_pEngine->DeviceName(IAudioTestEngine::eOutput, m_nOutput).GetString());
  m_pEngine->MuteSpeaker(true);
  return m_pEngine->IsStarted() || m_pEngine->Start(kCodecALaw);
}

void CAudioTest::StopVoiceEngine() {
  Log("\t%s", "CAudioTest::StopVoiceEngine");
  if (!m_pEngine || !m_pEngine->IsInitialized()) return;
  m_bStoppingEngine = true;
  m_pEngine->Stop();
  m_bStoppingEngine = false;
}

void CAudioTest::StartRecording() {
  Log("\t%s", "CAudioTest::StartRecording");
  if (!m_pEngine || !m_pEngine->IsInitialized()) return;
  m_pEngine->MuteMicrophone(false);
  m_pEngine->MuteSpeaker(true);
  m_pEngine->EnableProcessing(false);
  m_pEngine->StartRecordingToFile(FullPath(m_strRecordingFile));
}

void CAudioTest::StopRecording() {
  Log("\t%s", "CAudioTest::StopRecording");
  if (!m_pEngine || !m_pEngine->IsInitialized()) return;
  m_pEngine->MuteSpeaker(true);
  m_pEngine->EnableEchoCancellation(true);
  m_pEngine->StopRecordingToFile();
}

void CAudioTest::StartPlayback(uint32_t nFlag) {
  Log("\t%s", "CAudioTest::StartPlayback");
  if (!m_pEngine || !m_pEngine->IsInitialized() || !m_pEngine->HasSound()) return;
  m_pEngine->MuteSpeaker(false);
  m_pEngine->MuteMicrophone(true);
  m_pEngine->EnableProcessing(false);
  m_pEngine->InsertSound(nFlag);
}

void CAudioTest::StopPlayback() {
  Log("\t%s", "CAudioTest::StopPlayback");
  if (!m_pEngine || !m_pEngine->IsInitialized()) return;
  m_pEngine->MuteSpeaker(true);
  m_pEngine->StopSoundInsertion();
}

bool CAudioTest::LoadFileToPlay(bool bPlayRecording) {
  Log("\t%s", "CAudioTest::LoadFileToPlay");
  bool bLoaded = false;
  if (m_pEngine) {
    if (bPlayRecording && !m_strRecordingFile.IsEmpty()) {
      Log("\t\tPlayback recording %s", m_strRecordingFile.GetString());
      bLoaded = m_pEngine->LoadSoundFile(FullPath(m_strRecordingFile));
    } else if (m_strVoiceFile.IsEmpty()) {
      if (m_nResourceId != 0) {
        Log("\t\tPlayback resource %u", m_nResourceId);
        bLoaded = m_pEngine->LoadSoundResource(m_nResourceId);
      }
    } else {
      Log("\t\tPlayback voicefile %s", m_strVoiceFile.GetString());
      bLoaded = m_pEngine->LoadSoundFile(FullPath(m_strVoiceFile));
    }
  }
  if (!bLoaded) Log("\t\tNot playback recording/voicefile");
  return bLoaded;
}

bool CAudioTest::RecordToFile() {
  Log("\t%s", "CAudioTest::RecordToFile");
  const bool bRecord = !m_strRecordingFile.IsEmpty();
  Log(bRecord ? "\t\tRecording to file" : "\t\tNot recording to file");
  return bRecord;
}

void CAudioTest::ResetAllData() {
  Log("\t%s", "CAudioTest::ResetAllData");
  m_nSeconds = 0;
  m_nResourceId = 0;
  m_nSequence = 0;
  m_strVoiceFile.Empty();
  m_strRecordingFile.Empty();
}

float CAudioTest::GetLevel() {
  float afLevels[4] = {0, 0, 0, 0};
  if (m_pEngine && m_pEngine->IsInitialized()) m_pEngine->GetLevels(afLevels[0], afLevels[1], afLevels[2], afLevels[3]);
  if (m_pState == InputState()) return afLevels[1];
  if (m_pState == OutputState()) return afLevels[3];
  return 0.0f;
}

void CAudioTest::StartTimer(uint32_t nTimer, uint32_t nMs, bool bPeriodic) {
  m_pTimers->SetTimer(nTimer, nMs, bPeriodic);
  Log("\t%s Timer: %d timeout: %d started", "CAudioTest::StartTimer", int(nTimer), int(nMs));
}

void CAudioTest::StopTimer(uint32_t nTimer) {
  m_pTimers->KillTimer(nTimer);
  Log("\t%s Timer: %d stopped", "CAudioTest::StopTimer", int(nTimer));
}

void CAudioTest::StoreDevices(int nInput, int nOutput) {
  m_nInput = nInput;
  m_nOutput = nOutput;
}

void CAudioTest::OnSetAudioDevice(int nInput, int nOutput) {
  Log("\t%s", "CAudioTest::OnSetAudioDevice");
  StoreDevices(nInput, nOutput);
  if (!m_pEngine || !m_pEngine->IsInitialized()) return;
  m_pEngine->ChangeDevice(nInput, nOutput);
  Log("\t\tInputdevice\t: %s", m_pEngine->DeviceName(IAudioTestEngine::eInput, nInput).GetString());
  Log("\t\tOutputdevice\t: %s", m_pEngine->DeviceName(IAudioTestEngine::eOutput, nOutput).GetString());
}

CString CAudioTest::FullPath(const CString& strName) const {
  if (strName.IsEmpty() || m_strDataFolder.IsEmpty() || HasFolder(strName)) return strName;
  CString strPath = m_strDataFolder;
  const TCHAR cLast = strPath[strPath.GetLength() - 1];
  if (cLast != '\\' && cLast != '/') strPath += '\\';
  return strPath + strName;
}

void CAudioTest::Log(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  DiagLogV(m_pLog, false, pszFormat, args);
  va_end(args);
}

// The states.

bool CAudioTest::CState::RefusedUninitialised(CAudioTest* pTest) {
  if (pTest->m_bInitialized) return false;
  pTest->Report(evtAudioTestNotInitialised);
  return true;
}

void CAudioTest::CState::Play(CAudioTest* pTest, uint32_t nFlag, bool bPlayRecording) {
  if (!pTest->LoadFileToPlay(bPlayRecording)) {
    pTest->Report(evtAudioTestLoadFailed);
    return;
  }
  if (!pTest->StartVoiceEngine()) {
    pTest->Report(evtAudioTestEngineFailed);
    return;
  }
  pTest->StartTimer(eOutputLevelTimer, kLevelPeriodMs, true);
  pTest->StartPlayback(nFlag);
  pTest->SetState(OutputState());
}

void CAudioTest::CStateNull::StartMicrophoneTest(CAudioTest* pTest, int nInput, int nOutput) {
  if (RefusedUninitialised(pTest)) return;
  pTest->ResetAllData();
  pTest->StoreDevices(nInput, nOutput);
  if (!pTest->StartVoiceEngine()) {
    pTest->Report(evtAudioTestEngineFailed);
    return;
  }
  pTest->StartTimer(eInputLevelTimer, kLevelPeriodMs, true);
  pTest->MuteSpeaker(false);
  pTest->SetState(InputState());
}

void CAudioTest::CStateNull::StartRecordingTest(CAudioTest* pTest, int nInput, int nOutput, int nSeconds,
                                                const char* pszFile) {
  if (RefusedUninitialised(pTest)) return;
  pTest->ResetAllData();
  pTest->StoreDevices(nInput, nOutput);
  pTest->m_nSeconds = nSeconds;
  pTest->m_strRecordingFile = pszFile ? pszFile : "";
  // Without a file there is nothing to record: refuse before the engine runs.
  if (!pTest->RecordToFile()) {
    pTest->Report(evtAudioTestNoFileName);
    return;
  }
  if (!pTest->StartVoiceEngine()) {
    pTest->Report(evtAudioTestEngineFailed);
    return;
  }
  pTest->StartTimer(eInputLevelTimer, kLevelPeriodMs, true);
  pTest->StartTimer(eRecordingTimer, uint32_t(nSeconds > 0 ? nSeconds : 0) * 1000u, false);
  pTest->StartRecording();
  pTest->SetState(InputState());
}

void CAudioTest::CStateNull::PlayRecording(CAudioTest* pTest, int nInput, int nOutput, uint32_t nFlag) {
  if (RefusedUninitialised(pTest)) return;
  pTest->StoreDevices(nInput, nOutput);
  Play(pTest, nFlag, true);
}

void CAudioTest::CStateNull::PlayVoiceFile(CAudioTest* pTest, int nInput, int nOutput, uint32_t nFlag,
                                           const char* pszFile) {
  if (RefusedUninitialised(pTest)) return;
  pTest->ResetAllData();
  pTest->StoreDevices(nInput, nOutput);
  pTest->m_strVoiceFile = pszFile ? pszFile : "";
  Play(pTest, nFlag, false);
}

void CAudioTest::CStateNull::PlayResource(CAudioTest* pTest, int nInput, int nOutput, uint32_t nFlag,
                                          uint32_t nResourceId) {
  if (RefusedUninitialised(pTest)) return;
  pTest->ResetAllData();
  pTest->StoreDevices(nInput, nOutput);
  pTest->m_nResourceId = nResourceId;
  Play(pTest, nFlag, false);
}

void CAudioTest::CStateNull::SetAudioDevice(CAudioTest* pTest, int nInput, int nOutput) {
  pTest->OnSetAudioDevice(nInput, nOutput);
}

void CAudioTest::CStateNull::OnStartVoiceEngineFailed(CAudioTest* pTest) { pTest->Report(evtAudioTestEngineFailed); }

void CAudioTest::CStateNull::OnLoadingFileFailed(CAudioTest* pTest) { pTest->Report(evtAudioTestLoadFailed); }

void CAudioTest::CStateTestingInputDevice::SetAudioDevice(CAudioTest* pTest, int nInput, int nOutput) {
  pTest->OnSetAudioDevice(nInput, nOutput);
}

void CAudioTest::CStateTestingInputDevice::OnMicrophoneTestAborted(CAudioTest* pTest) {
  pTest->StopTimer(eInputLevelTimer);
  int nCode = evtAudioTestMicrophoneStopped;
  if (!pTest->m_strRecordingFile.IsEmpty()) {
    pTest->StopTimer(eRecordingTimer);
    pTest->StopRecording();
    nCode = evtAudioTestRecordingStopped;
  }
  pTest->StopVoiceEngine();
  pTest->Report(nCode);
  pTest->SetState(NullState());
}

void CAudioTest::CStateTestingInputDevice::End(CAudioTest* pTest, int nCode) {
  pTest->StopTimer(eInputLevelTimer);
  pTest->StopTimer(eRecordingTimer);
  pTest->StopVoiceEngine();
  pTest->Report(nCode);
  pTest->SetState(NullState());
}

void CAudioTest::CStateTestingInputDevice::OnInputLevelTimer(CAudioTest* pTest) {
  pTest->Report(evtAudioTestMicrophoneLevel, pTest->GetLevel());
}

void CAudioTest::CStateTestingOutputDevice::RestartPlayback(CAudioTest* pTest) {
  pTest->StartTimer(eOutputLevelTimer, kLevelPeriodMs, true);
  pTest->StartPlayback(0);
}

void CAudioTest::CStateTestingOutputDevice::SetAudioDevice(CAudioTest* pTest, int nInput, int nOutput) {
  pTest->OnSetAudioDevice(nInput, nOutput);
}

void CAudioTest::CStateTestingOutputDevice::OnPlaybackAborted(CAudioTest* pTest) {
  pTest->StopTimer(eOutputLevelTimer);
  pTest->StopPlayback();
  pTest->StopVoiceEngine();
  pTest->Report(evtAudioTestPlaybackStopped);
  pTest->SetState(NullState());
}

void CAudioTest::CStateTestingOutputDevice::End(CAudioTest* pTest, int nCode) {
  pTest->StopTimer(eOutputLevelTimer);
  pTest->StopVoiceEngine();
  pTest->Report(nCode);
  pTest->SetState(NullState());
}

void CAudioTest::CStateTestingOutputDevice::OnOutputLevelTimer(CAudioTest* pTest) {
  pTest->Report(evtAudioTestSpeakerLevel, pTest->GetLevel());
}
