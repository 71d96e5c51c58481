// The voice engine on the audio bench: a self-loop through the real wave or
// Core Audio devices (chosen by the Windows version Wine reports), DTMF
// through the receive path, start and stop under the owner's lock, and the
// facade's rules.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "afx/afxmt.h"
#include "base/zelbase.h"
#include "testkit/wait.h"
#include "voice/devices/wave_out_mixer.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"
#include "voice/tests/voice_test_support.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

constexpr int kHeaderRoom = 12;

// An owner of an engine as a call is: a recursive lock, a frame-out
// callback that hands every encoded frame straight back to the engine's
// receive path (a self-loop), and an event record.
class CLoopOwner {
 public:
  CLoopOwner() : m_nOwnerThread(GetCurrentThreadId()) {}

  static void OnFrame(void* pUser, uint8_t* pData, int nLength) {
    auto* pThis = static_cast<CLoopOwner*>(pUser);
    pThis->m_nFrames++;
    pThis->m_nLastLength = nLength;
    // The engine never writes the header room: what the owner wrote into
    // it for the previous frame is still there.
    if (pThis->m_nFrames > 1)
      for (int i = 0; i < kHeaderRoom; ++i)
        if (pData[i] != 0xA5) pThis->m_nHeaderOverwritten++;
    memset(pData, 0xA5, kHeaderRoom);
    if (pThis->m_bLoop && pThis->m_pEngine)
      pThis->m_pEngine->WriteFrame(pData + kHeaderRoom, nLength - kHeaderRoom, pThis->m_nSequence++);
  }

  static void OnEvent(void* pUser, int nEvent, uint32_t nValue) {
    auto* pThis = static_cast<CLoopOwner*>(pUser);
    std::lock_guard<std::mutex> guard(pThis->m_lock);
    pThis->m_events.emplace_back(nEvent, nValue);
    if (GetCurrentThreadId() == pThis->m_nOwnerThread) pThis->m_nEventsOnOwnerThread++;
  }

  bool HasEvent(int nEvent, uint32_t nValue) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& event : m_events)
      if (event.first == nEvent && event.second == nValue) return true;
    return false;
  }

  CMutex m_frameLock;
  CVoiceEngine* m_pEngine = nullptr;
  bool m_bLoop = true;
  std::atomic<int> m_nFrames{0};
  std::atomic<int> m_nLastLength{0};
  std::atomic<int> m_nHeaderOverwritten{0};
  std::atomic<int> m_nEventsOnOwnerThread{0};
  uint16_t m_nSequence = 0;
  DWORD m_nOwnerThread;
  std::mutex m_lock;
  std::vector<std::pair<int, uint32_t>> m_events;
};

class EngineOnTheBench : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!AudioBenchPresent()) {
      if (voice_test::AudioDevicesPromised()) FAIL() << "the test environment has no audio bench";
      GTEST_SKIP() << "not in the test environment's audio bench";
    }
    m_nMic = FindWaveIn(kMicName);
    m_nSpeaker = FindWaveOut(kSpeakerName);
    RefreshWaveOutDevices();
    m_owner.m_pEngine = &m_engine;
  }

  bool InitEngine(bool bMixerControl = true) {
    return m_engine.Init(&m_log.Log(), &m_owner.m_frameLock, nullptr, nullptr, kHeaderRoom, 0, m_nMic, m_nSpeaker,
                         &m_owner, &CLoopOwner::OnEvent, &CLoopOwner::OnFrame, bMixerControl);
  }

  void StopEngine() {
    m_owner.m_frameLock.Lock();  // as a call stops its engine, under its lock
    m_engine.Stop();
    m_engine.Stop();
    m_owner.m_frameLock.Unlock();
  }

  CLogCapture m_log;
  CLoopOwner m_owner;
  CVoiceEngine m_engine;
  int m_nMic = -1;
  int m_nSpeaker = -1;
};

TEST_F(EngineOnTheBench, SelfLoopCarriesAG711ToneToTheSpeaker) {
  ASSERT_TRUE(InitEngine());
  // A steady tone is foretold by any delayed copy of itself: the speaker
  // plays the tone the microphone hears, and a working canceller would
  // take it out. So the canceller is off here; the speech loop runs with it.
  m_engine.EnableEchoCancellation(false);
  ASSERT_TRUE(m_engine.Start(1, &m_owner));
  CWaveRecorder probe;
  ASSERT_TRUE(probe.Start(kProbeName));
  const int R = probe.Rate();
  // Bursts of 1.5 s of 1 kHz with 1.5 s of silence between them: a busy
  // machine may break one up, so the test waits for one heard whole.
  std::vector<int16_t> feed;
  const std::vector<int16_t> tone = MakeTone(8000, 1000.0, 9000.0, 12000);
  for (int i = 0; i < 12; ++i) {
    feed.insert(feed.end(), 12000, 0);
    feed.insert(feed.end(), tone.begin(), tone.end());
  }
  CWavePlayer player;
  ASSERT_TRUE(player.Play(kMicFeedName, 8000, feed));
  std::vector<TBurst> bursts;
  const TBurst* pWhole = nullptr;
  testkit::WaitUntil([&] {
    Sleep(250);
    bursts = FindBursts(probe.Samples(0), probe.Samples(1), R, 3 * R / 2);
    for (const TBurst& burst : bursts)
      if (burst.heard.nAudible * 10 >= burst.heard.nBlocks * 8 && burst.heard.nTone * 4 >= burst.heard.nAudible * 3)
        pWhole = &burst;
    return pWhole != nullptr;
  });
  probe.Stop();
  player.Stop();
  ASSERT_FALSE(bursts.empty()) << "the tone never reached the speaker";
  for (const TBurst& burst : bursts)
    std::printf("[ BURST    ] latency %.0f ms, %d of %d blocks heard, %d at 1 kHz\n",
                1000.0 * (burst.nHeard - burst.nFed) / R, burst.heard.nAudible, burst.heard.nBlocks, burst.heard.nTone);
  ASSERT_NE(nullptr, pWhole) << "no burst was heard whole";
  const double fLatencyMs = 1000.0 * (pWhole->nHeard - pWhole->nFed) / R;
  std::printf("[ LATENCY  ] %s: microphone source to speaker %.0f ms\n",
              RunsOnCoreAudio() ? "Core Audio" : "wave devices", fLatencyMs);
  RecordProperty("one_way_latency_ms", int(fLatencyMs));
  EXPECT_GT(fLatencyMs, 20.0);

  EXPECT_EQ(kHeaderRoom + 160, m_owner.m_nLastLength.load());
  EXPECT_EQ(0, m_owner.m_nHeaderOverwritten.load());
  TVoiceStatistics statistics{};
  m_engine.GetStatistics(statistics);
  EXPECT_GT(statistics.nPacketsReceived, 50u);
  EXPECT_GE(statistics.nLinkQuality, 0);
  std::printf("[ LOOP     ] speaker buffer %u ms, delay estimate %d ms, stretch %.1f %%, shrink %.1f %%\n",
              statistics.nSpeakerBufferMs, statistics.nDelayEstimateMs, statistics.fStretchPercentage,
              statistics.fShrinkPercentage);
  StopEngine();
}

TEST_F(EngineOnTheBench, AnInsertedDtmfToneIsDetectedOnTheReceivePath) {
  ASSERT_TRUE(InitEngine(false));
  m_engine.EnableEchoCancellation(false);
  ASSERT_TRUE(m_engine.Start(1, &m_owner));
  ASSERT_TRUE(testkit::WaitUntil([&] { return m_owner.m_nFrames > 10; }));
  // Inserted again now and then: a busy machine may break a key tone up.
  ASSERT_TRUE(m_engine.InsertTone('7', 77));
  DWORD nLastInsert = GetTickCount();
  EXPECT_TRUE(testkit::WaitUntil([&] {
    if (GetTickCount() - nLastInsert > 1000) {
      m_engine.InsertTone('7', 79);
      nLastInsert = GetTickCount();
    }
    return m_owner.HasEvent(3, '7');
  })) << "no DTMF key reported";
  EXPECT_TRUE(testkit::WaitUntil([&] { return m_owner.HasEvent(2, 77) && m_owner.HasEvent(0, 77); }));
  EXPECT_EQ(0, m_owner.m_nEventsOnOwnerThread.load());
  // A second key while the owner holds its lock arrives after it lets go.
  m_owner.m_frameLock.Lock();
  m_engine.InsertTone('#', 78);
  Sleep(400);
  EXPECT_FALSE(m_owner.HasEvent(3, '#'));
  m_owner.m_frameLock.Unlock();
  EXPECT_TRUE(testkit::WaitUntil([&] { return m_owner.HasEvent(3, '#'); }));
  StopEngine();
}

// Starts and stops on a worker; the test fails, rather than hangs, when a
// cycle never ends.
struct TCycles {
  CVoiceEngine* pEngine;
  CSyncObject* pLock;
  CLoopOwner* pOwner;
  int nCycles;
  std::atomic<int> nDone{0};
  std::atomic<int> nStartFailures{0};
  static DWORD WINAPI Run(void* pArg) {
    auto* p = static_cast<TCycles*>(pArg);
    for (int i = 0; i < p->nCycles; ++i) {
      p->pLock->Lock();
      // G.711 at 8000 Hz, speex at 16000 Hz, linear PCM at 22050 Hz.
      static const int kCodecs[] = {1, 7, 12};
      if (!p->pEngine->Start(kCodecs[i % 3], p->pOwner)) p->nStartFailures++;
      if (i % 2) {
        // Frames flow while the owner lets go; the capture thread may then be
        // waiting for the lock when the owner stops.
        p->pLock->Unlock();
        Sleep(30);
        p->pLock->Lock();
        Sleep(10);
      }
      p->pEngine->Stop();
      p->pLock->Unlock();
      p->nDone++;
    }
    return 0;
  }
};

TEST_F(EngineOnTheBench, TwoHundredStartStopCyclesUnderTheHeldLockNeverHang) {
  ASSERT_TRUE(InitEngine());
  TCycles cycles{&m_engine, &m_owner.m_frameLock, &m_owner, 200};
  HANDLE hWorker = CreateThread(nullptr, 0, &TCycles::Run, &cycles, 0, nullptr);
  // The cycles take minutes on a loaded machine; one that hangs is
  // reported when no cycle has ended for the deadline.
  auto finished = [](HANDLE hThread) { return [hThread] { return WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0; }; };
  ASSERT_TRUE(testkit::WaitWhileProgressing(finished(hWorker), [&] { return cycles.nDone.load(); }))
      << "hung after " << cycles.nDone << " cycles";
  CloseHandle(hWorker);
  EXPECT_EQ(200, cycles.nDone.load());
  EXPECT_EQ(0, cycles.nStartFailures.load());
  EXPECT_TRUE(m_engine.IsInitialized());
  EXPECT_FALSE(m_engine.IsStarted());

  // A critical section has no handle to wait on together with a stop event.
  CCriticalSection section;
  CVoiceEngine other;
  CLoopOwner owner;
  owner.m_pEngine = &other;
  ASSERT_TRUE(other.Init(nullptr, &section, nullptr, nullptr, kHeaderRoom, 0, m_nMic, m_nSpeaker, &owner,
                         &CLoopOwner::OnEvent, &CLoopOwner::OnFrame, false));
  TCycles sectionCycles{&other, &section, &owner, 10};
  hWorker = CreateThread(nullptr, 0, &TCycles::Run, &sectionCycles, 0, nullptr);
  ASSERT_TRUE(testkit::WaitWhileProgressing(finished(hWorker), [&] { return sectionCycles.nDone.load(); }))
      << "hung after " << sectionCycles.nDone << " cycles";
  CloseHandle(hWorker);
  EXPECT_EQ(10, sectionCycles.nDone.load());
  other.Stop();
}

TEST_F(EngineOnTheBench, FacadeRules) {
  // A device number Windows does not know fails before anything opens.
  EXPECT_FALSE(m_engine.Init(&m_log.Log(), &m_owner.m_frameLock, nullptr, nullptr, kHeaderRoom, 0, 9999, m_nSpeaker,
                             &m_owner, &CLoopOwner::OnEvent, &CLoopOwner::OnFrame, false));
  EXPECT_TRUE(m_log.Contains("CVoipTransport::Init - Specified microphone devicenr 9999 not found"));
  EXPECT_FALSE(m_engine.IsInitialized());
  EXPECT_FALSE(m_engine.Start(1, &m_owner));

  // The application's log file survives the engine's Init.
  char szTemp[MAX_PATH];
  GetTempPathA(MAX_PATH, szTemp);
  const std::string logPath = std::string(szTemp) + "phonaro-engine-test.log";
  FILE* pFile = fopen(logPath.c_str(), "w");
  ASSERT_TRUE(pFile);
  fputs("kept\n", pFile);
  fclose(pFile);
  SetLogFileName(logPath.c_str());
  ASSERT_TRUE(InitEngine(false));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(logPath.c_str()));

  EXPECT_FALSE(m_engine.Start(99, &m_owner));
  EXPECT_TRUE(m_log.Contains("CVoipTransport::Start - Vocoder init failed"));
  EXPECT_TRUE(m_engine.IsInitialized());
  m_engine.MuteSpeaker(true);  // before the start: it stays muted
  ASSERT_TRUE(m_engine.Start(1, &m_owner));
  EXPECT_TRUE(m_engine.IsSpeakerMuted());
  m_engine.MuteSpeaker(false);
  EXPECT_TRUE(m_engine.Start(4, &m_owner));  // already started: nothing changes
  EXPECT_EQ(1, m_engine.GetTransport()->GetCodec());
  EXPECT_TRUE(m_engine.ChangeCodec(4));
  EXPECT_FALSE(m_engine.ChangeCodec(7));  // another sample rate
  EXPECT_EQ(4, m_engine.GetTransport()->GetCodec());

  TVoiceStatistics statistics;
  memset(&statistics, 0x5A, sizeof(statistics));
  m_owner.m_bLoop = false;
  m_engine.ResetStatistics();
  m_engine.GetStatistics(statistics);
  EXPECT_EQ(0u, statistics.nPacketsReceived);
  EXPECT_EQ(0.0, statistics.fLossPercentage);
  EXPECT_EQ(0, statistics.nDelayEstimateMs);
  EXPECT_EQ(0, statistics.nFilteredDelayMs);
  EXPECT_EQ(-1, statistics.nLinkQuality);

  // Lengths per codec: refused frames are logged and dropped.
  ASSERT_TRUE(testkit::WaitUntil([&] { return m_engine.GetTransport()->IsCaptureRunning(); }));
  std::vector<uint8_t> frame(161, 0xD5);
  m_engine.WriteFrame(frame.data(), 161, 1);
  EXPECT_TRUE(m_log.Contains("CVoipTransport::WriteFrame - Invalid datasize [161] received ignored, 160 bytes expected"));
  m_engine.StartSilenceTicker();
  m_log.Clear();
  m_engine.WriteFrame(frame.data(), 161, 2);
  EXPECT_FALSE(m_log.Contains("Invalid datasize"));
  m_engine.StopSilenceTicker();

  // The same devices again: nothing happens.
  EXPECT_TRUE(m_engine.ChangeDevice(m_nMic, m_nSpeaker));
  EXPECT_TRUE(m_engine.IsStarted());
  // A new speaker only: the capture keeps running.
  EXPECT_TRUE(m_engine.ChangeDevice(m_nMic, FindWaveOut(kMicFeedName)));
  EXPECT_TRUE(m_engine.GetTransport()->IsCaptureRunning());
  EXPECT_STREQ(kMicFeedName, m_engine.GetTransport()->GetSpeakerDeviceName());

  EXPECT_TRUE(m_engine.Stop());
  EXPECT_TRUE(m_engine.IsInitialized());
  EXPECT_TRUE(m_engine.Stop());
  EXPECT_FALSE(m_engine.IsInitialized());
  EXPECT_FALSE(m_engine.Stop());
  SetLogFileName(nullptr);
  DeleteFileA(logPath.c_str());
}

TEST(VoiceEngineFacade, BeforeInitNothingRuns) {
  int nHigh = 0, nLow = 0;
  CVoiceEngine::GetProfileVersion(nHigh, nLow);
  EXPECT_EQ(6, nHigh);
  EXPECT_EQ(8, nLow);
  CVoiceEngine engine;
  EXPECT_FALSE(engine.Stop());
  EXPECT_FALSE(engine.IsStarted());
  EXPECT_FALSE(engine.InsertTone('1', 1));
  float a = 1, b = 1, c = 1, d = 1;
  engine.GetLevels(&a, &b, &c, &d);
  EXPECT_FALSE(engine.GetEchoSwitch5());
  EXPECT_STREQ("", engine.GetConfiguration());
}

}  // namespace
