// The country table: the program's constant knowledge of telephone
// numbering and country names, keyed by ISO 3166-1 numeric country code.
// Any thread may ask it at any time.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// How the numbers of a country are normalised (phone_number.h).
enum EDialingClass : int32_t {
  eDialingNoCallingCode = 0,     // no calling code: no national numbers
  eDialingTrunkPrefix = 1,       // the trunk prefix is replaced by the calling code
  eDialingNoTrunkPrefix = 2,     // no trunk-prefix step
  eDialingUnknownCountry = 3,    // the country has no dialling row
  eDialingNoNationalNumbers = 4  // a calling code, but no national numbers
};

// The country's international prefix ("00" where the table has none), trunk
// prefix ("0" where it has none) and calling code (empty where it has none);
// the result is the country's dialling class, eDialingUnknownCountry for a
// code without a dialling row.
EDialingClass GetCountryDialingInfo(int32_t nCountry, CString& strInternationalPrefix, CString& strTrunkPrefix,
                                    CString& strCallingCode);

// The country whose calling-code prefix the number (digits, without "+" or
// international prefix) begins with, the longest prefix first. False, and
// the output untouched, when none matches.
bool CountryFromPhoneNumber(CString strNumber, int32_t& nCountry);

// The country's English name, or the default text for a code without one.
CString CountryNameFromCode(int32_t nCountry, CString strDefault);
