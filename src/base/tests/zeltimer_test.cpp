#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/os/os.h"
#include "base/zeltimer.h"

namespace {

using Zel::CTimer;

// A handler that records its calls and lets a test script what it does in them.
class CRecorder : public Zel::CTimerRef {
 public:
  using CTimerRef::CTimerRef;
  void OnTimer(void* pKey) override {
    keys.push_back(pKey);
    anAt.push_back(Zel::Os::HighResCounter());
    if (pAction) pAction(*this, pKey);
    called.SetEvent();
  }
  std::vector<void*> keys;  // under the engine's lock
  std::vector<uint64_t> anAt;
  void (*pAction)(CRecorder&, void*) = nullptr;
  CEvent called;
};

class ZelTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { m_engine.Start(&m_lock); }
  void TearDown() override { m_engine.Stop(); }
  size_t Calls(CRecorder& recorder) {
    CSingleLock lock(&m_lock, TRUE);
    return recorder.keys.size();
  }
  CCriticalSection m_lock;
  CTimer m_engine;
  int m_aKeys[4] = {};
};

TEST_F(ZelTimerTest, OneShotHandlerMayArmItsOwnKeyAgain) {
  CRecorder recorder(&m_engine);
  recorder.pAction = [](CRecorder& self, void* pKey) {
    if (self.keys.size() == 1) self.SetTimer(pKey, 5, false);
  };
  {
    CSingleLock lock(&m_lock, TRUE);
    recorder.SetTimer(&m_aKeys[0], 5, false);
  }
  ASSERT_TRUE(recorder.called.Lock(10000));
  ASSERT_TRUE(recorder.called.Lock(10000));
  CSingleLock lock(&m_lock, TRUE);
  EXPECT_EQ(2u, recorder.keys.size());
  EXPECT_FALSE(m_engine.IsTimerSet(&m_aKeys[0])) << "the fresh one-shot timer is gone after its call";
}

TEST_F(ZelTimerTest, PeriodicTimerRearmedByItsHandlerKeepsTheNewDueTime) {
  CRecorder recorder(&m_engine);
  recorder.pAction = [](CRecorder& self, void* pKey) {
    if (self.keys.size() == 1) self.SetTimer(pKey, 300, true);
  };
  {
    CSingleLock lock(&m_lock, TRUE);
    recorder.SetTimer(&m_aKeys[0], 20, true);
  }
  ASSERT_TRUE(recorder.called.Lock(10000));
  ASSERT_TRUE(recorder.called.Lock(10000));
  CSingleLock lock(&m_lock, TRUE);
  ASSERT_GE(recorder.anAt.size(), 2u);
  // Without the handler's due time the second call would follow 20 ms on.
  EXPECT_GE(double(recorder.anAt[1] - recorder.anAt[0]) * 1000.0 / double(Zel::Os::HighResFrequency()), 250.0);
  recorder.KillTimer(&m_aKeys[0]);
}

class CNumbered : public Zel::CTimerNr {
 public:
  using CTimerNr::CTimerNr;
  void OnTimer(UINT nTimer) override {
    numbers.push_back(nTimer);
    called.SetEvent();
  }
  std::vector<UINT> numbers;
  CEvent called;
};

TEST_F(ZelTimerTest, NumberedTimersAndTheirDestruction) {
  auto* pNumbered = new CNumbered(&m_engine);
  CRecorder witness(&m_engine);
  {
    CSingleLock lock(&m_lock, TRUE);
    pNumbered->SetTimer(7, 5, false);
  }
  ASSERT_TRUE(pNumbered->called.Lock(10000));
  {
    CSingleLock lock(&m_lock, TRUE);
    EXPECT_EQ(std::vector<UINT>{7}, pNumbered->numbers);
    EXPECT_FALSE(pNumbered->IsTimerSet(7));
    for (UINT n : {1u, 2u, 3u}) pNumbered->SetTimer(n, 30, true);
    EXPECT_TRUE(pNumbered->IsTimerSet(2));
    pNumbered->PauseTimer(2);
    EXPECT_TRUE(pNumbered->IsTimerSet(2));
    // Its three timers must leave with it: a call after this would reach a
    // destroyed object.
    delete pNumbered;
    witness.SetTimer(&m_aKeys[1], 120, false);
  }
  ASSERT_TRUE(witness.called.Lock(10000));
  CSingleLock lock(&m_lock, TRUE);
  EXPECT_EQ(std::vector<void*>{&m_aKeys[1]}, witness.keys);
}

TEST_F(ZelTimerTest, KillTimersOfTouchesOnlyThatHandler) {
  CRecorder first(&m_engine), second(&m_engine);
  {
    CSingleLock lock(&m_lock, TRUE);
    first.SetTimer(&m_aKeys[0], 10000, false);
    first.SetTimer(&m_aKeys[1], 10000, true);
    second.SetTimer(&m_aKeys[2], 10000, false);
    m_engine.KillTimersOf(&first);
    EXPECT_FALSE(m_engine.IsTimerSet(&m_aKeys[0]));
    EXPECT_FALSE(m_engine.IsTimerSet(&m_aKeys[1]));
    EXPECT_TRUE(m_engine.IsTimerSet(&m_aKeys[2]));
    second.PauseTimer(&m_aKeys[2]);
    second.ResumeTimer(&m_aKeys[2]);
    second.RestartTimer(&m_aKeys[2]);
    EXPECT_TRUE(m_engine.IsTimerSet(&m_aKeys[2]));
    m_engine.KillAllTimers();
    EXPECT_FALSE(m_engine.IsTimerSet(&m_aKeys[2]));
  }
}

TEST(ZelTimer, DoesNothingBeforeItsStartAndSharesProcessWideObjects) {
  CTimer idle;
  int nKey = 0;
  CRecorder recorder(&idle);
  recorder.SetTimer(&nKey, 1, false);
  EXPECT_FALSE(idle.IsTimerSet(&nKey));
  EXPECT_EQ(&Zel::CStaticTimer::GetInstance()->GetTimer(), &Zel::CStaticTimer::GetInstance()->GetTimer());
  Zel::CStaticTimer::ReleaseInstance();
  EXPECT_EQ(&Zel::Ng::Synchronization::CSynchronization::GetInstance(),
            &Zel::Ng::Synchronization::CSynchronization::GetInstance());
}

}  // namespace
