// Calls made later on a thread of their own, in the order posted, with no
// lock held: what a callback must not do under the lock its caller holds
// (waiting before a retry) or inside a transition (reporting back to it).
#pragma once

#include <deque>
#include <functional>

#include "afx/afxmt.h"
#include "os/os.h"

class CDeferredCalls {
 public:
  CDeferredCalls() = default;
  ~CDeferredCalls() { Stop(); }
  CDeferredCalls(const CDeferredCalls&) = delete;
  CDeferredCalls& operator=(const CDeferredCalls&) = delete;

  bool Start();
  // Ends the thread after the call under way; calls not yet made are dropped.
  void Stop();
  // False, with nothing queued, when the thread is not running.
  bool Post(std::function<void()> fnCall);

 private:
  static unsigned Run(void* pSelf);

  CCriticalSection m_lock;
  std::deque<std::function<void()>> m_calls;
  bool m_bStop = false;
  bool m_bStarted = false;
  Zel::Os::CEvent m_work;
  Zel::Os::CThread m_thread;
};
