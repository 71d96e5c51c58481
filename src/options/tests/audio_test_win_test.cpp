// The audio test on the program's voice engine under Wine and PulseAudio:
// a recording of the microphone goes into the user's data folder, and
// playing it back sounds on the speaker. The bench of the test environment
// feeds a tone into the microphone and listens to the speaker.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "options/audio_test.h"
#include "options/voice_test_engine.h"
#include "testkit/wait.h"
#include "voice/devices/wave_sound.h"
#include "voice/tests/audio_bench.h"

namespace {

struct TReports {
  std::mutex mutex;
  std::vector<int> codes;
  bool Has(int nCode) {
    std::lock_guard<std::mutex> lock(mutex);
    for (int n : codes)
      if (n == nCode) return true;
    return false;
  }
  int Count(int nCode) {
    std::lock_guard<std::mutex> lock(mutex);
    int nCount = 0;
    for (int n : codes) nCount += n == nCode;
    return nCount;
  }
};
TReports g_reports;
void Collect(uint32_t, int nCode, float) {
  std::lock_guard<std::mutex> lock(g_reports.mutex);
  g_reports.codes.push_back(nCode);
}

std::string TempFolder() {
  char szPath[MAX_PATH];
  GetTempPathA(MAX_PATH, szPath);
  std::string folder = std::string(szPath) + "phonaro-audio-test-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

TEST(AudioTestEngine, RecordsIntoTheDataFolderAndPlaysTheRecordingBack) {
  if (!VoiceTest::AudioBenchPresent()) GTEST_SKIP() << "not in the test environment's audio bench";
  const int nMic = VoiceTest::FindWaveIn(VoiceTest::kMicName);
  const int nSpeaker = VoiceTest::FindWaveOut(VoiceTest::kSpeakerName);
  ASSERT_GE(nMic, 0);
  ASSERT_GE(nSpeaker, 0);
  const std::string folder = TempFolder();

  CCriticalSection lock;
  CVoiceTestEngineFactory factory(nullptr, &lock);
  CAudioTest test(&factory);
  test.SetDataFolder(folder.c_str());
  ASSERT_TRUE(test.Init(nullptr, &lock, &Collect, 1));

  // A tone into the microphone while two seconds are recorded.
  VoiceTest::CWavePlayer feed;
  ASSERT_TRUE(feed.Play(VoiceTest::kMicFeedName, 8000, VoiceTest::MakeTone(8000, 1000.0, 8000.0, 8000 * 20)));
  test.StartRecordingTest(nMic, nSpeaker, 2, "AT_Recording.wav");
  ASSERT_TRUE(testkit::WaitUntil([] { return g_reports.Has(evtAudioTestRecordingFinished); }));
  feed.Stop();
  EXPECT_GE(g_reports.Count(evtAudioTestMicrophoneLevel), 5) << "levels while recording";
  const std::string path = folder + "\\AT_Recording.wav";
  EXPECT_EQ(path, std::string(test.GetRecordingPath().GetString()));
  CWaveSound recording;
  ASSERT_TRUE(recording.LoadFromFile(path.c_str())) << path;
  ASSERT_NE(nullptr, recording.GetFormat());
  const auto* pSamples = reinterpret_cast<const int16_t*>(recording.GetData());
  const int nSamples = int(recording.GetSize() / 2);
  EXPECT_GT(nSamples, int(recording.GetSampleRate()));
  EXPECT_GT(VoiceTest::Rms(pSamples, nSamples), 300.0) << "the tone was recorded";

  // The recording back on the speaker.
  VoiceTest::CWaveRecorder listener;
  ASSERT_TRUE(listener.Start(VoiceTest::kSpeakerMonitorName));
  test.PlayRecording(nMic, nSpeaker, 0);
  ASSERT_TRUE(testkit::WaitUntil([] { return g_reports.Has(evtAudioTestPlaybackFinished); }, 20000)) << [] {
    std::string s;
    for (int n : g_reports.codes) s += std::to_string(n) + " ";
    return s;
  }();
  listener.Stop();
  EXPECT_GE(g_reports.Count(evtAudioTestSpeakerLevel), 5) << "levels while playing";
  const std::vector<int16_t> heard = listener.Samples();
  // The speaker's monitor hears nothing but what the test plays.
  EXPECT_GT(VoiceTest::Rms(heard.data(), int(heard.size())), 300.0) << "the recording plays on the speaker";
  EXPECT_TRUE(test.Shutdown());
  DeleteFileA(path.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
