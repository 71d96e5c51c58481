// Mutex and event as kernel objects, so that their handles can be waited on
// together with others and named ones are shared between processes.
//
// Each wait on a kernel object and each release is a call into the system
// (under Wine a round trip to its server), so a thread that already holds
// the mutex through Lock takes it again, and releases all but its last hold,
// by counting in the process. The kernel object stays the one truth: the
// count covers only holds nested inside a Lock that waited on it, and a
// hold taken by waiting on the handle directly is released by Unlock as
// before.
#include "afx/afxmt.h"

#include <atomic>
#include <cstdint>

namespace {

// A token per thread that is never reused, unlike thread ids: a thread that
// ended while holding the mutex leaves its token behind, and no later
// thread may take that for its own.
uint64_t ThreadToken() {
  static std::atomic<uint64_t> s_nNext{1};
  thread_local const uint64_t t_nToken = s_nNext.fetch_add(1);
  return t_nToken;
}

}  // namespace

struct CMutex::TState {
  std::atomic<uint64_t> nOwner{0};  // the holding thread's token, while it counts its holds
  uint32_t nDepth = 0;              // touched by that thread only
};
struct CEvent::TState {};

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName) : m_pState(new TState) {
  m_hObject = CreateMutexA(nullptr, bInitiallyOwn, lpszName);
}

CMutex::~CMutex() {
  if (m_hObject) CloseHandle(m_hObject);
  delete m_pState;
}

BOOL CMutex::Lock(DWORD dwTimeout) {
  const uint64_t nSelf = ThreadToken();
  if (m_pState->nOwner.load(std::memory_order_relaxed) == nSelf) {
    ++m_pState->nDepth;
    return TRUE;
  }
  // An abandoned mutex (its owner ended without releasing it) is owned now.
  const DWORD dwResult = WaitForSingleObject(m_hObject, dwTimeout);
  if (dwResult != WAIT_OBJECT_0 && dwResult != WAIT_ABANDONED) return FALSE;
  m_pState->nDepth = 1;
  m_pState->nOwner.store(nSelf, std::memory_order_relaxed);
  return TRUE;
}

BOOL CMutex::Unlock() {
  if (m_pState->nOwner.load(std::memory_order_relaxed) == ThreadToken()) {
    if (--m_pState->nDepth > 0) return TRUE;
    m_pState->nOwner.store(0, std::memory_order_relaxed);
  }
  return ReleaseMutex(m_hObject);
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName) {
  m_hObject = CreateEventA(nullptr, bManualReset, bInitiallyOwn, lpszName);
}

CEvent::~CEvent() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }

BOOL CEvent::Lock(DWORD dwTimeout) { return WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0; }
