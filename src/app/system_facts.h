// Facts about the running program and the machine for reports and the
// update check. Each call asks Windows again; failures give the documented
// default (an empty text, "Unknown", "Unresolved", false or 0).
#pragma once

#include <windows.h>

#include <cstdint>

#include "afx/afxstr.h"
#include "afx/afxtime.h"

// Drive and folder of the running executable, ending with a backslash.
CString GetProgramFolder();
// The executable's full path, or its file name.
CString GetModulePath(bool bFullPath);
CString GetComputerNameText();  // empty on failure
CString GetUserNameText();      // "Unknown" on failure
// The first address the computer name resolves to; "Unresolved" when none.
CString GetLocalIpAddressText();
// The first Ethernet interface's address (an operational one preferred),
// as upper-case hexadecimal pairs with the separator between them (none
// for 0); empty when there is none.
CString FormatMacAddress(char chSeparator);
bool GetOsVersion(DWORD& nPlatform, DWORD& nMajor, DWORD& nMinor, DWORD& nBuild);
// The version of the system's web browser component (shdocvw.dll, loaded
// from the system folder).
bool GetShellDocVersion(DWORD& nMajor, DWORD& nMinor, DWORD& nBuild);
bool GetSystemUpTime(CTimeSpan& upTime);
// A span as "<days> days hh:mm:ss".
CString FormatUpTime(const CTimeSpan& span);
// The sum of all bytes of a file (wrapping); false for a missing or empty
// file.
bool GetFileByteSum(LPCTSTR pszPath, uint32_t& nSum);
uint32_t GetExecutableByteSum();
// The moment the process started.
CTime GetProcessStartTime();
