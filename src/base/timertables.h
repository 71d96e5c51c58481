// CTimerTables: the armed and paused timers of one timer engine, kept in two
// keyed tables: the due table orders the armed timers by (due time, arming
// number), so the earliest is its lowest key and timers due together come
// in the order they were armed; the key table finds every timer, armed or
// paused, by the key its owner named it with.
//
// Times are milliseconds of the engine's clock, passed in. The operations
// that can move the earliest due time say so, so that the engine points its
// thread at GetEarliest again. No lock is taken: the engine's owner
// serialises every call.
#pragma once

#include <cstdint>

#include "tables/memdbstable.h"

template <class TKey, class THandler>
struct TTimerRecord {
  TKey key;
  uint32_t nInterval;  // ms: the delay given when set; the period of a periodic timer
  bool bPeriodic;
  uint64_t nDueTime;  // armed: the due time; paused: the ms that were left
  uint32_t nArming;   // the sequence number of the last arming
  THandler* pHandler;
  bool bPaused;
};

template <class TKeyClass, class THandler>
class CTimerTables {
 public:
  typedef typename TKeyClass::TKey TKey;
  typedef TTimerRecord<TKey, THandler> TEntry;

  // Arms a new timer, or re-arms the one with this key from now with the
  // new delay and periodic flag (taking the new handler when asked).
  bool Set(const TKey& key, uint64_t nNow, uint32_t nDelayMs, THandler* pHandler, bool bPeriodic,
           bool bTakeHandler) {
    TEntry entry{};
    if (Find(key, entry)) {
      entry.nInterval = nDelayMs;
      entry.bPeriodic = bPeriodic;
      if (bTakeHandler) entry.pHandler = pHandler;
      return Rearm(entry, nNow);
    }
    entry = TEntry{key, nDelayMs, bPeriodic, nNow + nDelayMs, m_nSequence++, pHandler, false};
    const bool bEarlier = IsEarliest(entry.nDueTime);
    m_dueTable.Insert(DueKey(entry), entry);
    m_keyTable.Insert(key, entry);
    return bEarlier;
  }

  // These do nothing for a key without a timer.
  bool Kill(const TKey& key) {
    TEntry entry{};
    if (!Find(key, entry)) return false;
    const bool bMoved = !entry.bPaused && Disarm(entry);
    m_keyTable.Delete(key);
    return bMoved;
  }

  // Re-arms with the timer's own interval from now.
  bool Restart(const TKey& key, uint64_t nNow) {
    TEntry entry{};
    return Find(key, entry) && Rearm(entry, nNow);
  }

  // Keeps the time left of an armed timer; a paused one stays as it is.
  bool Pause(const TKey& key, uint64_t nNow) {
    TEntry entry{};
    if (!Find(key, entry) || entry.bPaused) return false;
    const bool bMoved = Disarm(entry);
    entry.nDueTime = nNow < entry.nDueTime ? entry.nDueTime - nNow : 0;
    entry.bPaused = true;
    m_keyTable.Update(key, entry);
    return bMoved;
  }

  // Arms a paused timer with the time it had left; an armed one stays as it is.
  bool Resume(const TKey& key, uint64_t nNow) {
    TEntry entry{};
    if (!Find(key, entry) || !entry.bPaused) return false;
    entry.nDueTime = nNow + entry.nDueTime;
    entry.nArming = m_nSequence++;
    entry.bPaused = false;
    const bool bEarlier = IsEarliest(entry.nDueTime);
    m_dueTable.Insert(DueKey(entry), entry);
    m_keyTable.Update(key, entry);
    return bEarlier;
  }

  bool IsSet(const TKey& key) {
    TEntry entry{};
    return Find(key, entry);
  }

  // True when there was a timer to remove.
  bool KillAll() {
    if (m_keyTable.GetCount() == 0) return false;
    m_keyTable.RemoveAll();
    m_dueTable.RemoveAll();
    return true;
  }

  // Every timer goes, and arming numbers start again.
  void Clear() {
    m_keyTable.RemoveAll();
    m_dueTable.RemoveAll();
    m_nSequence = 0;
  }

  bool GetEarliest(TEntry& entry) {
    typename CMemDbsMW<3>::TKey dueKey;
    return m_dueTable.GetLowest(dueKey, entry) == 1;
  }

  // Takes the earliest timer when it is due at nNow: a periodic one is
  // re-armed one interval after its due time (keeping its phase and its
  // place among equal due times), a one-shot one removed.
  bool PullDue(uint64_t nNow, TEntry& entry) {
    if (!GetEarliest(entry) || nNow < entry.nDueTime) return false;
    m_dueTable.Delete(DueKey(entry));
    if (entry.bPeriodic)
      Advance(entry);
    else
      m_keyTable.Delete(entry.key);
    return true;
  }

  // The steps of a push engine that calls a handler between taking a timer
  // and re-arming it.
  bool Find(const TKey& key, TEntry& entry) { return m_keyTable.Find(key, entry) == 1; }
  void Forget(const TKey& key) { m_keyTable.Delete(key); }
  void RemoveArmed(const TEntry& entry) { m_dueTable.Delete(DueKey(entry)); }
  // Re-arms an entry just taken out of the due table one interval on.
  void Advance(TEntry& entry) {
    entry.nDueTime += entry.nInterval;
    m_dueTable.Insert(DueKey(entry), entry);
    m_keyTable.Update(entry.key, entry);
  }

  int GetCount() const { return m_keyTable.GetCount(); }
  // The next key above the given one in key order (from a zero key: the lowest).
  bool FindNextKey(TKey& key, TEntry& entry) { return m_keyTable.FindNextKey(key, entry) == 1; }

  void GetMemoryStats(TBlockPoolStats& dueNodes, TBlockPoolStats& dueRecords, TBlockPoolStats& keyNodes,
                      TBlockPoolStats& keyRecords) const {
    m_dueTable.GetMemoryStats(dueNodes, dueRecords);
    m_keyTable.GetMemoryStats(keyNodes, keyRecords);
  }

 private:
  static CMemDbsMWData<3> DueKey(const TEntry& entry) {
    return CMemDbsMWData<3>{{uint32_t(entry.nDueTime >> 32), uint32_t(entry.nDueTime), entry.nArming}};
  }

  // True when no timer is armed or nDueTime comes before the earliest.
  bool IsEarliest(uint64_t nDueTime) {
    TEntry earliest{};
    return !GetEarliest(earliest) || nDueTime < earliest.nDueTime;
  }

  // Takes an armed entry out of the due table; true when it was the earliest.
  bool Disarm(const TEntry& entry) {
    m_dueTable.Delete(DueKey(entry));
    return IsEarliest(entry.nDueTime);
  }

  bool Rearm(TEntry& entry, uint64_t nNow) {
    TEntry earliest{};
    const bool bWasArmed = GetEarliest(earliest);
    if (!entry.bPaused) m_dueTable.Delete(DueKey(entry));
    entry.nDueTime = nNow + entry.nInterval;
    entry.nArming = m_nSequence++;
    entry.bPaused = false;
    m_dueTable.Insert(DueKey(entry), entry);
    m_keyTable.Update(entry.key, entry);
    TEntry now{};
    GetEarliest(now);
    return !bWasArmed || now.nDueTime != earliest.nDueTime;
  }

  uint32_t m_nSequence = 0;
  CMemDbsTable<CMemDbsMW<3>, TEntry> m_dueTable;
  CMemDbsTable<TKeyClass, TEntry> m_keyTable;
};
