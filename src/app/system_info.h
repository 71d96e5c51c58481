// Facts about the computer for reports and decisions: the Windows name,
// the processor, memory, drives and the up time. Every operation asks the
// system again and keeps nothing.
#pragma once

#include "afx/afxstr.h"
#include "afx/afxtime.h"
#include "app/system_rules.h"

#include <vector>

class CSystemInfo {
 public:
  // Which memory figure GetMemory measures.
  enum EMemoryKind : int {
    kTotalPhysical = 0,
    kAvailablePhysical = 1,
    kTotalPageFile = 2,
    kAvailablePageFile = 3,
    kTotalVirtual = 4,
    kAvailableVirtual = 5,
  };
  enum EDiskKind : int { kDiskTotal = 0, kDiskFree = 1 };

  virtual ~CSystemInfo() = default;

  // The readable Windows name; empty when the version cannot be read.
  static CString GetOSName(bool bWithBuild);
  // Processor type and model, and its clock rate when the registry has it.
  static CString GetProcessorName();
  // The clock rate in MHz; -1 when it cannot be read.
  static int GetProcessorMHz();
  // A memory figure (EMemoryKind) in a unit (EMemoryUnit); 0 for an
  // unknown kind.
  static double GetMemory(int nKind, int nUnit);
  // The drive roots ("C:\\" and so on) in the system's order.
  static bool GetLogicalDrives(std::vector<CString>& drives);
  // A drive's total size or free space in a unit; -1 when the drive
  // cannot be queried or the kind is unknown.
  static double GetDiskSpace(LPCTSTR pszRoot, int nKind, int nUnit);
  // The system's up time from its performance counter; on failure the
  // failing step is appended to pError and its status stored in pCode.
  static bool GetSystemUpTime(CTimeSpan& upTime, CString* pError = nullptr, long* pCode = nullptr);
};
