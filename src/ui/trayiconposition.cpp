#include "ui/trayiconposition.h"

#include <commctrl.h>

#include <cstring>

namespace {

// The toolbar's button record and the notification entry at its item data,
// as a shell of either word size lays them out.
struct TShellLayout {
  SIZE_T nButtonSize;      // TBBUTTON
  SIZE_T nDataOffset;      // of dwData in TBBUTTON
  SIZE_T nPointerSize;     // of dwData and of the entry's window handle
};
constexpr TShellLayout kShell32 = {20, 12, 4};
constexpr TShellLayout kShell64 = {32, 16, 8};
constexpr SIZE_T kBlockSize = 32;  // the larger of a button record and a rectangle

bool IsWow64(HANDLE hProcess) {
  BOOL bWow64 = FALSE;
  return IsWow64Process(hProcess, &bWow64) && bWow64;
}

// A 64-bit shell on a 64-bit system: the process is not under WOW64 there.
const TShellLayout& ShellLayout(HANDLE hShell) {
  const bool bWe64 = sizeof(void*) == 8;
  if (bWe64) return IsWow64(hShell) ? kShell32 : kShell64;
  return IsWow64(GetCurrentProcess()) && !IsWow64(hShell) ? kShell64 : kShell32;
}

unsigned long long ReadPointer(const unsigned char* pBytes, SIZE_T nSize) {
  unsigned long long nValue = 0;
  std::memcpy(&nValue, pBytes, nSize);  // little-endian: the low bytes first
  return nValue;
}

struct TFindChild {
  const char* pszClass;
  HWND hFound;
};

BOOL CALLBACK MatchChildClass(HWND hWnd, LPARAM lParam) {
  auto* pFind = reinterpret_cast<TFindChild*>(lParam);
  char szClass[64] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  if (std::strcmp(szClass, pFind->pszClass) != 0) return TRUE;
  pFind->hFound = hWnd;
  return FALSE;
}

HWND FindChildOfClass(HWND hParent, const char* pszClass) {
  TFindChild find = {pszClass, nullptr};
  EnumChildWindows(hParent, &MatchChildClass, reinterpret_cast<LPARAM>(&find));
  return find.hFound;
}

}  // namespace

CTrayIconPosition::CTrayIconPosition(LPCTSTR pszShellClass) : m_strShellClass(pszShellClass) {
  m_osVersion.dwOSVersionInfoSize = sizeof(m_osVersion);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&m_osVersion);
#pragma GCC diagnostic pop
}

void CTrayIconPosition::SetTuningValues(int nFirst, int nSecond, int nThird) {
  m_anTuning[0] = nFirst;
  m_anTuning[1] = nSecond;
  m_anTuning[2] = nThird;
}

void CTrayIconPosition::GetTuningValues(int& nFirst, int& nSecond, int& nThird) const {
  nFirst = m_anTuning[0];
  nSecond = m_anTuning[1];
  nThird = m_anTuning[2];
}

void CTrayIconPosition::Initialize(HWND hIconWnd, UINT nIconID) {
  m_hIconWnd = hIconWnd;
  m_nIconID = nIconID;
}

int CTrayIconPosition::GetPosition(POINT& point) {
  if (!m_hIconWnd || m_nIconID == 0xFFFFFFFF) return -1;
  RECT rect = {};
  const int nResult = LocateIcon(rect);
  point.x = rect.left + 4;
  point.y = rect.top + 6;
  return nResult;
}

HWND CTrayIconPosition::FindNotifyArea() const {
  const HWND hShell = FindWindowA(m_strShellClass, nullptr);
  if (!hShell) return nullptr;
  const HWND hNotify = FindChildOfClass(hShell, "TrayNotifyWnd");
  if (!hNotify) return nullptr;
  const HWND hToolbar = FindChildOfClass(hNotify, "ToolbarWindow32");
  return hToolbar ? hToolbar : hNotify;
}

int CTrayIconPosition::LocateIcon(RECT& rect) const {
  const HWND hArea = FindNotifyArea();
  if (!hArea) return 0;
  DWORD dwShellProcess = 0;
  GetWindowThreadProcessId(hArea, &dwShellProcess);
  if (!dwShellProcess) return 0;
  // Reserving, reading and releasing memory: no more than that is asked.
  const HANDLE hShell = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                    dwShellProcess);
  if (!hShell) return 0;
  const int nCount = int(SendMessageA(hArea, TB_BUTTONCOUNT, 0, 0));
  void* pRemote = VirtualAllocEx(hShell, nullptr, kBlockSize, MEM_COMMIT, PAGE_READWRITE);
  if (!pRemote || nCount <= 0) {
    if (pRemote) VirtualFreeEx(hShell, pRemote, 0, MEM_RELEASE);
    CloseHandle(hShell);
    return 0;
  }

  const TShellLayout& layout = ShellLayout(hShell);
  bool bFound = false;
  for (int nButton = 0; nButton < nCount; ++nButton) {
    unsigned char button[kBlockSize] = {};
    SIZE_T nRead = 0;
    SendMessageA(hArea, TB_GETBUTTON, WPARAM(nButton), reinterpret_cast<LPARAM>(pRemote));
    if (!ReadProcessMemory(hShell, pRemote, button, layout.nButtonSize, &nRead) || nRead < layout.nButtonSize) continue;
    const unsigned long long nData = ReadPointer(button + layout.nDataOffset, layout.nPointerSize);
    unsigned char entry[16] = {};
    const SIZE_T nEntrySize = layout.nPointerSize + sizeof(UINT);
    if (!ReadProcessMemory(hShell, reinterpret_cast<const void*>(static_cast<ULONG_PTR>(nData)), entry, nEntrySize,
                           &nRead) ||
        nRead < nEntrySize)
      continue;
    // Window handles carry 32 significant bits in either word size.
    const DWORD dwOwner = DWORD(ReadPointer(entry, layout.nPointerSize));
    if (dwOwner != DWORD(reinterpret_cast<ULONG_PTR>(m_hIconWnd))) continue;
    const BYTE byState = button[8];
    if (byState & TBSTATE_HIDDEN) break;
    RECT rcButton = {};
    SendMessageA(hArea, TB_GETITEMRECT, WPARAM(nButton), reinterpret_cast<LPARAM>(pRemote));
    if (!ReadProcessMemory(hShell, pRemote, &rcButton, sizeof rcButton, &nRead) || nRead < sizeof rcButton) continue;
    MapWindowPoints(hArea, HWND_DESKTOP, reinterpret_cast<POINT*>(&rcButton), 2);
    rect = rcButton;
    bFound = true;
    break;
  }
  if (!bFound && !GetWindowRect(hArea, &rect)) {
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    SetRect(&rect, cx - 40, cy - 20, cx, cy);
  }
  VirtualFreeEx(hShell, pRemote, 0, MEM_RELEASE);
  CloseHandle(hShell);
  return 1;
}
