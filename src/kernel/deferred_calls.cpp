/*
 * Runs posted calls on one worker thread: Post appends under m_lock and signals m_work, and Run
 * drains the queue, releasing m_lock before each call so that the call may itself post.
 */
#include "kernel/deferred_calls.h"

bool CDeferredCalls::Start() {
  CSingleLock lock(&m_lock, TRUE);
  if (m_bStarted) return true;
  m_bStop = false;
  m_bStarted = m_thread.Start(Run, this);
  return m_bStarted;
}

void CDeferredCalls::Stop() {
  {
    CSingleLock lock(&m_lock, TRUE);
    if (!m_bStarted) return;
    m_bStop = true;
    m_calls.clear();
  }
  // Set after m_bStop, so that a worker waiting on an empty queue wakes, sees the flag and
  // returns; otherwise Join would not end.
  m_work.Set();
  m_thread.Join();
  CSingleLock lock(&m_lock, TRUE);
  m_bStarted = false;
}

bool CDeferredCalls::Post(std::function<void()> fnCall) {
  {
    CSingleLock lock(&m_lock, TRUE);
    if (!m_bStarted || m_bStop) return false;
    m_calls.push_back(std::move(fnCall));
  }
  m_work.Set();
  return true;
}

unsigned CDeferredCalls::Run(void* pSelf) {
  CDeferredCalls& calls = *static_cast<CDeferredCalls*>(pSelf);
  for (;;) {
    calls.m_work.Wait();
    for (;;) {
      std::function<void()> fnCall;
      {
        CSingleLock lock(&calls.m_lock, TRUE);
        if (calls.m_bStop) return 0;
        if (calls.m_calls.empty()) break;
        fnCall = std::move(calls.m_calls.front());
        calls.m_calls.pop_front();
      }
      fnCall();
    }
  }
}
