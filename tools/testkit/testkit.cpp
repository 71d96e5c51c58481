#include "testkit.h"

#include <algorithm>

#include "testkit/wait.h"

namespace testkit {

std::string ModuleDirectory() {
  char szPath[MAX_PATH];
  DWORD nLength = GetModuleFileNameA(nullptr, szPath, MAX_PATH);
  std::string path(szPath, nLength);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

bool CreateDirectories(const std::string& path) {
  for (size_t nPos = path.find_first_of("\\/", 3); nPos != std::string::npos;
       nPos = path.find_first_of("\\/", nPos + 1)) {
    CreateDirectoryA(path.substr(0, nPos).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
  DWORD dwAttributes = GetFileAttributesA(path.c_str());
  return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The enumerations' one callback (it must have the system's calling
// convention, which a lambda does not get on 32-bit Windows).
BOOL CALLBACK AddWindow(HWND hWnd, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::vector<HWND> ThreadWindows(DWORD dwThreadId) {
  std::vector<HWND> windows;
  EnumThreadWindows(dwThreadId, AddWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::vector<HWND> ChildWindows(HWND hParent) {
  std::vector<HWND> windows;
  EnumChildWindows(hParent, AddWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

HWND FindProcessWindow(DWORD dwProcessId, const std::function<bool(HWND)>& fnAccept) {
  for (HWND hWnd : TopLevelWindows()) {
    DWORD dwOwner = 0;
    GetWindowThreadProcessId(hWnd, &dwOwner);
    if (dwOwner == dwProcessId && IsWindowVisible(hWnd) && fnAccept(hWnd)) return hWnd;
  }
  return nullptr;
}

HWND WaitForProcessWindow(HANDLE hProcess, DWORD dwProcessId, const char* pszTitle,
                          DWORD dwTimeoutMs) {
  const DWORD dwStart = GetTickCount();
  WaitForInputIdle(hProcess, g_bWaitsAbandoned ? 0 : dwTimeoutMs);
  for (;;) {
    HWND hFound = FindProcessWindow(dwProcessId, [pszTitle](HWND hWnd) {
      char szTitle[256] = "";
      GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
      return lstrcmpA(szTitle, pszTitle) == 0;
    });
    if (hFound) return hFound;
    if (GetTickCount() - dwStart >= dwTimeoutMs || g_bWaitsAbandoned) return nullptr;
    // Polling is the only way to see another process's window appear; the
    // wait doubles as the check that the process is still alive.
    if (WaitForSingleObject(hProcess, 50) == WAIT_OBJECT_0) return nullptr;
  }
}

size_t CountColours(const TCapturedImage& image) {
  std::vector<DWORD> aSorted(image.aPixels);
  for (DWORD& dwPixel : aSorted) dwPixel &= 0x00FFFFFF;
  std::sort(aSorted.begin(), aSorted.end());
  return std::unique(aSorted.begin(), aSorted.end()) - aSorted.begin();
}

}  // namespace testkit
