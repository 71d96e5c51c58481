// A push-model timer engine beside the timer queue: Zel::CTimer names each
// timer by an object pointer and calls the timer's handler itself, on its
// own thread, under one lock object that its owner hands it at start. Every
// call of its operations must hold that lock; Stop must not.
//
// Zel::CTimerRef and Zel::CTimerNr are handler bases that name their timers
// by object pointers or by numbers; Zel::CStaticTimer is a process-wide
// engine; Zel::Ng::Synchronization::CSynchronization a process-wide lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxsingleton.h"
#include "afx/afxtempl.h"
#include "os/os.h"
#include "base/ticksource.h"
#include "base/timertables.h"

namespace Zel {

class CTimerItf {
 public:
  virtual void OnTimer(void* pKey) = 0;

 protected:
  ~CTimerItf() = default;
};

class CTimer {
 public:
  explicit CTimer(ITickSource* pTicks = nullptr);
  // Constructed and started.
  explicit CTimer(CSyncObject* pLock, ITickSource* pTicks = nullptr);
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;
  ~CTimer();

  // Takes the lock object, starts the thread when there is none, and clears
  // the timers and the clock.
  void Start(CSyncObject* pLock);
  // Ends the thread (waiting for it) and clears the timers.
  void Stop();

  // Every operation below does nothing before the first start. A re-armed
  // timer takes the new handler.
  void SetTimer(CTimerItf* pHandler, void* pKey, uint32_t nDelayMs, bool bPeriodic);
  void KillTimer(void* pKey);
  void RestartTimer(void* pKey);
  void PauseTimer(void* pKey);
  void ResumeTimer(void* pKey);
  bool IsTimerSet(void* pKey);
  void KillAllTimers();
  // Kills every timer whose handler is the given one.
  void KillTimersOf(CTimerItf* pHandler);

 private:
  typedef CTimerTables<CMemDbsPtr, CTimerItf> TTimers;

  static unsigned Run(void* pSelf);
  uint64_t GetMilliseconds() { return m_clock.Read(); }
  void FireEarliest();
  // Points the thread at the earliest armed timer.
  void UpdateTarget();

  std::atomic<CSyncObject*> m_pLock{nullptr};
  CTickClock m_clock;
  TTimers m_timers;
  // Written under the owner's lock; the thread reads them under it too.
  bool m_bNextDue = false;
  uint64_t m_nNextDue = 0;
  CEvent m_event;  // auto-reset
  std::atomic<bool> m_bStop{false};
  Os::CThread m_thread;
};

// Names timers by object pointers and handles them itself; a derived class
// supplies OnTimer. Destroying it kills its timers (under the engine's lock).
class CTimerRef : public CTimerItf {
 public:
  explicit CTimerRef(CTimer* pEngine = nullptr) : m_pEngine(pEngine) {}
  CTimerRef(const CTimerRef&) = delete;
  CTimerRef& operator=(const CTimerRef&) = delete;
  virtual ~CTimerRef();

  void SetEngine(CTimer* pEngine) { m_pEngine = pEngine; }
  void SetTimer(void* pKey, uint32_t nDelayMs, bool bPeriodic);
  void KillTimer(void* pKey);
  void RestartTimer(void* pKey);
  void PauseTimer(void* pKey);
  void ResumeTimer(void* pKey);

 protected:
  CTimer* m_pEngine;
};

// Names timers by numbers: each number has a heap cell whose address is the
// key. A derived class supplies OnTimer(number).
class CTimerNr : public CTimerItf {
 public:
  explicit CTimerNr(CTimer* pEngine = nullptr) : m_pEngine(pEngine) {}
  CTimerNr(const CTimerNr&) = delete;
  CTimerNr& operator=(const CTimerNr&) = delete;
  virtual ~CTimerNr();

  void SetEngine(CTimer* pEngine) { m_pEngine = pEngine; }
  void SetTimer(UINT nTimer, uint32_t nDelayMs, bool bPeriodic);
  void KillTimer(UINT nTimer);
  void RestartTimer(UINT nTimer);
  void PauseTimer(UINT nTimer);
  void ResumeTimer(UINT nTimer);
  bool IsTimerSet(UINT nTimer);

  virtual void OnTimer(UINT nTimer) = 0;

 private:
  void OnTimer(void* pKey) final { OnTimer(*static_cast<UINT*>(pKey)); }
  // The cell of a number, made when asked and missing; null otherwise.
  void* Cell(UINT nTimer, bool bMake);

  CTimer* m_pEngine;
  CMap<UINT, UINT, void*, void*> m_cells;
};

// A process-wide engine, idle until someone starts it; destroying the
// singleton stops it.
class CStaticTimer : public CSingleton<CStaticTimer> {
 public:
  CTimer& GetTimer() { return m_timer; }

 private:
  friend class CSingleton<CStaticTimer>;
  CStaticTimer() = default;

  CTimer m_timer;
};

namespace Ng::Synchronization {

// A process-wide critical section, built on first use and destroyed at exit.
class CSynchronization : public CCriticalSection {
 public:
  static CSynchronization& GetInstance();
};

}  // namespace Ng::Synchronization

}  // namespace Zel
