// The conversions the contact files need for a contact's sex, language and
// country, which the files carry as English words or short codes while the
// contact holds numbers.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// "Unknown" (0 and any value not 1 or 2), "Male" (1), "Female" (2).
CString GenderName(int32_t nSex);
// The packed two-letter code (first letter x 256 + second) of a two-letter
// code the language table knows, or of an English language name (any case);
// 0 for anything else.
int32_t LanguageCodeFromText(CString strText);
// The ISO 3166-1 numeric code of a two-letter country code or an English
// country name, both without regard to case and untrimmed; 0 when none.
int32_t CountryCodeFromText(const CString& strText);
// True when the country table has a name for the code.
bool IsNamedCountry(int32_t nCountry);
// The decimal number at the start of the text, with an optional sign; 0 when
// there is none, clamped to the range of the result.
int32_t LeadingNumber(const CString& strText);
