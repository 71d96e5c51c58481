// Telephone numbers as text: cleaning, validation, the canonical
// (normalised) form and comparison. The normalised form is the calling code
// followed by the national number, digits only: 030 1234567 typed in
// Germany becomes 49301234567. A number is always read in the context of a
// country (ISO 3166-1 numeric code), whose prefixes come from the country
// table. Numbers are single-byte texts; no operation keeps state, so any
// thread may call them.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// Tab, blank, ( ) - . / and the en dash of code page 1252 (0x96).
bool IsNumberSeparator(char ch);

// Trims white space from both ends; without keep-plus removes every leading
// "+", then every leading "0". Fills the outputs that are given, each from
// that text: the digits only, and the digits with the separators. A "+"
// stays only as the first character of an output, and only with keep-plus.
void CleanPhoneNumber(CString strNumber, CString* pDigits, CString* pDigitsAndSeparators, bool bKeepPlus);

// Replaces the number by its normalised form and returns true; on failure
// returns false and leaves the number as it was. With keep-separators the
// separators stay in the result. The country output, when given, gets the
// country whose calling code the result begins with (left alone when none
// does); a given non-empty area code is put in front of a national number
// that has none.
bool NormalizePhoneNumber(CString& strNumber, int32_t nCountry, bool bKeepSeparators, int32_t* pCountry = nullptr,
                          const CString* pAreaCode = nullptr);

// True when the text is an acceptable telephone number for the country: a
// "+" only in front, otherwise digits and separators, at least two digits,
// and a normalised form. An empty or blank text gives allow-empty.
bool IsValidPhoneNumber(CString strText, int32_t nCountry, bool bAllowEmpty);

// True when both texts denote the same number: their normalised forms (or
// the texts themselves where they have none) are equal regardless of
// letter case. With validate both must be valid numbers (empty ones only
// without require-numbers); with require-numbers two empty texts differ.
bool PhoneNumbersEqual(CString strA, CString strB, int32_t nCountry, bool bRequireNumbers, bool bValidate);

// The normalisation's last resort for a national number: two or more
// characters not beginning with "0" are taken as international already; a
// leading "00" is dropped (at least two characters must remain); a single
// leading "0" is replaced by the calling code when one is given.
bool ApplyDefaultPrefixRule(CString& strWork, const CString* pCallingCode);
