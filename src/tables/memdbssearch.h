// The searches in key order of CMemDbsTable (included by memdbstable.h).
//
// Each step of a scan starts afresh from the key value in the caller's
// buffer, never from a record, so the record just returned may be deleted
// before the next step:
//
//   for (int bOk = t.GetLowest(key, data); bOk; bOk = t.FindNextKey(key, data)) ...
#pragma once

template <class TKeyClass, class TData>
template <bool kUp>
typename CMemDbsTable<TKeyClass, TData>::TRecord* CMemDbsTable<TKeyClass, TData>::Seek(TKeyArg value,
                                                                                       bool bInclusive,
                                                                                       uint32_t nSearchDup) {
  return WithKey([&](auto& key) {
    if constexpr (IsDup<std::remove_reference_t<decltype(key)>>()) key.m_nSearchDup = nSearchDup;
    return SeekNode<kUp>(key, value, bInclusive);
  });
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::DeliverWithDup(TRecord* pRecord, TKeyRef key, TData& data, uint32_t& nDup) {
  if (!Deliver(pRecord, key, data)) return 0;
  nDup = m_pDupKey ? DupOf(pRecord) : 0;
  return 1;
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::FindFromKey(TKeyRef key, TData& data) {
  return Deliver(Seek<true>(key, true, 0), key, data);
}

// A scan's next step from the record the last walk returned goes on from
// that record's path, while the trie is unchanged and the key is still that
// record's: the same record a new descent would reach, without it.
template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::FindNextKey(TKeyRef key, TData& data) {
  if (!m_pDupKey && m_pPathRecord && m_pKey->IsSameKey(m_pPathRecord->m_Key, key)) {
    TRecord* pNext = NextInNode<true>();
    return Deliver(pNext ? pNext : Backtrack<true>(m_nPathLevel, 0), key, data);
  }
  return Deliver(Seek<true>(key, false, kMemDbsNoDup), key, data);
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::FindUpToKey(TKeyRef key, TData& data) {
  return Deliver(Seek<false>(key, true, 0), key, data);
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::FindNextDup(TKeyRef key, TData& data, uint32_t& nDup) {
  return DeliverWithDup(Seek<true>(key, false, nDup), key, data, nDup);
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::FindPrevDup(TKeyRef key, TData& data, uint32_t& nDup) {
  return DeliverWithDup(Seek<false>(key, false, nDup), key, data, nDup);
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::GetLowest(TKeyRef key, TData& data) {
  return Deliver(LowestNode(), key, data);
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::GetHighest(TKeyRef key, TData& data) {
  return Deliver(HighestNode(), key, data);
}

template <class TKeyClass, class TData>
int CMemDbsTable<TKeyClass, TData>::GetHighest(TKeyRef key, TData& data, uint32_t& nDup) {
  return DeliverWithDup(HighestNode(), key, data, nDup);
}
