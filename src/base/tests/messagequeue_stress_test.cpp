// Producers and one consumer hammer a small queue so that items keep
// crossing between the pool and the overflow list; the host build also runs
// this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/messagequeue.h"
#include "os/os.h"
#include "testkit/wait.h"

namespace {

using Zel::Os::CThread;

struct TItem {
  uint32_t nProducer;
  uint32_t nSequence;
};

constexpr uint32_t kProducers = 4;
constexpr uint32_t kItemsEach = 20000;

struct TShared {
  CMessageQueue<TItem> queue;
  CEvent go{FALSE, TRUE};  // manual reset: releases every producer
  uint32_t anNext[kProducers] = {};  // consumer only
  uint32_t nOutOfOrder = 0;
  uint32_t nReceived = 0;
  int nEndResult = -1;
};

struct TProducer {
  TShared* pShared;
  uint32_t nId;
  uint32_t nRefused = 0;
};

TEST(MessageQueueStress, ProducersAndWaitingConsumerLoseAndReorderNothing) {
  TShared shared;
  ASSERT_TRUE(shared.queue.Init(5));

  CThread consumer;
  ASSERT_TRUE(consumer.Start(
      [](void* p) -> unsigned {
        auto* pShared = static_cast<TShared*>(p);
        TItem item;
        int nResult;
        // Alternates waiting without limit and polling.
        for (uint32_t n = 0; (nResult = pShared->queue.Get(item, n % 7 ? INFINITE : 0)) != eQueueClosed; ++n) {
          if (nResult == eQueueNoItem) continue;
          if (nResult != eQueueDone) break;
          if (item.nSequence != pShared->anNext[item.nProducer]) ++pShared->nOutOfOrder;
          pShared->anNext[item.nProducer] = item.nSequence + 1;
          ++pShared->nReceived;
        }
        pShared->nEndResult = nResult;
        return 0;
      },
      &shared));

  std::vector<TProducer> producers;
  for (uint32_t i = 0; i < kProducers; ++i) producers.push_back(TProducer{&shared, i});
  CThread aThreads[kProducers];
  for (uint32_t i = 0; i < kProducers; ++i) {
    ASSERT_TRUE(aThreads[i].Start(
        [](void* p) -> unsigned {
          auto* pProducer = static_cast<TProducer*>(p);
          pProducer->pShared->go.Lock();
          for (uint32_t n = 0; n < kItemsEach; ++n) {
            if (pProducer->pShared->queue.Put(TItem{pProducer->nId, n}) != eQueueDone) ++pProducer->nRefused;
            if (n % 1000 == 0) pProducer->pShared->queue.GetCount();
          }
          return 0;
        },
        &producers[i]));
  }
  shared.go.SetEvent();
  for (CThread& thread : aThreads) ASSERT_TRUE(thread.Join());
  EXPECT_EQ(eQueueDone, shared.queue.Close());
  ASSERT_TRUE(consumer.Join());

  for (const TProducer& producer : producers) EXPECT_EQ(0u, producer.nRefused);
  EXPECT_EQ(eQueueClosed, shared.nEndResult);
  EXPECT_EQ(kProducers * kItemsEach, shared.nReceived);
  EXPECT_EQ(0u, shared.nOutOfOrder);
  for (uint32_t nNext : shared.anNext) EXPECT_EQ(kItemsEach, nNext);
  EXPECT_EQ(0u, shared.queue.GetCount());
}

// Producers keep putting while the queue closes under them: every put that
// was accepted must reach the consumer, which ends on the close. A put whose
// closed check came before the close and whose store came after it would
// be accepted and never taken.
TEST(MessageQueueStress, CloseWhileProducersPutLosesNoAcceptedItem) {
  constexpr int kRounds = 600;
  struct TRound {
    CMessageQueue<uint32_t> queue;
    CEvent go{FALSE, TRUE};
    std::atomic<uint32_t> nAccepted{0};
    std::atomic<uint32_t> nReceived{0};
  };
  int nLossyRounds = 0;
  for (int nRound = 0; nRound < kRounds; ++nRound) {
    TRound round;
    ASSERT_TRUE(round.queue.Init(4));
    CThread consumer;
    ASSERT_TRUE(consumer.Start(
        [](void* p) -> unsigned {
          auto* pRound = static_cast<TRound*>(p);
          uint32_t nItem;
          while (pRound->queue.Get(nItem, INFINITE) == eQueueDone) ++pRound->nReceived;
          return 0;
        },
        &round));
    CThread aProducers[kProducers];
    for (CThread& producer : aProducers) {
      ASSERT_TRUE(producer.Start(
          [](void* p) -> unsigned {
            auto* pRound = static_cast<TRound*>(p);
            pRound->go.Lock();
            for (uint32_t n = 0; pRound->queue.Put(n) == eQueueDone; ++n) ++pRound->nAccepted;
            return 0;
          },
          &round));
    }
    round.go.SetEvent();
    ASSERT_TRUE(testkit::WaitUntil([&] { return round.nReceived > uint32_t(nRound % 50); }));
    ASSERT_EQ(eQueueDone, round.queue.Close());
    for (CThread& producer : aProducers) ASSERT_TRUE(producer.Join());
    ASSERT_TRUE(consumer.Join(testkit::kDeadlineMs)) << "the consumer did not end on the close";
    if (round.nAccepted != round.nReceived) ++nLossyRounds;
  }
  EXPECT_EQ(0, nLossyRounds) << "rounds in which an accepted item was never taken";
}

// One item at a time to a consumer that waits without limit: the put lands
// before, during or after the consumer's step into its wait. A lost wake-up
// leaves the consumer waiting with the item queued.
TEST(MessageQueueStress, WaitingConsumerIsWokenForEveryPut) {
  constexpr uint32_t kItems = 20000;
  struct TPingPong {
    CMessageQueue<uint32_t> queue;
    std::atomic<uint32_t> nReceived{0};
    uint32_t nWrong = 0;
  } shared;
  ASSERT_TRUE(shared.queue.Init(1));
  CThread consumer;
  ASSERT_TRUE(consumer.Start(
      [](void* p) -> unsigned {
        auto* pShared = static_cast<TPingPong*>(p);
        uint32_t nItem;
        while (pShared->queue.Get(nItem, INFINITE) == eQueueDone) {
          if (nItem != pShared->nReceived) ++pShared->nWrong;
          ++pShared->nReceived;
        }
        return 0;
      },
      &shared));
  bool bAllWoken = true;
  for (uint32_t n = 0; n < kItems && bAllWoken; ++n) {
    ASSERT_EQ(eQueueDone, shared.queue.Put(n));
    // Alternate between putting at once and letting the consumer reach its wait.
    if (n % 3 == 0) Zel::Os::SleepMs(0);
    bAllWoken = testkit::WaitUntil([&] { return shared.nReceived == n + 1; });
  }
  shared.queue.Close();
  ASSERT_TRUE(consumer.Join(testkit::kDeadlineMs));
  EXPECT_TRUE(bAllWoken) << "the consumer slept through a put; it had " << shared.nReceived << " items";
  EXPECT_EQ(0u, shared.nWrong);
}

}  // namespace
