// Producers and one consumer hammer a small queue so that items keep
// crossing between the pool and the overflow list; the host build also runs
// this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <vector>

#include "base/messagequeue.h"
#include "base/os/os.h"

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

}  // namespace
