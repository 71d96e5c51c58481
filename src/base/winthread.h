// Starting and joining worker threads by handle (Windows builds only).
#pragma once

#include <windows.h>

// Starts pProc(pArg) through the run-time library (stack 0: the default);
// the handle, or null on failure with the reason in the thread's last error.
HANDLE BeginThread(unsigned(__stdcall* pProc)(void*), void* pArg, unsigned nStackBytes);

// Waits for the thread; when it has ended, closes the handle, clears the
// reference and returns true. False at once for a null handle, and on a
// time-out or failed wait (the handle is then kept).
bool WaitAndCloseThread(HANDLE& hThread, DWORD dwTimeoutMs);
bool WaitAndCloseThread(HANDLE& hThread);
