/*
 * Runs a thread that sleeps until the earliest armed timer is due and then calls the owner back,
 * who pulls the expired keys. A timer operation changes the tables first and, when the earliest
 * due time may have moved, goes through UpdateTarget, which copies that time and its handler to
 * where the thread reads them. The thread's own loop works from this copy and leaves the tables to
 * the owner's calls, so m_lock need cover only the copy and the clock.
 */
#include "base/timerqueue.h"

#include "base/errornames.h"
#include "base/zelbase.h"

namespace {

// The thread wakes this much after a due time, so the pull finds it due.
constexpr uint32_t kLateMs = 16;

}  // namespace

CTimerQueue::CTimerQueue(ITickSource* pTicks) : m_clock(pTicks ? *pTicks : SystemTickSource()) {}

// The delegated constructor has built every member before Start lets the thread use them.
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
  // No thread of the queue runs at this point. Timers set before Start are dropped here, so owners
  // set theirs afterwards.
  m_timers.Clear();
  m_lock.Lock();
  m_clock.Reset();
  m_bNextDue = false;
  m_pCurrentHandler = m_pDefaultHandler;
  m_lock.Unlock();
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
  // The flag goes up before the event, so the thread woken by the event finds it set and returns
  // instead of waiting again.
  m_bStop = true;
  m_event.SetEvent();
  m_thread.Join();
  m_bStarted = false;
}

// The thread calls back when its wait for the earliest due time runs out and
// the queue's clock says that time has come. With the system's ticks the
// 16 ms added to every wait make it so; with a tick source of a test the
// thread calls back only once the test has moved the time on.
unsigned CTimerQueue::Run(void* pSelf) {
  CTimerQueue& queue = *static_cast<CTimerQueue*>(pSelf);
  uint32_t nWait = INFINITE;
  for (;;) {
    // INFINITE means no timeout, so a long finite wait is held at INFINITE - 1. A wait of 100
    // becomes 116, while 0 stays 0 and a timer already due is reported at once.
    if (nWait != INFINITE && nWait != 0) nWait = nWait < INFINITE - 1 - kLateMs ? nWait + kLateMs : INFINITE - 1;
    if (queue.m_event.Lock(nWait)) {
      if (queue.m_bStop) return 0;
    } else if (queue.IsTargetDue()) {
      if (queue.m_pCallback) {
        queue.m_pCallback(queue.m_pUserData);
      } else {
        // The handler is copied under the lock but called without it, since the callback may take
        // the owner's lock and then this one.
        queue.m_lock.Lock();
        ITimerHandler* pHandler = queue.m_pCurrentHandler;
        queue.m_lock.Unlock();
        if (pHandler) pHandler->OnTimer();
      }
    }
    queue.m_lock.Lock();
    if (queue.m_bNextDue) {
      // GetMilliseconds takes m_lock a second time, which works because a critical section lets
      // the thread that owns it enter again.
      const uint64_t nNow = queue.GetMilliseconds();
      // A timer still due after the callback gives 0, so the callback comes again at once and an
      // owner may pull just one timer per call.
      const uint64_t nLeft = nNow < queue.m_nNextDue ? queue.m_nNextDue - nNow : 0;
      nWait = nLeft < INFINITE - 1 ? uint32_t(nLeft) : INFINITE - 1;
    } else {
      nWait = INFINITE;
    }
    queue.m_lock.Unlock();
  }
}

bool CTimerQueue::IsTargetDue() {
  m_lock.Lock();
  const bool bDue = m_bNextDue && m_clock.Read() >= m_nNextDue;
  m_lock.Unlock();
  return bDue;
}

uint64_t CTimerQueue::GetMilliseconds() {
  m_lock.Lock();
  const uint64_t nNow = m_clock.Read();
  m_lock.Unlock();
  return nNow;
}

void CTimerQueue::UpdateTarget(bool bWake) {
  TTimerEntry earliest{};
  // Read before m_lock is taken, because the tables are guarded by the owner's lock and not by
  // this one.
  const bool bArmed = m_timers.GetEarliest(earliest);
  m_lock.Lock();
  m_bNextDue = bArmed;
  if (bArmed) {
    m_nNextDue = earliest.nDueTime;
    m_pCurrentHandler = earliest.pHandler ? earliest.pHandler : m_pDefaultHandler;
  }
  m_lock.Unlock();
  if (bWake) m_event.SetEvent();
}

void CTimerQueue::SetTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4, uint32_t nDelayMs,
                           bool bPeriodic) {
  SetTimer(nKey1, nKey2, nKey3, nKey4, nDelayMs, nullptr, bPeriodic);
}

// The thread is woken only if the earliest due time may have changed: with one timer due at 500, a
// new one due at 800 leaves the current wait alone.
void CTimerQueue::SetTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4, uint32_t nDelayMs,
                           ITimerHandler* pHandler, bool bPeriodic) {
  // A re-armed timer keeps its handler.
  if (m_timers.Set(MakeKey(nKey1, nKey2, nKey3, nKey4), GetMilliseconds(), nDelayMs, pHandler, bPeriodic, false))
    UpdateTarget();
}

void CTimerQueue::KillTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  if (m_timers.Kill(MakeKey(nKey1, nKey2, nKey3, nKey4))) UpdateTarget();
}

void CTimerQueue::RestartTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  if (m_timers.Restart(MakeKey(nKey1, nKey2, nKey3, nKey4), GetMilliseconds())) UpdateTarget();
}

void CTimerQueue::PauseTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  if (m_timers.Pause(MakeKey(nKey1, nKey2, nKey3, nKey4), GetMilliseconds())) UpdateTarget();
}

void CTimerQueue::ResumeTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  if (m_timers.Resume(MakeKey(nKey1, nKey2, nKey3, nKey4), GetMilliseconds())) UpdateTarget();
}

bool CTimerQueue::IsTimerSet(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
  return m_timers.IsSet(MakeKey(nKey1, nKey2, nKey3, nKey4));
}

void CTimerQueue::KillAllTimers() {
  if (m_timers.KillAll()) UpdateTarget();
}

bool CTimerQueue::GetExpiredTimer(uint32_t& nKey1, uint32_t& nKey2, uint32_t& nKey3, uint32_t& nKey4) {
  TTimerEntry entry{};
  // A late periodic timer catches up one interval per call: due at 1000 with an interval of 100
  // and pulled at 1250, it comes out for 1000, 1100 and 1200 and is then armed for 1300.
  if (!m_timers.PullDue(GetMilliseconds(), entry)) return false;
  nKey1 = entry.key.m_anWord[0];
  nKey2 = entry.key.m_anWord[1];
  nKey3 = entry.key.m_anWord[2];
  nKey4 = entry.key.m_anWord[3];
  // The thread recomputes its wait when the callback returns.
  UpdateTarget(false);
  return true;
}

void CTimerQueue::GetMemoryStats(TBlockPoolStats& dueNodes, TBlockPoolStats& dueRecords,
                                 TBlockPoolStats& keyNodes, TBlockPoolStats& keyRecords) const {
  m_timers.GetMemoryStats(dueNodes, dueRecords, keyNodes, keyRecords);
}
