#include "voice/frame_lock.h"

#include "afx/afxmt.h"

namespace {

bool IsSignalled(HANDLE hEvent) { return hEvent && WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0; }

}  // namespace

bool TryFrameLock(CSyncObject* pFrameLock) {
  if (!pFrameLock) return true;
  if (pFrameLock->m_hObject) {
    const DWORD dwResult = WaitForSingleObject(pFrameLock->m_hObject, 0);
    return dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED;
  }
  if (auto* pSection = dynamic_cast<CCriticalSection*>(pFrameLock)) return pSection->TryLock() != FALSE;
  return pFrameLock->Lock(0) != FALSE;
}

bool WaitForFrameLockOrStop(CSyncObject* pFrameLock, HANDLE hStop) {
  if (!pFrameLock) return !IsSignalled(hStop);
  if (pFrameLock->m_hObject) {
    if (!hStop) return pFrameLock->Lock(INFINITE) != FALSE;
    const HANDLE ah[2] = {pFrameLock->m_hObject, hStop};
    const DWORD dwResult = WaitForMultipleObjects(2, ah, FALSE, INFINITE);
    // An abandoned mutex (its owner ended holding it) is owned now.
    return dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED_0;
  }
  for (;;) {
    if (IsSignalled(hStop)) return false;
    if (TryFrameLock(pFrameLock)) return true;
    Sleep(1);
  }
}

void ReleaseFrameLock(CSyncObject* pFrameLock) {
  if (pFrameLock) pFrameLock->Unlock();
}
