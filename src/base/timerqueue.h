// CTimerQueue: one-shot and periodic timers of one owner, on a thread of
// the queue's own.
//
// A timer is named by four 32-bit words of the owner's choosing; setting a
// key that is armed re-arms it. When the earliest timer falls due, the
// thread calls the owner's callback, and the owner pulls the due timers
// with GetExpiredTimer, one key per call, under its own lock: all timer
// handling runs in the owner's code, on the queue's thread.
//
// Times are milliseconds of the queue's own 64-bit clock, which starts at 0
// when the queue starts and is built from a tick source (the system's tick
// count unless one is given), so it does not wrap.
//
// The timer operations (SetTimer to GetExpiredTimer) must be serialised by
// the owner, who takes one lock of its own around them and around the pull
// in its callback. The queue's lock guards only its clock and the next due
// time; it is never held while the callback runs. Lock order: the owner's
// lock, then the queue's. Stop waits for the thread, which may be blocked in
// the callback on the owner's lock: never stop the queue holding that lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "afx/afxmt.h"
#include "os/os.h"
#include "base/ticksource.h"
#include "base/timertables.h"

// Called by the queue's thread instead of a callback.
class ITimerHandler {
 public:
  virtual void OnTimer() = 0;

 protected:
  ~ITimerHandler() = default;
};

// One timer: its four key words are key.m_anWord.
typedef TTimerRecord<CMemDbsMWData<4>, ITimerHandler> TTimerEntry;

class CTimerQueue {
 public:
  typedef void (*TCallback)(void* pUserData);

  explicit CTimerQueue(ITickSource* pTicks = nullptr);
  // Constructed and started.
  CTimerQueue(TCallback pCallback, void* pUserData, ITickSource* pTicks = nullptr);
  explicit CTimerQueue(ITimerHandler* pHandler, ITickSource* pTicks = nullptr);
  CTimerQueue(const CTimerQueue&) = delete;
  CTimerQueue& operator=(const CTimerQueue&) = delete;
  ~CTimerQueue();

  // Starts the thread, clearing every timer and the clock; nothing when
  // started. A thread that cannot start is logged, and the queue stays stopped.
  void Start(TCallback pCallback, void* pUserData);
  void Start(ITimerHandler* pHandler);
  // Ends the thread and waits for it; the timers stay. Nothing when stopped.
  void Stop();
  void Close() { Stop(); }
  bool IsStarted() const { return m_bStarted; }

  // Arms a new timer, or re-arms the one with this key (it keeps its handler).
  void SetTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4, uint32_t nDelayMs,
                bool bPeriodic);
  void SetTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4, uint32_t nDelayMs,
                ITimerHandler* pHandler, bool bPeriodic);
  // These do nothing for a key without a timer.
  void KillTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4);
  // Re-arms with the timer's own interval from now.
  void RestartTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4);
  // Disarms an armed timer, keeping the time it had left (a paused timer
  // stays paused).
  void PauseTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4);
  // Re-arms a paused timer with the time it had left (an armed one is left alone).
  void ResumeTimer(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4);
  // True while a timer with the key exists, armed or paused.
  bool IsTimerSet(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4);
  void KillAllTimers();
  // The key of the earliest armed timer when it is due: it is then re-armed
  // one interval after its due time (periodic) or removed (one-shot).
  bool GetExpiredTimer(uint32_t& nKey1, uint32_t& nKey2, uint32_t& nKey3, uint32_t& nKey4);

  void GetMemoryStats(TBlockPoolStats& dueNodes, TBlockPoolStats& dueRecords, TBlockPoolStats& keyNodes,
                      TBlockPoolStats& keyRecords) const;

 private:
  typedef CMemDbsMWData<4> TTimerKey;

  static unsigned Run(void* pSelf);
  uint64_t GetMilliseconds();
  // True when a timer is armed and the clock has reached its due time.
  bool IsTargetDue();
  bool StartThread();
  static TTimerKey MakeKey(uint32_t nKey1, uint32_t nKey2, uint32_t nKey3, uint32_t nKey4) {
    return TTimerKey{{nKey1, nKey2, nKey3, nKey4}};
  }
  // Points the thread at the earliest armed timer (or at none), waking it
  // to recompute its wait unless it will do so anyway.
  void UpdateTarget(bool bWake = true);

  TCallback m_pCallback = nullptr;
  void* m_pUserData = nullptr;
  ITimerHandler* m_pCurrentHandler = nullptr;
  ITimerHandler* m_pDefaultHandler = nullptr;
  bool m_bStarted = false;
  CTickClock m_clock;  // under m_lock
  CTimerTables<CMemDbsMW<4>, ITimerHandler> m_timers;
  CCriticalSection m_lock;
  bool m_bNextDue = false;
  uint64_t m_nNextDue = 0;
  CEvent m_event;  // auto-reset
  std::atomic<bool> m_bStop{false};
  Zel::Os::CThread m_thread;
};
