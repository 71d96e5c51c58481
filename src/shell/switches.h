// Command-line switches over a given command-line text. A switch is "-",
// "/" or "+" followed by its name, matched without regard to case; a value
// follows the name after ":" or "=", quoted up to the next double quote or
// bare up to the next blank. The program's own readers (the ones without a
// line argument) apply these to the text after the program's path.
#pragma once

#include "afx/afxstr.h"

// True when "-", "/" or "+" followed by the name occurs anywhere in the line
// (a plain substring search: "call" is also found in "-callto", and inside
// values).
bool HasSwitchIn(LPCTSTR pszLine, LPCTSTR pszName);
// The value of the switch: the first of "-name:", "-name=", "/name:",
// "/name=", "+name:", "+name=" that occurs. False, with the out value
// untouched, when none does; true also for an empty value. The value keeps
// its letter case.
bool GetSwitchValueIn(LPCTSTR pszLine, LPCTSTR pszName, CString& strValue);
// The value as atoi reads it (0 for text); true whenever there is a value.
bool GetSwitchIntIn(LPCTSTR pszLine, LPCTSTR pszName, int& nValue);
// The value read as an unsigned decimal number; true only when the value
// starts with one.
bool GetSwitchUIntIn(LPCTSTR pszLine, LPCTSTR pszName, unsigned& nValue);
// The same, keeping the low 16 bits.
bool GetSwitchUShortIn(LPCTSTR pszLine, LPCTSTR pszName, unsigned short& nValue);

// The arguments of a full command line: the text after the program's path
// (quoted or bare) and the blanks that follow it.
CString CommandLineArguments(LPCTSTR pszFullLine);
