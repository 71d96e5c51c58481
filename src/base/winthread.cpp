/*
 * Starts threads whose handle the caller owns until WaitAndCloseThread has seen them end.
 */
#include "base/winthread.h"

#include <process.h>

HANDLE BeginThread(unsigned(__stdcall* pProc)(void*), void* pArg, unsigned nStackBytes) {
  // _beginthreadex reports failure as 0, which becomes the null handle, and leaves closing a valid
  // handle to the caller.
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, nStackBytes, pProc, pArg, 0, nullptr));
}

bool WaitAndCloseThread(HANDLE& hThread, DWORD dwTimeoutMs) {
  if (!hThread) return false;
  if (WaitForSingleObject(hThread, dwTimeoutMs) != WAIT_OBJECT_0) return false;
  CloseHandle(hThread);
  hThread = nullptr;
  return true;
}

bool WaitAndCloseThread(HANDLE& hThread) { return WaitAndCloseThread(hThread, INFINITE); }
