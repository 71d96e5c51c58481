// Searches in key order: bounds, scans that delete as they go, duplicate
// steps, and what a failed search leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "tables/memdbstable.h"

namespace {

typedef CMemDbsTable<CMemDbsUInt, int> CUIntTable;

TEST(MemDbsSearch, BoundsInAUniqueTable) {
  CUIntTable table;
  table.Insert(20, 2);
  table.Insert(10, 1);
  table.Insert(30, 3);
  enum EOp { eFrom, eNext, eUpTo };
  const struct {
    EOp eOp;
    unsigned nKey;
    int nFound;  // 0: none
  } aCases[] = {
      {eFrom, 20, 20}, {eNext, 20, 30}, {eUpTo, 20, 20}, {eFrom, 25, 30}, {eNext, 25, 30}, {eUpTo, 25, 20},
      {eNext, 30, 0},  {eFrom, 31, 0},  {eUpTo, 5, 0},   {eFrom, 0, 10},  {eUpTo, ~0u, 30}, {eNext, 9, 10},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "op " << c.eOp << " key " << c.nKey);
    unsigned nKey = c.nKey;
    int nData = -1;
    const int bFound = c.eOp == eFrom   ? table.FindFromKey(nKey, nData)
                       : c.eOp == eNext ? table.FindNextKey(nKey, nData)
                                        : table.FindUpToKey(nKey, nData);
    EXPECT_EQ(c.nFound != 0, bFound != 0);
    EXPECT_EQ(c.nFound ? unsigned(c.nFound) : c.nKey, nKey);  // the found key is written back
    EXPECT_EQ(c.nFound ? c.nFound / 10 : -1, nData);          // nothing is written on failure
  }
  unsigned nKey = 0;
  int nData = 0;
  ASSERT_EQ(1, table.GetLowest(nKey, nData));
  EXPECT_EQ(10u, nKey);
  ASSERT_EQ(1, table.GetHighest(nKey, nData));
  EXPECT_EQ(30u, nKey);
}

TEST(MemDbsSearch, CursorAfterSearches) {
  CUIntTable table;
  table.Insert(20, 2);
  table.Insert(10, 1);
  table.Insert(30, 3);
  unsigned nKey = 15;
  int nData = 0;
  ASSERT_EQ(1, table.FindFromKey(nKey, nData));  // finds 20, the list's head
  ASSERT_EQ(1, table.GetNext(nKey, nData));      // its successor in list order, not in key order
  EXPECT_EQ(10u, nKey);
  nKey = 31;
  EXPECT_EQ(0, table.FindFromKey(nKey, nData));  // fails: the cursor stays
  ASSERT_EQ(1, table.GetNext(nKey, nData));
  EXPECT_EQ(30u, nKey);
}

TEST(MemDbsSearch, EmptyTableFindsNothing) {
  CMemDbsTable<CMemDbsUInt, int> table(2);
  unsigned nKey = 5;
  int nData = 9;
  uint32_t nDup = 3;
  EXPECT_EQ(0, table.FindFromKey(nKey, nData));
  EXPECT_EQ(0, table.FindNextKey(nKey, nData));
  EXPECT_EQ(0, table.FindUpToKey(nKey, nData));
  EXPECT_EQ(0, table.FindNextDup(nKey, nData, nDup));
  EXPECT_EQ(0, table.FindPrevDup(nKey, nData, nDup));
  EXPECT_EQ(0, table.GetLowest(nKey, nData));
  EXPECT_EQ(0, table.GetHighest(nKey, nData, nDup));
  EXPECT_EQ(5u, nKey);
  EXPECT_EQ(9, nData);
  EXPECT_EQ(3u, nDup);
}

// 40,000 records: enough that a scan's steps fetch ahead, until the
// deletions take the table below that size.
TEST(MemDbsSearch, ScanThatDeletesAsItGoes) {
  CUIntTable table;
  std::vector<unsigned> keys;
  for (unsigned i = 0; i < 40000; ++i) keys.push_back(i * 2654435761u);
  for (unsigned nKey : keys) table.Insert(nKey, int(nKey & 0xFFFF));
  std::sort(keys.begin(), keys.end());

  std::vector<unsigned> seen;
  unsigned nKey = 0;
  int nData = 0;
  for (int bOk = table.GetLowest(nKey, nData); bOk; bOk = table.FindNextKey(nKey, nData)) seen.push_back(nKey);
  EXPECT_EQ(keys, seen);

  seen.clear();
  for (int bOk = table.GetLowest(nKey, nData); bOk; bOk = table.FindNextKey(nKey, nData)) {
    EXPECT_EQ(int(nKey & 0xFFFF), nData);
    seen.push_back(nKey);
    ASSERT_EQ(1, table.Delete(nKey));
  }
  EXPECT_EQ(keys, seen);
  EXPECT_EQ(0, table.GetCount());
  TBlockPoolStats nodes, records;
  table.GetMemoryStats(nodes, records);
  EXPECT_EQ(0u, nodes.m_nCommittedBytes + records.m_nCommittedBytes);
}

// A scan's next step may go on from the path its last step left; emptying
// the table must end that path, whether the table stays empty or fills
// again (its blocks may then lie where the old ones did).
TEST(MemDbsSearch, EmptyingEndsTheScanPath) {
  CUIntTable table;
  for (unsigned i = 1; i <= 100; ++i) table.Insert(i * 3, int(i));
  unsigned nKey = 0;
  int nData = 0;
  ASSERT_EQ(1, table.GetLowest(nKey, nData));
  ASSERT_EQ(1, table.FindNextKey(nKey, nData));
  EXPECT_EQ(6u, nKey);
  table.RemoveAll();
  unsigned nFrom = nKey;
  EXPECT_EQ(0, table.FindNextKey(nFrom, nData));

  for (unsigned i = 1; i <= 100; ++i) table.Insert(i * 5, int(i));
  nKey = 6;
  ASSERT_EQ(1, table.FindNextKey(nKey, nData));
  EXPECT_EQ(10u, nKey);
  EXPECT_EQ(2, nData);
  table.RemoveAll();
  for (unsigned i = 1; i <= 3; ++i) table.Insert(i * 1000, int(i));
  nKey = 10;
  ASSERT_EQ(1, table.FindNextKey(nKey, nData));
  EXPECT_EQ(1000u, nKey);
}

// Scans up and down over pairs whose first parts share long runs of
// digits (two of the three ids differ only in their low 20 bits), while
// records are added right beside the scan's record, the next one is
// deleted, or the scan's own: every step returns the neighbour the table
// holds at that moment.
TEST(MemDbsSearch, ScansOverChainsWhileRecordsComeAndGo) {
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64> TKeyClass;
  typedef std::pair<uint64_t, int64_t> TPair;
  CMemDbsTable<TKeyClass, int> table;
  std::map<TPair, int> model;
  const uint64_t anId[] = {0x5DEECE66D0012345ull, 0x5DEECE66D00ABCDEull, 0xB5AD4ECEDA1CE2A9ull};
  for (uint64_t nId : anId) {
    for (int64_t nPacket = 0; nPacket < 200; nPacket += 2) {
      const int nData = int(model.size());
      table.Insert({nId, nPacket}, nData);
      model[{nId, nPacket}] = nData;
    }
  }
  std::mt19937 rng(3);
  auto Change = [&](const TPair& at, bool bUp) {
    switch (rng() % 4) {
      case 0: {  // a record beside the scan's, on the side it goes to
        const TPair beside(at.first, at.second + (bUp ? 1 : -1));
        if (model.count(beside)) break;
        ASSERT_EQ(1, table.Insert({beside.first, beside.second}, 1000000 + int(model.size())));
        model[beside] = 1000000 + int(model.size());
        break;
      }
      case 1: {  // the record the step would reach
        const auto it = bUp ? model.upper_bound(at) : model.lower_bound(at);
        if (bUp ? it == model.end() : it == model.begin()) break;
        const TPair next = bUp ? it->first : std::prev(it)->first;
        ASSERT_EQ(1, table.Delete({next.first, next.second}));
        model.erase(next);
        break;
      }
      case 2:  // the scan's own record
        ASSERT_EQ(1, table.Delete({at.first, at.second}));
        model.erase(at);
        break;
      default:
        break;
    }
  };
  // Changes every nEvery steps (never for 0), so that many steps go on
  // from the path the last one left, and some after a change.
  for (int nEvery : {0, 5, 2}) {
    for (bool bUp : {true, false}) {
      SCOPED_TRACE(testing::Message() << (bUp ? "up" : "down") << ", changes every " << nEvery);
      TKeyClass::TData key = {};
      int nData = 0;
      uint32_t nDup = 0;
      int bOk = bUp ? table.GetLowest(key, nData) : table.GetHighest(key, nData);
      for (int nSteps = 1; bOk; ++nSteps) {
        const TPair at(key.m_A, key.m_B);
        ASSERT_EQ(model.at(at), nData);
        if (nEvery != 0 && nSteps % nEvery == 0) Change(at, bUp);
        bOk = bUp ? table.FindNextKey(key, nData) : table.FindPrevDup(key, nData, nDup);
        const auto it = bUp ? model.upper_bound(at) : model.lower_bound(at);
        const bool bExpected = bUp ? it != model.end() : it != model.begin();
        ASSERT_EQ(bExpected ? 1 : 0, bOk) << at.first << " " << at.second;
        if (bOk) {
          const TPair expected = bUp ? it->first : std::prev(it)->first;
          ASSERT_EQ(expected, TPair(key.m_A, key.m_B)) << "after " << at.first << " " << at.second;
        }
      }
    }
  }
}

TEST(MemDbsSearch, SignedAndUnsignedOrders) {
  CMemDbsTable<CMemDbsInt, int> signedTable;
  signedTable.Insert(3, 0);
  signedTable.Insert(-5, 0);
  int nKey = 0, nData = 0;
  ASSERT_EQ(1, signedTable.GetLowest(nKey, nData));
  EXPECT_EQ(-5, nKey);
  ASSERT_EQ(1, signedTable.FindNextKey(nKey, nData));
  EXPECT_EQ(3, nKey);

  CUIntTable unsignedTable;
  unsignedTable.Insert(0xFFFFFFFBu, 0);
  unsignedTable.Insert(3, 0);
  unsigned nUKey = 0;
  ASSERT_EQ(1, unsignedTable.GetLowest(nUKey, nData));
  EXPECT_EQ(3u, nUKey);
}

TEST(MemDbsSearch, GroupScanOverACombinedKey) {
  // Connection id and signed packet number: the scan of one connection
  // starts at (id, -1) and stops at the first key of another connection.
  typedef CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64> TKey;
  CMemDbsTable<TKey, int> table;
  const std::pair<uint64_t, int64_t> aRecords[] = {{1, 5}, {2, -3}, {2, 0}, {2, 4}, {2, INT64_MAX}, {3, -1}, {7, 0}};
  for (const auto& r : aRecords) table.Insert({r.first, r.second}, int(r.second));

  TKey::TData key = {2, -1};
  int nData = 0;
  std::vector<int64_t> group;
  for (int bOk = table.FindNextKey(key, nData); bOk && key.m_A == 2; bOk = table.FindNextKey(key, nData))
    group.push_back(key.m_B);
  EXPECT_EQ((std::vector<int64_t>{0, 4, INT64_MAX}), group);
  EXPECT_EQ(3u, key.m_A);  // the scan ended on the next connection's first key
  EXPECT_EQ(-1, key.m_B);

  key = {4, -1};
  ASSERT_EQ(1, table.FindNextKey(key, nData));  // a connection without records: the next one
  EXPECT_EQ(7u, key.m_A);
  key = {3, 100};
  ASSERT_EQ(1, table.FindUpToKey(key, nData));  // floor
  EXPECT_EQ(3u, key.m_A);
  EXPECT_EQ(-1, key.m_B);
}

TEST(MemDbsSearch, DuplicateSteps) {
  CUIntTable table(2);
  table.Insert(7, 70);
  table.Insert(7, 71);
  table.Insert(9, 90);
  unsigned nKey = 7;
  int nData = 0;
  uint32_t nDup = 0;
  ASSERT_EQ(1, table.FindNextKey(nKey, nData));
  EXPECT_EQ(90, nData);
  nKey = 7;
  ASSERT_EQ(1, table.FindFromKey(nKey, nData));
  EXPECT_EQ(70, nData);

  // Descending: every record once, the highest pair first.
  std::vector<int> down;
  for (int bOk = table.GetHighest(nKey, nData, nDup); bOk; bOk = table.FindPrevDup(nKey, nData, nDup))
    down.push_back(nData);
  EXPECT_EQ((std::vector<int>{90, 71, 70}), down);
  // Ascending from (0, 0) by FindNextDup, as a search by data does.
  std::vector<int> up;
  nKey = 0;
  nDup = 0;
  while (table.FindNextDup(nKey, nData, nDup)) up.push_back(nData);
  EXPECT_EQ((std::vector<int>{70, 71, 90}), up);
}

// In duplicate mode every bound is exact, also for a searched key that is
// absent while its digits lead into another key's group (8 and 9 differ
// only in their last digit; 2 and 3 likewise).
TEST(MemDbsSearch, DuplicateBoundsAreExactForAbsentKeys) {
  const unsigned aInserts[] = {8, 100, 8, 2, 8, 2, 0xFFFFFFFF, 0};
  CUIntTable table(2);
  std::vector<std::pair<unsigned, uint32_t>> pairs;  // (key, number) in key order
  for (unsigned nKey : aInserts) {
    const uint32_t nDup = uint32_t(std::count_if(pairs.begin(), pairs.end(), [&](auto& p) { return p.first == nKey; }));
    pairs.push_back({nKey, nDup});
    table.Insert(nKey, int(nKey * 10 + nDup));
  }
  std::sort(pairs.begin(), pairs.end());
  typedef std::pair<unsigned, uint32_t> TPair;
  auto firstAbove = [&](TPair bound, bool bInclusive) -> const TPair* {
    for (const auto& p : pairs)
      if (bInclusive ? p >= bound : p > bound) return &p;
    return nullptr;
  };
  auto lastBelow = [&](TPair bound, bool bInclusive) -> const TPair* {
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
      if (bInclusive ? *it <= bound : *it < bound) return &*it;
    return nullptr;
  };
  auto check = [&](const char* pszOp, unsigned nFrom, int bFound, unsigned nKey, int nData, const TPair* pExpected) {
    SCOPED_TRACE(testing::Message() << pszOp << " from " << nFrom);
    ASSERT_EQ(pExpected != nullptr, bFound != 0);
    if (!pExpected) return;
    EXPECT_EQ(pExpected->first, nKey);
    EXPECT_EQ(int(pExpected->first * 10 + pExpected->second), nData);
  };
  std::vector<unsigned> searched = {0xFFFFFFFE, 0xFFFFFFFF};
  for (unsigned n = 0; n < 130; ++n) searched.push_back(n);
  for (unsigned nFrom : searched) {
    int nData = 0;
    unsigned nKey = nFrom;
    int bFound = table.FindFromKey(nKey, nData);
    check("FindFromKey", nFrom, bFound, nKey, nData, firstAbove({nFrom, 0}, true));
    nKey = nFrom;
    bFound = table.FindNextKey(nKey, nData);
    check("FindNextKey", nFrom, bFound, nKey, nData, firstAbove({nFrom, 0xFFFFFFFF}, false));
    nKey = nFrom;
    bFound = table.FindUpToKey(nKey, nData);
    check("FindUpToKey", nFrom, bFound, nKey, nData, lastBelow({nFrom, 0}, true));
    for (uint32_t nDupFrom = 0; nDupFrom < 4; ++nDupFrom) {
      uint32_t nDup = nDupFrom;
      nKey = nFrom;
      bFound = table.FindNextDup(nKey, nData, nDup);
      check("FindNextDup", nFrom, bFound, nKey, nData, firstAbove({nFrom, nDupFrom}, false));
      nDup = nDupFrom;
      nKey = nFrom;
      bFound = table.FindPrevDup(nKey, nData, nDup);
      check("FindPrevDup", nFrom, bFound, nKey, nData, lastBelow({nFrom, nDupFrom}, false));
    }
  }
}

}  // namespace
