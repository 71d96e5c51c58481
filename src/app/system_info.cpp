/*
 * Queries Windows, the registry and the performance counters for facts about the machine and
 * shapes the answers into text or figures. The system calls stay here, while FormatOsName,
 * ScaleMemoryFigure and ScaleDiskFigure do the naming and unit arithmetic on plain numbers.
 * GetProcessorName and GetProcessorMHz share one registry reader. No state passes between the
 * functions, so they can be called in any order.
 */
#include "app/system_info.h"

#include <windows.h>

#include <pdh.h>

#include <algorithm>
#include <cstring>

namespace {

const char kProcessorKey[] = "Hardware\\Description\\System\\CentralProcessor\\0";

// bKeyOpened separates a missing key from a missing or unusable value: GetProcessorName adds
// nothing in the first case and "unknown MHz" in the second. nMHz counts only when the result is
// true.
bool ReadProcessorMHz(DWORD& nMHz, bool& bKeyOpened) {
  HKEY hKey = nullptr;
  bKeyOpened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProcessorKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS;
  if (!bKeyOpened) return false;
  DWORD nType = 0;
  // The size goes in as the buffer's capacity, so a value longer than four bytes makes the query
  // fail instead of overrunning nMHz. The type test then rejects a short value that is not a
  // number.
  DWORD nSize = sizeof nMHz;
  const bool bRead = RegQueryValueExA(hKey, "~MHz", nullptr, &nType, reinterpret_cast<BYTE*>(&nMHz), &nSize) ==
                         ERROR_SUCCESS &&
                     nType == REG_DWORD;
  RegCloseKey(hKey);
  return bRead;
}

}  // namespace

CString CSystemInfo::GetOSName(bool bWithBuild) {
  OSVERSIONINFOA info = {};
  // GetVersionExA reads this size to learn which structure it was given and fails without it.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return CString();
  TOsVersion version;
  version.nPlatform = info.dwPlatformId;
  version.nMajor = info.dwMajorVersion;
  version.nMinor = info.dwMinorVersion;
  version.nBuild = info.dwBuildNumber;
  version.strServicePack = info.szCSDVersion;
  return FormatOsName(version, bWithBuild);
}

// Builds the text in three steps: family from the processor type, model from architecture and
// level, then the rate. Type 586, architecture 0, level 6 and 2400 MHz give "Intel Pentium
// (II/Pro) 2400 MHz".
CString CSystemInfo::GetProcessorName() {
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  CString name;
  switch (system.dwProcessorType) {
    case 386: name = "Intel 386"; break;
    case 486: name = "Intel 486"; break;
    case 586: name = "Intel Pentium"; break;
    case 4000: name = "MIPS"; break;
    case 21064: name = "Alpha"; break;
    default: name = "Unknown"; break;
  }
  const unsigned nLevel = system.wProcessorLevel;
  switch (system.wProcessorArchitecture) {
    case 0:
      if (nLevel == 6) name += " (II/Pro)";
      break;
    case 1:
      if (nLevel == 4) name += " R4000";
      break;
    case 2: {
      CString level;
      level.Format("%u", nLevel);
      name += level;
      break;
    }
    case 3: {
      const struct {
        unsigned nLevel;
        const char* pszModel;
      } models[] = {{1, " PPC 601"}, {3, " PPC 603"}, {4, " PPC 604"}, {6, " PPC 603+"}, {9, " PPC 604+"}, {20, " PPC 620"}};
      // A level that is not in the table adds no text.
      for (const auto& model : models)
        if (model.nLevel == nLevel) name += model.pszModel;
      break;
    }
    default:
      break;
  }
  DWORD nMHz = 0;
  bool bKeyOpened = false;
  const bool bRead = ReadProcessorMHz(nMHz, bKeyOpened);
  if (bKeyOpened) {
    if (bRead) {
      CString rate;
      rate.Format(" %lu MHz", static_cast<unsigned long>(nMHz));
      name += rate;
    } else {
      name += " unknown MHz";
    }
  }
  return name;
}

int CSystemInfo::GetProcessorMHz() {
  DWORD nMHz = 0;
  bool bKeyOpened = false;
  return ReadProcessorMHz(nMHz, bKeyOpened) ? int(nMHz) : -1;
}

double CSystemInfo::GetMemory(int nKind, int nUnit) {
  // nKind indexes the six figures below, so anything outside 0 to 5 must be turned away first.
  if (nKind < kTotalPhysical || nKind > kAvailableVirtual) return 0.0;
  uint64_t figures[6] = {};
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) {
    // The order must match EMemoryKind, with each total at an even index and its available figure
    // right after it; the final lookup relies on that. Clearing the lowest bit turns kind 3 into
    // 2, and leaves 2 as it is.
    const uint64_t values[6] = {status.ullTotalPhys,     status.ullAvailPhys,    status.ullTotalPageFile,
                                status.ullAvailPageFile, status.ullTotalVirtual, status.ullAvailVirtual};
    std::copy(values, values + 6, figures);
  } else {
    MEMORYSTATUS old = {};
    old.dwLength = sizeof old;
    GlobalMemoryStatus(&old);
    const uint64_t values[6] = {old.dwTotalPhys,     old.dwAvailPhys,    old.dwTotalPageFile,
                                old.dwAvailPageFile, old.dwTotalVirtual, old.dwAvailVirtual};
    std::copy(values, values + 6, figures);
  }
  // Each available figure is measured against the total of its pair.
  return ScaleMemoryFigure(figures[nKind], figures[nKind & ~1], nUnit);
}

bool CSystemInfo::GetLogicalDrives(std::vector<CString>& drives) {
  // With no buffer the call returns the size needed, including the final null.
  const DWORD nSize = GetLogicalDriveStringsA(0, nullptr);
  if (nSize == 0) return true;
  std::vector<char> buffer(nSize + 1, '\0');
  const DWORD nLength = GetLogicalDriveStringsA(nSize, buffer.data());
  // A length above nSize means the list grew between the two calls and the buffer was not filled.
  // This return and the one above leave drives unchanged and still give true.
  if (nLength == 0 || nLength > nSize) return true;
  // The strings lie one after another and an empty one ends the list. Roots are appended, so
  // entries already in drives stay.
  for (const char* p = buffer.data(); *p; p += strlen(p) + 1) drives.push_back(CString(p));
  return true;
}

double CSystemInfo::GetDiskSpace(LPCTSTR pszRoot, int nKind, int nUnit) {
  ULARGE_INTEGER available = {}, total = {}, free = {};
  if (nKind != kDiskTotal && nKind != kDiskFree) return -1.0;
  // A drive without media must not bring up the system's error box.
  const UINT nOldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL bQueried = GetDiskFreeSpaceExA(pszRoot, &available, &total, &free);
  // The error mode belongs to the whole process, so it is put back before the result is looked at,
  // on success and failure alike.
  SetErrorMode(nOldMode);
  if (!bQueried) return -1.0;
  const uint64_t nFigure = nKind == kDiskTotal ? total.QuadPart : free.QuadPart;
  return ScaleDiskFigure(nFigure, total.QuadPart, nUnit);
}

bool CSystemInfo::GetSystemUpTime(CTimeSpan& upTime, CString* pError, long* pCode) {
  auto fail = [&](const char* pszStep, PDH_STATUS nStatus) {
    if (pError) *pError += pszStep;
    if (pCode) *pCode = long(nStatus);
  };
  PDH_HQUERY hQuery = nullptr;
  PDH_STATUS nStatus = PdhOpenQueryA(nullptr, 0, &hQuery);
  if (nStatus != ERROR_SUCCESS) {
    fail("Error opening query", nStatus);
    return false;
  }
  bool bOk = false;
  PDH_HCOUNTER hCounter = nullptr;
  PDH_FMT_COUNTERVALUE value = {};
  // Each step needs the one before it, and the chain stops at the first failure. All branches
  // still reach PdhCloseQuery, which also releases the counter; upTime is written only on full
  // success.
  if ((nStatus = PdhAddCounterA(hQuery, "\\System\\System Up Time", 0, &hCounter)) != ERROR_SUCCESS) {
    fail("Error adding counter", nStatus);
  } else if ((nStatus = PdhCollectQueryData(hQuery)) != ERROR_SUCCESS) {
    fail("Error collecting data", nStatus);
  } else if ((nStatus = PdhGetFormattedCounterValue(hCounter, PDH_FMT_LARGE, nullptr, &value)) != ERROR_SUCCESS) {
    fail("Error getting formatted counter value", nStatus);
  } else {
    const LONGLONG nSeconds = value.largeValue;
    // 93784 seconds split into 1 day, 2 hours, 3 minutes and 4 seconds.
    upTime = CTimeSpan(LONG(nSeconds / 86400), int(nSeconds % 86400 / 3600), int(nSeconds % 3600 / 60),
                       int(nSeconds % 60));
    bOk = true;
  }
  PdhCloseQuery(hQuery);
  return bOk;
}
