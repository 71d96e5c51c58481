// The records, the list and the exact operations of CMemDbsTable (included
// by memdbstable.h).
#pragma once

// Turns each insertion, lookup and deletion by key into a step on the trie and, where needed, one
// on the list. An insertion asks InsertNode for a slot, hangs a pool record there, links it, then
// fills in key and datum. A deletion runs the other way: RemoveNode detaches the record from the
// trie, Unlink takes it off the list, and FreeRecord gives its block back last, since both earlier
// steps still need its contents. Link, Unlink and Deliver all move the one shared cursor, so they
// decide what GetNext returns.
template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::Init(int nMode) {
  static_assert(alignof(TDupRecord) <= 8, "records are aligned to at most 8 bytes");
  m_nMode = nMode == 2 ? 2 : 1;
  if (m_nMode == 2) {
    m_pDupKey = new TDupKey;
    m_pKey = m_pDupKey;
    // The size follows the mode, because the key's extra store begins right after the record
    // struct and must clear m_nDup when there is one.
    m_nRecordSize = uint32_t(sizeof(TDupRecord));
  } else {
    m_pDupKey = nullptr;
    m_pKey = new TKeyClass;
    m_nRecordSize = uint32_t(sizeof(TRecord));
  }
  // Records holding 8-byte values start on 8-byte boundaries.
  m_RecordPool.Init(m_pKey->GetExtraStoreSize() + m_nRecordSize, false, alignof(TDupRecord) > 4);

  m_pKey->SetDefaultLayout();
  m_nLevels = m_pKey->GetLevels();
  // The qualified call reads the key's own level count even when the object is a TDupKey, whose
  // total in m_nLevels includes the duplicate levels.
  m_nBaseLevels = m_pKey->TKeyBase::GetLevels();
  m_nPrefixLevels = m_pKey->GetPrefixLevels();
  m_NodePool.Init(uint32_t(sizeof(CMemDbsNode)), true, false);
  // The root comes from outside the node pool, value-initialised to no occupied slots. It alone
  // may have a count of 0, as no slot ever points to it.
  m_pRoot = new CMemDbsNode();

  m_pHead = m_pTail = m_pCursorNext = m_pCursorPrev = nullptr;
  m_nRecords = 0;
  m_ppPathNode = new CMemDbsNode*[size_t(m_nLevels)];
  m_pPathDigit = new uint32_t[size_t(m_nLevels)];
  m_pPathRecord = nullptr;
  m_nPathLevel = 0;
}

template <class TKeyClass, class TData>
CMemDbsTable<TKeyClass, TData>::~CMemDbsTable() {
  // Runs first because it still needs the root and the pools. m_pDupKey is the same object as
  // m_pKey, so it gets no delete of its own.
  RemoveAll();
  delete m_pRoot;
  delete m_pKey;
  delete[] m_ppPathNode;
  delete[] m_pPathDigit;
}

template <class TKeyClass, class TData>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::NewRecord() {
  void* pBlock = m_RecordPool.Alloc();
  if (m_pDupKey) return new (pBlock) TDupRecord;
  return new (pBlock) TRecord;
}

// Runs the destructor of the type NewRecord built and leaves the block in its pool, so RemoveAll
// can destroy every record and then free the blocks together.
template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::DestroyRecord(TRecord* pRecord) {
  if (m_pDupKey)
    static_cast<TDupRecord*>(pRecord)->~TDupRecord();
  else
    pRecord->~TRecord();
}

template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::FreeRecord(TRecord* pRecord) {
  DestroyRecord(pRecord);
  m_RecordPool.Free(pRecord);
  --m_nRecords;
}

template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::Link(TRecord* pRecord, int nPosition) {
  // With the cursor on B in the list A B C, previous is A and next is C: position 2 gives A X B C,
  // position 3 gives A B X C. Without that neighbour the new record goes to the head or the tail.
  if (nPosition == 2 && !m_pCursorPrev) nPosition = 0;
  if (nPosition == 3 && !m_pCursorNext) nPosition = 1;
  switch (nPosition) {
    case 0:
      pRecord->m_pNext = m_pHead;
      pRecord->m_pPrev = nullptr;
      if (m_pHead) m_pHead->m_pPrev = pRecord;
      m_pHead = pRecord;
      if (!m_pTail) m_pTail = pRecord;
      break;
    case 2:
      pRecord->m_pPrev = m_pCursorPrev;
      pRecord->m_pNext = m_pCursorPrev->m_pNext;
      // The previous record has no successor when the cursor stands in the gap of a deleted tail;
      // the new record then becomes the tail.
      if (pRecord->m_pNext)
        pRecord->m_pNext->m_pPrev = pRecord;
      else
        m_pTail = pRecord;
      m_pCursorPrev->m_pNext = pRecord;
      break;
    case 3:
      pRecord->m_pNext = m_pCursorNext;
      pRecord->m_pPrev = m_pCursorNext->m_pPrev;
      if (pRecord->m_pPrev)
        pRecord->m_pPrev->m_pNext = pRecord;
      else
        m_pHead = pRecord;
      m_pCursorNext->m_pPrev = pRecord;
      break;
    default:
      pRecord->m_pPrev = m_pTail;
      pRecord->m_pNext = nullptr;
      if (m_pTail) m_pTail->m_pNext = pRecord;
      m_pTail = pRecord;
      if (!m_pHead) m_pHead = pRecord;
      break;
  }
  SetCursor(pRecord);
}

// Takes the record out of the list; the cursor then stands in its gap.
template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::Unlink(TRecord* pRecord) {
  if (pRecord == m_pHead) m_pHead = pRecord->m_pNext;
  if (pRecord == m_pTail) m_pTail = pRecord->m_pPrev;
  // The cursor moves here even if it stood elsewhere. After B is deleted from A B C, GetNext
  // returns C.
  m_pCursorPrev = pRecord->m_pPrev;
  if (m_pCursorPrev) m_pCursorPrev->m_pNext = pRecord->m_pNext;
  m_pCursorNext = pRecord->m_pNext;
  if (m_pCursorNext) m_pCursorNext->m_pPrev = pRecord->m_pPrev;
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::Insert(TKeyArg key, const TData& data, int nPosition) {
  if (!m_pKey->IsStorable(key)) return 0;
  return WithKey([&](auto& keyObject) { return InsertWith(keyObject, key, data, nPosition); });
}

template <class TKeyClass, class TData>
template <class TK>
int CMemDbsTable<TKeyClass, TData>::InsertWith(TK& key, TKeyArg value, const TData& data, int nPosition) {
  // Asks for a new duplicate rather than a given one. If the value is still kMemDbsNoDup after
  // InsertNode, the record gets number 0.
  if constexpr (IsDup<TK>()) key.m_nSearchDup = kMemDbsNoDup;
  CMemDbsNode* pNode = nullptr;
  uint32_t nSlot = 0;
  TRecord* pPresent = nullptr;
  if (!InsertNode(key, value, pNode, nSlot, pPresent)) {
    if constexpr (IsDup<TK>()) {
      return 0;
    } else {
      // Digits cover the whole key except for texts longer than their key
      // class's characters: such a key must not take another key's record.
      if (key.TK::Compare(pPresent->m_Key, value) != 0) return 0;
      MemDbsAssign(pPresent->m_Data, data);
      return 1;
    }
  }
  TRecord* pRecord = NewRecord();
  pNode->m_apSlot[nSlot] = pRecord;
  if constexpr (IsDup<TK>()) DupOf(pRecord) = key.m_nSearchDup == kMemDbsNoDup ? 0 : key.m_nSearchDup;
  Link(pRecord, nPosition);
  ++m_nRecords;
  // IsRecord tests this word, and NewRecord leaves it unset; a nonzero value would make the trie
  // take the record for a node.
  pRecord->m_nLeafMark = 0;
  // Hands the key store the bytes behind the record struct before the key is assigned. With a
  // record size of 40 and an extra store of 16, the block has 56 bytes and the store starts at
  // offset 40.
  key.TK::InitStore(pRecord->m_Key, reinterpret_cast<unsigned char*>(pRecord) + m_nRecordSize);
  pRecord->m_Key = value;
  MemDbsAssign(pRecord->m_Data, data);
  return 1;
}

// Returns null for an absent key and leaves the cursor alone; callers that want it moved call
// SetCursor themselves.
template <class TKeyClass, class TData>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::Lookup(TKeyArg value) {
  return WithKey([&](auto& key) {
    if constexpr (IsDup<std::remove_reference_t<decltype(key)>>()) key.m_nSearchDup = 0;
    return LookupNode(key, value);
  });
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::Find(TKeyArg key, TData& data) {
  TRecord* pRecord = Lookup(key);
  if (!pRecord) return 0;
  MemDbsAssign(data, pRecord->m_Data);
  SetCursor(pRecord);
  return 1;
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::FindDataPtr(TKeyArg key, TData*& pData) {
  TRecord* pRecord = Lookup(key);
  if (!pRecord) return 0;
  pData = &pRecord->m_Data;
  SetCursor(pRecord);
  return 1;
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::Update(TKeyArg key, const TData& data) {
  TRecord* pRecord = Lookup(key);
  if (!pRecord) return 0;
  MemDbsAssign(pRecord->m_Data, data);
  return 1;
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::Delete(TKeyArg key) {
  if (m_pDupKey) return DeleteDuplicateWith(*m_pDupKey, key, 0);
  // The record returned is out of the trie but still alive and listed, so it must be unlinked
  // before it is freed.
  TRecord* pRecord = RemoveNode(*m_pKey, key);
  if (!pRecord) return 0;
  Unlink(pRecord);
  FreeRecord(pRecord);
  return 1;
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::DeleteDuplicate(TKeyArg key, uint32_t nDup) {
  if (!m_pDupKey) return nDup == 0 ? Delete(key) : 0;
  return DeleteDuplicateWith(*m_pDupKey, key, nDup);
}

template <class TKeyClass, class TData>
template <class TK>
int CMemDbsTable<TKeyClass, TData>::DeleteDuplicateWith(TK& key, TKeyArg value, uint32_t nDup) {
  key.m_nSearchDup = nDup;
  TRecord* pRecord = RemoveNode(key, value);
  if (!pRecord) return 0;

  // Keep the key's numbers dense: its highest-numbered record, when above
  // the freed number, moves into it. A key left with one record hangs it
  // as a plain record again.
  key.m_nSearchDup = kMemDbsNoDup;
  // Searching downwards from above every duplicate lands on the key's highest number, or on a
  // lower key when none is left, hence the comparison that follows.
  TRecord* pHighest = SeekNode<false>(key, value, false);
  if (pHighest && key.TK::Compare(pHighest->m_Key, value) == 0 && nDup < DupOf(pHighest)) {
    // Of the numbers 0 to 3, deleting 1 moves record 3 to number 1 and leaves 0 to 2; deleting 3
    // moves nothing, as the highest left is 2.
    const uint32_t nHighest = DupOf(pHighest);
    key.m_nSearchDup = nHighest;
    RemoveNode(key, value);
    // A highest number of 1 means the freed number was 0, so the key now has no record in the trie
    // and this one goes in as its first.
    key.m_nSearchDup = nHighest == 1 ? kMemDbsNoDup : nDup;
    CMemDbsNode* pNode = nullptr;
    uint32_t nSlot = 0;
    TRecord* pPresent = nullptr;
    InsertNode(key, value, pNode, nSlot, pPresent);
    pNode->m_apSlot[nSlot] = pHighest;
    DupOf(pHighest) = nDup;
  }
  Unlink(pRecord);
  FreeRecord(pRecord);
  return 1;
}

// Copies a record's key and datum out and sets the cursor around it.
template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::Deliver(TRecord* pRecord, TKeyRef key, TData& data) {
  // Callers pass search results straight in, so null means not found: the buffers and the cursor
  // stay as they were.
  if (!pRecord) return 0;
  m_pKey->TKeyClass::CopyKeyOut(key, pRecord->m_Key);
  MemDbsAssign(data, pRecord->m_Data);
  SetCursor(pRecord);
  return 1;
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::GetFirst(TKeyRef key, TData& data) {
  if (!Deliver(m_pHead, key, data)) return 0;
  m_pCursorPrev = nullptr;
  return 1;
}

// At the end of the list the cursor stays put and further calls keep returning 0. Adding a new
// record at the tail during a walk moves the cursor there, so the walk ends.
template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::GetNext(TKeyRef key, TData& data) {
  return Deliver(m_pCursorNext, key, data);
}

template <class TKeyClass, class TData>
CMemDbsTable<TKeyClass, TData>& CMemDbsTable<TKeyClass, TData>::RemoveAll() {
  if (m_nRecords <= 0) return *this;  // every deletion already returned its blocks
  if constexpr (!std::is_trivially_destructible_v<TDupRecord>) {
    for (m_pCursorNext = m_pHead; m_pCursorNext;) {
      TRecord* pRecord = m_pCursorNext;
      // The successor is read before the destructor runs, as the record may not be touched
      // afterwards.
      m_pCursorNext = pRecord->m_pNext;
      DestroyRecord(pRecord);
    }
  }
  m_NodePool.FreeAll();
  m_RecordPool.FreeAll();
  // FindNextKey reads the key of this record, so the pointer must not outlive the record's block.
  m_pPathRecord = nullptr;
  // Freeing the node pool does not reach the root, whose slots would otherwise still point to
  // freed blocks.
  std::memset(static_cast<void*>(m_pRoot), 0, sizeof(CMemDbsNode));
  m_pHead = m_pTail = m_pCursorNext = m_pCursorPrev = nullptr;
  m_nRecords = 0;
  return *this;
}

template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::GetMemoryStats(TBlockPoolStats& nodeStats, TBlockPoolStats& recordStats) const {
  m_NodePool.GetStats(nodeStats);
  m_RecordPool.GetStats(recordStats);
}

template <class TKeyClass, class TData>
CMemDbsTable<TKeyClass, TData>& CMemDbsTable<TKeyClass, TData>::operator=(const CMemDbsTable& source) {
  // Without this test a self-assignment would empty the source before copying it.
  if (&source == this) return *this;
  RemoveAll();
  // This table keeps its own mode, and duplicates are numbered afresh in list order. If the source
  // lists one key's records as numbers 1, 0 after a deletion, the copies become 0, 1.
  for (const TRecord* pRecord = source.m_pHead; pRecord; pRecord = pRecord->m_pNext) {
    TKey key;
    source.m_pKey->TKeyClass::LoadKey(key, pRecord->m_Key);
    Insert(key, pRecord->m_Data, 1);
  }
  return *this;
}
