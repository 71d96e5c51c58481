// Countries as the dialogs show them: the two-letter code that locates a
// country's flag in the flag picture, and the test whether a numeric
// country code (ISO 3166-1) names a country the program knows.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// The lower-case two-letter code of the numeric code, "??" for a code
// without one. The United Kingdom is "uk", as in the flag picture.
CString CountryCodeToAlpha2(int32_t nCode);

// True when the country table has a name for the code.
bool IsValidCountryCode(int32_t nCode);

// The flag picture is a grid of equal cells; the flag of the country whose
// two-letter code is x, y lies in column x - 'a', row y - 'a'.
struct TFlagCell {
  int nColumn;
  int nRow;
};

// The cell of the country's flag; false when the code has no two-letter
// code of letters "a" to "z".
bool FlagCellOfCountry(int32_t nCode, TFlagCell& cell);
