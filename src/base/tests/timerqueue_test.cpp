#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "os/os.h"
#include "base/tests/faketicks.h"
#include "base/timerqueue.h"
#include "testkit/wait.h"

namespace {

// A queue on a fake clock. Its thread runs, but only calls a callback that
// counts: the test pulls the timers itself, as an owner's callback would.
class TimerQueueTest : public ::testing::Test {
 protected:
  TimerQueueTest() : m_ticks(0xFFFFFF00u), m_queue(&m_ticks) {}  // the tick count wraps soon
  void SetUp() override { m_queue.Start([](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &m_nCallbacks); }

  void Set(uint32_t nId, uint32_t nDelayMs, bool bPeriodic = false) { m_queue.SetTimer(7, nId, 0, 0, nDelayMs, bPeriodic); }
  // The ids of every timer due now, in the order they are pulled.
  std::vector<uint32_t> PullAt(uint64_t nNow) {
    m_ticks.Set(uint32_t(0xFFFFFF00u + nNow));
    std::vector<uint32_t> ids;
    uint32_t k1, k2, k3, k4;
    while (m_queue.GetExpiredTimer(k1, k2, k3, k4)) {
      EXPECT_EQ(7u, k1);
      EXPECT_EQ(0u, k3 | k4);
      ids.push_back(k2);
      if (ids.size() > 100) break;
    }
    return ids;
  }

  typedef std::vector<uint32_t> Ids;
  CFakeTicks m_ticks;
  CTimerQueue m_queue;
  std::atomic<int> m_nCallbacks{0};
};

TEST_F(TimerQueueTest, DueTimersComeInDueOrderThenArmingOrder) {
  Set(1, 100);
  Set(2, 50);
  Set(3, 100);  // same due time as 1, armed later
  Set(4, 0);
  EXPECT_EQ(Ids{4}, PullAt(0));
  EXPECT_EQ(Ids{}, PullAt(49));
  EXPECT_EQ(Ids{2}, PullAt(50));
  EXPECT_EQ(Ids({1, 3}), PullAt(300));  // across the tick count's wrap
  EXPECT_FALSE(m_queue.IsTimerSet(7, 1, 0, 0)) << "one-shot timers are gone once pulled";
}

TEST_F(TimerQueueTest, PeriodicTimerKeepsItsPhaseAndCatchesUpOnePullAtATime) {
  Set(1, 100, true);
  EXPECT_EQ(Ids{}, PullAt(99));
  // Pulled 250 ms late: due at 100, then 200 and 300 have passed too.
  EXPECT_EQ(Ids({1, 1, 1}), PullAt(350));
  EXPECT_EQ(Ids{}, PullAt(399));
  EXPECT_EQ(Ids{1}, PullAt(400));
  EXPECT_TRUE(m_queue.IsTimerSet(7, 1, 0, 0));
}

TEST_F(TimerQueueTest, PeriodicTimerKeepsItsPlaceAmongEqualDueTimes) {
  Set(1, 100, true);  // armed first: due 100, 200, ...
  Set(2, 200);        // due 200 too, armed second
  EXPECT_EQ(Ids{1}, PullAt(100));
  EXPECT_EQ(Ids({1, 2}), PullAt(200));
}

TEST_F(TimerQueueTest, SettingAnArmedKeyRearmsItFromNow) {
  Set(1, 100, true);
  Set(2, 150);
  m_ticks.Set(0xFFFFFF00u + 80);
  Set(1, 100);  // one-shot now, due at 180
  EXPECT_EQ(Ids{2}, PullAt(170));
  EXPECT_EQ(Ids{1}, PullAt(180));
  EXPECT_EQ(Ids{}, PullAt(1000)) << "the new periodic flag was taken";

  Set(3, 50);
  m_ticks.Set(0xFFFFFF00u + 1040);
  m_queue.RestartTimer(7, 3, 0, 0);  // its own interval again, from now
  EXPECT_EQ(Ids{}, PullAt(1089));
  EXPECT_EQ(Ids{3}, PullAt(1090));
  m_queue.RestartTimer(7, 99, 0, 0);  // no such timer: nothing happens
  EXPECT_FALSE(m_queue.IsTimerSet(7, 99, 0, 0));
}

TEST_F(TimerQueueTest, PausedTimerKeepsTheTimeItHadLeft) {
  Set(1, 1000);
  Set(2, 2000);
  m_ticks.Set(0xFFFFFF00u + 700);
  m_queue.PauseTimer(7, 1, 0, 0);
  m_queue.PauseTimer(7, 1, 0, 0);  // already paused: ignored
  EXPECT_TRUE(m_queue.IsTimerSet(7, 1, 0, 0));
  EXPECT_EQ(Ids{2}, PullAt(5700));
  m_queue.ResumeTimer(7, 1, 0, 0);  // 300 ms were left
  m_queue.ResumeTimer(7, 1, 0, 0);  // armed: ignored
  EXPECT_EQ(Ids{}, PullAt(5999));
  EXPECT_EQ(Ids{1}, PullAt(6000));
  EXPECT_EQ(Ids{}, PullAt(99999));

  // Killing a paused timer removes it for good.
  Set(3, 10);
  m_queue.PauseTimer(7, 3, 0, 0);
  m_queue.KillTimer(7, 3, 0, 0);
  EXPECT_FALSE(m_queue.IsTimerSet(7, 3, 0, 0));
  m_queue.ResumeTimer(7, 3, 0, 0);
  EXPECT_EQ(Ids{}, PullAt(200000));
}

TEST_F(TimerQueueTest, KillingTimers) {
  Set(1, 10);
  Set(2, 20);
  Set(3, 30);
  m_queue.KillTimer(7, 1, 0, 0);  // the earliest
  m_queue.KillTimer(7, 9, 0, 0);  // none
  EXPECT_EQ(Ids{2}, PullAt(25));
  m_queue.KillAllTimers();
  EXPECT_FALSE(m_queue.IsTimerSet(7, 3, 0, 0));
  EXPECT_EQ(Ids{}, PullAt(1000));
  TBlockPoolStats dueNodes, dueRecords, keyNodes, keyRecords;
  m_queue.GetMemoryStats(dueNodes, dueRecords, keyNodes, keyRecords);
  EXPECT_EQ(0u, dueRecords.m_nUsedBytes);
  EXPECT_EQ(0u, keyRecords.m_nUsedBytes);
}

TEST_F(TimerQueueTest, RestartingClearsTimersAndTheClock) {
  Set(1, 100);
  m_queue.Start([](void*) {}, nullptr);  // started: no change
  EXPECT_TRUE(m_queue.IsTimerSet(7, 1, 0, 0));
  m_queue.Stop();
  EXPECT_TRUE(m_queue.IsTimerSet(7, 1, 0, 0)) << "a stopped queue keeps its timers";
  m_ticks.Set(0xFFFFFF00u + 5000);
  m_queue.Start([](void*) {}, nullptr);
  EXPECT_FALSE(m_queue.IsTimerSet(7, 1, 0, 0));
  Set(2, 100);  // the clock starts at 0 again: due 100 ms after the start
  EXPECT_EQ(Ids{}, PullAt(5099));
  EXPECT_EQ(Ids{2}, PullAt(5100));
}

// Across 2^32 ms of the queue's clock: the due table orders by the high
// word of the due time first. Timers due on both sides of the boundary come
// in due order, and one due after it does not hide one due before it.
TEST_F(TimerQueueTest, DueOrderHoldsAcrossTheLowWordsWrap) {
  // The clock adds the 32-bit tick differences; each pull reads it.
  const uint64_t nBoundary = uint64_t(1) << 32;
  for (uint64_t nNow = 0; nNow < nBoundary - 1000; nNow += 0x40000000) EXPECT_EQ(Ids{}, PullAt(nNow));
  EXPECT_EQ(Ids{}, PullAt(nBoundary - 1000));
  Set(1, 1500);  // due 2^32 + 500
  Set(2, 900);   // due 2^32 - 100
  Set(3, 3000);  // due 2^32 + 2000
  EXPECT_EQ(Ids{}, PullAt(nBoundary - 101));
  EXPECT_EQ(Ids{2}, PullAt(nBoundary - 100));
  EXPECT_EQ(Ids{}, PullAt(nBoundary + 499));
  EXPECT_EQ(Ids{1}, PullAt(nBoundary + 500));
  EXPECT_EQ(Ids{3}, PullAt(nBoundary + 2000));
}

// The thread on the fake clock: one owner with its own lock pulls in its
// callback, and the test moves the time on.
struct TOwner {
  CCriticalSection lock;
  CTimerQueue* pQueue = nullptr;
  CFakeTicks* pTicks = nullptr;
  std::vector<std::string> pulled;
  std::vector<uint32_t> anPulledAt;
  std::atomic<int> nCallbacks{0};

  static void OnCallback(void* p) {
    TOwner& owner = *static_cast<TOwner*>(p);
    ++owner.nCallbacks;
    CSingleLock lock(&owner.lock, TRUE);
    uint32_t k1, k2, k3, k4;
    while (owner.pQueue->GetExpiredTimer(k1, k2, k3, k4)) {
      owner.pulled.push_back(std::to_string(k1) + "." + std::to_string(k2));
      owner.anPulledAt.push_back(owner.pTicks->Now());
      if (k1 == 2 && std::count(owner.pulled.begin(), owner.pulled.end(), "2.0") == 3)
        owner.pQueue->KillTimer(2, 0, 0, 0);
    }
  }
  size_t Pulled() {
    CSingleLock lock(&this->lock, TRUE);
    return pulled.size();
  }
};

class TimerQueueThreadTest : public ::testing::Test {
 protected:
  TimerQueueThreadTest() : m_queue(&m_ticks) {
    m_owner.pQueue = &m_queue;
    m_owner.pTicks = &m_ticks;
  }
  void SetUp() override { m_queue.Start(TOwner::OnCallback, &m_owner); }
  void TearDown() override { m_queue.Stop(); }
  void Set(uint32_t nKey1, uint32_t nDelayMs, bool bPeriodic) {
    CSingleLock lock(&m_owner.lock, TRUE);
    m_queue.SetTimer(nKey1, 0, 0, 0, nDelayMs, bPeriodic);
  }
  void AdvanceAndSettle(uint32_t nMs) {
    m_ticks.Advance(nMs);
    ASSERT_TRUE(m_ticks.WaitForReadings());
  }
  bool WaitForPulls(size_t nPulls) { return testkit::WaitUntil([&] { return m_owner.Pulled() >= nPulls; }); }

  CFakeTicks m_ticks;
  CTimerQueue m_queue;
  TOwner m_owner;
};

TEST_F(TimerQueueThreadTest, CallbackPullsDueTimersOnTheQueuesThread) {
  Set(1, 30, false);
  Set(2, 60, true);
  AdvanceAndSettle(29);
  EXPECT_EQ(0, m_owner.nCallbacks) << "called back before anything was due";
  for (uint32_t nStep : {1, 30, 60, 60}) m_ticks.Advance(nStep);
  ASSERT_TRUE(WaitForPulls(4));
  const std::vector<std::string> expected = {"1.0", "2.0", "2.0", "2.0"};
  CSingleLock lock(&m_owner.lock, TRUE);
  EXPECT_EQ(expected, m_owner.pulled);
  EXPECT_FALSE(m_queue.IsTimerSet(2, 0, 0, 0));
}

TEST_F(TimerQueueThreadTest, KillingTheEarliestTimerMovesTheThreadsWait) {
  Set(1, 20, false);
  Set(2, 200, false);
  {
    CSingleLock lock(&m_owner.lock, TRUE);
    m_queue.KillTimer(1, 0, 0, 0);
  }
  // A thread still aimed at the killed timer would call back, and keep
  // calling back, with nothing due.
  AdvanceAndSettle(150);
  EXPECT_EQ(0, m_owner.nCallbacks);
  m_ticks.Advance(50);
  ASSERT_TRUE(WaitForPulls(1));
  EXPECT_EQ(1, m_owner.nCallbacks);
  CSingleLock lock(&m_owner.lock, TRUE);
  EXPECT_EQ(std::vector<std::string>{"2.0"}, m_owner.pulled);
}

struct TCountingHandler : ITimerHandler {
  std::atomic<int> nCalls{0};
  void OnTimer() override { ++nCalls; }
};

TEST(TimerQueueHandlers, HandlerObjectsStandInForTheCallback) {
  CFakeTicks ticks;
  TCountingHandler defaultHandler, ownHandler;
  CTimerQueue queue(&defaultHandler, &ticks);
  queue.SetTimer(1, 0, 0, 0, 10, &ownHandler, false);
  ticks.Advance(10);
  // The timer is left in the queue: the handler is called again and again.
  ASSERT_TRUE(testkit::WaitUntil([&] { return ownHandler.nCalls >= 2; }));
  uint32_t k1, k2, k3, k4;
  EXPECT_TRUE(queue.GetExpiredTimer(k1, k2, k3, k4));
  EXPECT_EQ(1u, k1);
  queue.SetTimer(2, 0, 0, 0, 10, false);
  ticks.Advance(10);
  ASSERT_TRUE(testkit::WaitUntil([&] { return defaultHandler.nCalls >= 1; }));
  EXPECT_TRUE(queue.GetExpiredTimer(k1, k2, k3, k4));
  EXPECT_EQ(2u, k1);
  queue.Stop();
}

}  // namespace
