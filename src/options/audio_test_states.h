// The states of CAudioTest: stateless, one shared instance each, whose
// operations are the test's events. An operation a state does not override
// does nothing.
#pragma once

#include "afx/afxsingleton.h"
#include "options/audio_test.h"

class CAudioTest::CState {
 public:
  virtual ~CState() = default;
  virtual void StartRecordingTest(CAudioTest*, int, int, int, const char*) {}
  virtual void StartMicrophoneTest(CAudioTest*, int, int) {}
  virtual void PlayResource(CAudioTest*, int, int, uint32_t, uint32_t) {}
  virtual void PlayVoiceFile(CAudioTest*, int, int, uint32_t, const char*) {}
  virtual void PlayRecording(CAudioTest*, int, int, uint32_t) {}
  virtual void StopMicrophoneTest(CAudioTest*) {}
  // Nothing raises it.
  virtual void RestartPlayback(CAudioTest*) {}
  virtual void StopPlaybackTest(CAudioTest*) {}
  virtual void SetAudioDevice(CAudioTest*, int, int) {}
  virtual void OnStartVoiceEngineFailed(CAudioTest*) {}
  virtual void OnLoadingFileFailed(CAudioTest*) {}
  virtual void OnMicrophoneTestAborted(CAudioTest*) {}
  virtual void OnRecordingToFileAborted(CAudioTest*) {}
  virtual void OnRecordingToFileFailed(CAudioTest*) {}
  virtual void OnRecordingToFileFinished(CAudioTest*) {}
  virtual void OnRecordingAborted(CAudioTest*) {}
  virtual void OnRecordingFailed(CAudioTest*) {}
  virtual void OnRecordingFinished(CAudioTest*) {}
  virtual void OnInputLevelTimer(CAudioTest*) {}
  virtual void OnOutputLevelTimer(CAudioTest*) {}
  virtual void OnPlaybackAborted(CAudioTest*) {}
  virtual void OnPlaybackFailed(CAudioTest*) {}
  virtual void OnPlaybackFinished(CAudioTest*) {}
  virtual const char* GetName() const = 0;

 protected:
  // The three playbacks once the devices and the sound's source are stored.
  static void Play(CAudioTest* pTest, uint32_t nFlag, bool bPlayRecording);
  // A start of a test that is not initialised reports so; true then.
  static bool RefusedUninitialised(CAudioTest* pTest);
};

class CAudioTest::CStateNull : public CAudioTest::CState, public CSingleton<CAudioTest::CStateNull> {
 public:
  void StartRecordingTest(CAudioTest* pTest, int nInput, int nOutput, int nSeconds, const char* pszFile) override;
  void StartMicrophoneTest(CAudioTest* pTest, int nInput, int nOutput) override;
  void PlayResource(CAudioTest* pTest, int nInput, int nOutput, uint32_t nFlag, uint32_t nResourceId) override;
  void PlayVoiceFile(CAudioTest* pTest, int nInput, int nOutput, uint32_t nFlag, const char* pszFile) override;
  void PlayRecording(CAudioTest* pTest, int nInput, int nOutput, uint32_t nFlag) override;
  void SetAudioDevice(CAudioTest* pTest, int nInput, int nOutput) override;
  void OnStartVoiceEngineFailed(CAudioTest* pTest) override;
  void OnLoadingFileFailed(CAudioTest* pTest) override;
  const char* GetName() const override { return "Null"; }
};

class CAudioTest::CStateTestingInputDevice : public CAudioTest::CState,
                                             public CSingleton<CAudioTest::CStateTestingInputDevice> {
 public:
  void StopMicrophoneTest(CAudioTest* pTest) override { OnMicrophoneTestAborted(pTest); }
  void SetAudioDevice(CAudioTest* pTest, int nInput, int nOutput) override;
  void OnMicrophoneTestAborted(CAudioTest* pTest) override;
  void OnRecordingToFileAborted(CAudioTest* pTest) override { End(pTest, evtAudioTestRecordingStopped); }
  void OnRecordingToFileFailed(CAudioTest* pTest) override { End(pTest, evtAudioTestRecordingFailed); }
  void OnRecordingToFileFinished(CAudioTest* pTest) override { End(pTest, evtAudioTestRecordingFinished); }
  void OnRecordingAborted(CAudioTest* pTest) override { End(pTest, evtAudioTestMicrophoneStopped); }
  void OnRecordingFailed(CAudioTest* pTest) override { End(pTest, evtAudioTestMicrophoneFailed); }
  void OnRecordingFinished(CAudioTest* pTest) override { End(pTest, evtAudioTestMicrophoneFinished); }
  void OnInputLevelTimer(CAudioTest* pTest) override;
  const char* GetName() const override { return "TestingInputDevice"; }

 private:
  static void End(CAudioTest* pTest, int nCode);
};

class CAudioTest::CStateTestingOutputDevice : public CAudioTest::CState,
                                              public CSingleton<CAudioTest::CStateTestingOutputDevice> {
 public:
  void StopPlaybackTest(CAudioTest* pTest) override { OnPlaybackAborted(pTest); }
  void RestartPlayback(CAudioTest* pTest) override;
  void SetAudioDevice(CAudioTest* pTest, int nInput, int nOutput) override;
  void OnPlaybackAborted(CAudioTest* pTest) override;
  void OnPlaybackFailed(CAudioTest* pTest) override { End(pTest, evtAudioTestPlaybackFailed); }
  void OnPlaybackFinished(CAudioTest* pTest) override { End(pTest, evtAudioTestPlaybackFinished); }
  void OnOutputLevelTimer(CAudioTest* pTest) override;
  const char* GetName() const override { return "TestingOutputDevice"; }

 private:
  static void End(CAudioTest* pTest, int nCode);
};
