// Differential fuzz target of the keyed table: random operation sequences
// run on a table and on a plain model of it (records in list order with
// their keys, duplicate numbers and data, and the cursor), for several key
// classes in both modes. After every step the results, the list order, the
// cursor, the duplicate numbers, the trie's shape and the pools' figures
// must agree with the model; an emptied table must hold no segment.
//
// Input: byte 0 chooses the key class and mode; the rest is read as
// operations and their arguments (missing bytes read as 0).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tables/fuzz/fuzzconfigs.h"
#include "tables/memdbstable.h"

namespace {

// Operations run, reported at exit when TABLES_FUZZ_STATS is set.
uint64_t g_nOperations = 0;
void ReportOperations() { std::fprintf(stderr, "tables_fuzz: %llu operations\n", (unsigned long long)g_nOperations); }

[[noreturn]] void Fail(const char* pszWhat, int nLine) {
  std::fprintf(stderr, "tables_fuzz: check failed at line %d: %s\n", nLine, pszWhat);
  std::abort();
}
#define FUZZ_CHECK(condition)                     \
  do {                                            \
    if (!(condition)) Fail(#condition, __LINE__); \
  } while (0)

}  // namespace

// Reads the internals of a table for the structural checks.
template <class TKeyClass, class TData>
struct TMemDbsProbe<CMemDbsTable<TKeyClass, TData>> {
  typedef CMemDbsTable<TKeyClass, TData> TTable;
  typedef typename TTable::TRecord TRecord;

  static const TRecord* Head(const TTable& t) { return t.m_pHead; }
  static const TRecord* Tail(const TTable& t) { return t.m_pTail; }
  static const TRecord* CursorNext(const TTable& t) { return t.m_pCursorNext; }
  static const TRecord* CursorPrev(const TTable& t) { return t.m_pCursorPrev; }
  static uint32_t RecordBlockSize(const TTable& t) { return t.m_RecordPool.GetBlockSize(); }
  static uint32_t DupOf(const TTable& t, const TRecord* p) {
    return t.m_pDupKey ? static_cast<const typename TTable::TDupRecord*>(p)->m_nDup : 0;
  }

  // Walks the trie and checks its invariants: counts match the occupied
  // slots; runs stay within their chains; every node but the root holds a
  // slot, and a node with one slot holds a node; duplicate-level nodes hang
  // at base levels and hold one key; every record lies on its own digit
  // path. Returns the number of
  // nodes below the root and counts the records met.
  static int CheckTrie(TTable& t, int& nRecords) {
    std::vector<uint32_t> path(size_t(t.m_nLevels), 0);
    nRecords = 0;
    return CheckNode(t, t.m_pRoot, 0, true, path, nRecords);
  }

 private:
  static int CheckNode(TTable& t, const CMemDbsNode* pNode, int nLevel, bool bRoot, std::vector<uint32_t>& path,
                       int& nRecords) {
    int nOccupied = 0, nNodes = 0;
    const void* pOnly = nullptr;
    for (int s = 0; s < kMemDbsNodeSlots; ++s) {
      if (pNode->m_apSlot[s]) {
        ++nOccupied;
        pOnly = pNode->m_apSlot[s];
      }
    }
    FUZZ_CHECK(uint32_t(nOccupied) == (pNode->m_nCount & ~kDupLevelFlag));
    // The run never reaches past the chain of next blocks from the node.
    uint32_t nChain = 0;
    for (const CMemDbsNode* p = pNode; p->m_nCount == 1 && TTable::LoneSlot(p) == p + 1; ++p) ++nChain;
    FUZZ_CHECK(pNode->m_nRun <= nChain);
    if (!bRoot) {
      FUZZ_CHECK(nOccupied >= 1);
      if (nOccupied == 1) FUZZ_CHECK(!TTable::IsRecord(pOnly));
    }
    for (int s = 0; s < kMemDbsNodeSlots; ++s) {
      void* pSlot = pNode->m_apSlot[s];
      if (!pSlot) continue;
      path[size_t(nLevel)] = uint32_t(s);
      if (TTable::IsRecord(pSlot)) {
        ++nRecords;
        CheckPath(t, static_cast<TRecord*>(pSlot), nLevel, path);
        continue;
      }
      const CMemDbsNode* pChild = static_cast<const CMemDbsNode*>(pSlot);
      int nChildLevel = nLevel + 1;
      if (pChild->m_nCount & kDupLevelFlag) {
        FUZZ_CHECK(t.m_pDupKey != nullptr);
        FUZZ_CHECK(nLevel < t.m_nBaseLevels);
        nChildLevel = t.m_nBaseLevels;
        // One key below it; its digits at the levels skipped are the
        // lowest record's.
        TRecord* pLow = TTable::LowestBelow(const_cast<CMemDbsNode*>(pChild));
        TRecord* pHigh = TTable::HighestBelow(const_cast<CMemDbsNode*>(pChild));
        FUZZ_CHECK(t.m_pKey->TKeyClass::Compare(pLow->m_Key, KeyOf(t, pHigh)) == 0);
        FUZZ_CHECK(DupOf(t, pLow) == 0);
        for (int l = nLevel + 1; l < t.m_nBaseLevels; ++l)
          path[size_t(l)] = t.m_pKey->TKeyClass::GetStoredDigit(pLow->m_Key, l);
      }
      nNodes += 1 + CheckNode(t, pChild, nChildLevel, false, path, nRecords);
    }
    return nNodes;
  }

  static typename TTable::TKey KeyOf(TTable& t, TRecord* pRecord) {
    typename TTable::TKey key;
    t.m_pKey->TKeyClass::LoadKey(key, pRecord->m_Key);
    return key;
  }

  static void CheckPath(TTable& t, TRecord* pRecord, int nLevel, const std::vector<uint32_t>& path) {
    if (t.m_pDupKey) t.m_pDupKey->m_nStoredDup = DupOf(t, pRecord);
    for (int l = 0; l <= nLevel; ++l) {
      const uint32_t nDigit = t.m_pDupKey ? t.m_pDupKey->GetStoredDigit(pRecord->m_Key, l)
                                          : t.m_pKey->GetStoredDigit(pRecord->m_Key, l);
      FUZZ_CHECK(nDigit == path[size_t(l)]);
    }
    // A lone record at a base level is its key's number 0.
    if (t.m_pDupKey && nLevel < t.m_nBaseLevels) FUZZ_CHECK(DupOf(t, pRecord) == 0);
  }
};

namespace {

// The model: records in list order.
template <class C>
struct TModelRecord {
  typename C::TValue m_Key;
  uint32_t m_nDup;
  int m_nData;  // unique among the records: the record's identity
};

template <class C>
class CRunner {
 public:
  typedef typename C::TKeyClass TKeyClass;
  typedef CMemDbsTable<TKeyClass, int> TTable;
  typedef TMemDbsProbe<TTable> TProbe;
  typedef TModelRecord<C> TRec;

  CRunner(bool bDup, TReader& reader) : m_bDup(bDup), m_Table(bDup ? 2 : 1), m_Reader(reader) {}

  void Run() {
    static const bool bTrace = std::getenv("TABLES_FUZZ_TRACE") != nullptr;
    while (!m_Reader.Empty()) {
      const int nOp = m_Reader.Byte() % 21;
      ++g_nOperations;
      if (bTrace) std::fprintf(stderr, "op %d (records %zu, cursor %d/%d)\n", nOp, m_Model.size(), m_nCursorNext, m_nCursorPrev);
      Step(nOp);
      Check();
    }
    m_Table.RemoveAll();
    m_Model.clear();
    m_nCursorNext = m_nCursorPrev = -1;
    Check();
  }

 private:
  // Positions in the model of the record with this datum; -1 for none.
  int IndexOf(int nData) const {
    for (size_t i = 0; i < m_Model.size(); ++i)
      if (m_Model[i].m_nData == nData) return int(i);
    return -1;
  }
  void SetCursorAround(int nIndex) {
    m_nCursorNext = nIndex + 1 < int(m_Model.size()) ? m_Model[size_t(nIndex) + 1].m_nData : -1;
    m_nCursorPrev = nIndex > 0 ? m_Model[size_t(nIndex) - 1].m_nData : -1;
  }
  // The record of (key, number) whose key compares equal; -1 for none.
  int FindPair(const typename C::TValue& key, uint32_t nDup) const {
    for (size_t i = 0; i < m_Model.size(); ++i)
      if (C::Compare(m_Model[i].m_Key, key) == 0 && m_Model[i].m_nDup == nDup) return int(i);
    return -1;
  }
  // Order of (stored key, number) against (key, number).
  static int ComparePair(const TRec& r, const typename C::TValue& key, uint32_t nDup) {
    const int n = C::Compare(r.m_Key, key);
    if (n != 0) return n;
    return r.m_nDup > nDup ? 1 : r.m_nDup < nDup ? -1 : 0;
  }
  // The nearest record above (or below) the bound, by (key, number).
  int Bound(const typename C::TValue& key, uint32_t nDup, bool bUp, bool bInclusive) const {
    int nBest = -1;
    for (size_t i = 0; i < m_Model.size(); ++i) {
      const int n = ComparePair(m_Model[i], key, nDup);
      const bool bTake = bUp ? (bInclusive ? n >= 0 : n > 0) : (bInclusive ? n <= 0 : n < 0);
      if (!bTake) continue;
      if (nBest < 0) {
        nBest = int(i);
        continue;
      }
      const int nOrder = ComparePair(m_Model[i], m_Model[size_t(nBest)].m_Key, m_Model[size_t(nBest)].m_nDup);
      if (bUp ? nOrder < 0 : nOrder > 0) nBest = int(i);
    }
    return nBest;
  }

  // Data identify the records, the cursor's among them.
  void ChangeData(int nIndex, int nData) {
    int& nOld = m_Model[size_t(nIndex)].m_nData;
    if (m_nCursorNext == nOld) m_nCursorNext = nData;
    if (m_nCursorPrev == nOld) m_nCursorPrev = nData;
    nOld = nData;
  }

  // The lowest or the highest record by (key, number).
  int Extreme(bool bHighest) const {
    int nBest = -1;
    for (size_t i = 0; i < m_Model.size(); ++i) {
      if (nBest < 0) {
        nBest = int(i);
        continue;
      }
      const int nOrder = ComparePair(m_Model[i], m_Model[size_t(nBest)].m_Key, m_Model[size_t(nBest)].m_nDup);
      if (bHighest ? nOrder > 0 : nOrder < 0) nBest = int(i);
    }
    return nBest;
  }

  void ModelInsert(const typename C::TValue& key, int nData, int nPosition) {
    int nAt = 0;
    const int nNext = IndexOf(m_nCursorNext), nPrev = IndexOf(m_nCursorPrev);
    if (nPosition == 2 && nPrev < 0) nPosition = 0;
    if (nPosition == 3 && nNext < 0) nPosition = 1;
    switch (nPosition) {
      case 0: nAt = 0; break;
      case 2: nAt = nPrev + 1; break;
      case 3: nAt = nNext; break;
      default: nAt = int(m_Model.size()); break;
    }
    uint32_t nDup = 0;
    if (m_bDup)
      for (const auto& r : m_Model)
        if (C::Compare(r.m_Key, key) == 0) ++nDup;
    m_Model.insert(m_Model.begin() + nAt, TRec{key, nDup, nData});
    SetCursorAround(nAt);
  }

  // Removes the record and keeps its key's numbers dense.
  void ModelErase(int nIndex) {
    const TRec gone = m_Model[size_t(nIndex)];
    SetCursorAround(nIndex);
    m_Model.erase(m_Model.begin() + nIndex);
    if (!m_bDup) return;
    TRec* pHighest = nullptr;
    for (auto& r : m_Model)
      if (C::Compare(r.m_Key, gone.m_Key) == 0 && (!pHighest || r.m_nDup > pHighest->m_nDup)) pHighest = &r;
    if (pHighest && pHighest->m_nDup > gone.m_nDup) pHighest->m_nDup = gone.m_nDup;
  }

  // Checks a search's result against the model's record index (-1: none).
  void Expect(int bFound, int nExpected, const typename C::TBuffer& buffer, const typename C::TValue& keyBefore,
              int nData, int nDataBefore, uint32_t nDup, uint32_t nDupBefore, bool bHasDup) {
    if (nExpected < 0) {
      FUZZ_CHECK(bFound == 0);
      FUZZ_CHECK(C::Identical(C::Get(buffer), keyBefore));
      FUZZ_CHECK(nData == nDataBefore);
      FUZZ_CHECK(nDup == nDupBefore);
      return;
    }
    const TRec& r = m_Model[size_t(nExpected)];
    FUZZ_CHECK(bFound == 1);
    FUZZ_CHECK(C::Identical(C::Get(buffer), r.m_Key));
    FUZZ_CHECK(nData == r.m_nData);
    if (bHasDup) FUZZ_CHECK(nDup == (m_bDup ? r.m_nDup : 0));
    SetCursorAround(nExpected);
  }

  void Step(int nOp) {
    const typename C::TValue key = C::Make(m_Reader);
    typename C::TBuffer buffer;
    C::Set(buffer, key);
    const int nSentinel = -7;
    int nData = nSentinel;
    uint32_t nDup = m_Reader.Byte() % 4;
    const uint32_t nDupBefore = nDup;
    switch (nOp) {
      case 0:
      case 1:
      case 2: {  // insert
        const int nPosition = m_Reader.Byte() % 4;
        const int nNew = m_nNextData++;
        int nExpected = 1;
        int nPresent = -1;
        for (size_t i = 0; i < m_Model.size(); ++i) {
          if (C::Conflicts(m_Model[i].m_Key, key)) nExpected = 0;  // digits agree, texts differ
          if (!m_bDup && C::Compare(m_Model[i].m_Key, key) == 0) nPresent = int(i);
        }
        if (!C::Storable(key)) nExpected = 0;
        FUZZ_CHECK(m_Table.Insert(C::Arg(key), nNew, nPosition) == nExpected);
        if (nExpected == 0) break;
        if (nPresent >= 0)
          ChangeData(nPresent, nNew);
        else
          ModelInsert(key, nNew, nPosition);
        break;
      }
      case 3: {  // find
        const int nAt = FindPair(key, 0);
        FUZZ_CHECK(m_Table.Find(C::Arg(key), nData) == (nAt >= 0));
        if (nAt >= 0) {
          FUZZ_CHECK(nData == m_Model[size_t(nAt)].m_nData);
          SetCursorAround(nAt);
        } else {
          FUZZ_CHECK(nData == nSentinel);
        }
        break;
      }
      case 4: {  // find the datum's address, write through it
        const int nAt = FindPair(key, 0);
        int* pData = nullptr;
        FUZZ_CHECK(m_Table.FindDataPtr(C::Arg(key), pData) == (nAt >= 0));
        if (nAt < 0) {
          FUZZ_CHECK(pData == nullptr);
          break;
        }
        FUZZ_CHECK(*pData == m_Model[size_t(nAt)].m_nData);
        *pData = m_nNextData;
        ChangeData(nAt, m_nNextData++);
        SetCursorAround(nAt);
        break;
      }
      case 5: {  // update
        const int nAt = FindPair(key, 0);
        const int nNew = m_nNextData++;
        FUZZ_CHECK(m_Table.Update(C::Arg(key), nNew) == (nAt >= 0));
        if (nAt >= 0) ChangeData(nAt, nNew);
        break;
      }
      case 6:
      case 7: {  // delete, delete one duplicate
        const uint32_t nNumber = nOp == 6 ? 0 : nDup;
        const int nAt = FindPair(key, nNumber);
        const int bDone = nOp == 6 ? m_Table.Delete(C::Arg(key)) : m_Table.DeleteDuplicate(C::Arg(key), nNumber);
        FUZZ_CHECK(bDone == (nAt >= 0));
        if (nAt >= 0) ModelErase(nAt);
        break;
      }
      case 8: {  // the list's head
        const int bFound = m_Table.GetFirst(C::Ref(buffer), nData);
        Expect(bFound, m_Model.empty() ? -1 : 0, buffer, key, nData, nSentinel, 0, 0, false);
        break;
      }
      case 9:
      case 10: {  // the cursor's next record
        const int bFound = m_Table.GetNext(C::Ref(buffer), nData);
        Expect(bFound, IndexOf(m_nCursorNext), buffer, key, nData, nSentinel, 0, 0, false);
        break;
      }
      case 11: {
        if (m_Reader.Byte() % 32 != 0) break;
        m_Table.RemoveAll();
        if (!m_Model.empty()) m_nCursorNext = m_nCursorPrev = -1;
        m_Model.clear();
        break;
      }
      case 12: {
        const int bFound = m_Table.FindFromKey(C::Ref(buffer), nData);
        Expect(bFound, Bound(key, 0, true, true), buffer, key, nData, nSentinel, 0, 0, false);
        break;
      }
      case 13: {
        const int bFound = m_Table.FindNextKey(C::Ref(buffer), nData);
        Expect(bFound, Bound(key, kMemDbsNoDup, true, false), buffer, key, nData, nSentinel, 0, 0, false);
        break;
      }
      case 14: {
        const int bFound = m_Table.FindUpToKey(C::Ref(buffer), nData);
        Expect(bFound, Bound(key, 0, false, true), buffer, key, nData, nSentinel, 0, 0, false);
        break;
      }
      case 15: {
        const int bFound = m_Table.FindNextDup(C::Ref(buffer), nData, nDup);
        Expect(bFound, Bound(key, m_bDup ? nDupBefore : kMemDbsNoDup, true, false), buffer, key, nData, nSentinel,
               nDup, nDupBefore, true);
        break;
      }
      case 16: {
        const int bFound = m_Table.FindPrevDup(C::Ref(buffer), nData, nDup);
        Expect(bFound, Bound(key, m_bDup ? nDupBefore : 0, false, false), buffer, key, nData, nSentinel, nDup,
               nDupBefore, true);
        break;
      }
      case 17: {
        const int bFound = m_Table.GetLowest(C::Ref(buffer), nData);
        Expect(bFound, Extreme(false), buffer, key, nData, nSentinel, 0, 0, false);
        break;
      }
      case 18: {
        const int bFound = m_Table.GetHighest(C::Ref(buffer), nData, nDup);
        Expect(bFound, Extreme(true), buffer, key, nData, nSentinel, nDup, nDupBefore, true);
        break;
      }
      case 20: {  // an ascending scan, each step from the key the last one wrote back
        const bool bFindBetween = (m_Reader.Byte() & 1) != 0;
        typename C::TValue before = key;
        int nExpected = Extreme(false);
        int bFound = m_Table.GetLowest(C::Ref(buffer), nData);
        for (;;) {
          Expect(bFound, nExpected, buffer, before, nData, nSentinel, 0, 0, false);
          if (nExpected < 0) break;
          before = C::Get(buffer);
          if (bFindBetween) {  // a find between two steps leaves the scan alone
            const int nAt = FindPair(before, 0);
            int nFound = nSentinel;
            FUZZ_CHECK(m_Table.Find(C::Arg(before), nFound) == (nAt >= 0));
            if (nAt >= 0) SetCursorAround(nAt);
          }
          nExpected = Bound(before, kMemDbsNoDup, true, false);
          nData = nSentinel;
          bFound = m_Table.FindNextKey(C::Ref(buffer), nData);
        }
        break;
      }
      default: {  // a copy holds the same records in the same list order
        if (m_Reader.Byte() % 4 != 0) break;
        TTable copy(m_bDup ? 2 : 1);
        copy.Insert(C::Arg(key), -1);
        copy = m_Table;
        FUZZ_CHECK(copy.GetCount() == int(m_Model.size()));
        // The copy numbers each key's duplicates afresh, in list order.
        size_t i = 0;
        for (const auto* p = TProbe::Head(copy); p; p = p->m_pNext, ++i) {
          FUZZ_CHECK(i < m_Model.size());
          FUZZ_CHECK(p->m_Data == m_Model[i].m_nData);
          uint32_t nEarlier = 0;
          for (size_t j = 0; j < i; ++j)
            if (C::Compare(m_Model[j].m_Key, m_Model[i].m_Key) == 0) ++nEarlier;
          FUZZ_CHECK(TProbe::DupOf(copy, p) == (m_bDup ? nEarlier : 0));
        }
        break;
      }
    }
  }

  void Check() {
    FUZZ_CHECK(m_Table.GetCount() == int(m_Model.size()));
    size_t i = 0;
    const typename TProbe::TRecord* pPrev = nullptr;
    for (const auto* p = TProbe::Head(m_Table); p; pPrev = p, p = p->m_pNext, ++i) {
      FUZZ_CHECK(i < m_Model.size());
      const TRec& r = m_Model[i];
      FUZZ_CHECK(p->m_pPrev == pPrev);
      FUZZ_CHECK(p->m_Data == r.m_nData);
      FUZZ_CHECK(TProbe::DupOf(m_Table, p) == (m_bDup ? r.m_nDup : 0));
      FUZZ_CHECK(C::StoredEquals(p->m_Key, r.m_Key));
    }
    FUZZ_CHECK(i == m_Model.size());
    FUZZ_CHECK(TProbe::Tail(m_Table) == pPrev);
    const auto* pNext = TProbe::CursorNext(m_Table);
    const auto* pCursorPrev = TProbe::CursorPrev(m_Table);
    FUZZ_CHECK((pNext ? pNext->m_Data : -1) == m_nCursorNext);
    FUZZ_CHECK((pCursorPrev ? pCursorPrev->m_Data : -1) == m_nCursorPrev);

    int nRecords = 0;
    const int nNodes = TProbe::CheckTrie(m_Table, nRecords);
    FUZZ_CHECK(nRecords == int(m_Model.size()));
    TBlockPoolStats nodes, records;
    m_Table.GetMemoryStats(nodes, records);
    FUZZ_CHECK(nodes.m_nUsedBytes == uint32_t(nNodes) * sizeof(CMemDbsNode));
    FUZZ_CHECK(nodes.m_nCommittedBytes >= nodes.m_nUsedBytes + nodes.m_nFreeBytes + nodes.m_nUncarvedBytes);
    FUZZ_CHECK(records.m_nUsedBytes == m_Model.size() * TProbe::RecordBlockSize(m_Table));
    if (m_Model.empty()) {
      FUZZ_CHECK(nodes.m_nCommittedBytes == 0 && records.m_nCommittedBytes == 0);
    }
  }

  bool m_bDup;
  TTable m_Table;
  TReader& m_Reader;
  std::vector<TRec> m_Model;
  int m_nCursorNext = -1;
  int m_nCursorPrev = -1;
  int m_nNextData = 0;
};

template <class C>
void RunConfig(bool bDup, TReader& reader) {
  CRunner<C> runner(bDup, reader);
  runner.Run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static const bool bStats = std::getenv("TABLES_FUZZ_STATS") && std::atexit(ReportOperations) == 0;
  (void)bStats;
  TReader reader{pData, nSize};
  const uint8_t nChoice = reader.Byte();
  const bool bDup = (nChoice & 1) != 0;
  switch ((nChoice >> 1) % kFuzzConfigs) {
    case 0: RunConfig<TFuzzUInt>(bDup, reader); break;
    case 1: RunConfig<TFuzzInt>(bDup, reader); break;
    case 2: RunConfig<TFuzzWords>(bDup, reader); break;
    case 3: RunConfig<TFuzzPair>(bDup, reader); break;
    case 4: RunConfig<TFuzzText>(bDup, reader); break;
    case 5: RunConfig<TFuzzSZ>(bDup, reader); break;
    case 6: RunConfig<TFuzzContact>(bDup, reader); break;
    default: break;
  }
  return 0;
}
