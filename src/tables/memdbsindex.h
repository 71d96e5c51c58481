// The radix trie of CMemDbsTable (included by memdbstable.h).
//
// Records are the leaves. A record hangs in the shallowest slot of its own
// digit path that no other record's path passes through, so a lookup meets
// one candidate and compares once. In duplicate mode the key's digits are
// followed by the 16 digits of the duplicate number: a key's single record
// hangs like any other; two or more hang below one duplicate-level node
// (level n, the first duplicate level, whatever its depth) in the place the
// single record had.
//
// Levels are counted from the root (0); a duplicate-level node is entered
// at level n, and below it the levels go on n+1, n+2 and so on.
#pragma once

template <class TKeyClass, class TData>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::LowestBelow(void* pSlot) {
  while (!IsRecord(pSlot)) {
    const CMemDbsNode* pNode = static_cast<const CMemDbsNode*>(pSlot);
    int nSlot = 0;
    while (!pNode->m_apSlot[nSlot]) ++nSlot;
    pSlot = pNode->m_apSlot[nSlot];
  }
  return static_cast<TRecord*>(pSlot);
}

template <class TKeyClass, class TData>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::HighestBelow(void* pSlot) {
  while (!IsRecord(pSlot)) {
    const CMemDbsNode* pNode = static_cast<const CMemDbsNode*>(pSlot);
    int nSlot = kMemDbsNodeSlots - 1;
    while (!pNode->m_apSlot[nSlot]) --nSlot;
    pSlot = pNode->m_apSlot[nSlot];
  }
  return static_cast<TRecord*>(pSlot);
}

template <class TKeyClass, class TData>
CMemDbsNode* CMemDbsTable<TKeyClass, TData>::NewNode() {
  CMemDbsNode* pNode = static_cast<CMemDbsNode*>(m_NodePool.Alloc());
  std::memset(static_cast<void*>(pNode), 0, sizeof(CMemDbsNode));
  return pNode;
}

// Compare at the record a descent reached: in duplicate mode the duplicate
// numbers count too.
template <class TKeyClass, class TData>
template <class TK>
int CMemDbsTable<TKeyClass, TData>::CompareAt(TK& key, TRecord* pRecord, TKeyArg value) {
  if constexpr (IsDup<TK>()) {
    return key.CompareWithDup(pRecord->m_Key, DupOf(pRecord), value);
  } else {
    return key.TK::Compare(pRecord->m_Key, value);
  }
}

// The first level from nFrom below nTo at which the searched key's digit
// differs from the stored record's, noting the searched digits on the way;
// nTo when there is none.
template <class TKeyClass, class TData>
template <class TK>
int CMemDbsTable<TKeyClass, TData>::FirstDifference(TK& key, TKeyArg value, TRecord* pStored, int nFrom, int nTo,
                                                    uint32_t& nStoredDigit) {
  for (int nLevel = nFrom; nLevel < nTo; ++nLevel) {
    const uint32_t nDigit = key.TK::GetSearchDigit(value, nLevel);
    m_pPathDigit[nLevel] = nDigit;
    nStoredDigit = key.TK::GetStoredDigit(pStored->m_Key, nLevel);
    if (nDigit != nStoredDigit) return nLevel;
  }
  return nTo;
}

// True when the new key's digits agree with a stored record's through the
// levels of a leading text part (a pair whose first part is a text key)
// while the texts differ beyond their digits: the two would order one way
// by digits and the other way by Compare, so the key is refused. Records
// that share those levels share their text, so one of them tells.
template <class TKeyClass, class TData>
template <class TK>
bool CMemDbsTable<TKeyClass, TData>::PrefixConflict(TK& key, TKeyArg value, int nSharedLevels, TRecord* pRecord,
                                                     TRecord*& pOutRecord) {
  if (m_nPrefixLevels == 0 || nSharedLevels < m_nPrefixLevels) return false;
  if constexpr (IsDup<TK>()) {
    if (key.m_nSearchDup != kMemDbsNoDup) return false;  // re-hanging a record of a present key
  }
  if (key.TK::ComparePrefix(pRecord->m_Key, value) == 0) return false;
  pOutRecord = pRecord;
  return true;
}

// The run of a node from its own slots and its child's run (see
// CMemDbsNode).
template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::SetRun(CMemDbsNode* pNode) {
  pNode->m_nRun = pNode->m_nCount == 1 && LoneSlot(pNode) == pNode + 1 ? 1 + pNode[1].m_nRun : 0;
}

// pChanged, a node on a descent's path, has gained a slot or had its one
// slot pointed elsewhere: the runs that reach over it, all of them on the
// path from pRunHead (from where the descent went down to pChanged from
// each node to the next block), now end at it. A node there with two or
// more slots has no run, and no run reaches over it.
template <class TKeyClass, class TData>
void CMemDbsTable<TKeyClass, TData>::CutRuns(CMemDbsNode* pRunHead, CMemDbsNode* pChanged) {
  for (CMemDbsNode* pNode = pRunHead; pNode < pChanged; ++pNode) {
    if (pNode->m_nRun > uint32_t(pChanged - pNode)) pNode->m_nRun = uint32_t(pChanged - pNode);
  }
  pChanged->m_nRun = 0;
}

// Hangs pOld one level deeper for every level from nStart to nEnd: a node
// for each level (the first with nFlag), each holding the next in the slot
// of the searched digit, and the node of level nEnd holding pOld in
// nOldDigit. Returns the node of level nEnd, whose slot of the searched
// digit is counted and empty. The new nodes' runs are set from the bottom
// up, the nodes of the levels above nEnd noted in the path array on the
// way down.
template <class TKeyClass, class TData>
CMemDbsNode* CMemDbsTable<TKeyClass, TData>::Split(CMemDbsNode* pParent, uint32_t nDigit, int nStart, uint32_t nFlag,
                                                   int nEnd, void* pOld, uint32_t nOldDigit) {
  CMemDbsNode* pNode = NewNode();
  pParent->m_apSlot[nDigit] = pNode;
  pNode->m_nCount = nFlag;
  if (nStart < nEnd) {
    pNode->m_nCount += 1;
    m_ppPathNode[nStart] = pNode;
    for (int nLevel = nStart + 1; nLevel < nEnd; ++nLevel) {
      CMemDbsNode* pChain = NewNode();
      pNode->m_apSlot[m_pPathDigit[nLevel - 1]] = pChain;
      pChain->m_nCount = 1;
      pNode = pChain;
      m_ppPathNode[nLevel] = pNode;
    }
    CMemDbsNode* pLast = NewNode();
    pNode->m_apSlot[m_pPathDigit[nEnd - 1]] = pLast;
    pNode = pLast;
  }
  pNode->m_nCount += 2;
  pNode->m_apSlot[nOldDigit] = pOld;
  for (int nLevel = nEnd - 1; nLevel >= nStart; --nLevel) SetRun(m_ppPathNode[nLevel]);
  return pNode;
}

// Finds the place of a new record: 1 with an empty slot, already counted,
// that the caller fills at once; or 0 with a record whose digits all equal
// the searched key's. In duplicate mode the search duplicate number comes
// in (all bits set for a new record of the key, a number to re-hang a
// record) and goes out as the new record's number. Nodes are made only
// once the first differing digit is known, so a refusal changes nothing.
template <class TKeyClass, class TData>
template <class TK>
int CMemDbsTable<TKeyClass, TData>::InsertNode(TK& key, TKeyArg value, CMemDbsNode*& pOutNode, uint32_t& nOutSlot,
                                               TRecord*& pOutRecord) {
  const int n = m_nBaseLevels;
  m_pPathRecord = nullptr;
  CMemDbsNode* pNode = m_pRoot;
  CMemDbsNode* pRunHead = m_pRoot;  // from here on the path went from each node to the next block
  int nLevel = 0;
  key.TK::BeginSearch();
  uint32_t nDigit = key.TK::GetSearchDigit(value, 0);
  void* pSlot;
  for (;;) {
    pSlot = pNode->m_apSlot[nDigit];
    if (!pSlot) {
      if (m_nPrefixLevels && nLevel >= m_nPrefixLevels && nLevel < n &&
          PrefixConflict(key, value, nLevel, LowestBelow(pNode), pOutRecord))
        return 0;
      CutRuns(pRunHead, pNode);
      ++pNode->m_nCount;
      pOutNode = pNode;
      nOutSlot = nDigit;
      return 1;
    }
    if (IsRecord(pSlot)) break;
    CMemDbsNode* pChild = static_cast<CMemDbsNode*>(pSlot);
    if constexpr (IsDup<TK>()) {
      if (pChild->m_nCount & kDupLevelFlag) {
        if (key.m_nSearchDup == kMemDbsNoDup) {
          TRecord* pHighest = HighestBelow(pChild);
          if (key.TK::Compare(pHighest->m_Key, value) != 0) {
            // Another key's group: it moves down to the level where the
            // two keys' digits part.
            uint32_t nOldDigit = 0;
            const int nEnd = FirstDifference(key, value, pHighest, nLevel + 1, n, nOldDigit);
            if (nEnd == n || PrefixConflict(key, value, nEnd, pHighest, pOutRecord)) {
              pOutRecord = pHighest;
              return 0;
            }
            CutRuns(pRunHead, pNode);
            pOutNode = Split(pNode, nDigit, nLevel + 1, 0, nEnd, pChild, nOldDigit);
            nOutSlot = m_pPathDigit[nEnd];
            return 1;
          }
          key.m_nSearchDup = DupOf(pHighest) + 1;
        }
        pRunHead = pChild;
        pNode = pChild;
        nLevel = n;
        nDigit = key.TK::GetSearchDigit(value, nLevel);
        continue;
      }
    }
    if (pChild != pNode + 1) pRunHead = pChild;
    pNode = pChild;
    ++nLevel;
    nDigit = key.TK::GetSearchDigit(value, nLevel);
  }

  // A record R holds the slot: the two part at the first differing level,
  // R moving down beside the new place.
  TRecord* pRecord = static_cast<TRecord*>(pSlot);
  int nStart = nLevel + 1;
  int nEnd = m_nLevels;
  uint32_t nFlag = 0;
  if constexpr (IsDup<TK>()) {
    if (nLevel < n) {
      if (key.m_nSearchDup != kMemDbsNoDup) {
        // Re-hanging a numbered record beside the key's other record.
        key.m_nStoredDup = DupOf(pRecord);
        nStart = n;
        nFlag = kDupLevelFlag;
      } else if (key.TK::Compare(pRecord->m_Key, value) == 0) {
        // The key's second record: R counts as number 0, the new one as 1.
        key.m_nStoredDup = 0;
        key.m_nSearchDup = 1;
        nStart = n;
        nFlag = kDupLevelFlag;
      } else {
        // Another key: it must part from R among the key's own digits.
        nEnd = n;
      }
    } else {
      key.m_nStoredDup = DupOf(pRecord);
    }
  }
  uint32_t nOldDigit = 0;
  const int nDiffer = FirstDifference(key, value, pRecord, nStart, nEnd, nOldDigit);
  if (nDiffer == nEnd || (nFlag == 0 && PrefixConflict(key, value, nDiffer, pRecord, pOutRecord))) {
    pOutRecord = pRecord;
    return 0;
  }
  pOutNode = Split(pNode, nDigit, nStart, nFlag, nDiffer, pRecord, nOldDigit);
  nOutSlot = m_pPathDigit[nDiffer];
  return 1;
}

// Takes the record of the key (and, in duplicate mode, of the search
// duplicate number) out of the trie. A node left with one record is freed,
// and so is every node above it left with one slot: the record climbs to
// the nearest node with two or more slots, or into the root.
template <class TKeyClass, class TData>
template <class TK>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::RemoveNode(TK& key,
                                                                                             TKeyArg value) {
  m_pPathRecord = nullptr;
  CMemDbsNode* pNode = m_pRoot;
  int nLevel = 0;
  int nDepth = 0;
  key.TK::BeginSearch();
  uint32_t nDigit = key.TK::GetSearchDigit(value, 0);
  m_pPathDigit[0] = nDigit;
  void* pSlot;
  for (;;) {
    pSlot = pNode->m_apSlot[nDigit];
    if (!pSlot) return nullptr;
    m_ppPathNode[nDepth] = pNode;
    if (IsRecord(pSlot)) break;
    pNode = static_cast<CMemDbsNode*>(pSlot);
    nLevel = (pNode->m_nCount & kDupLevelFlag) ? m_nBaseLevels : nLevel + 1;
    nDigit = key.TK::GetSearchDigit(value, nLevel);
    m_pPathDigit[++nDepth] = nDigit;
  }
  TRecord* pRecord = static_cast<TRecord*>(pSlot);
  if (CompareAt(key, pRecord, value) != 0) return nullptr;

  if (nDepth == 0) {
    m_pRoot->m_apSlot[m_pPathDigit[0]] = nullptr;
    --m_pRoot->m_nCount;
    return pRecord;
  }
  CMemDbsNode* pParent = m_ppPathNode[nDepth];
  pParent->m_apSlot[m_pPathDigit[nDepth]] = nullptr;
  --pParent->m_nCount;
  if (pParent->m_nCount != 1) return pRecord;  // two or more slots left, or a duplicate-level node
  int nLeft = 0;
  while (!pParent->m_apSlot[nLeft]) ++nLeft;
  void* pLone = pParent->m_apSlot[nLeft];
  if (!IsRecord(pLone)) {
    SetRun(pParent);  // it may now lead to its next block alone
    return pRecord;
  }

  m_NodePool.Free(pParent);
  --nDepth;
  while (nDepth > 0 && (m_ppPathNode[nDepth]->m_nCount & ~kDupLevelFlag) == 1) {
    m_NodePool.Free(m_ppPathNode[nDepth]);
    --nDepth;
  }
  m_ppPathNode[nDepth]->m_apSlot[m_pPathDigit[nDepth]] = pLone;
  return pRecord;
}

// The target of the one occupied slot of a node: the bitwise or of its
// slots, since the others are null.
template <class TKeyClass, class TData>
void* CMemDbsTable<TKeyClass, TData>::LoneSlot(const CMemDbsNode* pNode) {
  uintptr_t nSlot = 0;
  for (void* pSlot : pNode->m_apSlot) nSlot |= reinterpret_cast<uintptr_t>(pSlot);
  return reinterpret_cast<void*>(nSlot);
}

// The one record the key's digits lead to, if it holds the key.
//
// A node with one occupied slot lies on the path of every record below it,
// so where the key's digits may be asked out of order the descent takes
// that slot without working out the level's digit: a key that is in the
// table has its digit there, and any other ends at a record that fails the
// compare, or at an empty slot further down, as it would have here.
//
// Such nodes come in chains, and the nodes one insertion makes for a chain
// lie in consecutive blocks of the pool: a node's run (see CMemDbsNode)
// takes the descent over the whole chain in one step, without reading the
// slots on the way. A lone node whose run is 0 is passed by its slot.
template <class TKeyClass, class TData>
template <class TK>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::LookupNode(TK& key,
                                                                                             TKeyArg value) {
  const CMemDbsNode* pNode = m_pRoot;
  int nLevel = 0;
  key.TK::BeginSearch();
  for (;;) {
    void* pSlot;
    if (TK::kDigitsInAnyOrder && pNode->m_nCount == 1) {
      if (const uint32_t nRun = pNode->m_nRun) {
        pNode += nRun;
        nLevel = IsDup<TK>() && (pNode->m_nCount & kDupLevelFlag) ? m_nBaseLevels : nLevel + int(nRun);
        continue;
      }
      pSlot = LoneSlot(pNode);
    } else {
      pSlot = pNode->m_apSlot[key.TK::GetSearchDigit(value, nLevel)];
      if (!pSlot) return nullptr;
    }
    if (IsRecord(pSlot)) {
      TRecord* pRecord = static_cast<TRecord*>(pSlot);
      return CompareAt(key, pRecord, value) == 0 ? pRecord : nullptr;
    }
    pNode = static_cast<const CMemDbsNode*>(pSlot);
    if (IsDup<TK>() && (pNode->m_nCount & kDupLevelFlag))
      nLevel = m_nBaseLevels;
    else
      ++nLevel;
  }
}

// The bound walks: the first record at or above (kUp) or at or below the
// searched key, the key itself excluded unless bInclusive. In duplicate
// mode the bound is the pair (key, search duplicate number).
//
// The walk follows the key's digits as far as the trie has them. A record
// at the end is compared; otherwise, or when it lies on the wrong side, the
// walk goes back up its path and takes the extreme record below the
// nearest occupied slot beyond the key's own digit. A duplicate group met
// on the way is first compared by its key: a group of another key lies
// wholly on one side of the searched key. So is, in a pair with a leading
// text, the subtree of a text that agrees with the key's in its digits
// only.
//
// The walks leave in the path arrays the path of the record they return
// (m_pPathRecord), from which the next step of a scan can go on without a
// new descent while the trie is unchanged.
template <class TKeyClass, class TData>
template <bool kUp, class TK>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::SeekNode(TK& key, TKeyArg value,
                                                                                           bool bInclusive) {
  int nLevel = 0;
  int nGroupParent = 0;  // the level from which the walk entered a duplicate group
  CMemDbsNode* pNode = m_pRoot;
  key.TK::BeginSearch();
  uint32_t nDigit = key.TK::GetSearchDigit(value, 0);
  m_pPathDigit[0] = nDigit;
  for (;;) {
    m_ppPathNode[nLevel] = pNode;
    void* pSlot = pNode->m_apSlot[nDigit];
    if (!pSlot) break;
    if (IsRecord(pSlot)) {
      TRecord* pRecord = static_cast<TRecord*>(pSlot);
      const int nCompare = CompareAt(key, pRecord, value);
      const bool bTake = kUp ? (bInclusive ? nCompare >= 0 : nCompare > 0)
                             : (bInclusive ? nCompare <= 0 : nCompare < 0);
      if (bTake) return Noted(pRecord, nLevel);
      break;
    }
    CMemDbsNode* pChild = static_cast<CMemDbsNode*>(pSlot);
    const bool bGroup = IsDup<TK>() && (pChild->m_nCount & kDupLevelFlag);
    if (bGroup || (m_nPrefixLevels && nLevel == m_nPrefixLevels - 1)) {
      // Every record below shares the key's leading text digits, and so
      // one text, or is a record of one key. When that text or key differs
      // from the searched one, the whole subtree lies on one side of it.
      TRecord* pNearest = kUp ? LowestBelow(pChild) : HighestBelow(pChild);
      int nCompare = key.TK::ComparePrefix(pNearest->m_Key, value);
      if (nCompare == 0 && bGroup) nCompare = key.TK::Compare(pNearest->m_Key, value);
      if (nCompare != 0) {
        if ((nCompare > 0) != kUp) break;
        m_pPathRecord = nullptr;
        return pNearest;
      }
    }
    if (bGroup) {
      nGroupParent = nLevel;
      nLevel = m_nBaseLevels;
    } else {
      ++nLevel;
    }
    nDigit = key.TK::GetSearchDigit(value, nLevel);
    m_pPathDigit[nLevel] = nDigit;
    pNode = pChild;
  }
  return Backtrack<kUp>(nLevel, nGroupParent);
}

// The next occupied slot of a node beyond nFrom (above it for kUp, below
// it otherwise); -1 when there is none.
template <class TKeyClass, class TData>
template <bool kUp>
int CMemDbsTable<TKeyClass, TData>::NextSlot(const CMemDbsNode* pNode, int nFrom) {
  for (int nSlot = kUp ? nFrom + 1 : nFrom - 1; kUp ? nSlot < kMemDbsNodeSlots : nSlot >= 0; nSlot += kUp ? 1 : -1) {
    if (pNode->m_apSlot[nSlot]) return nSlot;
  }
  return -1;
}

// The size of a table's records from which a scan's steps fetch ahead:
// below it the records and nodes stay in the processor's caches, where the
// search for what to fetch only adds to a step (about a third of its
// instructions).
constexpr size_t kMemDbsScanPrefetchBytes = size_t(512) << 10;

// Notes the path of a record a walk returns and, in a large table, asks the
// processor to fetch what a scan's next step will read: the target of the
// next occupied slot beyond the path, in the record's node and in the node
// above it (records in key order lie scattered over the pool, so each step
// would otherwise wait for memory once or twice).
template <class TKeyClass, class TData>
template <bool kUp>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::NotedInScan(TRecord* pRecord,
                                                                                              int nLevel) {
  if (size_t(m_nRecords) * m_nRecordSize < kMemDbsScanPrefetchBytes) return Noted(pRecord, nLevel);
  for (int nAt = nLevel; nAt >= 0 && nAt > nLevel - 2; --nAt) {
    const CMemDbsNode* pAt = m_ppPathNode[nAt];
    const int nSlot = NextSlot<kUp>(pAt, int(m_pPathDigit[nAt]));
    if (nSlot >= 0) __builtin_prefetch(pAt->m_apSlot[nSlot]);
    // Above a duplicate group's node the path goes on at another level.
    if (pAt->m_nCount & kDupLevelFlag) break;
  }
  return Noted(pRecord, nLevel);
}

// A scan's step in the node of the path's last level, the most common
// step: the record in the next occupied slot beyond the path's own (above
// it for kUp, below it otherwise); null when that slot holds a node or
// there is none, and Backtrack must take the step.
template <class TKeyClass, class TData>
template <bool kUp>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::NextInNode() {
  const int nLevel = m_nPathLevel;
  const CMemDbsNode* pAt = m_ppPathNode[nLevel];
  const int nSlot = NextSlot<kUp>(pAt, int(m_pPathDigit[nLevel]));
  if (nSlot < 0 || !IsRecord(pAt->m_apSlot[nSlot])) return nullptr;
  m_pPathDigit[nLevel] = uint32_t(nSlot);
  return NotedInScan<kUp>(static_cast<TRecord*>(pAt->m_apSlot[nSlot]), nLevel);
}

// Goes back up the path from nLevel to the nearest occupied slot beyond the
// path's own (above it for kUp, below it otherwise) and returns the extreme
// record below that slot; null when the path has none.
template <class TKeyClass, class TData>
template <bool kUp>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::Backtrack(int nLevel,
                                                                                            int nGroupParent) {
  for (;;) {
    CMemDbsNode* pAt = m_ppPathNode[nLevel];
    const int nSlot = NextSlot<kUp>(pAt, int(m_pPathDigit[nLevel]));
    if (nSlot >= 0) {
      void* pSlot = pAt->m_apSlot[nSlot];
      m_pPathDigit[nLevel] = uint32_t(nSlot);
      if (IsRecord(pSlot)) return NotedInScan<kUp>(static_cast<TRecord*>(pSlot), nLevel);
      CMemDbsNode* pChild = static_cast<CMemDbsNode*>(pSlot);
      return Descend<kUp>(pChild, (pChild->m_nCount & kDupLevelFlag) ? m_nBaseLevels : nLevel + 1);
    }
    nLevel = (pAt->m_nCount & kDupLevelFlag) ? nGroupParent : nLevel - 1;
    if (nLevel < 0) {
      m_pPathRecord = nullptr;
      return nullptr;
    }
  }
}

// Notes the path down the run that starts at pNode, of level nLevel, and
// returns the node at its end, nLevel set to that node's level. Kept out of
// Descend, whose every step would otherwise pay for it (about a third more
// time a step in scans of random keys, which meet short runs).
template <class TKeyClass, class TData>
template <bool kUp>
CMemDbsNode* CMemDbsTable<TKeyClass, TData>::NoteRun(CMemDbsNode* pNode, int& nLevel) {
  for (uint32_t nRun = pNode->m_nRun; nRun; --nRun, ++pNode, ++nLevel) {
    m_ppPathNode[nLevel] = pNode;
    m_pPathDigit[nLevel] = kUp ? kMemDbsNodeSlots - 1 : 0;
  }
  if (pNode->m_nCount & kDupLevelFlag) nLevel = m_nBaseLevels;
  return pNode;
}

// The lowest (kUp) or highest record below a node of level nLevel, with
// the path to it noted.
//
// A run's nodes (see CMemDbsNode) are noted without reading their slots:
// each holds only the slot the path takes, so the path's digit there is
// noted as the last slot in the walk's direction, which leaves no slot
// beyond it for a later Backtrack to look at.
template <class TKeyClass, class TData>
template <bool kUp>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::Descend(CMemDbsNode* pNode,
                                                                                          int nLevel) {
  for (;;) {
    if (pNode->m_nRun) pNode = NoteRun<kUp>(pNode, nLevel);
    m_ppPathNode[nLevel] = pNode;
    int nSlot = kUp ? 0 : kMemDbsNodeSlots - 1;
    while (!pNode->m_apSlot[nSlot]) nSlot += kUp ? 1 : -1;
    m_pPathDigit[nLevel] = uint32_t(nSlot);
    void* pSlot = pNode->m_apSlot[nSlot];
    if (IsRecord(pSlot)) return NotedInScan<kUp>(static_cast<TRecord*>(pSlot), nLevel);
    pNode = static_cast<CMemDbsNode*>(pSlot);
    nLevel = (pNode->m_nCount & kDupLevelFlag) ? m_nBaseLevels : nLevel + 1;
  }
}

template <class TKeyClass, class TData>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::LowestNode() {
  return m_pRoot->m_nCount ? Descend<true>(m_pRoot, 0) : nullptr;
}

template <class TKeyClass, class TData>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::HighestNode() {
  return m_pRoot->m_nCount ? Descend<false>(m_pRoot, 0) : nullptr;
}
