#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/os/os.h"
#include "base/tests/faketicks.h"
#include "base/timerqueue.h"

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

// The real thread and clock: one owner with its own lock pulls in its
// callback. Lateness is checked loosely.
struct TOwner {
  CCriticalSection lock;
  CTimerQueue* pQueue = nullptr;
  std::vector<std::string> pulled;
  CEvent done;
  uint64_t nStartCounter = 0;
  uint64_t nFirstLateMs = 0;

  static void OnCallback(void* p) {
    TOwner& owner = *static_cast<TOwner*>(p);
    CSingleLock lock(&owner.lock, TRUE);
    uint32_t k1, k2, k3, k4;
    while (owner.pQueue->GetExpiredTimer(k1, k2, k3, k4)) {
      if (owner.pulled.empty())
        owner.nFirstLateMs = (Zel::Os::HighResCounter() - owner.nStartCounter) * 1000 / Zel::Os::HighResFrequency();
      owner.pulled.push_back(std::to_string(k1) + "." + std::to_string(k2));
      if (k1 == 2 && std::count(owner.pulled.begin(), owner.pulled.end(), "2.0") == 3) {
        owner.pQueue->KillTimer(2, 0, 0, 0);
        owner.done.SetEvent();
      }
    }
  }
};

TEST(TimerQueueRealTime, CallbackPullsDueTimersOnTheQueuesThread) {
  TOwner owner;
  CTimerQueue queue;
  owner.pQueue = &queue;
  queue.Start(TOwner::OnCallback, &owner);
  {
    CSingleLock lock(&owner.lock, TRUE);
    owner.nStartCounter = Zel::Os::HighResCounter();
    queue.SetTimer(1, 0, 0, 0, 30, false);
    queue.SetTimer(2, 0, 0, 0, 60, true);
  }
  ASSERT_TRUE(owner.done.Lock(10000));
  queue.Stop();
  const std::vector<std::string> expected = {"1.0", "2.0", "2.0", "2.0"};
  EXPECT_EQ(expected, owner.pulled);
  EXPECT_GE(owner.nFirstLateMs, 25u);
  EXPECT_LT(owner.nFirstLateMs, 2000u);
}

struct TCountingHandler : ITimerHandler {
  std::atomic<int> nCalls{0};
  CEvent called;
  void OnTimer() override {
    ++nCalls;
    called.SetEvent();
  }
};

TEST(TimerQueueRealTime, HandlerObjectsStandInForTheCallback) {
  TCountingHandler defaultHandler, ownHandler;
  CTimerQueue queue(&defaultHandler);
  queue.SetTimer(1, 0, 0, 0, 10, &ownHandler, false);
  ASSERT_TRUE(ownHandler.called.Lock(10000));
  // The timer is left in the queue: the handler is called again.
  uint32_t k1, k2, k3, k4;
  ASSERT_TRUE(ownHandler.called.Lock(10000));
  EXPECT_TRUE(queue.GetExpiredTimer(k1, k2, k3, k4));
  queue.SetTimer(2, 0, 0, 0, 10, false);
  // The thread may still run a wait it computed for the first timer, so a
  // call can come before the second is due: pull until it is there.
  bool bPulled = false;
  for (int i = 0; i < 100 && !bPulled; ++i) {
    ASSERT_TRUE(defaultHandler.called.Lock(10000));
    bPulled = queue.GetExpiredTimer(k1, k2, k3, k4);
  }
  EXPECT_TRUE(bPulled);
  EXPECT_EQ(2u, k1);
  queue.Stop();
  EXPECT_GE(ownHandler.nCalls, 2);
}

}  // namespace
