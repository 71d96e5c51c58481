/*
 * Goes from window to process id to a briefly opened handle to the image path; failure on the way
 * gives an empty string, which CApiPermissions::Get denies.
 */
#include "desktopapi/client_process.h"

CString ExecutablePathOfWindow(HWND hWnd) {
  DWORD dwProcessId = 0;
  if (!hWnd || !GetWindowThreadProcessId(hWnd, &dwProcessId) || dwProcessId == 0) return CString();
  HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
  if (!hProcess) return CString();
  char szPath[MAX_PATH * 4];
  DWORD dwLength = DWORD(sizeof szPath);
  const BOOL bOk = QueryFullProcessImageNameA(hProcess, 0, szPath, &dwLength);
  CloseHandle(hProcess);
  return bOk ? CString(szPath, int(dwLength)) : CString();
}
