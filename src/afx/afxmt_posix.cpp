// Mutex and event on the operating-system seam, for systems without kernel
// objects of their own.
#include "afx/afxmt.h"

using Zel::Os::CLock;
using Zel::Os::CThread;

// A recursive mutex that can be waited on with a time-out: the owner and its
// recursion count are guarded by a plain lock, and a waiter sleeps on an
// auto-reset event that every final release sets.
struct CMutex::TState {
  CLock guard;
  Zel::Os::CEvent released;
  uint32_t nOwner = 0;
  uint32_t nDepth = 0;
};

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName) : m_pState(new TState) {
  ASSERT(lpszName == nullptr);
  (void)lpszName;
  if (bInitiallyOwn) Lock(0);
}

CMutex::~CMutex() { delete m_pState; }

BOOL CMutex::Lock(DWORD dwTimeout) {
  const uint32_t nSelf = CThread::CurrentId();
  const uint32_t nStart = Zel::Os::TickCountMs();
  for (;;) {
    m_pState->guard.Lock();
    if (m_pState->nDepth == 0 || m_pState->nOwner == nSelf) {
      m_pState->nOwner = nSelf;
      ++m_pState->nDepth;
      m_pState->guard.Unlock();
      return TRUE;
    }
    m_pState->guard.Unlock();
    uint32_t nWait = dwTimeout;
    if (dwTimeout != INFINITE) {
      const uint32_t nSpent = Zel::Os::TickCountMs() - nStart;
      if (nSpent >= dwTimeout) return FALSE;
      nWait = dwTimeout - nSpent;
    }
    // A release between the test above and this wait leaves the event set,
    // so the wait returns at once and the test runs again.
    m_pState->released.Wait(nWait);
  }
}

BOOL CMutex::Unlock() {
  const uint32_t nSelf = CThread::CurrentId();
  m_pState->guard.Lock();
  if (m_pState->nDepth == 0 || m_pState->nOwner != nSelf) {
    m_pState->guard.Unlock();
    return FALSE;
  }
  const bool bReleased = --m_pState->nDepth == 0;
  if (bReleased) m_pState->nOwner = 0;
  m_pState->guard.Unlock();
  if (bReleased) m_pState->released.Set();
  return TRUE;
}

struct CEvent::TState {
  explicit TState(bool bManualReset, bool bSignalled) : event(bManualReset, bSignalled) {}
  Zel::Os::CEvent event;
};

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName)
    : m_pState(new TState(bManualReset != FALSE, bInitiallyOwn != FALSE)) {
  ASSERT(lpszName == nullptr);
  (void)lpszName;
}

CEvent::~CEvent() { delete m_pState; }

BOOL CEvent::SetEvent() {
  m_pState->event.Set();
  return TRUE;
}

BOOL CEvent::ResetEvent() {
  m_pState->event.Reset();
  return TRUE;
}

BOOL CEvent::Lock(DWORD dwTimeout) { return m_pState->event.Wait(dwTimeout); }
