// Mutex and event as kernel objects, so that their handles can be waited on
// together with others and named ones are shared between processes.
#include "afx/afxmt.h"

struct CMutex::TState {};
struct CEvent::TState {};

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName) {
  m_hObject = CreateMutexA(nullptr, bInitiallyOwn, lpszName);
}

CMutex::~CMutex() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CMutex::Lock(DWORD dwTimeout) {
  // An abandoned mutex (its owner ended without releasing it) is owned now.
  const DWORD dwResult = WaitForSingleObject(m_hObject, dwTimeout);
  return dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED;
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName) {
  m_hObject = CreateEventA(nullptr, bManualReset, bInitiallyOwn, lpszName);
}

CEvent::~CEvent() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }

BOOL CEvent::Lock(DWORD dwTimeout) { return WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0; }
