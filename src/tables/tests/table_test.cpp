// The keyed table: the trie's node counts, duplicates and their numbers,
// the list with its cursor and insert positions, emptying and copying.
#include "tables/memdbstable.h"
#include "tables/memdbstext.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

typedef CMemDbsTable<CMemDbsUInt, int> CUIntTable;

template <class TTable>
int NodeCount(const TTable& table) {
  TBlockPoolStats nodes, records;
  table.GetMemoryStats(nodes, records);
  return int(nodes.m_nUsedBytes / sizeof(CMemDbsNode));
}

template <class TTable>
bool HoldsNoMemory(const TTable& table) {
  TBlockPoolStats nodes, records;
  table.GetMemoryStats(nodes, records);
  return nodes.m_nCommittedBytes == 0 && records.m_nCommittedBytes == 0 && nodes.m_nUsedBytes == 0 &&
         records.m_nUsedBytes == 0;
}

// The data of the list from its head; moves the cursor.
std::vector<int> ListData(CUIntTable& table) {
  std::vector<int> data;
  unsigned nKey = 0;
  int nData = 0;
  for (int bOk = table.GetFirst(nKey, nData); bOk; bOk = table.GetNext(nKey, nData)) data.push_back(nData);
  return data;
}

TEST(MemDbsIndex, NodesOfTheUniqueWorkedExample) {
  CUIntTable table;
  const unsigned X = 1u << 30, Y = X + (1u << 28), Z = X + 1;
  int nData = 0;

  ASSERT_EQ(1, table.Insert(X, 1));
  EXPECT_EQ(0, NodeCount(table));  // X hangs in the root
  ASSERT_EQ(1, table.Insert(Y, 2));
  EXPECT_EQ(1, NodeCount(table));  // they part at level 1
  ASSERT_EQ(1, table.Insert(Z, 3));
  EXPECT_EQ(15, NodeCount(table));  // X and Z part only at level 15

  EXPECT_EQ(0, table.Find(X + 3, nData));
  EXPECT_EQ(0, table.Find(X + (1u << 26), nData));
  for (unsigned nKey : {X, Y, Z}) {
    ASSERT_EQ(1, table.Find(nKey, nData));
    EXPECT_EQ(nKey == X ? 1 : nKey == Y ? 2 : 3, nData);
  }

  ASSERT_EQ(1, table.Delete(Z));
  EXPECT_EQ(1, NodeCount(table));  // the chain goes, X climbs back beside Y
  ASSERT_EQ(1, table.Delete(Y));
  EXPECT_EQ(0, NodeCount(table));
  EXPECT_EQ(1, table.Find(X, nData));
  ASSERT_EQ(1, table.Delete(X));
  EXPECT_EQ(0, table.Delete(X));
  EXPECT_EQ(0, table.GetCount());
  EXPECT_TRUE(HoldsNoMemory(table));
}

TEST(MemDbsIndex, ANodeWhoseOneSlotHoldsANodeStays) {
  CUIntTable table;
  const unsigned X = 1u << 30, Y = X + (1u << 28), Z = X + 1;
  table.Insert(X, 1);
  table.Insert(Z, 3);
  table.Insert(Y, 2);
  EXPECT_EQ(15, NodeCount(table));
  table.Delete(Y);
  EXPECT_EQ(15, NodeCount(table));  // N1 keeps its single child chain
  table.Delete(Z);
  EXPECT_EQ(0, NodeCount(table));  // the level-15 node, the chain and N1 go; X climbs to the root
  int nData = 0;
  EXPECT_EQ(1, table.Find(X, nData));
  EXPECT_EQ(1, nData);
}

// A find goes down nodes of one slot without reading the key's digit there,
// and over chains of them in consecutive blocks in one step. Keys with long
// shared prefixes, deletions that leave single-slot nodes behind and blocks
// taken again from the free list: every present key is found with its
// datum, and no absent neighbour is.
TEST(MemDbsIndex, FindsDownSingleSlotNodesAndChainsMatchTheKeys) {
  typedef CMemDbsCombiData<CMemDbsUInt64, CMemDbsInt64> TPair;
  CMemDbsTable<CMemDbsCombi<CMemDbsUInt64, CMemDbsInt64>, int> table;
  std::map<std::pair<uint64_t, int64_t>, int> model;
  const uint64_t anConnection[] = {0x0123456789ABCDEFull, 0x0123456789ABCDEEull, 0x8123456789ABCDEFull};
  const int64_t anPacket[] = {0, 1, 2, 3, 4, 5, 16, 17, 64, 1000, -1, int64_t(1) << 40};
  int nData = 0;
  auto Put = [&](uint64_t nA, int64_t nB) {
    ++nData;
    ASSERT_EQ(1, table.Insert(TPair{nA, nB}, nData));
    model[{nA, nB}] = nData;
  };
  auto Drop = [&](uint64_t nA, int64_t nB) {
    ASSERT_EQ(1, table.Delete(TPair{nA, nB}));
    model.erase({nA, nB});
  };
  auto Check = [&](const char* pszStep) {
    SCOPED_TRACE(pszStep);
    for (uint64_t nA : anConnection) {
      for (int64_t nPacket : anPacket) {
        for (int64_t nB : {nPacket, nPacket + 6, nPacket ^ (int64_t(1) << 30)}) {
          int nFound = -1;
          const auto it = model.find({nA, nB});
          ASSERT_EQ(it != model.end() ? 1 : 0, table.Find(TPair{nA, nB}, nFound)) << nA << " " << nB;
          if (it != model.end()) {
            EXPECT_EQ(it->second, nFound);
          }
        }
      }
    }
  };
  for (uint64_t nA : anConnection)
    for (int64_t nB : anPacket) Put(nA, nB);
  Check("filled");
  for (int64_t nB : {0, 2, 3, 4, 5, 16, 64, 1000, -1}) Drop(anConnection[0], nB);
  Drop(anConnection[1], 1);
  Drop(anConnection[2], int64_t(1) << 40);
  Check("thinned");
  for (int64_t nB : {3, 1000, 7}) Put(anConnection[0], nB);
  Put(anConnection[1], 1);
  Check("refilled from freed blocks");
}

// A single-slot node whose next block is a key's duplicate-level node: the
// find goes on at the first duplicate level from there, not at the level
// below the node; and no longer once another key has moved the group down.
TEST(MemDbsIndex, AChainIntoADuplicateGroupFindsNumberZero) {
  CUIntTable table(2);
  const unsigned X = (1u << 30) | (1u << 26), Y = X + (1u << 28);
  ASSERT_EQ(1, table.Insert(X, 1));
  ASSERT_EQ(1, table.Insert(Y, 2));  // the two part at level 1
  ASSERT_EQ(1, table.Insert(X, 3));  // X's group node, in the next block
  ASSERT_EQ(1, table.Insert(X, 4));
  ASSERT_EQ(1, table.Delete(Y));     // the level-1 node keeps only the group
  int nData = 0;
  ASSERT_EQ(1, table.Find(X, nData));
  EXPECT_EQ(1, nData);
  EXPECT_EQ(0, table.Find(Y, nData));
  EXPECT_EQ(0, table.Find(X + 1, nData));
  // A key parting from X below the level-1 node moves the group down.
  ASSERT_EQ(1, table.Insert(X + 1, 5));
  ASSERT_EQ(1, table.Find(X + 1, nData));
  EXPECT_EQ(5, nData);
  ASSERT_EQ(1, table.Find(X, nData));
  EXPECT_EQ(1, nData);
  ASSERT_EQ(1, table.Delete(X));
  ASSERT_EQ(1, table.Find(X, nData));
  EXPECT_EQ(4, nData);
}

// A find crosses a chain of single-slot nodes in consecutive blocks in one
// step. A key that parts from the chain's keys inside it gives one of the
// chain's nodes a second slot, or (below a duplicate group) points the
// chain's last node elsewhere: the finds must then stop there, for the new
// key and for every key that shares the chain down to that level.
TEST(MemDbsIndex, KeysPartingInsideAChainAreFound) {
  const unsigned X = 1u << 30;
  for (int nMode : {1, 2}) {
    for (int nBit = 2; nBit < 30; ++nBit) {
      SCOPED_TRACE(testing::Message() << "mode " << nMode << ", bit " << nBit);
      CUIntTable table(nMode);
      std::map<unsigned, int> model;
      auto Put = [&](unsigned nKey, int nData) {
        ASSERT_EQ(1, table.Insert(nKey, nData));
        model.emplace(nKey, nData);  // a key's number 0 keeps its first datum
      };
      Put(X, 1);
      Put(X + 1, 2);  // a chain from level 1 down to level 15
      if (nMode == 2) Put(X + 1, 3);
      Put(X ^ (1u << nBit), 4);
      for (int nProbe = -1; nProbe < 32; ++nProbe) {
        for (unsigned nBase : {X, X + 1}) {
          const unsigned nKey = nProbe < 0 ? nBase : nBase ^ (1u << nProbe);
          const auto it = model.find(nKey);
          int nData = 0;
          ASSERT_EQ(it != model.end() ? 1 : 0, table.Find(nKey, nData)) << nKey;
          if (it != model.end()) {
            EXPECT_EQ(it->second, nData);
          }
        }
      }
    }
  }
}

TEST(MemDbsIndex, DuplicatesOfTheWorkedExample) {
  CUIntTable table(2);
  ASSERT_EQ(1, table.Insert(7, 100));
  EXPECT_EQ(0, NodeCount(table));
  ASSERT_EQ(1, table.Insert(7, 101));
  EXPECT_EQ(16, NodeCount(table));  // the duplicate-level node and the levels 17 to 31
  ASSERT_EQ(1, table.Insert(7, 102));
  EXPECT_EQ(16, NodeCount(table));

  // Numbers 0, 1, 2 in insertion order.
  unsigned nKey = 7;
  int nData = 0;
  uint32_t nDup = 0;
  ASSERT_EQ(1, table.FindFromKey(nKey, nData));
  EXPECT_EQ(100, nData);
  for (int i = 1; i <= 2; ++i) {
    ASSERT_EQ(1, table.FindNextDup(nKey, nData, nDup));
    EXPECT_EQ(uint32_t(i), nDup);
    EXPECT_EQ(100 + i, nData);
  }
  ASSERT_EQ(1, table.Find(7, nData));
  EXPECT_EQ(100, nData);  // Find addresses number 0

  // Deleting number 0: number 2 takes its place; the list keeps its order.
  ASSERT_EQ(1, table.Delete(7));
  EXPECT_EQ(16, NodeCount(table));
  ASSERT_EQ(1, table.Find(7, nData));
  EXPECT_EQ(102, nData);
  nKey = 7;
  nDup = 0;
  ASSERT_EQ(1, table.FindNextDup(nKey, nData, nDup));
  EXPECT_EQ(1u, nDup);
  EXPECT_EQ(101, nData);
  EXPECT_EQ(0, table.FindNextDup(nKey, nData, nDup));
  EXPECT_EQ((std::vector<int>{101, 102}), ListData(table));

  // The highest number renumbers nothing; an absent number is refused.
  EXPECT_EQ(0, table.DeleteDuplicate(7, 2));
  ASSERT_EQ(1, table.DeleteDuplicate(7, 1));
  EXPECT_EQ(0, NodeCount(table));  // one record left: it hangs plainly again
  ASSERT_EQ(1, table.Find(7, nData));
  EXPECT_EQ(102, nData);
  ASSERT_EQ(1, table.Delete(7));
  EXPECT_TRUE(HoldsNoMemory(table));
}

TEST(MemDbsIndex, DeletingAnyDuplicateKeepsTheNumbersDense) {
  // Four records of one key; deleting number d moves the highest into d.
  for (uint32_t nVictim = 0; nVictim < 4; ++nVictim) {
    SCOPED_TRACE(nVictim);
    CUIntTable table(2);
    table.Insert(5, -1);  // neighbours of other keys around the group
    for (int i = 0; i < 4; ++i) table.Insert(9, i);
    table.Insert(13, -2);
    ASSERT_EQ(1, table.DeleteDuplicate(9, nVictim));
    std::vector<int> byNumber;
    unsigned nKey = 9;
    int nData = 0;
    uint32_t nDup = 0;
    ASSERT_EQ(1, table.Find(9, nData));
    byNumber.push_back(nData);
    while (table.FindNextDup(nKey, nData, nDup) && nKey == 9) {
      EXPECT_EQ(byNumber.size(), nDup);
      byNumber.push_back(nData);
    }
    std::vector<int> expected = {0, 1, 2, 3};
    expected[nVictim] = 3;
    expected.pop_back();
    EXPECT_EQ(expected, byNumber);
  }
}

// A key left with one record after a deletion hangs it as a plain record
// again, also where a neighbouring key shares its path down to the last
// level: the table goes on finding, scanning and emptying correctly.
TEST(MemDbsIndex, LastRecordOfAKeyRehangsPlainlyBesideANeighbour) {
  for (unsigned nNeighbour : {8u, 10u, 11u, 12u, 1u << 30})
    for (uint32_t nVictim : {0u, 1u})
      for (int nNeighbourRecords : {1, 2})
        for (bool bNeighbourFirst : {true, false}) {
          SCOPED_TRACE(testing::Message() << "neighbour " << nNeighbour << ", deleting number " << nVictim << ", "
                                          << nNeighbourRecords << " neighbour records"
                                          << (bNeighbourFirst ? ", neighbour first" : ", neighbour last"));
          CUIntTable table(2);
          auto insertNeighbour = [&] {
            for (int i = 0; i < nNeighbourRecords; ++i) table.Insert(nNeighbour, 80 + i);
          };
          if (bNeighbourFirst) insertNeighbour();
          table.Insert(9, 90);
          table.Insert(9, 91);
          if (!bNeighbourFirst) insertNeighbour();
          ASSERT_EQ(1, table.DeleteDuplicate(9, nVictim));

          int nData = 0;
          ASSERT_EQ(1, table.Find(9, nData));
          EXPECT_EQ(nVictim == 0 ? 91 : 90, nData);
          unsigned nKey = 9;
          uint32_t nDup = 0;
          EXPECT_EQ(0, table.FindNextDup(nKey, nData, nDup) && nKey == 9) << "one record left";
          std::vector<unsigned> keys;
          nKey = 0;
          for (int bOk = table.GetLowest(nKey, nData); bOk; bOk = table.FindNextKey(nKey, nData)) keys.push_back(nKey);
          EXPECT_EQ((nNeighbour < 9 ? std::vector<unsigned>{nNeighbour, 9} : std::vector<unsigned>{9, nNeighbour}),
                    keys);

          // Another record of the key makes it a group again; then all go.
          table.Insert(9, 92);
          nKey = 9;
          nDup = 0;
          ASSERT_EQ(1, table.FindNextDup(nKey, nData, nDup));
          EXPECT_EQ(9u, nKey);
          EXPECT_EQ(1u, nDup);
          EXPECT_EQ(92, nData);
          for (int i = 0; i < nNeighbourRecords; ++i) ASSERT_EQ(1, table.Delete(nNeighbour));
          ASSERT_EQ(1, table.Delete(9));
          ASSERT_EQ(1, table.Delete(9));
          EXPECT_EQ(0, table.Delete(9));
          EXPECT_EQ(0, table.GetCount());
          EXPECT_TRUE(HoldsNoMemory(table));
        }
}

TEST(MemDbsTable, InsertOverAPresentKeyReplacesTheDataOnly) {
  CUIntTable table;
  table.Insert(1, 10);
  table.Insert(2, 20);
  table.Insert(3, 30);
  unsigned nKey = 0;
  int nData = 0;
  ASSERT_EQ(1, table.GetFirst(nKey, nData));  // cursor after the head
  const int nNodes = NodeCount(table);
  EXPECT_EQ(1, table.Insert(3, 33));
  EXPECT_EQ(3, table.GetCount());
  EXPECT_EQ(nNodes, NodeCount(table));
  ASSERT_EQ(1, table.GetNext(nKey, nData));  // the cursor did not move
  EXPECT_EQ(2u, nKey);
  EXPECT_EQ((std::vector<int>{10, 20, 33}), ListData(table));
}

TEST(MemDbsTable, CursorFollowsTheLastRecordTouched) {
  CUIntTable table;
  unsigned nKey = 0;
  int nData = 0;
  table.Insert(50, 0);
  EXPECT_EQ(0, table.GetNext(nKey, nData));  // a lone record: head and tail, empty cursor
  for (int i = 1; i < 6; ++i) table.Insert(50 - i * 10, i);  // keys 50, 40, ... 0: list order is not key order
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), ListData(table));

  // Deleting the record just returned lets the walk go on after it.
  table.GetFirst(nKey, nData);
  table.GetNext(nKey, nData);
  ASSERT_EQ(40u, nKey);
  table.Delete(40);
  ASSERT_EQ(1, table.GetNext(nKey, nData));
  EXPECT_EQ(2, nData);

  // Update does not move the cursor; Find moves it; a failed find does not.
  table.Update(10, 44);
  table.Update(20, 33);
  ASSERT_EQ(1, table.GetNext(nKey, nData));
  EXPECT_EQ(33, nData);
  table.Find(50, nData);
  EXPECT_EQ(0, table.Find(1234, nData));
  ASSERT_EQ(1, table.GetNext(nKey, nData));
  EXPECT_EQ(2, nData);  // 40 was deleted: 50's successor is 30

  // Deleting another record moves the walk to its gap; AddTail to the end.
  table.Delete(10);
  ASSERT_EQ(1, table.GetNext(nKey, nData));
  EXPECT_EQ(5, nData);
  table.GetFirst(nKey, nData);
  table.AddTail(60, 6);
  EXPECT_EQ(0, table.GetNext(nKey, nData));

  // FindDataPtr: the record's own datum, the cursor as after Find.
  int* pData = nullptr;
  ASSERT_EQ(1, table.FindDataPtr(30, pData));
  *pData = 77;
  ASSERT_EQ(1, table.GetNext(nKey, nData));
  EXPECT_EQ(20u, nKey);
  ASSERT_EQ(1, table.Find(30, nData));
  EXPECT_EQ(77, nData);
  int* pUntouched = pData;
  EXPECT_EQ(0, table.FindDataPtr(31, pData));
  EXPECT_EQ(pUntouched, pData);
}

TEST(MemDbsTable, InsertPositionsAroundTheCursor) {
  unsigned nKey = 0;
  int nData = 0;
  {
    CUIntTable table;
    table.Insert(1, 1);
    table.Insert(2, 2);
    table.GetFirst(nKey, nData);
    table.Insert(3, 3, 2);  // before the head: the new head
    EXPECT_EQ((std::vector<int>{3, 1, 2}), ListData(table));
    table.GetFirst(nKey, nData);
    table.Insert(4, 4, 3);  // right after the head
    EXPECT_EQ((std::vector<int>{3, 4, 1, 2}), ListData(table));
    table.Insert(5, 5, 0);
    EXPECT_EQ((std::vector<int>{5, 3, 4, 1, 2}), ListData(table));
  }
  {
    CUIntTable table;
    table.Insert(1, 1);
    table.Insert(2, 2);
    table.Delete(2);        // cursor (none, 1)
    table.Insert(3, 3, 2);  // after the cursor's previous record: the new tail
    table.Insert(4, 4, 1);
    EXPECT_EQ((std::vector<int>{1, 3, 4}), ListData(table));
    table.Delete(1);        // cursor (3, none)
    table.Insert(5, 5, 3);  // before the cursor's next record: the new head
    EXPECT_EQ((std::vector<int>{5, 3, 4}), ListData(table));
  }
}

TEST(MemDbsTable, EmptyingReturnsEverySegment) {
  CUIntTable table;
  table.RemoveAll();  // empty: nothing to do
  EXPECT_TRUE(HoldsNoMemory(table));
  for (unsigned i = 0; i < 5000; ++i) table.Insert(i * 2654435761u, int(i));
  EXPECT_FALSE(HoldsNoMemory(table));
  table.RemoveAll();
  EXPECT_EQ(0, table.GetCount());
  EXPECT_TRUE(HoldsNoMemory(table));
  unsigned nKey = 0;
  int nData = 0;
  EXPECT_EQ(0, table.GetFirst(nKey, nData));
  EXPECT_EQ(0, table.GetLowest(nKey, nData));

  // Usable afterwards; deleting every record one by one also frees all.
  for (unsigned i = 0; i < 5000; ++i) table.Insert(i * 2654435761u, int(i));
  for (unsigned i = 0; i < 5000; i += 2) ASSERT_EQ(1, table.Delete(i * 2654435761u));
  for (unsigned i = 1; i < 5000; i += 2) ASSERT_EQ(1, table.Delete(i * 2654435761u));
  EXPECT_TRUE(HoldsNoMemory(table));
}

TEST(MemDbsTable, CopyTakesTheSourceRecordsInListOrder) {
  CUIntTable source, target;
  source.Insert(30, 1);
  source.Insert(10, 2);
  source.Insert(20, 3);
  target.Insert(99, 4);
  target = source;
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ListData(target));
  int nData = 0;
  EXPECT_EQ(0, target.Find(99, nData));
  EXPECT_EQ(3, target.GetCount());
}

TEST(MemDbsTable, TextKeysBeyondTheirDigitsNeverTakeAnotherKeysRecord) {
  // Four characters make the digits; the rest only Compare sees.
  for (int nMode : {1, 2}) {
    SCOPED_TRACE(nMode);
    CMemDbsTable<CMemDbsString<4, 0>, int> table(nMode);
    ASSERT_EQ(1, table.Insert("abcdX", 1));
    EXPECT_EQ(0, table.Insert("abcdY", 2));  // same digits, another text: refused
    EXPECT_EQ(1, table.GetCount());
    int nData = 0;
    EXPECT_EQ(0, table.Find("abcdY", nData));
    ASSERT_EQ(1, table.Find("ABCDx", nData));  // the same key in other letter case
    EXPECT_EQ(1, nData);
    CString key = "abcdW";
    ASSERT_EQ(1, table.FindNextKey(key, nData));
    EXPECT_STREQ("abcdX", key);
    key = "abcdZ";
    EXPECT_EQ(0, table.FindFromKey(key, nData));
    ASSERT_EQ(1, table.FindUpToKey(key, nData));
    EXPECT_STREQ("abcdX", key);
  }
  // A pair with a leading text: a text that agrees with a stored one in
  // its digits but differs beyond them is refused whatever the numbers,
  // since by digits it would sort beside the other text's records by
  // number, and by Compare after all of them.
  typedef CMemDbsCombi<CMemDbsString<4, 0>, CMemDbsUInt> TPairKey;
  CMemDbsTable<TPairKey, int> pairs;
  ASSERT_EQ(1, pairs.Insert({"abcdX", 1}, 1));
  EXPECT_EQ(0, pairs.Insert({"abcdY", 0}, 2));
  EXPECT_EQ(0, pairs.Insert({"abcdY", 1}, 2));
  EXPECT_EQ(1, pairs.Insert({"ABCDx", 2}, 3));
  EXPECT_EQ(0, pairs.Insert({"abcd", 0}, 4));  // "abcd" and "abcdX" differ only beyond the digits
  EXPECT_EQ(1, pairs.Insert({"abc", 0}, 4));
  EXPECT_EQ(3, pairs.GetCount());
  // Searches: a text that agrees in its digits only sorts by its text.
  TPairKey::TData pairKey = {"abcdA", 5};
  int nPairData = 0;
  ASSERT_EQ(1, pairs.FindFromKey(pairKey, nPairData));
  EXPECT_STREQ("abcdX", pairKey.m_A);
  EXPECT_EQ(1u, pairKey.m_B);
  pairKey = {"abcdz", 0};
  EXPECT_EQ(0, pairs.FindFromKey(pairKey, nPairData));
  ASSERT_EQ(1, pairs.FindUpToKey(pairKey, nPairData));
  EXPECT_STREQ("ABCDx", pairKey.m_A);
  EXPECT_EQ(2u, pairKey.m_B);

  // In unique mode the same key in other letter case replaces the data and
  // keeps the stored text of the first insertion.
  CMemDbsTable<CMemDbsString<4, 0>, int> table;
  table.Insert("Alice", 1);
  ASSERT_EQ(1, table.Insert("ALICE", 2));
  CString key;
  int nData = 0;
  ASSERT_EQ(1, table.GetFirst(key, nData));
  EXPECT_STREQ("Alice", key);
  EXPECT_EQ(2, nData);
}

TEST(MemDbsTable, ATextKeyEndsAtItsFirstZeroByte) {
  // What follows a zero byte inside a CString is not part of the key: not
  // of its digits, its comparison, or the key handed back.
  const CString sAbTail("ab\0zz", 5), sAbOther("ab\0yy", 5), sCdTail("cd\0q", 4);
  CMemDbsTable<CMemDbsString<8, 0>, int> table;
  ASSERT_EQ(1, table.Insert("ab", 1));
  int nData = 0;
  ASSERT_EQ(1, table.Find(sAbTail, nData));
  EXPECT_EQ(1, nData);
  ASSERT_EQ(1, table.Insert(sAbOther, 2));  // the same key: replaces the data
  EXPECT_EQ(1, table.GetCount());
  ASSERT_EQ(1, table.Insert(sCdTail, 3));
  CString key;
  ASSERT_EQ(1, table.GetFirst(key, nData));
  EXPECT_EQ(2, nData);
  ASSERT_EQ(1, table.GetNext(key, nData));
  EXPECT_EQ(3, nData);
  EXPECT_EQ(CString("cd"), key);
  EXPECT_EQ(2, key.GetLength());
  key = sAbTail;  // the scan goes on after "ab", not after "ab\0zz"
  ASSERT_EQ(1, table.FindNextKey(key, nData));
  EXPECT_EQ(2, key.GetLength());
  EXPECT_EQ(3, nData);
}

TEST(MemDbsTable, ZeroTerminatedKeysHoldAtMostNMinusOneCharacters) {
  CMemDbsTable<CMemDbsSZ<5>, int> table;
  EXPECT_EQ(0, table.Insert("abcde", 1));
  ASSERT_EQ(1, table.Insert("abcd", 2));
  ASSERT_EQ(1, table.Insert("", 3));
  int nData = 0;
  EXPECT_EQ(0, table.Find("abcde", nData));
  ASSERT_EQ(1, table.Find("ABCD", nData));
  EXPECT_EQ(2, nData);
  char szKey[16] = "abcdz";
  ASSERT_EQ(1, table.FindUpToKey(szKey, nData));  // a longer search text is fine
  EXPECT_STREQ("abcd", szKey);
  ASSERT_EQ(1, table.GetLowest(szKey, nData));
  EXPECT_STREQ("", szKey);

  // "abcde" takes the block "abcdefg" had, and holds no trace of it behind
  // its terminator: inserting "abcde" again beside "abcde\x01" (the two
  // part at the terminator's last digit) finds it.
  CMemDbsTable<CMemDbsSZ<8>, int> reused;
  reused.Insert("0", 0);  // keeps the record segment
  reused.Insert("abcdefg", 1);
  reused.Delete("abcdefg");
  ASSERT_EQ(1, reused.Insert("abcde", 5));
  ASSERT_EQ(1, reused.Insert("abcde\x01", 4));
  ASSERT_EQ(1, reused.Insert("abcde", 6));
  EXPECT_EQ(3, reused.GetCount());
  ASSERT_EQ(1, reused.Find("abcde", nData));
  EXPECT_EQ(6, nData);
}

TEST(MemDbsTable, TextDataLiveAndDieWithTheirRecords) {
  CMemDbsTable<CMemDbsString<110, 0>, CString> table;
  table.Insert("Hello", "Hallo");
  table.Insert("Cancel", "Abbrechen");
  table.Insert("Hello", "Guten Tag");
  CString text;
  ASSERT_EQ(1, table.Find("hello", text));
  EXPECT_STREQ("Guten Tag", text);
  table.Delete("Cancel");
  CMemDbsTable<CMemDbsString<110, 0>, CString> copy;
  copy.Insert("Yes", "Ja");
  copy = table;
  EXPECT_EQ(1, copy.GetCount());
  table.RemoveAll();
  ASSERT_EQ(1, copy.Find("HELLO", text));
  EXPECT_STREQ("Guten Tag", text);
}

}  // namespace
