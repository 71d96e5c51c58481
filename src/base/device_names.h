// The names Windows reserves for devices. A file or folder so named opens
// the device instead, whatever follows the first dot and with blanks before
// that dot: "con", "NUL.txt" and "com1 .log" all name a device.
#pragma once

#include "afx/afxstr.h"

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM and LPT followed by one of
// the digits 1 to 9 or the superscripts one, two and three (code page 1252),
// in any letter case.
bool IsReservedDeviceName(const CString& strName);
