// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "app/system_facts.h"

#include <iphlpapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <vector>

namespace {

// Set while the program's static objects are initialised, before main. Another file's static
// initialiser may run earlier and would not see it yet.
const CTime g_processStart = CTime::GetCurrentTime();

}  // namespace

CTime GetProcessStartTime() { return g_processStart; }

CString GetModulePath(bool bFullPath) {
  char szPath[MAX_PATH * 2] = {};
  const DWORD nLength = GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
  // A path that fills the buffer was cut short, so it counts as a failure instead of being
  // returned incomplete.
  if (nLength == 0 || nLength >= sizeof(szPath)) return CString();
  const CString path(szPath);
  return bFullPath ? path : path.Mid(path.ReverseFind('\\') + 1);
}

CString GetProgramFolder() {
  const CString path = GetModulePath(true);
  const int nSlash = path.ReverseFind('\\');
  // The trailing backslash stays, so a file name can be appended directly.
  return nSlash < 0 ? CString() : path.Left(nSlash + 1);
}

CString GetComputerNameText() {
  char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD nSize = sizeof(szName);
  return GetComputerNameA(szName, &nSize) ? CString(szName) : CString();
}

CString GetUserNameText() {
  char szName[80] = {};
  DWORD nSize = sizeof(szName);
  // A name that does not fit into 80 characters with its terminator also gives "Unknown".
  return GetUserNameA(szName, &nSize) ? CString(szName) : CString("Unknown");
}

CString GetLocalIpAddressText() {
  WSADATA data;
  // Each successful WSAStartup needs its WSACleanup, so from here on there is only one way out.
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return "Unresolved";
  CString address = "Unresolved";
  const CString name = GetComputerNameText();
  const hostent* pHost = name.IsEmpty() ? nullptr : gethostbyname(name);
  if (pHost && pHost->h_addrtype == AF_INET && pHost->h_addr_list && pHost->h_addr_list[0]) {
    // Read as unsigned, or 192 would print as -64. The host entry belongs to Winsock, so it is
    // formatted before the cleanup.
    const auto* p = reinterpret_cast<const unsigned char*>(pHost->h_addr_list[0]);
    address.Format("%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
  }
  WSACleanup();
  return address;
}

CString FormatMacAddress(char chSeparator) {
  ULONG nSize = 0;
  // The first call only asks for the size. If the table grows before the second call, that one
  // fails and the result is empty.
  if (GetIfTable(nullptr, &nSize, FALSE) != ERROR_INSUFFICIENT_BUFFER) return CString();
  std::vector<BYTE> buffer(nSize);
  auto* pTable = reinterpret_cast<MIB_IFTABLE*>(buffer.data());
  if (GetIfTable(pTable, &nSize, FALSE) != NO_ERROR) return CString();
  const MIB_IFROW* pTaken = nullptr;
  for (DWORD i = 0; i < pTable->dwNumEntries; ++i) {
    const MIB_IFROW& row = pTable->table[i];
    // The description need not end in a zero within dwDescrLen, so its length is bounded by both.
    const CString description(reinterpret_cast<const char*>(row.bDescr), int(strnlen(reinterpret_cast<const char*>(row.bDescr), row.dwDescrLen)));
    if (row.dwType != MIB_IF_TYPE_ETHERNET || row.dwPhysAddrLen != 6 || description.GetLength() < 12 ||
        description.Left(12).CompareNoCase("wan miniport") == 0)
      continue;
    // The first suitable row is held as a fallback, and the first one with status 5 replaces it
    // and ends the search. With statuses 0, 5, 5 the second row is taken.
    if (!pTaken || (pTaken->dwOperStatus != 5 && row.dwOperStatus == 5)) pTaken = &row;
    if (pTaken->dwOperStatus == 5) break;
  }
  if (!pTaken) return CString();
  CString text;
  for (int i = 0; i < 6; ++i) {
    // A separator of 0 gives twelve digits in a row, "001A2B3C4D5E"; '-' gives
    // "00-1A-2B-3C-4D-5E".
    if (i > 0 && chSeparator) text += chSeparator;
    text.AppendFormat("%02X", pTaken->bPhysAddr[i]);
  }
  return text;
}

bool GetOsVersion(DWORD& nPlatform, DWORD& nMajor, DWORD& nMinor, DWORD& nBuild) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // From Windows 8.1 on, the version reported depends on what the program's manifest declares
  // support for. On failure the caller's variables stay untouched.
  if (!GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
  nPlatform = info.dwPlatformId;
  nMajor = info.dwMajorVersion;
  nMinor = info.dwMinorVersion;
  nBuild = info.dwBuildNumber;
  return true;
}

bool GetShellDocVersion(DWORD& nMajor, DWORD& nMinor, DWORD& nBuild) {
  nMajor = nMinor = nBuild = 0;
  char szSystem[MAX_PATH] = {};
  const UINT nLength = GetSystemDirectoryA(szSystem, sizeof(szSystem));
  if (nLength == 0 || nLength >= sizeof(szSystem)) return false;
  // The full path makes sure the system's copy is loaded and not one found elsewhere on the search
  // path.
  HMODULE hModule = LoadLibraryA(CString(szSystem) + "\\shdocvw.dll");
  if (!hModule) return false;
  bool bRead = false;
  // The step through void (*)() avoids the compiler's warning about casts between unlike function
  // types.
  auto pfnGetVersion = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void (*)()>(GetProcAddress(hModule, "DllGetVersion")));
  if (pfnGetVersion) {
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof(info);
    if (SUCCEEDED(pfnGetVersion(&info))) {
      nMajor = info.dwMajorVersion;
      nMinor = info.dwMinorVersion;
      nBuild = info.dwBuildNumber;
      bRead = true;
    }
  }
  FreeLibrary(hModule);
  return bRead;
}

bool GetSystemUpTime(CTimeSpan& upTime) {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  if (!QueryPerformanceCounter(&counter) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
    return false;
  // The counter runs from system start; whole division drops the fraction. At 10000000 ticks a
  // second, 36000000000 ticks make 3600 s.
  upTime = CTimeSpan(counter.QuadPart / frequency.QuadPart);
  return true;
}

CString FormatUpTime(const CTimeSpan& span) {
  CString text;
  // Hours, minutes and seconds are what remains after the days: 93784 s gives "1 days 02:03:04".
  text.Format("%lld days %02ld:%02ld:%02ld", static_cast<long long>(span.GetDays()), long(span.GetHours()),
              long(span.GetMinutes()), long(span.GetSeconds()));
  return text;
}

bool GetFileByteSum(LPCTSTR pszPath, uint32_t& nSum) {
  nSum = 0;
  // Sharing everything lets a running executable or a file open elsewhere be read.
  HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  unsigned char buffer[1024];
  DWORD nRead = 0;
  bool bAny = false;
  while (ReadFile(hFile, buffer, sizeof(buffer), &nRead, nullptr) && nRead > 0) {
    bAny = true;
    // The sum wraps at 2^32 and ignores order: bytes 1, 2 and 2, 1 both give 3. An empty file
    // leaves bAny false and counts as failure.
    for (DWORD i = 0; i < nRead; ++i) nSum += buffer[i];
  }
  CloseHandle(hFile);
  return bAny;
}

uint32_t GetExecutableByteSum() {
  uint32_t nSum = 0;
  // The result is not checked: an executable that cannot be opened gives 0.
  GetFileByteSum(GetModulePath(true), nSum);
  return nSum;
}
