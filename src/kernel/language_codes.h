// The two-letter language codes (ISO 639) that contacts and profiles carry,
// packed as first letter x 256 + second letter ("en" is 25966), with the
// English names that the program shows and writes into contact files.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// The name of the code, or the default text for any value not in the table.
CString LanguageNameFromCode(int32_t nCode, const CString& strDefault);
bool IsValidLanguageCode(int32_t nCode);
