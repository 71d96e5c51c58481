/*
 * Looks up CancelIoEx once and keeps the pointer; true means only that the function exists, even
 * if nothing was pending to cancel.
 */
#include "net/cancel_pending_io.h"

bool CancelPendingIo(SOCKET s, OVERLAPPED* pOverlapped) {
  typedef BOOL(WINAPI * TCancelIoEx)(HANDLE, LPOVERLAPPED);
  static const TCancelIoEx pfnCancelIoEx = reinterpret_cast<TCancelIoEx>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CancelIoEx")));
  if (pfnCancelIoEx == nullptr) return false;
  pfnCancelIoEx(reinterpret_cast<HANDLE>(s), pOverlapped);
  return true;
}
