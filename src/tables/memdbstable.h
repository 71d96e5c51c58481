// CMemDbsTable: the keyed in-memory table every store of the program is
// made of. A table binds a key class (memdbskey.h, memdbstext.h) and a
// data type, and keeps each record in two structures at once:
//
// - a radix trie over the key's digits, which finds a record by its key and
//   orders the records by key (memdbsindex.h);
// - a doubly linked list in insertion order, with a cursor.
//
// Records and trie nodes are blocks of two pools the table owns; an emptied
// table holds no segment. Every node has four slots (a level whose digits
// are one bit wide uses two). Keys and data go in and come out by copy.
//
// Modes: 1 keeps one record per key (inserting a present key replaces its
// data); 2 keeps any number of records per key and numbers them 0 to m-1
// (the duplicate number), in insertion order until a deletion moves the
// highest-numbered record into the freed number.
//
// The cursor is the pair (next, previous) around the record the last
// operation inserted, found, returned or deleted; GetNext returns the
// cursor's next record. Operations that touch no record leave it alone.
//
// No operation takes a lock, and every one (finds included) writes scratch
// state of the table: its owner calls it from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "tables/blockpool.h"
#include "tables/memdbskey.h"

// Bit 31 of a node's count: the node is the duplicate-level node of one
// key's group of records.
constexpr uint32_t kDupLevelFlag = 0x80000000u;
// A search duplicate number above every duplicate number of a key.
constexpr uint32_t kMemDbsNoDup = 0xFFFFFFFFu;

// An index node: the count of occupied slots (and the duplicate-level
// flag), its run, then one slot per digit value. A slot is empty, or points
// to a child node, or to a record; the target's first word tells which: a
// node's count is never 0, a record's leaf mark always is.
//
// The run is a number k of nodes, this one and the k - 1 blocks after it
// in its pool segment, that each have exactly one occupied slot and hold
// in it the next block: a chain a lookup can leave at once for the block k
// further on. It may fall short of the chain's true length (0 always
// holds), never exceed it.
struct CMemDbsNode {
  uint32_t m_nCount;
  uint32_t m_nRun;
  void* m_apSlot[kMemDbsNodeSlots];
};

template <class TStore, class TData>
struct CMemDbsRecord {
  uint32_t m_nLeafMark;  // always 0
  TStore m_Key;
  TData m_Data;
  CMemDbsRecord* m_pPrev;
  CMemDbsRecord* m_pNext;
};

// The record of a table in duplicate mode.
template <class TStore, class TData>
struct CMemDbsDupRecord : CMemDbsRecord<TStore, TData> {
  uint32_t m_nDup;  // 0 to m-1 among the m records of its key
};

// Copies a datum; a fixed array is copied element by element.
template <class T>
inline void MemDbsAssign(T& target, const T& source) {
  target = source;
}
template <class T, size_t N>
inline void MemDbsAssign(T (&target)[N], const T (&source)[N]) {
  for (size_t i = 0; i < N; ++i) target[i] = source[i];
}

// Test equipment reads a table's internals through a specialisation of
// this; the program itself never does.
template <class TTable>
struct TMemDbsProbe;

template <class TKeyClass, class TData>
class CMemDbsTable {
 public:
  typedef typename TKeyClass::TKey TKey;
  typedef typename TKeyClass::TKeyArg TKeyArg;
  typedef typename TKeyClass::TKeyRef TKeyRef;
  typedef typename TKeyClass::TStore TStore;

  // nMode 1: unique keys; 2: duplicate keys.
  explicit CMemDbsTable(int nMode = 1) { Init(nMode); }
  ~CMemDbsTable();
  CMemDbsTable(const CMemDbsTable&) = delete;

  // Adds a record at nPosition of the list: 0 the head, 1 the tail, 2
  // right before the current record, 3 right after it (where the cursor has
  // no record, 2 is the head and 3 the tail). In unique mode a present key
  // keeps its record, list place and stored key, and takes the new data;
  // the cursor then does not move. 0 when nothing was written: a key the
  // key class cannot store, or one that agrees with a stored key in every
  // digit but differs from it (text keys longer than their digits).
  int Insert(TKeyArg key, const TData& data, int nPosition = 1);
  int AddTail(TKeyArg key, const TData& data) { return Insert(key, data, 1); }

  // In duplicate mode Find, FindDataPtr, Update and Delete address the
  // key's duplicate number 0.
  int Find(TKeyArg key, TData& data);
  // The address of the record's datum, valid until the record is deleted
  // or the table emptied; pData is left alone when the key is absent.
  int FindDataPtr(TKeyArg key, TData*& pData);
  // Replaces the datum; the cursor does not move.
  int Update(TKeyArg key, const TData& data);
  int Delete(TKeyArg key);
  // Deletes the record with this key and duplicate number; the key's
  // highest-numbered record takes the freed number, keeping its list place.
  int DeleteDuplicate(TKeyArg key, uint32_t nDup);

  // The list in insertion order: GetFirst, then GetNext until it returns 0.
  int GetFirst(TKeyRef key, TData& data);
  int GetNext(TKeyRef key, TData& data);

  CMemDbsTable& RemoveAll();
  int GetCount() const { return m_nRecords; }
  void GetMemoryStats(TBlockPoolStats& nodeStats, TBlockPoolStats& recordStats) const;
  // Replaces this table's records with copies of the source's, in the
  // source's list order.
  CMemDbsTable& operator=(const CMemDbsTable& source);

  // Searches in key order. The key buffer is read as the searched key and,
  // on success, overwritten with the found record's key; the data (and the
  // duplicate number where there is one) are copied out and the cursor set
  // around the record. On 0 nothing is written.
  //
  // In duplicate mode FindFromKey and FindUpToKey search from (key, 0),
  // FindNextKey from above every duplicate of the key, and FindNextDup and
  // FindPrevDup step from (key, nDup) to the next or previous pair. On a
  // unique table the duplicate numbers handed out are 0 and FindNextDup and
  // FindPrevDup step by the key alone.
  int FindFromKey(TKeyRef key, TData& data);   // the first record at or above the key
  int FindNextKey(TKeyRef key, TData& data);   // the first record above the key
  int FindUpToKey(TKeyRef key, TData& data);   // the last record at or below the key
  int FindNextDup(TKeyRef key, TData& data, uint32_t& nDup);
  int FindPrevDup(TKeyRef key, TData& data, uint32_t& nDup);
  int GetLowest(TKeyRef key, TData& data);
  int GetHighest(TKeyRef key, TData& data);
  int GetHighest(TKeyRef key, TData& data, uint32_t& nDup);

 private:
  friend struct TMemDbsProbe<CMemDbsTable>;

  // Builds the key object, the pools, the root and the path arrays.
  void Init(int nMode);
  typedef CMemDbsDup<TKeyClass> TDupKey;
  typedef CMemDbsKey<TKey, TKeyArg, TKeyRef, typename TKeyClass::TKeyStore> TKeyBase;
  typedef CMemDbsRecord<TStore, TData> TRecord;
  typedef CMemDbsDupRecord<TStore, TData> TDupRecord;

  template <class TK>
  static constexpr bool IsDup() {
    return std::is_same_v<TK, TDupKey>;
  }
  // Runs f on the key object as its own class, so that the index calls the
  // key operations directly rather than through the virtual table.
  template <class F>
  auto WithKey(F&& f) {
    return m_pDupKey ? f(*m_pDupKey) : f(*m_pKey);
  }

  static bool IsRecord(const void* pSlot) { return *static_cast<const uint32_t*>(pSlot) == 0; }
  static uint32_t& DupOf(TRecord* pRecord) { return static_cast<TDupRecord*>(pRecord)->m_nDup; }
  static TRecord* LowestBelow(void* pSlot);
  static TRecord* HighestBelow(void* pSlot);
  static void* LoneSlot(const CMemDbsNode* pNode);

  // The index (memdbsindex.h).
  template <class TK>
  int InsertNode(TK& key, TKeyArg value, CMemDbsNode*& pNode, uint32_t& nSlot, TRecord*& pRecord);
  template <class TK>
  TRecord* RemoveNode(TK& key, TKeyArg value);
  template <class TK>
  TRecord* LookupNode(TK& key, TKeyArg value);
  template <bool kUp, class TK>
  TRecord* SeekNode(TK& key, TKeyArg value, bool bInclusive);
  template <bool kUp>
  TRecord* Backtrack(int nLevel, int nGroupParent);
  template <bool kUp>
  static int NextSlot(const CMemDbsNode* pNode, int nFrom);
  template <bool kUp>
  TRecord* NextInNode();
  template <bool kUp>
  __attribute__((noinline)) CMemDbsNode* NoteRun(CMemDbsNode* pNode, int& nLevel);
  template <bool kUp>
  TRecord* Descend(CMemDbsNode* pNode, int nLevel);
  TRecord* Noted(TRecord* pRecord, int nLevel) {
    m_pPathRecord = pRecord;
    m_nPathLevel = nLevel;
    return pRecord;
  }
  template <bool kUp>
  TRecord* NotedInScan(TRecord* pRecord, int nLevel);
  TRecord* LowestNode();
  TRecord* HighestNode();
  template <class TK>
  int CompareAt(TK& key, TRecord* pRecord, TKeyArg value);
  template <class TK>
  int FirstDifference(TK& key, TKeyArg value, TRecord* pStored, int nFrom, int nTo, uint32_t& nStoredDigit);
  template <class TK>
  bool PrefixConflict(TK& key, TKeyArg value, int nSharedLevels, TRecord* pRecord, TRecord*& pOutRecord);
  CMemDbsNode* Split(CMemDbsNode* pParent, uint32_t nDigit, int nStart, uint32_t nFlag, int nEnd, void* pOld,
                     uint32_t nOldDigit);
  static void CutRuns(CMemDbsNode* pRunHead, CMemDbsNode* pChanged);
  static void SetRun(CMemDbsNode* pNode);
  CMemDbsNode* NewNode();

  // The records and the list.
  template <class TK>
  int InsertWith(TK& key, TKeyArg value, const TData& data, int nPosition);
  template <class TK>
  int DeleteDuplicateWith(TK& key, TKeyArg value, uint32_t nDup);
  TRecord* NewRecord();
  void DestroyRecord(TRecord* pRecord);
  void Link(TRecord* pRecord, int nPosition);
  void Unlink(TRecord* pRecord);
  void FreeRecord(TRecord* pRecord);
  void SetCursor(TRecord* pRecord) {
    m_pCursorNext = pRecord->m_pNext;
    m_pCursorPrev = pRecord->m_pPrev;
  }
  TRecord* Lookup(TKeyArg value);

  int Deliver(TRecord* pRecord, TKeyRef key, TData& data);

  // The searches (memdbssearch.h).
  template <bool kUp>
  TRecord* Seek(TKeyArg value, bool bInclusive, uint32_t nSearchDup);
  int DeliverWithDup(TRecord* pRecord, TKeyRef key, TData& data, uint32_t& nDup);

  TKeyClass* m_pKey;     // the key object: a TDupKey in duplicate mode
  TDupKey* m_pDupKey;    // the same object in duplicate mode, else null
  int m_nMode;
  CBlockPool m_NodePool;
  CBlockPool m_RecordPool;
  uint32_t m_nRecordSize;
  CMemDbsNode* m_pRoot;
  int m_nLevels;         // every level, duplicate levels included
  int m_nBaseLevels;     // the key's own levels: the first duplicate level
  int m_nPrefixLevels;   // the levels of a leading text part that Compare reads beyond, or 0
  TRecord* m_pHead;
  TRecord* m_pTail;
  TRecord* m_pCursorNext;
  TRecord* m_pCursorPrev;
  int m_nRecords;
  CMemDbsNode** m_ppPathNode;  // scratch of removals and bound walks
  uint32_t* m_pPathDigit;      // scratch of insertions, removals and bound walks
  // The record at the end of the path the last walk left in the path
  // arrays (null once an insertion or removal has used them), and its level.
  TRecord* m_pPathRecord;
  int m_nPathLevel;
};

#include "tables/memdbsindex.h"
#include "tables/memdbsrecords.h"
#include "tables/memdbssearch.h"
