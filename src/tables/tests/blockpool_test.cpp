// The block pool: segment shapes, carving, the free list's per-segment runs
// and the release of a segment with its last block.
#include "tables/blockpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <random>
#include <set>
#include <vector>

#ifndef _WIN32
#include "tables/tests/exhaust_pool.h"
#endif

namespace {

constexpr bool k64 = sizeof(void*) == 8;

uintptr_t SegmentOf(const void* p) { return reinterpret_cast<uintptr_t>(p) & ~uintptr_t(0xFFFF); }

TEST(BlockPool, SegmentShapes) {
  // The segment header holds four pointers and a 16-bit count.
  const struct {
    uint32_t nAsked;
    bool bAlign;
    uint32_t nBlock;
    uint64_t nPerSegment64, nPerSegment32;
    uint32_t nSegment;
  } aCases[] = {
      {0, false, k64 ? 8u : 4u, 8187, 16379, 65536},  // a free block holds a pointer
      {4, false, k64 ? 8u : 4u, 8187, 16379, 65536},
      {0, true, 8, 8187, 8189, 65536},
      {20, false, 20, 3274, 3275, 65536},   // an index node of four slots on a 32-bit system
      {4160, true, 4160, 15, 15, 65536},
      {8268, true, 8272, 7, 7, 61440},
      {30000, false, 30000, 2, 2, 61440},
      {70000, false, 70000, 1, 1, 73728},   // one block, larger than 64 KB
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.nAsked << (c.bAlign ? " aligned" : ""));
    CBlockPool pool;
    ASSERT_TRUE(pool.Init(c.nAsked, false, c.bAlign));
    EXPECT_EQ(c.nBlock, pool.GetBlockSize());
    EXPECT_EQ(k64 ? c.nPerSegment64 : c.nPerSegment32, pool.GetBlocksPerSegment());
    EXPECT_EQ(c.nSegment, pool.GetSegmentSize());
    EXPECT_EQ(k64 ? 40u : (c.bAlign ? 24u : 20u), pool.GetHeaderSize());
  }
}

TEST(BlockPool, CarvesInOrderReusesFreedBlocksAndReportsStats) {
  CBlockPool pool;
  ASSERT_TRUE(pool.Init(20, false, false));
  TBlockPoolStats stats;
  pool.GetStats(stats);
  EXPECT_EQ(0u, stats.m_nCommittedBytes + stats.m_nUncarvedBytes + stats.m_nFreeBytes + stats.m_nUsedBytes);

  unsigned char* p1 = static_cast<unsigned char*>(pool.Alloc());
  EXPECT_EQ(SegmentOf(p1) + pool.GetHeaderSize(), reinterpret_cast<uintptr_t>(p1));
  pool.GetStats(stats);
  EXPECT_EQ(65536u, stats.m_nCommittedBytes);
  EXPECT_EQ(uint32_t(pool.GetBlocksPerSegment() - 1) * 20, stats.m_nUncarvedBytes);  // 65,460 or 65,480
  EXPECT_EQ(0u, stats.m_nFreeBytes);
  EXPECT_EQ(20u, stats.m_nUsedBytes);

  unsigned char* p2 = static_cast<unsigned char*>(pool.Alloc());
  EXPECT_EQ(p1 + 20, p2);
  pool.Free(p2);
  pool.GetStats(stats);
  EXPECT_EQ(20u, stats.m_nFreeBytes);
  EXPECT_EQ(p2, pool.Alloc());  // a freed block comes back before a new one is carved

  pool.Free(p1);
  pool.Free(p2);  // the segment's last block: the segment goes back to the system
  pool.GetStats(stats);
  EXPECT_EQ(0u, stats.m_nCommittedBytes + stats.m_nUncarvedBytes + stats.m_nFreeBytes + stats.m_nUsedBytes);

  // A released newest segment forgets its uncarved blocks; the next block
  // comes from a fresh segment.
  void* p3 = pool.Alloc();
  pool.GetStats(stats);
  EXPECT_EQ(65536u, stats.m_nCommittedBytes);
  pool.Free(p3);
  pool.FreeAll();  // on an empty pool: nothing changes
  pool.GetStats(stats);
  EXPECT_EQ(0u, stats.m_nCommittedBytes + stats.m_nUncarvedBytes + stats.m_nFreeBytes + stats.m_nUsedBytes);
}

TEST(BlockPool, ReleasingTheMiddleSegmentJoinsTheRunsAroundIt) {
  CBlockPool pool;
  ASSERT_TRUE(pool.Init(30000, false, false));  // two blocks a segment
  void* a[6];
  for (auto& p : a) p = pool.Alloc();
  // Segments S0 = a0,a1; S1 = a2,a3; S2 = a4,a5. Free one block of each:
  // the list is a4 (S2), a2 (S1), a0 (S0).
  pool.Free(a[0]);
  pool.Free(a[2]);
  pool.Free(a[4]);
  pool.Free(a[3]);  // S1's last block: S1 goes, its run a2 leaves the list
  TBlockPoolStats stats;
  pool.GetStats(stats);
  EXPECT_EQ(2u * 61440, stats.m_nCommittedBytes);
  EXPECT_EQ(2u * 30000, stats.m_nFreeBytes);
  EXPECT_EQ(a[4], pool.Alloc());
  EXPECT_EQ(a[0], pool.Alloc());
  pool.GetStats(stats);
  EXPECT_EQ(0u, stats.m_nFreeBytes);
  pool.FreeAll();
}

// Drives a pool with random allocations and frees and checks every block it
// hands out against a model of the free list: one run per segment, a block
// freed into a segment with a run goes to the front of that run, into a
// segment without one to the front of the list; allocations take the
// front; a segment leaves with its last block in use.
void RunPoolModel(uint32_t nBlockSize, bool bAlign, uint32_t nSeed, int nSteps) {
  SCOPED_TRACE(testing::Message() << "block " << nBlockSize << " seed " << nSeed);
  CBlockPool pool;
  ASSERT_TRUE(pool.Init(nBlockSize, false, bAlign));
  const uint32_t nBlock = pool.GetBlockSize();
  const uint64_t nPerSegment = pool.GetBlocksPerSegment();

  struct TRun {
    uintptr_t nSegment;
    std::deque<void*> blocks;
  };
  std::list<TRun> freeList;
  std::map<uintptr_t, int> used;  // segment -> blocks in use
  std::vector<void*> live;
  std::set<void*> liveSet;
  std::mt19937 random(nSeed);
  uint64_t nUncarved = 0;
  void* pCarve = nullptr;

  auto fill = [&](void* p) { std::memset(p, int(reinterpret_cast<uintptr_t>(p) & 0xFF), nBlock); };
  auto intact = [&](void* p) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    const unsigned char v = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(p) & 0xFF);
    return std::all_of(b, b + nBlock, [&](unsigned char c) { return c == v; });
  };

  for (int nStep = 0; nStep < nSteps; ++nStep) {
    const bool bAlloc = live.empty() || random() % 100 < 55;
    if (bAlloc) {
      void* p = pool.Alloc();
      void* pExpected = nullptr;
      if (!freeList.empty()) {
        pExpected = freeList.front().blocks.front();
        freeList.front().blocks.pop_front();
        if (freeList.front().blocks.empty()) freeList.pop_front();
      } else if (nUncarved > 0) {
        pExpected = pCarve;
        --nUncarved;
        pCarve = static_cast<unsigned char*>(pCarve) + nBlock;
      } else {
        // A new segment: its first block, the rest uncarved.
        ASSERT_EQ(SegmentOf(p) + pool.GetHeaderSize(), reinterpret_cast<uintptr_t>(p));
        ASSERT_EQ(0u, used.count(SegmentOf(p)));
        pExpected = p;
        nUncarved = nPerSegment - 1;
        pCarve = static_cast<unsigned char*>(p) + nBlock;
      }
      ASSERT_EQ(pExpected, p) << "step " << nStep;
      if (bAlign) {
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 8);
      }
      ASSERT_TRUE(liveSet.insert(p).second);
      ++used[SegmentOf(p)];
      fill(p);
      live.push_back(p);
    } else {
      const size_t i = random() % live.size();
      void* p = live[i];
      live[i] = live.back();
      live.pop_back();
      liveSet.erase(p);
      ASSERT_TRUE(intact(p)) << "a block was overwritten while in use";
      pool.Free(p);
      const uintptr_t nSegment = SegmentOf(p);
      auto run = std::find_if(freeList.begin(), freeList.end(), [&](const TRun& r) { return r.nSegment == nSegment; });
      if (--used[nSegment] == 0) {
        used.erase(nSegment);
        if (run != freeList.end()) freeList.erase(run);
        if (nUncarved > 0 && SegmentOf(pCarve) == nSegment) nUncarved = 0;
      } else if (run != freeList.end()) {
        run->blocks.push_front(p);
      } else {
        freeList.push_front(TRun{nSegment, {p}});
      }
    }

    TBlockPoolStats stats;
    pool.GetStats(stats);
    uint64_t nFree = 0;
    for (const auto& r : freeList) nFree += r.blocks.size();
    ASSERT_EQ(used.size() * pool.GetSegmentSize(), stats.m_nCommittedBytes);
    ASSERT_EQ(live.size() * nBlock, stats.m_nUsedBytes);
    ASSERT_EQ(nFree * nBlock, stats.m_nFreeBytes);
    ASSERT_EQ(nUncarved * nBlock, stats.m_nUncarvedBytes);
  }
  for (void* p : live) pool.Free(p);
  TBlockPoolStats stats;
  pool.GetStats(stats);
  EXPECT_EQ(0u, stats.m_nCommittedBytes + stats.m_nFreeBytes + stats.m_nUsedBytes + stats.m_nUncarvedBytes);
}

TEST(BlockPool, FollowsItsFreeListModelUnderRandomUse) {
  RunPoolModel(30000, false, 1, 3000);  // two blocks a segment: segments come and go all the time
  RunPoolModel(70000, false, 2, 500);   // one block a segment
  RunPoolModel(13, true, 3, 3000);      // unaligned size raised to 16
  RunPoolModel(4001, false, 4, 20000);  // sixteen blocks a segment, unaligned links
}

#if defined(__SANITIZE_ADDRESS__)
// Blocks the pool holds are poisoned: a write through a freed block, a read
// of one never handed out, are reported as AddressSanitizer reports a use
// after free.
void WriteThroughAFreedBlock() {
  CBlockPool pool;
  pool.Init(64, false, false);
  void* pKept = pool.Alloc();  // keeps the segment
  char* pFreed = static_cast<char*>(pool.Alloc());
  pool.Free(pFreed);
  pFreed[20] = 1;
  pool.Free(pKept);
}
void ReadANeverCarvedBlock() {
  CBlockPool pool;
  pool.Init(64, false, false);
  volatile char* pBlock = static_cast<char*>(pool.Alloc());
  std::fprintf(stderr, "%d\n", pBlock[64 + 3]);  // the next block, not carved yet
}

TEST(BlockPoolDeathTest, BlocksThePoolHoldsArePoisoned) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(WriteThroughAFreedBlock(), "use-after-poison");
  EXPECT_DEATH(ReadANeverCarvedBlock(), "use-after-poison");
}
#endif

#ifndef _WIN32
// Without a handler of its owner's, a refused segment is reported on the
// standard error stream; an installed handler is called instead, and either
// way the program ends.
TEST(BlockPoolDeathTest, RefusedSegmentIsReportedThenTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(tablestest::AllocBeyondTheDataLimit(), "^CBlockPool: the system refused a segment of [0-9]+ bytes");
  EXPECT_DEATH(
      {
        CBlockPool::SetExhaustedHandler([](uint32_t nSegmentBytes, uint64_t) {
          std::fprintf(stderr, "handler: %u\n", unsigned(nSegmentBytes));
        });
        tablestest::AllocBeyondTheDataLimit();
      },
      "handler: 2147[0-9]{6}");
}
#endif

}  // namespace
