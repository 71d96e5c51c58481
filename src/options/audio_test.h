// CAudioTest: tries the user's sound devices without a call, on a private
// voice engine: the microphone looped through the codec to the speaker, a
// recording of the microphone to a wave file for a number of seconds, or
// playback of a wave file, the last recording or a WAVE resource. While a
// test runs it reports the level ten times a second; it reports the end of
// each test through the one result callback.
//
// A state machine: three stateless states shared by every audio test (they
// live as long as the program). Every operation and event runs under the
// caller's recursive lock; the result callback runs on whichever thread
// raised the event, with that lock held, so it may only post.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "options/audio_test_engine.h"
#include "options/test_timers.h"

class CZelBase;

// Result codes of the callback.
enum EAudioTestResult {
  evtAudioTestNotInitialised = 0,
  evtAudioTestEngineFailed = 2,
  evtAudioTestLoadFailed = 3,
  evtAudioTestRecordingStopped = 5,
  evtAudioTestRecordingFailed = 6,
  evtAudioTestRecordingFinished = 7,
  evtAudioTestMicrophoneStopped = 8,
  evtAudioTestMicrophoneFailed = 9,
  evtAudioTestMicrophoneFinished = 10,
  evtAudioTestMicrophoneLevel = 11,
  evtAudioTestSpeakerLevel = 12,
  evtAudioTestPlaybackStopped = 13,
  evtAudioTestPlaybackFailed = 14,
  evtAudioTestPlaybackFinished = 15,
  evtAudioTestNoFileName = 17,
};

class CAudioTest : private IAudioTestEngineSink, private ITestTimerHandler {
 public:
  typedef void (*TResultCallback)(uint32_t nUser, int nCode, float fValue);

  // Timers.
  enum { eInputLevelTimer = 1, eOutputLevelTimer = 2, eRecordingTimer = 3 };
  enum { kLevelPeriodMs = 100, kCodecALaw = 1 };

  class CState;
  class CStateNull;
  class CStateTestingInputDevice;
  class CStateTestingOutputDevice;

  // The factory makes the engine at every Init; the timers are the test's
  // own (a timer queue unless given).
  explicit CAudioTest(IAudioTestEngineFactory* pFactory, std::unique_ptr<ITestTimers> pTimers = nullptr);
  CAudioTest(const CAudioTest&) = delete;
  CAudioTest& operator=(const CAudioTest&) = delete;
  ~CAudioTest();

  // The folder the bare file names of recordings and voice files are taken
  // from (the user's data folder); none leaves them as given.
  void SetDataFolder(const char* pszFolder) { m_strDataFolder = pszFolder; }

  bool Init(CZelBase* pLog, CSyncObject* pLock, TResultCallback pCallback, uint32_t nUser);
  // False when the test was not initialised.
  bool Shutdown();
  bool IsInitialized() const { return m_bInitialized; }

  void StartMicrophoneTest(int nInput, int nOutput);
  void StartRecordingTest(int nInput, int nOutput, int nSeconds, const char* pszFileName);
  void PlayRecording(int nInput, int nOutput, uint32_t nFlag);
  void PlayVoiceFile(int nInput, int nOutput, uint32_t nFlag, const char* pszFileName);
  void PlayResource(int nInput, int nOutput, uint32_t nFlag, uint32_t nResourceId);
  void StopMicrophoneTest();
  void StopPlaybackTest();
  // Raises its event only when a number differs from the stored one.
  void SetAudioDevice(int nInput, int nOutput);
  // Directly on the engine, without an event.
  void MuteSpeaker(bool bMute);

  // Events; the engine and the timers raise them, tests may too.
  void OnStartVoiceEngineFailed();
  void OnLoadingFileFailed();
  void OnMicrophoneTestAborted();
  void OnRecordingToFileAborted();
  void OnRecordingToFileFailed();
  void OnRecordingToFileFinished();
  void OnRecordingAborted();
  void OnRecordingFailed();
  void OnRecordingFinished();
  void OnInputLevelTimer();
  void OnOutputLevelTimer();
  void OnPlaybackAborted();
  void OnPlaybackFailed();
  void OnPlaybackFinished();

  const char* GetStateName() const;
  uint16_t GetSequenceNumber() const { return m_nSequence; }
  // The recording's file as written, with its folder.
  CString GetRecordingPath() const { return FullPath(m_strRecordingFile); }

 private:
  friend class CState;
  friend class CStateNull;
  friend class CStateTestingInputDevice;
  friend class CStateTestingOutputDevice;

  // IAudioTestEngineSink
  void OnEngineEvent(int nEvent) override;
  void OnEncodedFrame(const uint8_t* pFrame, int nSize) override;
  // ITestTimerHandler
  void OnTestTimer(uint32_t nTimer) override;

  // Runs one state operation under the lock.
  template <class TFunction>
  void Raise(const char* pszName, TFunction function);
  // A start: refused with its report before Init.
  template <class TFunction>
  void RaiseStart(TFunction function);

  void SetState(CState* pState);
  void Report(int nCode, float fValue = 0.0f);
  bool StartVoiceEngine();
  void StopVoiceEngine();
  void StartRecording();
  void StopRecording();
  void StartPlayback(uint32_t nFlag);
  void StopPlayback();
  bool LoadFileToPlay(bool bPlayRecording);
  bool RecordToFile();
  void ResetAllData();
  float GetLevel();
  void StartTimer(uint32_t nTimer, uint32_t nMs, bool bPeriodic);
  void StopTimer(uint32_t nTimer);
  void OnSetAudioDevice(int nInput, int nOutput);
  void StoreDevices(int nInput, int nOutput);
  void Log(const char* pszFormat, ...);
  CString FullPath(const CString& strName) const;

  bool m_bInitialized = false;
  CState* m_pState;
  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pLock = nullptr;
  IAudioTestEngineFactory* m_pFactory;
  std::unique_ptr<IAudioTestEngine> m_pEngine;
  TResultCallback m_pCallback = nullptr;
  uint32_t m_nUser = 0;
  int m_nSeconds = 0;
  int m_nInput = 0;
  int m_nOutput = 0;
  uint32_t m_nResourceId = 0;
  uint16_t m_nSequence = 0;
  std::atomic<bool> m_bStoppingEngine{false};
  CString m_strVoiceFile;
  CString m_strRecordingFile;
  CString m_strDataFolder;
  std::unique_ptr<ITestTimers> m_pTimers;
};
