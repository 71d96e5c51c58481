#include "base/timerqueue.h"

#include "base/errornames.h"
#include "base/zelbase.h"

namespace {

// The thread wakes this much after a due time, so the pull finds it due.
constexpr uint32_t kLateMs = 16;

}  // namespace

CTimerQueue::CTimerQueue(ITickSource* pTicks) : m_ticks(pTicks ? *pTicks : SystemTickSource()) {}

CTimerQueue::CTimerQueue(TCallback pCallback, void* pUserData, ITickSource* pTicks) : CTimerQueue(pTicks) {
  Start(pCallback, pUserData);
}

CTimerQueue::CTimerQueue(ITimerHandler* pHandler, ITickSource* pTicks) : CTimerQueue(pTicks) { Start(pHandler); }

CTimerQueue::~CTimerQueue() { Stop(); }

void CTimerQueue::Start(TCallback pCallback, void* pUserData) {
  if (m_bStarted) return;
  m_pCallback = pCallback;
  m_pUserData = pUserData;
  m_pDefaultHandler = nullptr;
  m_bStarted = StartThread();
}

void CTimerQueue::Start(ITimerHandler* pHandler) {
  if (m_bStarted) return;
  m_pCallback = nullptr;
  m_pUserData = nullptr;
  m_pDefaultHandler = pHandler;
  m_bStarted = StartThread();
}

bool CTimerQueue::StartThread() {
  m_keyTable.RemoveAll();
  m_dueTable.RemoveAll();
  m_lock.Lock();
  m_nLastTick = m_ticks.GetTickMs();
  m_nClock = 0;
  m_bNextDue = false;
  m_pCurrentHandler = m_pDefaultHandler;
  m_lock.Unlock();
  m_nSequence = 0;
  m_bStop = false;
  m_event.ResetEvent();
  if (m_thread.Start(Run, this)) return true;
  // Its timers would never expire: say so where someone will look.
  CZelBase log;
  log.Log(SEVERITY_CRITICAL, "CTimerQueue::Start - Could not start thread [%s]", GetWindowsErrorName(kLastError));
  return false;
}

void CTimerQueue::Stop() {
  if (!m_bStarted) return;
  m_bStop = true;
  m_event.SetEvent();
  m_thread.Join();
  m_bStarted = false;
}

unsigned CTimerQueue::Run(void* pSelf) {
  CTimerQueue& queue = *static_cast<CTimerQueue*>(pSelf);
  uint32_t nWait = INFINITE;
  for (;;) {
    if (nWait != INFINITE && nWait != 0) nWait = nWait < INFINITE - 1 - kLateMs ? nWait + kLateMs : INFINITE - 1;
    if (queue.m_event.Lock(nWait)) {
      if (queue.m_bStop) return 0;
    } else if (queue.m_pCallback) {
      queue.m_pCallback(queue.m_pUserData);
    } else {
      queue.m_lock.Lock();
      ITimerHandler* pHandler = queue.m_pCurrentHandler;
      queue.m_lock.Unlock();
      if (pHandler) pHandler->OnTimer();
    }
    queue.m_lock.Lock();
    if (queue.m_bNextDue) {
      const uint64_t nNow = queue.GetMilliseconds();
      const uint64_t nLeft = nNow < queue.m_nNextDue ? queue.m_nNextDue - nNow : 0;
      nWait = nLeft < INFINITE - 1 ? uint32_t(nLeft) : INFINITE - 1;
    } else {
      nWait = INFINITE;
    }
    queue.m_lock.Unlock();
  }
}

uint64_t CTimerQueue::GetMilliseconds() {
  m_lock.Lock();
  const uint32_t nTick = m_ticks.GetTickMs();
  // The 32-bit difference carries the clock across the tick count's wrap.
  m_nClock += uint32_t(nTick - m_nLastTick);
  m_nLastTick = nTick;
  const uint64_t nClock = m_nClock;
  m_lock.Unlock();
  return nClock;
}

CTimerQueue::TDueKey CTimerQueue::DueKey(const TTimerEntry& entry) {
  return TDueKey{{uint32_t(entry.nDueTime >> 32), uint32_t(entry.nDueTime), entry.nArming}};
}

CTimerQueue::TTimerKey CTimerQueue::MakeKey(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  return TTimerKey{{nKey1, nKey2, nKey3, nKey4}};
}

bool CTimerQueue::GetEarliest(TTimerEntry& entry) {
  TDueKey key;
  return m_dueTable.GetLowest(key, entry) == 1;
}

void CTimerQueue::UpdateTarget(bool bWake) {
  TTimerEntry earliest{};
  const bool bArmed = GetEarliest(earliest);
  m_lock.Lock();
  m_bNextDue = bArmed;
  if (bArmed) {
    m_nNextDue = earliest.nDueTime;
    m_pCurrentHandler = earliest.pHandler ? earliest.pHandler : m_pDefaultHandler;
  }
  m_lock.Unlock();
  if (bWake) m_event.SetEvent();
}

void CTimerQueue::TargetEarlier(uint64_t nDueTime, ITimerHandler* pHandler) {
  m_lock.Lock();
  m_nNextDue = nDueTime;
  m_bNextDue = true;
  m_pCurrentHandler = pHandler ? pHandler : m_pDefaultHandler;
  m_lock.Unlock();
  m_event.SetEvent();
}

void CTimerQueue::Arm(TTimerEntry& entry, uint32_t nDelayMs) {
  entry.nDueTime = GetMilliseconds() + nDelayMs;
  entry.nArming = m_nSequence++;
  entry.bPaused = false;
}

void CTimerQueue::Rearm(const TTimerKey& key, TTimerEntry& entry, uint32_t nDelayMs) {
  TTimerEntry earliest{};
  const bool bWasArmed = GetEarliest(earliest);
  if (!entry.bPaused) m_dueTable.Delete(DueKey(entry));
  Arm(entry, nDelayMs);
  m_dueTable.Insert(DueKey(entry), entry);
  m_keyTable.Update(key, entry);
  TTimerEntry now{};
  GetEarliest(now);
  if (!bWasArmed || now.nDueTime != earliest.nDueTime) UpdateTarget();
}

void CTimerQueue::SetTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4, uint32_t nDelayMs,
                           bool bPeriodic) {
  SetTimer(nKey1, nKey2, nKey3, nKey4, nDelayMs, nullptr, bPeriodic);
}

void CTimerQueue::SetTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4, uint32_t nDelayMs,
                           ITimerHandler* pHandler, bool bPeriodic) {
  const TTimerKey key = MakeKey(nKey1, nKey2, nKey3, nKey4);
  TTimerEntry entry{};
  if (FindTimer(key, entry)) {
    entry.nInterval = nDelayMs;
    entry.bPeriodic = bPeriodic;
    Rearm(key, entry, nDelayMs);
    return;
  }
  entry = TTimerEntry{{nKey1, nKey2, nKey3, nKey4}, nDelayMs, bPeriodic, 0, 0, pHandler, false};
  Arm(entry, nDelayMs);
  TTimerEntry earliest{};
  if (!GetEarliest(earliest) || entry.nDueTime < earliest.nDueTime) TargetEarlier(entry.nDueTime, pHandler);
  m_dueTable.Insert(DueKey(entry), entry);
  m_keyTable.Insert(key, entry);
}

void CTimerQueue::KillTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  const TTimerKey key = MakeKey(nKey1, nKey2, nKey3, nKey4);
  TTimerEntry entry{};
  if (!FindTimer(key, entry)) return;
  if (!entry.bPaused) {
    m_dueTable.Delete(DueKey(entry));
    TTimerEntry earliest{};
    if (!GetEarliest(earliest) || entry.nDueTime < earliest.nDueTime) UpdateTarget();
  }
  m_keyTable.Delete(key);
}

void CTimerQueue::RestartTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  const TTimerKey key = MakeKey(nKey1, nKey2, nKey3, nKey4);
  TTimerEntry entry{};
  if (FindTimer(key, entry)) Rearm(key, entry, entry.nInterval);
}

void CTimerQueue::PauseTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  const TTimerKey key = MakeKey(nKey1, nKey2, nKey3, nKey4);
  TTimerEntry entry{};
  if (!FindTimer(key, entry) || entry.bPaused) return;
  m_dueTable.Delete(DueKey(entry));
  TTimerEntry earliest{};
  if (!GetEarliest(earliest) || entry.nDueTime < earliest.nDueTime) UpdateTarget();
  const uint64_t nNow = GetMilliseconds();
  entry.nDueTime = nNow < entry.nDueTime ? entry.nDueTime - nNow : 0;
  entry.bPaused = true;
  m_keyTable.Update(key, entry);
}

void CTimerQueue::ResumeTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  const TTimerKey key = MakeKey(nKey1, nKey2, nKey3, nKey4);
  TTimerEntry entry{};
  if (!FindTimer(key, entry) || !entry.bPaused) return;
  const uint64_t nLeft = entry.nDueTime;
  entry.nDueTime = GetMilliseconds() + nLeft;
  TTimerEntry earliest{};
  if (!GetEarliest(earliest) || entry.nDueTime < earliest.nDueTime) TargetEarlier(entry.nDueTime, entry.pHandler);
  entry.nArming = m_nSequence++;
  entry.bPaused = false;
  m_dueTable.Insert(DueKey(entry), entry);
  m_keyTable.Update(key, entry);
}

bool CTimerQueue::IsTimerSet(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  TTimerEntry entry{};
  return FindTimer(MakeKey(nKey1, nKey2, nKey3, nKey4), entry);
}

void CTimerQueue::KillAllTimers() {
  if (m_keyTable.GetCount() == 0) return;
  m_lock.Lock();
  m_bNextDue = false;
  m_lock.Unlock();
  m_event.SetEvent();
  m_keyTable.RemoveAll();
  m_dueTable.RemoveAll();
}

bool CTimerQueue::GetExpiredTimer(uint32_t& nKey1, uint32_t& nKey2, uint32_t& nKey3, uint32_t& nKey4) {
  TTimerEntry entry{};
  if (!GetEarliest(entry)) return false;
  if (GetMilliseconds() < entry.nDueTime) return false;
  nKey1 = entry.anKey[0];
  nKey2 = entry.anKey[1];
  nKey3 = entry.anKey[2];
  nKey4 = entry.anKey[3];
  m_dueTable.Delete(DueKey(entry));
  const TTimerKey key = MakeKey(nKey1, nKey2, nKey3, nKey4);
  if (entry.bPeriodic) {
    // From the due time, not from now: a late pull keeps the timer's phase.
    entry.nDueTime += entry.nInterval;
    m_dueTable.Insert(DueKey(entry), entry);
    m_keyTable.Update(key, entry);
  } else {
    m_keyTable.Delete(key);
  }
  // The thread recomputes its wait when the callback returns.
  UpdateTarget(false);
  return true;
}

void CTimerQueue::GetMemoryStats(TBlockPoolStats& dueNodes, TBlockPoolStats& dueRecords,
                                 TBlockPoolStats& keyNodes, TBlockPoolStats& keyRecords) const {
  m_dueTable.GetMemoryStats(dueNodes, dueRecords);
  m_keyTable.GetMemoryStats(keyNodes, keyRecords);
}
