// Names Windows opens as character devices instead of files, whatever
// folder they stand in: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 and
// LPT1-LPT9 (also with the superscript digits 1, 2 and 3 of the ANSI code
// page). Windows reads only the base name, the part before the first dot
// (or colon) with trailing blanks dropped, without regard to case, so
// "con", "CON.txt", "CON .x" and "COM1 .log" are all devices.
#pragma once

#include "afx/afxstr.h"

bool IsWindowsDeviceName(const CString& strName);
