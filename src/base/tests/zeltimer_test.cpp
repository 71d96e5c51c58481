// The push-model timer engine on a fake clock: its thread runs, and the
// tests move the time on and wait for what must follow.
#include <gtest/gtest.h>

#include <vector>

#include "base/tests/faketicks.h"
#include "base/zeltimer.h"
#include "testkit/wait.h"

namespace {

using Zel::CTimer;

// A handler that records its calls (with the fake time of each) and lets a
// test script what it does in them.
class CRecorder : public Zel::CTimerRef {
 public:
  CRecorder(CTimer* pEngine, CFakeTicks& ticks) : CTimerRef(pEngine), m_ticks(ticks) {}
  void OnTimer(void* pKey) override {
    keys.push_back(pKey);
    anAt.push_back(m_ticks.Now());
    if (pAction) pAction(*this, pKey);
  }
  std::vector<void*> keys;  // under the engine's lock
  std::vector<uint32_t> anAt;
  void (*pAction)(CRecorder&, void*) = nullptr;

 private:
  CFakeTicks& m_ticks;
};

class ZelTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { m_engine.Start(&m_lock); }
  void TearDown() override { m_engine.Stop(); }

  template <class THandler>
  size_t Calls(const std::vector<THandler>& calls) {
    CSingleLock lock(&m_lock, TRUE);
    return calls.size();
  }
  template <class THandler>
  bool WaitForCalls(const std::vector<THandler>& calls, size_t nCalls) {
    return testkit::WaitUntil([&] { return Calls(calls) >= nCalls; });
  }
  // Moves the clock on and waits until the engine's thread has judged it.
  void AdvanceAndSettle(uint32_t nMs) {
    m_ticks.Advance(nMs);
    ASSERT_TRUE(m_ticks.WaitForReadings());
  }

  CFakeTicks m_ticks;
  CCriticalSection m_lock;
  CTimer m_engine{&m_ticks};
  int m_aKeys[4] = {};
};

TEST_F(ZelTimerTest, OneShotHandlerMayArmItsOwnKeyAgain) {
  CRecorder recorder(&m_engine, m_ticks);
  recorder.pAction = [](CRecorder& self, void* pKey) {
    if (self.keys.size() == 1) self.SetTimer(pKey, 50, false);
  };
  {
    CSingleLock lock(&m_lock, TRUE);
    recorder.SetTimer(&m_aKeys[0], 50, false);
  }
  m_ticks.Advance(50);
  ASSERT_TRUE(WaitForCalls(recorder.keys, 1));
  m_ticks.Advance(50);
  ASSERT_TRUE(WaitForCalls(recorder.keys, 2));
  CSingleLock lock(&m_lock, TRUE);
  EXPECT_EQ(2u, recorder.keys.size());
  EXPECT_FALSE(m_engine.IsTimerSet(&m_aKeys[0])) << "the fresh one-shot timer is gone after its call";
}

TEST_F(ZelTimerTest, PeriodicTimerRearmedByItsHandlerKeepsTheNewDueTime) {
  CRecorder recorder(&m_engine, m_ticks);
  recorder.pAction = [](CRecorder& self, void* pKey) {
    if (self.keys.size() == 1) self.SetTimer(pKey, 300, true);
  };
  {
    CSingleLock lock(&m_lock, TRUE);
    recorder.SetTimer(&m_aKeys[0], 20, true);
  }
  m_ticks.Advance(20);
  ASSERT_TRUE(WaitForCalls(recorder.keys, 1));
  // Re-armed at 20 for 300: due at 320, called from 310 on (a timer fires
  // up to 10 ms early). Without the handler's due time the next call would
  // follow 20 ms after the first.
  AdvanceAndSettle(280);
  EXPECT_EQ(1u, Calls(recorder.keys));
  m_ticks.Advance(20);
  ASSERT_TRUE(WaitForCalls(recorder.keys, 2));
  CSingleLock lock(&m_lock, TRUE);
  EXPECT_EQ(320u, recorder.anAt[1]);
  recorder.KillTimer(&m_aKeys[0]);
}

TEST_F(ZelTimerTest, KillingTheEarliestTimerMovesTheThreadsWait) {
  CRecorder recorder(&m_engine, m_ticks);
  {
    CSingleLock lock(&m_lock, TRUE);
    recorder.SetTimer(&m_aKeys[0], 20, false);
    recorder.SetTimer(&m_aKeys[1], 200, false);
    recorder.KillTimer(&m_aKeys[0]);
  }
  // A thread still aimed at the killed timer would fire the other one early.
  AdvanceAndSettle(150);
  EXPECT_EQ(0u, Calls(recorder.keys));
  m_ticks.Advance(50);
  ASSERT_TRUE(WaitForCalls(recorder.keys, 1));
  CSingleLock lock(&m_lock, TRUE);
  EXPECT_EQ(std::vector<void*>{&m_aKeys[1]}, recorder.keys);
}

class CNumbered : public Zel::CTimerNr {
 public:
  using CTimerNr::CTimerNr;
  void OnTimer(UINT nTimer) override { numbers.push_back(nTimer); }
  std::vector<UINT> numbers;
};

TEST_F(ZelTimerTest, NumberedTimersAndTheirDestruction) {
  auto* pNumbered = new CNumbered(&m_engine);
  CRecorder witness(&m_engine, m_ticks);
  {
    CSingleLock lock(&m_lock, TRUE);
    pNumbered->SetTimer(7, 50, false);
  }
  m_ticks.Advance(50);
  ASSERT_TRUE(WaitForCalls(pNumbered->numbers, 1));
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
  m_ticks.Advance(120);
  ASSERT_TRUE(WaitForCalls(witness.keys, 1));
  CSingleLock lock(&m_lock, TRUE);
  EXPECT_EQ(std::vector<void*>{&m_aKeys[1]}, witness.keys);
}

TEST_F(ZelTimerTest, KillTimersOfTouchesOnlyThatHandler) {
  CRecorder first(&m_engine, m_ticks), second(&m_engine, m_ticks);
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

TEST(ZelTimer, DoesNothingBeforeItsStartAndSharesProcessWideObjects) {
  CFakeTicks ticks;
  CTimer idle(&ticks);
  int nKey = 0;
  CRecorder recorder(&idle, ticks);
  recorder.SetTimer(&nKey, 1, false);
  EXPECT_FALSE(idle.IsTimerSet(&nKey));
  EXPECT_EQ(&Zel::CStaticTimer::GetInstance()->GetTimer(), &Zel::CStaticTimer::GetInstance()->GetTimer());
  Zel::CStaticTimer::ReleaseInstance();
  EXPECT_EQ(&Zel::Ng::Synchronization::CSynchronization::GetInstance(),
            &Zel::Ng::Synchronization::CSynchronization::GetInstance());
}

}  // namespace
