/*
 * Exercises CMessageQueue through its life: refused before Init, filled past its pool into the
 * overflow list, closed, drained, reopened and reset. Most tests run on one thread with a timeout
 * of 0, or with INFINITE where the call has to return at once. TWaiter adds a second thread for
 * the cases where a consumer is woken by a put or a close. The last test drives COverflowList by
 * itself.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "base/messagequeue.h"
#include "os/os.h"
#include "testkit/wait.h"

namespace {

using Zel::Os::CThread;

struct TPair {
  uint32_t nFirst;
  uint32_t nSecond;
};

TEST(MessageQueue, EveryOperationBeforeInitIsRefused) {
  CMessageQueue<int> queue;
  // A value no put supplies, so the check below shows that a refused Get leaves its argument
  // alone.
  int n = 7;
  EXPECT_EQ(eQueueNotInitialised, queue.Put(1));
  EXPECT_EQ(eQueueNotInitialised, queue.Get(n, 0));
  EXPECT_EQ(eQueueNotInitialised, queue.Close());
  EXPECT_EQ(eQueueNotInitialised, queue.Reset());
  EXPECT_EQ(0u, queue.GetCount());
  EXPECT_EQ(7, n);
  EXPECT_FALSE(queue.Init(0)) << "a pool needs at least one slot";
  EXPECT_EQ(eQueueNotInitialised, queue.Put(1));
}

TEST(MessageQueue, ItemsBeyondThePoolKeepTheirOrder) {
  for (const uint32_t nPool : {1u, 4u}) {
    SCOPED_TRACE(nPool);
    CMessageQueue<TPair> queue;
    ASSERT_TRUE(queue.Init(nPool));
    // Three more than the pool holds, so the overflow list is in use before the first Get.
    const uint32_t nItems = nPool + 3;
    for (uint32_t i = 0; i < nItems; ++i) EXPECT_EQ(eQueueDone, queue.Put(TPair{i, i * 10}));
    EXPECT_EQ(nItems, queue.GetCount());
    // Interleave puts with gets so that items move from the overflow list
    // into freed slots while new ones arrive behind them.
    EXPECT_EQ(eQueueDone, queue.Put(TPair{nItems, nItems * 10}));
    // Runs to nItems inclusive because of the extra put above. With a pool of 1, nItems is 4 and
    // the loop takes items 0 to 4; the item 99, put after item 1 was taken, must still come out
    // last.
    for (uint32_t i = 0; i <= nItems; ++i) {
      TPair item{};
      ASSERT_EQ(eQueueDone, queue.Get(item, 0));
      EXPECT_EQ(i, item.nFirst);
      EXPECT_EQ(i * 10, item.nSecond);
      if (i == 1) {
        EXPECT_EQ(eQueueDone, queue.Put(TPair{99, 990}));
      }
    }
    TPair last{};
    ASSERT_EQ(eQueueDone, queue.Get(last, 0));
    EXPECT_EQ(99u, last.nFirst);
    TPair untouched{5, 5};
    EXPECT_EQ(eQueueNoItem, queue.Get(untouched, 0));
    EXPECT_EQ(5u, untouched.nFirst);
    EXPECT_EQ(0u, queue.GetCount());
  }
}

TEST(MessageQueue, CloseDrainsThenReportsClosedAndInitReopens) {
  CMessageQueue<int> queue;
  ASSERT_TRUE(queue.Init(2));
  // Three items in a pool of two, so the drain after Close has to cover the overflow list too.
  for (int i = 1; i <= 3; ++i) queue.Put(i);
  EXPECT_EQ(eQueueDone, queue.Close());
  EXPECT_EQ(eQueueClosed, queue.Put(4));
  int n = 0;
  EXPECT_EQ(eQueueDone, queue.Get(n, INFINITE));
  EXPECT_EQ(1, n);

  // A second Init ignores its arguments, reopens and keeps the contents.
  EXPECT_TRUE(queue.Init(100, true));
  EXPECT_EQ(eQueueDone, queue.Put(5));
  queue.Close();
  // Item 1 is already taken; 2 and 3 survived the close and the second Init, and 5 came after
  // them.
  int aSeen[3] = {};
  for (int& nSeen : aSeen) EXPECT_EQ(eQueueDone, queue.Get(nSeen, INFINITE));
  EXPECT_EQ(2, aSeen[0]);
  EXPECT_EQ(3, aSeen[1]);
  EXPECT_EQ(5, aSeen[2]);
  EXPECT_EQ(eQueueClosed, queue.Get(n, INFINITE)) << "closed and empty: no waiting";
}

TEST(MessageQueue, ResetDropsItemsAndOverflowAndReopens) {
  CMessageQueue<int> queue;
  ASSERT_TRUE(queue.Init(2));
  for (int i = 0; i < 5; ++i) queue.Put(i);
  // Closing first lets the puts further down prove that Reset also reopens the queue.
  queue.Close();
  EXPECT_EQ(eQueueDone, queue.Reset());
  EXPECT_EQ(0u, queue.GetCount());
  int n = -1;
  EXPECT_EQ(eQueueNoItem, queue.Get(n, 0));
  // All slots are free again: the pool takes two before the list grows.
  for (int i = 10; i < 15; ++i) EXPECT_EQ(eQueueDone, queue.Put(i));
  for (int i = 10; i < 15; ++i) {
    ASSERT_EQ(eQueueDone, queue.Get(n, 0));
    EXPECT_EQ(i, n);
  }
}

TEST(MessageQueue, WithoutLockingBehavesTheSameOnOneThread) {
  CMessageQueue<uint32_t> queue;
  ASSERT_TRUE(queue.Init(3, true));
  for (uint32_t i = 0; i < 10; ++i) queue.Put(i);
  for (uint32_t i = 0; i < 10; ++i) {
    uint32_t n = 0;
    ASSERT_EQ(eQueueDone, queue.Get(n, 0));
    EXPECT_EQ(i, n);
  }
}

// A consumer on its own thread that makes a single Get and records the outcome. The queue must be
// initialised before Start, and the thread joined before the results are read and before the
// object goes away, since the thread works on it through a plain pointer.
struct TWaiter {
  CMessageQueue<int> queue;
  CEvent waiting{FALSE, TRUE};
  std::atomic<int> nResult{-1};
  std::atomic<int> nItem{-1};
  uint32_t nTimeoutMs = INFINITE;
  CThread thread;

  void Start() {
    ASSERT_TRUE(thread.Start(
        [](void* p) -> unsigned {
          auto* pSelf = static_cast<TWaiter*>(p);
          int n = -1;
          // Signalled just before Get, not from inside it: the test may put or close before the
          // consumer really waits. Both orders must give the same result.
          pSelf->waiting.SetEvent();
          pSelf->nResult = pSelf->queue.Get(n, pSelf->nTimeoutMs);
          pSelf->nItem = n;
          return 0;
        },
        this));
    // The ASSERT macros return from the enclosing function, which is why this helper is void; a
    // failure here ends Start, not the calling test.
    ASSERT_TRUE(waiting.Lock(testkit::kDeadlineMs));
  }
};

TEST(MessageQueue, WaitingConsumerWakesForAPutOrAClose) {
  TWaiter forItem;
  ASSERT_TRUE(forItem.queue.Init(1));
  forItem.Start();
  EXPECT_EQ(eQueueDone, forItem.queue.Put(42));
  ASSERT_TRUE(forItem.thread.Join(testkit::kDeadlineMs));
  EXPECT_EQ(eQueueDone, forItem.nResult);
  EXPECT_EQ(42, forItem.nItem);

  TWaiter forClose;
  ASSERT_TRUE(forClose.queue.Init(1));
  forClose.Start();
  EXPECT_EQ(eQueueDone, forClose.queue.Close());
  ASSERT_TRUE(forClose.thread.Join(testkit::kDeadlineMs));
  EXPECT_EQ(eQueueClosed, forClose.nResult);
  // Still the thread's initial value: a Get that reports the close writes no item.
  EXPECT_EQ(-1, forClose.nItem);
}

TEST(MessageQueue, TimedWaitRunsOutOnAnEmptyQueue) {
  CMessageQueue<int> queue;
  ASSERT_TRUE(queue.Init(1));
  int n = 3;
  const uint64_t nStart = Zel::Os::HighResCounter();
  EXPECT_EQ(eQueueNoItem, queue.Get(n, 50));
  // Frequency / 1000 is the number of ticks per millisecond; at 10,000,000 ticks a second, 40 ms
  // are 400,000 ticks. Asking for 40 of the 50 ms leaves room for a wait that ends slightly early.
  EXPECT_GE(Zel::Os::HighResCounter() - nStart, Zel::Os::HighResFrequency() / 1000 * 40);
  EXPECT_EQ(3, n);
}

TEST(OverflowList, KeepsOrderAndFreesEverything) {
  COverflowList<TPair> list;
  EXPECT_TRUE(list.IsEmpty());
  list.RemoveHead();  // nothing to remove: no effect
  for (uint32_t i = 0; i < 3; ++i) list.AddTail(TPair{i, 0});
  EXPECT_EQ(3u, list.GetCount());
  EXPECT_EQ(0u, list.GetHead().nFirst);
  list.RemoveHead();
  EXPECT_EQ(1u, list.GetHead().nFirst);
  list.RemoveHead();
  list.RemoveHead();
  EXPECT_TRUE(list.IsEmpty());
  // The list was emptied one head at a time; a new tail must now become the head as well.
  list.AddTail(TPair{7, 0});
  EXPECT_EQ(7u, list.GetHead().nFirst);
  list.RemoveAll();
  EXPECT_EQ(0u, list.GetCount());
}

}  // namespace
