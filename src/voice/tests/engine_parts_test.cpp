// The engine's own threads and paths apart from the devices: the callback
// events thread under the owner's lock, the conference frame paths with a
// conferencer of the test's own, and starts that fail at a device.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "afx/afxmt.h"
#include "voice/callback_events.h"
#include "voice/frame_lock.h"
#include "voice/jitter_buffer.h"
#include "voice/jitter_buffer_playout.h"
#include "voice/tests/audio_bench.h"
#include "voice/tests/audio_env.h"
#include "voice/tests/voice_test_support.h"
#include "voice/voice_engine.h"

namespace {

using namespace VoiceTest;

// The one rule for taking the owner's lock: the stop event wins over a
// lock the owner holds, for kernel mutexes and critical sections alike.
struct THolder {
  CSyncObject* pLock;
  HANDLE hHeld;
  HANDLE hRelease;
  static DWORD WINAPI Run(void* pArg) {
    auto* p = static_cast<THolder*>(pArg);
    p->pLock->Lock();
    SetEvent(p->hHeld);
    WaitForSingleObject(p->hRelease, INFINITE);
    p->pLock->Unlock();
    return 0;
  }
};

TEST(FrameLock, TheStopEventWinsOverALockAnotherThreadHolds) {
  CMutex mutex;
  CCriticalSection section;
  for (CSyncObject* pLock : {static_cast<CSyncObject*>(&mutex), static_cast<CSyncObject*>(&section)}) {
    THolder holder{pLock, CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE hThread = CreateThread(nullptr, 0, &THolder::Run, &holder, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.hHeld, testkit::kDeadlineMs));
    EXPECT_FALSE(TryFrameLock(pLock));
    HANDLE hStop = CreateEventA(nullptr, FALSE, TRUE, nullptr);  // already signalled
    EXPECT_FALSE(WaitForFrameLockOrStop(pLock, hStop));
    SetEvent(holder.hRelease);
    WaitForSingleObject(hThread, testkit::kDeadlineMs);
    EXPECT_TRUE(WaitForFrameLockOrStop(pLock, hStop));  // free now; the stop was consumed
    ReleaseFrameLock(pLock);
    CloseHandle(hThread);
    CloseHandle(hStop);
    CloseHandle(holder.hHeld);
    CloseHandle(holder.hRelease);
  }
}

class CCountingPlayout : public CJitterBufferPlayout {
 public:
  uint32_t GetBufferedBytes() override { return 0; }
  void PlayFrame(const int16_t*, int) override { ++m_nFrames; }
  std::atomic<int> m_nFrames{0};
};

// The owner of a jitter buffer whose frame lock is a critical section puts
// frames and stops it while it holds the section.
struct TSectionOwner {
  std::atomic<bool> bDone{false};
  static DWORD WINAPI Run(void* pArg) {
    auto* p = static_cast<TSectionOwner*>(pArg);
    CCriticalSection section;
    CCountingPlayout playout;
    CJitterBuffer buffer;
    if (buffer.Init(nullptr, &section, &playout, 0, 8000, 16, 320, 65, 0)) {
      std::vector<int16_t> frame(160, 1000);
      section.Lock();
      for (uint16_t s = 0; s < 10; ++s) {
        buffer.Put(frame.data(), 320, s, 160);
        Sleep(20);  // the buffer's thread now wants the section
      }
      buffer.Stop();
      section.Unlock();
    }
    p->bDone = true;
    return 0;
  }
};

TEST(FrameLock, AJitterBufferStopsWhileItsOwnerHoldsACriticalSection) {
  TSectionOwner owner;
  HANDLE hThread = CreateThread(nullptr, 0, &TSectionOwner::Run, &owner, 0, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, testkit::kDeadlineMs)) << "the stop waited for the thread for ever";
  CloseHandle(hThread);
  EXPECT_TRUE(owner.bDone);
}

struct TEventSink {
  std::mutex lock;
  std::vector<std::pair<int, uint32_t>> events;
  static void OnEvent(void* pUser, int nEvent, uint32_t nValue) {
    auto* pThis = static_cast<TEventSink*>(pUser);
    std::lock_guard<std::mutex> guard(pThis->lock);
    pThis->events.emplace_back(nEvent, nValue);
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return events.size();
  }
};

TEST(CallbackEvents, DeliversInOrderUnderTheOwnersLockAndStopsWithoutIt) {
  CMutex frameLock;
  TEventSink sink;
  CCallbackEvents events;
  ASSERT_TRUE(events.Init(nullptr, &frameLock, &sink, &TEventSink::OnEvent));
  frameLock.Lock();
  events.Post(3, '5');
  events.Post(2, 42);
  Sleep(100);
  EXPECT_EQ(0u, sink.Count());  // waits for the owner's lock
  frameLock.Unlock();
  ASSERT_TRUE(testkit::WaitUntil([&] { return sink.Count() == 2; }));
  EXPECT_EQ((std::pair<int, uint32_t>(3, '5')), sink.events[0]);
  EXPECT_EQ((std::pair<int, uint32_t>(2, 42)), sink.events[1]);

  // Stopped while the owner holds the lock with events queued: the thread
  // ends at once and delivers none of them.
  frameLock.Lock();
  for (uint32_t i = 0; i < 20; ++i) events.Post(0, i);
  events.Stop();
  frameLock.Unlock();
  Sleep(50);
  EXPECT_EQ(2u, sink.Count());

  // Without a user pointer events are taken and dropped.
  CCallbackEvents anonymous;
  ASSERT_TRUE(anonymous.Init(nullptr, &frameLock, nullptr, &TEventSink::OnEvent));
  anonymous.Post(3, '1');
  Sleep(50);
  EXPECT_EQ(2u, sink.Count());
}

// A conferencer whose first stream is the main stream: it records what the
// engine asks, and offers the last stream still there when the main stream
// goes.
class CTestConferencer : public IConferencer {
 public:
  bool Init(CZelBase*, CSyncObject*, void*, TSendCallback, int, int nMixRate, int nFrameSamples, int) override {
    m_nMixRate = nMixRate;
    m_nFrameSamples = nFrameSamples;
    return true;
  }
  void Stop() override { m_streams.clear(); }
  bool Add(int nCodec, void* pUser, int& nStream, CJitterBufferPlayout*& pSpeaker, bool& bMain) override {
    nStream = ++m_nLastStream;
    pSpeaker = nullptr;
    bMain = m_streams.empty();
    m_streams[nStream] = {pUser, nCodec};
    return true;
  }
  bool GetStreamInfo(int nStream, void*& pUser, int& nCodec, bool& bMain) override {
    const auto it = m_streams.find(nStream);
    if (it == m_streams.end()) return false;
    pUser = it->second.first;
    nCodec = it->second.second;
    bMain = nStream == m_nMain;
    return true;
  }
  void Activate(int) override {}
  bool Remove(int nStream, void** ppUser) override {
    const auto it = m_streams.find(nStream);
    if (it == m_streams.end()) return false;
    if (ppUser) *ppUser = it->second.first;
    m_streams.erase(it);
    return true;
  }
  bool FindActiveStream(int& nStream) override {
    if (m_streams.empty()) return false;
    nStream = m_streams.rbegin()->first;
    return true;
  }
  void MakeMain(int nStream) override { m_nMain = nStream; }
  bool ChangeCodec(int nStream, int nCodec) override {
    m_streams[nStream].second = nCodec;
    return true;
  }
  void WriteFrame(int nStream, const uint8_t*, int, uint16_t) override { m_nOtherFrames += nStream; }
  bool GetStreamStatistics(int, TConferenceStreamStatistics&, bool&) override { return false; }
  void MixSpeaker(int16_t*, int, uint64_t) override {}
  void MixPlayout(uint32_t, const CReferenceReader&, int16_t*) override {}
  void MixSend(int16_t*, const int16_t*) override {}

  int m_nMixRate = 0;
  int m_nFrameSamples = 0;
  int m_nLastStream = 0;
  int m_nMain = 1;
  std::map<int, std::pair<void*, int>> m_streams;  // user pointer and codec
  std::atomic<int> m_nOtherFrames{0};
};

struct TConferenceOwner {
  std::atomic<int> nFrames{0};
  std::atomic<int> nLastLength{0};
  std::atomic<int> nLastStream{0};
  static void OnFrame(void* pUser, int nStream, uint8_t*, int nLength) {
    auto* pThis = static_cast<TConferenceOwner*>(pUser);
    pThis->nFrames++;
    pThis->nLastLength = nLength;
    pThis->nLastStream = nStream;
  }
};

TEST(ConferencePaths, ANarrowbandMainStreamRunsThroughAWidebandEngine) {
  if (!AudioBenchPresent()) GTEST_SKIP() << "not in the test environment's audio bench";
  auto* pConferencer = new CTestConferencer;
  CVoiceEngine engine(pConferencer);
  CMutex frameLock;
  TConferenceOwner owner;
  ASSERT_TRUE(engine.InitConference(nullptr, &frameLock, nullptr, 12, 0, FindWaveIn(kMicName),
                                    FindWaveOut(kSpeakerName), nullptr, nullptr, &TConferenceOwner::OnFrame, false));
  EXPECT_EQ(16000, pConferencer->m_nMixRate);
  EXPECT_EQ(320, pConferencer->m_nFrameSamples);
  int nStream = 0;
  ASSERT_TRUE(engine.AddConferenceStream(&owner, 1, nStream));
  EXPECT_EQ(1, engine.GetTransport()->GetMainConferenceStream());
  engine.ActivateConferenceStream(nStream);  // starts the engine with the main stream's codec
  ASSERT_TRUE(engine.IsStarted());
  EXPECT_EQ(16000, engine.GetTransport()->GetEngineRate());
  EXPECT_EQ(640, engine.GetTransport()->GetFrameBytes());
  // A 640-byte frame goes out downsampled and encoded to 160 bytes.
  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.nFrames > 5; }));
  EXPECT_EQ(12 + 160, owner.nLastLength.load());
  EXPECT_EQ(nStream, owner.nLastStream.load());
  int nOther = 0;
  ASSERT_TRUE(engine.AddConferenceStream(&owner, 4, nOther));
  std::vector<uint8_t> frame(160, 0xD5);
  engine.WriteConferenceFrame(nOther, frame.data(), 160, 1);
  EXPECT_EQ(nOther, pConferencer->m_nOtherFrames.load());
  EXPECT_FALSE(engine.ChangeConferenceCodec(nStream, 7));  // another rate
  EXPECT_TRUE(engine.ChangeConferenceCodec(nStream, 4));
  EXPECT_EQ(4, engine.GetTransport()->GetCodec());
  // The main stream goes: the other stream takes its place, with its codec,
  // and the engine's frames go out as that stream's.
  EXPECT_TRUE(engine.ChangeConferenceCodec(nOther, 1));
  frameLock.Lock();
  void* pRemoved = nullptr;
  engine.RemoveConferenceStream(nStream, &pRemoved);
  EXPECT_EQ(&owner, pRemoved);
  EXPECT_EQ(nOther, engine.GetTransport()->GetMainConferenceStream());
  EXPECT_EQ(1, engine.GetTransport()->GetCodec());
  frameLock.Unlock();
  ASSERT_TRUE(testkit::WaitUntil([&] { return owner.nLastStream == nOther; }));
  EXPECT_EQ(12 + 160, owner.nLastLength.load());
  // The last stream goes: no main stream is left, and nothing is sent.
  frameLock.Lock();
  engine.RemoveConferenceStream(nOther, &pRemoved);
  EXPECT_EQ(-1, engine.GetTransport()->GetMainConferenceStream());
  const int nSent = owner.nFrames;
  frameLock.Unlock();
  Sleep(200);
  EXPECT_EQ(nSent, owner.nFrames.load());
  frameLock.Lock();
  engine.Stop();
  frameLock.Unlock();
  EXPECT_FALSE(engine.GetTransport()->IsConferenceMode());
  // Outside conference mode the entry points do nothing.
  EXPECT_FALSE(engine.AddConferenceStream(&owner, 1, nStream));
}

HRESULT NoEnumerator(IMMDeviceEnumerator** pp) {
  *pp = nullptr;
  return REGDB_E_CLASSNOTREG;
}

TEST(EngineFaults, AStartThatFailsAtTheSpeakerLeavesTheEngineInitialised) {
  if (!AudioBenchPresent()) GTEST_SKIP() << "not in the test environment's audio bench";
  CAudioApiScope scope;
  scope.Api().waveOutOpen = &RefuseWaveOutOpen;
  scope.Api().CreateDeviceEnumerator = &NoEnumerator;
  CLogCapture log;
  CVoiceEngine engine;
  ASSERT_TRUE(engine.Init(&log.Log(), nullptr, nullptr, nullptr, 12, 0, FindWaveIn(kMicName),
                          FindWaveOut(kSpeakerName), nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(engine.Start(1, nullptr));
  EXPECT_TRUE(log.Contains("CVoipTransport::Start - Speaker init failed"));
  EXPECT_TRUE(log.Contains(RunsOnCoreAudio() ? "No devices present (or CoInitializeEx was not called)"
                                             : "CWaveOut::Open - Could not open device ["));
  EXPECT_TRUE(engine.IsInitialized());
  EXPECT_FALSE(engine.IsStarted());
  scope.Api() = scope.Real();
  EXPECT_TRUE(engine.Start(1, nullptr));  // and it starts once the device is back
  engine.Stop();
}

TEST(EngineFaults, ACoreAudioMicrophoneAt11025HzFailsTheStart) {
  if (!AudioBenchPresent() || !RunsOnCoreAudio() || FindWaveIn("Monitor of PhonaroMic11k") < 0)
    GTEST_SKIP() << "Core Audio only, with the bench's 11025 Hz endpoint";
  CLogCapture log;
  CVoiceEngine engine;
  ASSERT_TRUE(engine.Init(&log.Log(), nullptr, nullptr, nullptr, 12, 0, FindWaveIn("Monitor of PhonaroMic11k"),
                          FindWaveOut(kSpeakerName), nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(engine.Start(1, nullptr));
  EXPECT_TRUE(log.Contains("CVoipTransport::Start - WmMicrophone init failed"));
}

}  // namespace
