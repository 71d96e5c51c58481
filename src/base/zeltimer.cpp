/*
 * Calls timer handlers from a background thread, under a lock that the owner hands to Start.
 * Setting, killing or pausing a timer changes the timer table, notes the earliest due time and
 * wakes the thread, which works out its sleep again; when that sleep runs out, the earliest timer
 * fires. The setting methods take no lock themselves, so callers must hold the owner's lock, the
 * one the thread holds while it uses the table. CTimerRef and CTimerNr forward to an engine and do
 * nothing without one.
 */
#include "base/zeltimer.h"

namespace Zel {

namespace {

// A timer fires when its due time is at most this close.
constexpr uint64_t kEarlyMs = 10;

class CHeld {
 public:
  explicit CHeld(CSyncObject* pLock) : m_pLock(pLock) { m_pLock->Lock(INFINITE); }
  ~CHeld() { m_pLock->Unlock(); }
  CHeld(const CHeld&) = delete;
  CHeld& operator=(const CHeld&) = delete;

 private:
  CSyncObject* m_pLock;
};

}  // namespace

CTimer::CTimer(ITickSource* pTicks) : m_clock(pTicks ? *pTicks : SystemTickSource()) {}

CTimer::CTimer(CSyncObject* pLock, ITickSource* pTicks) : CTimer(pTicks) { Start(pLock); }

CTimer::~CTimer() { Stop(); }

// Timers of an earlier run are dropped. The thread starts last, so it finds the lock set, the stop
// flag down and no leftover signal.
void CTimer::Start(CSyncObject* pLock) {
  m_pLock = pLock;
  m_timers.Clear();
  m_clock.Reset();
  m_bNextDue = false;
  m_bStop = false;
  m_event.ResetEvent();
  if (!m_thread.IsRunning()) m_thread.Start(Run, this);
}

// The caller must not hold the owner's lock: the thread may be waiting for it, and Join would then
// never return.
void CTimer::Stop() {
  if (m_thread.IsRunning()) {
    // Raised before the signal, because Run looks at the flag only after a signalled wake.
    m_bStop = true;
    m_event.SetEvent();
    m_thread.Join();
  }
  m_timers.Clear();
}

unsigned CTimer::Run(void* pSelf) {
  CTimer& timer = *static_cast<CTimer*>(pSelf);
  uint32_t nWait = INFINITE;
  for (;;) {
    const bool bSignalled = timer.m_event.Lock(nWait);
    if (bSignalled && timer.m_bStop) return 0;
    CSyncObject* pLock = timer.m_pLock;
    if (!pLock) {
      nWait = INFINITE;
      continue;
    }
    // Held to the end of this pass and released before the next wait, so the owner can work while
    // the thread sleeps.
    CHeld held(pLock);
    const uint64_t nNow = timer.GetMilliseconds();
    // Only a wait that ran out fires a timer. With a due time of 1000, a wake at 990 fires, while
    // one at 989 sleeps 11 ms more. After a signal an overdue timer gets a wait of 0 and fires on
    // the next pass.
    if (!bSignalled && timer.m_bNextDue && nNow + kEarlyMs >= timer.m_nNextDue) timer.FireEarliest();
    if (timer.m_bNextDue) {
      const uint64_t nAt = timer.GetMilliseconds();
      const uint64_t nLeft = nAt < timer.m_nNextDue ? timer.m_nNextDue - nAt : 0;
      // INFINITE itself would mean no timeout, so longer waits are cut just below it and worked
      // out again on waking.
      nWait = nLeft < INFINITE - 1 ? uint32_t(nLeft) : INFINITE - 1;
    } else {
      nWait = INFINITE;
    }
  }
}

// Under the owner's lock. The handler may set, kill or re-arm timers,
// its own included.
void CTimer::FireEarliest() {
  TTimers::TEntry entry{};
  if (m_timers.GetEarliest(entry)) {
    // Done ahead of the handler, so that a one-shot timer set again under the same key inside
    // OnTimer is not forgotten afterwards.
    if (!entry.bPeriodic) m_timers.Forget(entry.key);
    entry.pHandler->OnTimer(entry.key);
    m_timers.RemoveArmed(entry);
    // A periodic timer the handler left alone goes on one interval later.
    TTimers::TEntry now{};
    // The copy taken before the call shows whether the handler killed, paused or re-armed the
    // timer; in those cases its new state stands.
    if (entry.bPeriodic && m_timers.Find(entry.key, now) && !now.bPaused && now.nDueTime == entry.nDueTime &&
        now.nArming == entry.nArming)
      m_timers.Advance(now);
  }
  TTimers::TEntry earliest{};
  m_bNextDue = m_timers.GetEarliest(earliest);
  m_nNextDue = earliest.nDueTime;
}

// Without the signal, a thread sleeping 5000 ms would miss a new timer due in 100 ms.
void CTimer::UpdateTarget() {
  TTimers::TEntry earliest{};
  m_bNextDue = m_timers.GetEarliest(earliest);
  m_nNextDue = earliest.nDueTime;
  m_event.SetEvent();
}

void CTimer::SetTimer(CTimerItf* pHandler, void* pKey, uint32_t nDelayMs, bool bPeriodic) {
  if (m_pLock && m_timers.Set(pKey, GetMilliseconds(), nDelayMs, pHandler, bPeriodic, true)) UpdateTarget();
}

void CTimer::KillTimer(void* pKey) {
  if (m_pLock && m_timers.Kill(pKey)) UpdateTarget();
}

void CTimer::RestartTimer(void* pKey) {
  if (m_pLock && m_timers.Restart(pKey, GetMilliseconds())) UpdateTarget();
}

void CTimer::PauseTimer(void* pKey) {
  if (m_pLock && m_timers.Pause(pKey, GetMilliseconds())) UpdateTarget();
}

void CTimer::ResumeTimer(void* pKey) {
  if (m_pLock && m_timers.Resume(pKey, GetMilliseconds())) UpdateTarget();
}

bool CTimer::IsTimerSet(void* pKey) { return m_pLock && m_timers.IsSet(pKey); }

void CTimer::KillAllTimers() {
  if (m_pLock && m_timers.KillAll()) UpdateTarget();
}

void CTimer::KillTimersOf(CTimerItf* pHandler) {
  if (!m_pLock) return;
  void* pKey = nullptr;
  TTimers::TEntry entry{};
  // A key search goes on from the key value, so the timer just found may go.
  while (m_timers.FindNextKey(pKey, entry)) {
    if (entry.pHandler == pHandler) KillTimer(pKey);
  }
}

// The table keeps plain handler pointers, so the entries must go before the object does.
CTimerRef::~CTimerRef() {
  if (m_pEngine) m_pEngine->KillTimersOf(this);
}

void CTimerRef::SetTimer(void* pKey, uint32_t nDelayMs, bool bPeriodic) {
  if (m_pEngine) m_pEngine->SetTimer(this, pKey, nDelayMs, bPeriodic);
}
// The engine finds a timer by key alone, so handlers sharing an engine need distinct keys.
void CTimerRef::KillTimer(void* pKey) {
  if (m_pEngine) m_pEngine->KillTimer(pKey);
}
void CTimerRef::RestartTimer(void* pKey) {
  if (m_pEngine) m_pEngine->RestartTimer(pKey);
}
void CTimerRef::PauseTimer(void* pKey) {
  if (m_pEngine) m_pEngine->PauseTimer(pKey);
}
void CTimerRef::ResumeTimer(void* pKey) {
  if (m_pEngine) m_pEngine->ResumeTimer(pKey);
}

CTimerNr::~CTimerNr() {
  // Comes before the cells are deleted, since their addresses are the keys in the engine.
  if (m_pEngine) m_pEngine->KillTimersOf(this);
  for (POSITION pos = m_cells.GetStartPosition(); pos;) {
    UINT nTimer;
    void* pCell;
    m_cells.GetNextAssoc(pos, nTimer, pCell);
    delete static_cast<UINT*>(pCell);
  }
  m_cells.RemoveAll();
}

// Turns a timer number into a key: the address of a heap cell made once per number and kept until
// destruction. Two objects can thus both use number 1 on one engine. Without bMake, a number never
// set gives null, and the callers then do nothing.
void* CTimerNr::Cell(UINT nTimer, bool bMake) {
  void* pCell = nullptr;
  if (!m_cells.Lookup(nTimer, pCell) && bMake) {
    pCell = new UINT(nTimer);
    m_cells.SetAt(nTimer, pCell);
  }
  return pCell;
}

void CTimerNr::SetTimer(UINT nTimer, uint32_t nDelayMs, bool bPeriodic) {
  if (m_pEngine) m_pEngine->SetTimer(this, Cell(nTimer, true), nDelayMs, bPeriodic);
}
void CTimerNr::KillTimer(UINT nTimer) {
  if (void* pCell = m_pEngine ? Cell(nTimer, false) : nullptr) m_pEngine->KillTimer(pCell);
}
void CTimerNr::RestartTimer(UINT nTimer) {
  if (void* pCell = m_pEngine ? Cell(nTimer, false) : nullptr) m_pEngine->RestartTimer(pCell);
}
void CTimerNr::PauseTimer(UINT nTimer) {
  if (void* pCell = m_pEngine ? Cell(nTimer, false) : nullptr) m_pEngine->PauseTimer(pCell);
}
void CTimerNr::ResumeTimer(UINT nTimer) {
  if (void* pCell = m_pEngine ? Cell(nTimer, false) : nullptr) m_pEngine->ResumeTimer(pCell);
}
bool CTimerNr::IsTimerSet(UINT nTimer) {
  void* pCell = m_pEngine ? Cell(nTimer, false) : nullptr;
  return pCell && m_pEngine->IsTimerSet(pCell);
}

namespace Ng::Synchronization {

// Built on the first call; C++ makes simultaneous first calls wait for that one construction.
CSynchronization& CSynchronization::GetInstance() {
  static CSynchronization s_instance;
  return s_instance;
}

}  // namespace Ng::Synchronization

}  // namespace Zel
