// Cancelling a socket's overlapped operations from any thread.
#pragma once

#include <winsock2.h>

// Cancels the operation of pOverlapped pending on the socket, or every one
// when it is null; the operations then complete as cancelled. False where
// the system cannot (the call is new in Vista, so it is looked up at run
// time; older systems complete a closed socket's operations themselves).
bool CancelPendingIo(SOCKET s, OVERLAPPED* pOverlapped = nullptr);
