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

struct TWindowSearch {
  DWORD dwProcessId;
  const char* pszTitle;
  HWND hFound;
};

BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM lParam) {
  auto* pSearch = reinterpret_cast<TWindowSearch*>(lParam);
  DWORD dwProcessId = 0;
  GetWindowThreadProcessId(hWnd, &dwProcessId);
  char szTitle[256] = "";
  GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
  if (dwProcessId == pSearch->dwProcessId && IsWindowVisible(hWnd) &&
      lstrcmpA(szTitle, pSearch->pszTitle) == 0) {
    pSearch->hFound = hWnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND WaitForProcessWindow(HANDLE hProcess, DWORD dwProcessId, const char* pszTitle,
                          DWORD dwTimeoutMs) {
  const DWORD dwStart = GetTickCount();
  WaitForInputIdle(hProcess, g_bWaitsAbandoned ? 0 : dwTimeoutMs);
  for (;;) {
    TWindowSearch search = {dwProcessId, pszTitle, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.hFound) return search.hFound;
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
