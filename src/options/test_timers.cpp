/*
 * Delivers due timers from a timer queue to a handler. m_lock guards the queue's timers and the
 * handler pointer, but not the handler's own run.
 */
#include "options/test_timers.h"

void CQueueTestTimers::Start(ITestTimerHandler* pHandler) {
  Stop();
  {
    CSingleLock lock(&m_lock, TRUE);
    m_pHandler = pHandler;
    m_queue.KillAllTimers();
  }
  m_queue.Start(&CQueueTestTimers::OnQueue, this);
}

void CQueueTestTimers::Stop() {
  // Stopped before m_lock is taken: OnQueue needs that lock to finish, so waiting for it with the
  // lock held would deadlock.
  m_queue.Stop();
  CSingleLock lock(&m_lock, TRUE);
  m_queue.KillAllTimers();
}

void CQueueTestTimers::SetTimer(uint32_t nTimer, uint32_t nDelayMs, bool bPeriodic) {
  CSingleLock lock(&m_lock, TRUE);
  m_queue.SetTimer(nTimer, 0, 0, 0, nDelayMs, bPeriodic);
}

void CQueueTestTimers::KillTimer(uint32_t nTimer) {
  CSingleLock lock(&m_lock, TRUE);
  m_queue.KillTimer(nTimer, 0, 0, 0);
}

void CQueueTestTimers::KillAllTimers() {
  CSingleLock lock(&m_lock, TRUE);
  m_queue.KillAllTimers();
}

void CQueueTestTimers::OnQueue(void* pSelf) {
  auto* pThis = static_cast<CQueueTestTimers*>(pSelf);
  // One wake-up may find several due timers, so it drains them all.
  for (;;) {
    uint32_t anKey[4] = {};
    ITestTimerHandler* pHandler;
    {
      CSingleLock lock(&pThis->m_lock, TRUE);
      if (!pThis->m_queue.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3])) return;
      pHandler = pThis->m_pHandler;
    }
    if (pHandler) pHandler->OnTestTimer(anKey[0]);
  }
}
