// The twelve keys of the dial pad: controls 1003 to 1014, whose offset from
// 1003 is the key index; indexes 0 to 9 are the digits, 10 is "*" and 11
// is "#".
#pragma once

#include "afx/afxstr.h"

constexpr unsigned kDialPadFirstKey = 1003;
constexpr unsigned kDialPadLastKey = 1014;

// The key's text ("0" to "9", "*", "#"); empty for a control that is no key.
CString GetDialPadKeyText(unsigned nControlId);
