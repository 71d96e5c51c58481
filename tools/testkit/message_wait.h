// Waiting on a thread that owns windows: its messages are dispatched while
// the condition is polled, so the windows' notifications keep coming.
#pragma once

#include <windows.h>

#include <cstdint>

#include "testkit/wait.h"

namespace testkit {

// Dispatches this thread's messages and polls the condition until it holds
// (true) or the deadline passes (false).
template <class TCondition>
bool PumpMessagesUntil(TCondition condition, uint32_t nDeadlineMs = kDeadlineMs) {
  const DWORD dwStart = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (condition()) return true;
    if (GetTickCount() - dwStart > nDeadlineMs || g_bWaitsAbandoned) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

}  // namespace testkit
