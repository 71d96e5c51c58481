// UTF-16 text to the system's ANSI code page.
#pragma once

#include "afx/afxstr.h"

// Converts nCount characters (-1: up to the terminating zero) with the ANSI
// code page and no flags. A counted conversion writes at most nCount bytes,
// so a counted string that is not zero-terminated (a string-table entry)
// yields its own characters. Nothing is reported on failure: the text is
// then empty or cut short.
CString WideToAnsi(const wchar_t* pszWide, int nCount);
