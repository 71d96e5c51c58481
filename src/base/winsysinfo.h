// Questions to the Windows system: its version, the 32-bit-on-64-bit state,
// the elevation of the process token, new identifiers, and text conversion
// to the system's ANSI code page (Windows builds only).
#pragma once

#include <windows.h>

#include "afx/afxstr.h"

// The text in the system's ANSI code page; empty when it cannot be converted.
CString WideToNarrow(const wchar_t* pszWide);

// True on the NT family from major version 6 on.
bool IsVistaOrLater();
// False when the system lacks the question; otherwise its answer for this
// process, with the flag.
bool IsWow64(BOOL& bWow64);
// Only from Vista on; false when the token cannot be asked.
bool GetTokenElevationType(TOKEN_ELEVATION_TYPE& eType);
bool IsTokenElevated(bool& bElevated);

// A new identifier as 36 lower-case hexadecimal characters in groups of 8,
// 4, 4, 4 and 12 joined by hyphens; false (text untouched) on failure.
bool CreateGuidString(CString& text);
