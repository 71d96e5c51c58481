// The timers of the test engines, named by small numbers. The engines arm
// and kill them under their own lock; a due timer reaches the handler on the
// timer thread with no lock of the timers' held, so the handler may take
// the engine's lock. Tests drive a fake with a clock of their own.
#pragma once

#include <cstdint>

#include "afx/afxmt.h"
#include "base/timerqueue.h"

class ITestTimerHandler {
 public:
  virtual void OnTestTimer(uint32_t nTimer) = 0;

 protected:
  ~ITestTimerHandler() = default;
};

class ITestTimers {
 public:
  virtual ~ITestTimers() = default;
  // Starts delivering due timers to the handler; every timer is cleared.
  virtual void Start(ITestTimerHandler* pHandler) = 0;
  // Stops delivering and waits until no delivery runs. Never call it with a
  // lock held that the handler takes.
  virtual void Stop() = 0;
  virtual void SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic) = 0;
  virtual void KillTimer(uint32_t nTimer) = 0;
  virtual void KillAllTimers() = 0;
};

// The timers on a timer queue with a thread of its own.
class CQueueTestTimers : public ITestTimers {
 public:
  explicit CQueueTestTimers(ITickSource* pTicks = nullptr) : m_queue(pTicks) {}
  ~CQueueTestTimers() override { Stop(); }

  void Start(ITestTimerHandler* pHandler) override;
  void Stop() override;
  void SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic) override;
  void KillTimer(uint32_t nTimer) override;
  void KillAllTimers() override;

 private:
  static void OnQueue(void* pSelf);

  CTimerQueue m_queue;
  CCriticalSection m_lock;  // serialises the queue's timer operations
  ITestTimerHandler* m_pHandler = nullptr;
};
