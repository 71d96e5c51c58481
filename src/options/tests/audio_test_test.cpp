// The audio test's state machine on a fake engine and a clock of the
// test's own: what each test does to the engine, what it reports and when.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "options/audio_test.h"
#include "options/testing/fake_test_timers.h"

namespace {

// Runs CAudioTest without sound hardware or real waiting. The fixture gives it a factory whose
// fake engines note their calls in a shared record, and a fake clock that the tests move by hand;
// reports come back through a callback into a global list. A test starts something, advances the
// clock or raises an event through the engine's sink, then checks the calls, the reports and the
// state's name. The record belongs to the factory and not to an engine, so it can still be read
// after the engine is deleted.
struct TEngineRecord {
  std::vector<std::string> calls;
  bool bInitFails = false;
  bool bLoadFails = false;
  std::vector<std::pair<std::vector<uint8_t>, uint16_t>> frames;
  int nEngines = 0;
};

class CFakeEngine : public IAudioTestEngine {
 public:
  CFakeEngine(TEngineRecord& record, IAudioTestEngineSink* pSink) : m_record(record), m_pSink(pSink) {}
  // The deletion is noted like a call, so a test can check that it comes after the other calls. It
  // writes into the factory's record, which must therefore outlive the engine.
  ~CFakeEngine() override { Note("deleted"); }
  IAudioTestEngineSink* Sink() { return m_pSink; }

  bool Init(int nIn, int nOut) override {
    Note("Init " + std::to_string(nIn) + " " + std::to_string(nOut));
    // The flag is read at the time of the call, so a test can change it between two starts.
    m_bInit = !m_record.bInitFails;
    return m_bInit;
  }
  bool IsInitialized() const override { return m_bInit; }
  bool IsStarted() const override { return m_bStarted; }
  bool Start(int nCodec) override {
    Note("Start " + std::to_string(nCodec));
    return m_bStarted = true;
  }
  void Stop() override {
    Note("Stop");
    // Stop takes back the initialization as well: IsInitialized is false afterwards until the next
    // successful Init.
    m_bStarted = m_bInit = false;
  }
  bool ChangeDevice(int nIn, int nOut) override {
    Note("ChangeDevice " + std::to_string(nIn) + " " + std::to_string(nOut));
    return true;
  }
  void WriteFrame(const uint8_t* p, int n, uint16_t nSeq) override {
    // Copies the bytes, because the buffer belongs to the caller and is reused by the tests.
    m_record.frames.emplace_back(std::vector<uint8_t>(p, p + n), nSeq);
  }
  void MuteMicrophone(bool b) override { Note(b ? "MuteMic" : "UnmuteMic"); }
  void MuteSpeaker(bool b) override { Note(b ? "MuteSpeaker" : "UnmuteSpeaker"); }
  void EnableEchoCancellation(bool b) override { Note(b ? "EchoOn" : "EchoOff"); }
  void EnableProcessing(bool b) override { Note(b ? "ProcessingOn" : "ProcessingOff"); }
  bool StartRecordingToFile(const char* psz) override {
    Note(std::string("Record ") + psz);
    return true;
  }
  void StopRecordingToFile() override { Note("StopRecord"); }
  bool LoadSoundFile(const char* psz) override {
    Note(std::string("LoadFile ") + psz);
    // An assignment, not a comparison: the outcome is kept for HasSound too, so a failed load also
    // drops a sound loaded before.
    return m_bSound = !m_record.bLoadFails;
  }
  bool LoadSoundResource(uint32_t n) override {
    Note("LoadResource " + std::to_string(n));
    return m_bSound = !m_record.bLoadFails;
  }
  bool HasSound() const override { return m_bSound; }
  bool InsertSound(uint32_t nFlag) override {
    Note("Insert " + std::to_string(nFlag));
    return true;
  }
  void StopSoundInsertion() override { Note("StopInsert"); }
  // Four different values, so that a test can tell which one was reported: recording is expected
  // to report the second, -30, and playback the fourth, -12.
  void GetLevels(float& a, float& b, float& c, float& d) override {
    a = 1;
    b = -30;
    c = 3;
    d = -12;
  }
  CString DeviceName(int, int) override { return "device"; }

 private:
  void Note(const std::string& s) { m_record.calls.push_back(s); }
  TEngineRecord& m_record;
  IAudioTestEngineSink* m_pSink;
  bool m_bInit = false;
  bool m_bStarted = false;
  bool m_bSound = false;
};

class CFakeFactory : public IAudioTestEngineFactory {
 public:
  IAudioTestEngine* CreateEngine(IAudioTestEngineSink* pSink) override {
    ++record.nEngines;
    // The caller owns the engine. pLast is a borrowed pointer for reaching the sink and dangles
    // once the engine is deleted.
    pLast = new CFakeEngine(record, pSink);
    return pLast;
  }
  TEngineRecord record;
  CFakeEngine* pLast = nullptr;
};

struct TResult {
  int nCode;
  float fValue;
};
std::vector<TResult> g_results;
// The user number is the one given to Init, 77 in both places where the tests call it, and is
// checked with each report.
void Collect(uint32_t nUser, int nCode, float fValue) {
  EXPECT_EQ(77u, nUser);
  g_results.push_back({nCode, fValue});
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_results.clear();
    auto pTimers = std::make_unique<CFakeTestTimers>();
    // Taken before the move, since CAudioTest then owns the timers; the pointer is good only while
    // m_pTest lives.
    m_pTimers = pTimers.get();
    m_pTest = std::make_unique<CAudioTest>(&m_factory, std::move(pTimers));
    m_pTest->SetDataFolder("C:\\Users\\me\\AppData\\Phonaro\\alice");
    ASSERT_TRUE(m_pTest->Init(nullptr, &m_lock, &Collect, 77));
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& r : g_results) codes.push_back(r.nCode);
    return codes;
  }
  int Count(int nCode) const {
    int n = 0;
    for (const auto& r : g_results) n += r.nCode == nCode;
    return n;
  }
  // Compares the whole text, arguments included, against all calls since the record was last
  // cleared. Clear it first when an earlier start could have made the same call.
  bool Called(const std::string& s) const {
    for (const auto& c : m_factory.record.calls)
      if (c == s) return true;
    return false;
  }

  CCriticalSection m_lock;
  CFakeFactory m_factory;
  CFakeTestTimers* m_pTimers = nullptr;
  // Declared last and so destroyed first: an engine that goes with it still writes into the record
  // of m_factory.
  std::unique_ptr<CAudioTest> m_pTest;
};

TEST_F(AudioTest, RecordsForItsSecondsIntoTheDataFolderThenPlaysTheRecordingBack) {
  m_pTest->StartRecordingTest(2, 3, 5, "AT_Recording.wav");
  EXPECT_STREQ("TestingInputDevice", m_pTest->GetStateName());
  EXPECT_TRUE(Called("Init 2 3"));
  EXPECT_TRUE(Called("Start 1")) << "A-law";
  EXPECT_TRUE(Called("Record C:\\Users\\me\\AppData\\Phonaro\\alice\\AT_Recording.wav"));
  EXPECT_TRUE(Called("ProcessingOff"));

  // With a level every 100 ms, 4999 ms hold 49 reports, at 100 to 4900. The one missing
  // millisecond then brings the end of the five seconds.
  m_pTimers->Advance(4999);
  EXPECT_EQ(49, Count(evtAudioTestMicrophoneLevel));
  EXPECT_EQ(-30.0f, g_results.back().fValue) << "the microphone's power";
  EXPECT_EQ(0, Count(evtAudioTestRecordingFinished));
  m_pTimers->Advance(1);
  EXPECT_EQ(evtAudioTestRecordingFinished, g_results.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());
  EXPECT_FALSE(m_pTimers->IsSet(CAudioTest::eInputLevelTimer));
  EXPECT_TRUE(Called("Stop"));
  m_pTimers->Advance(1000);
  EXPECT_EQ(evtAudioTestRecordingFinished, g_results.back().nCode) << "nothing after the end";

  // Both lists are emptied so that the checks below see the playback alone.
  g_results.clear();
  m_factory.record.calls.clear();
  m_pTest->PlayRecording(2, 4, 0);
  EXPECT_STREQ("TestingOutputDevice", m_pTest->GetStateName());
  EXPECT_TRUE(Called("LoadFile C:\\Users\\me\\AppData\\Phonaro\\alice\\AT_Recording.wav"));
  EXPECT_TRUE(Called("UnmuteSpeaker"));
  EXPECT_TRUE(Called("Insert 0"));
  m_pTimers->Advance(300);
  EXPECT_EQ(3, Count(evtAudioTestSpeakerLevel));
  EXPECT_EQ(-12.0f, g_results.back().fValue) << "the speaker's power";
  // The end of a playback comes from the engine and not from a timer, so the test raises it
  // through the sink.
  m_factory.pLast->Sink()->OnEngineEvent(1);
  EXPECT_EQ(evtAudioTestPlaybackFinished, g_results.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());
}

TEST_F(AudioTest, PlayRecordingReplaysWhatTheLastPlaybackLoaded) {
  m_pTest->PlayVoiceFile(1, 1, 0, "greeting.wav");
  m_pTest->StopPlaybackTest();
  m_factory.record.calls.clear();
  // No name is passed: PlayRecording loads the source of the last playback again, first a file,
  // further down a resource number.
  m_pTest->PlayRecording(1, 1, 0);
  EXPECT_TRUE(Called("LoadFile C:\\Users\\me\\AppData\\Phonaro\\alice\\greeting.wav"));
  m_pTest->StopPlaybackTest();

  m_pTest->PlayResource(1, 1, 0, 1035);
  m_pTest->StopPlaybackTest();
  m_factory.record.calls.clear();
  m_pTest->PlayRecording(1, 1, 0);
  EXPECT_TRUE(Called("LoadResource 1035"));
  m_pTest->StopPlaybackTest();
  // Four playbacks, each ended by StopPlaybackTest, give the same code four times. No level
  // reports lie between them because the clock is never advanced.
  EXPECT_EQ((std::vector<int>{13, 13, 13, 13}), Codes());
}

TEST_F(AudioTest, RefusedStartsReportTheirCodeAndStayInNull) {
  // Resource 0 with no voice file: nothing to play, and the engine never starts.
  m_pTest->PlayResource(1, 1, 0, 0);
  EXPECT_EQ(evtAudioTestLoadFailed, g_results.back().nCode);
  EXPECT_FALSE(Called("Start 1"));

  // The calls have not been cleared since the fixture was set up, so the missing "Start 1" below
  // covers this refusal and the one before it.
  m_pTest->StartRecordingTest(1, 1, 5, "");
  EXPECT_EQ(evtAudioTestNoFileName, g_results.back().nCode);
  EXPECT_FALSE(Called("Start 1")) << "refused before the engine runs";
  EXPECT_FALSE(m_pTimers->IsSet(CAudioTest::eInputLevelTimer));

  m_factory.record.bInitFails = true;
  m_pTest->StartMicrophoneTest(1, 1);
  EXPECT_EQ(evtAudioTestEngineFailed, g_results.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());

  m_factory.record.bInitFails = false;
  m_factory.record.bLoadFails = true;
  m_pTest->PlayVoiceFile(1, 1, 0, "missing.wav");
  EXPECT_EQ(evtAudioTestLoadFailed, g_results.back().nCode);
  EXPECT_STREQ("Null", m_pTest->GetStateName());

  // A start during a running test is ignored without a report.
  m_factory.record.bLoadFails = false;
  m_pTest->StartMicrophoneTest(1, 1);
  // Counted after the microphone test has started, so that only reports of the two ignored starts
  // could change the number.
  const size_t nBefore = g_results.size();
  m_pTest->PlayResource(1, 1, 0, 1035);
  m_pTest->StartRecordingTest(1, 1, 5, "x.wav");
  EXPECT_EQ(nBefore, g_results.size());
  EXPECT_STREQ("TestingInputDevice", m_pTest->GetStateName());
}

TEST_F(AudioTest, DeviceChangesReachTheRunningEngineOnlyWhenTheyDiffer) {
  m_pTest->StartMicrophoneTest(1, 2);
  m_factory.record.calls.clear();
  // The pair the test was started with causes no call. Changing one number of the two, 2 to 5, is
  // enough, and the engine is then given both.
  m_pTest->SetAudioDevice(1, 2);
  EXPECT_FALSE(Called("ChangeDevice 1 2"));
  m_pTest->SetAudioDevice(1, 5);
  EXPECT_TRUE(Called("ChangeDevice 1 5"));
  m_pTest->StopMicrophoneTest();
  EXPECT_EQ(evtAudioTestMicrophoneStopped, g_results.back().nCode);
}

TEST_F(AudioTest, ShutdownEndsARunningPlaybackWithItsReportAndRunsOnce) {
  m_pTest->PlayResource(1, 1, 0, 1035);
  m_pTest->MuteSpeaker(true);
  ASSERT_TRUE(m_pTest->Shutdown());
  EXPECT_EQ(evtAudioTestPlaybackStopped, g_results.back().nCode);
  // The report came before the engine went.
  const auto& calls = m_factory.record.calls;
  // Being the last call, the deletion comes after everything else Shutdown asks of the engine.
  EXPECT_EQ("deleted", calls.back());
  // The timers are stopped but not yet destroyed, since m_pTest still owns them; that is why the
  // pointer can be used here.
  EXPECT_FALSE(m_pTimers->IsStarted());
  EXPECT_FALSE(m_pTest->Shutdown());
  const size_t nBefore = g_results.size();
  m_pTest->StartMicrophoneTest(1, 1);
  EXPECT_EQ(nBefore, g_results.size()) << "no callback once shut down";
}

TEST_F(AudioTest, LoopedFramesGoBackToTheEngineWithAWrappingSequence) {
  m_pTest->StartMicrophoneTest(1, 1);
  IAudioTestEngineSink* pSink = m_factory.pLast->Sink();
  const uint8_t abFrame[3] = {1, 2, 3};
  // One frame more than a uint16_t can number: the frame at index 65535 carries 65535 and the next
  // one starts again at 0.
  for (int i = 0; i < 65537; ++i) pSink->OnEncodedFrame(abFrame, 3);
  const auto& frames = m_factory.record.frames;
  ASSERT_EQ(65537u, frames.size());
  EXPECT_EQ(65535, frames[65535].second);
  EXPECT_EQ(0, frames[65536].second);
  EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), frames[0].first);
}

TEST_F(AudioTest, TheStatesOutliveEveryTest) {
  // A second test on another page, then the first goes away: the second
  // still runs through its states.
  CFakeFactory factory2;
  auto pTimers2 = std::make_unique<CFakeTestTimers>();
  CFakeTestTimers* pClock2 = pTimers2.get();
  // Declared after factory2, so it is destroyed before the record its engine writes to.
  CAudioTest second(&factory2, std::move(pTimers2));
  ASSERT_TRUE(second.Init(nullptr, &m_lock, &Collect, 77));
  // This destroys the first test's timers too, so m_pTimers must not be used below; pClock2 drives
  // the second test.
  m_pTest.reset();
  second.StartRecordingTest(1, 1, 1, "r.wav");
  pClock2->Advance(1000);
  EXPECT_EQ(evtAudioTestRecordingFinished, g_results.back().nCode);
  EXPECT_STREQ("Null", second.GetStateName());
}

}  // namespace
