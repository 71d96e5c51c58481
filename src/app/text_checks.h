// Checks and formatting of texts the user types or reads: passwords, mail
// addresses, money amounts and dates. Platform-free; the program's wrappers
// add the locale's separators and the translated words.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "afx/afxtime.h"
#include "base/account_currency.h"

// String-table ids of the password checks' messages.
enum : unsigned {
  kPasswordTooShortId = 217,
  kPasswordTooLongId = 218,
  kPasswordsDifferId = 219,
  kPasswordBadCharacterId = 222,
};

// 0 when a new password passes, else the id of the first failed check, in
// this order: shorter than 4, longer than 39, confirmation differs, a
// character other than "-", "_", "@", ".", digits and letters A-Z, a-z
// (that character goes to chBad).
unsigned CheckNewPasswordRule(LPCTSTR pszPassword, LPCTSTR pszConfirmation, char& chBad);

// A mail address as the sign-up and profile forms accept it (checked on
// the lower-cased text).
bool IsValidEmailAddress(LPCTSTR pszText);

// An amount in millionths of the currency unit after the currency's sign,
// with 2 to 6 decimals (as many as the amount needs), every "." and ","
// written as the decimal separator.
CString FormatMoneyText(int64_t nMillionths, LPCTSTR pszCurrencyCode, LPCTSTR pszDecimalSeparator);

// String-table ids of the relative-date words.
enum : unsigned {
  kTodayId = 191,
  kYesterdayId = 192,
  kSundayId = 282,  // to 288, Saturday
};
// The word for a moment seen from now: today, yesterday, or its weekday
// (also whenever the month or year differ).
unsigned RelativeDateWordId(const CTime& moment, const CTime& now);
// The word, then ", %d-%m-%Y %H:%M:%S" of the moment; pfnLoad turns a
// string id into its (translated) text.
CString FormatRelativeDateWith(const CTime& moment, const CTime& now, CString (*pfnLoad)(unsigned));

// Overwrites every character of the text with a zero byte; the length
// stays. Used on passwords once they have been used.
void WipeString(CString& text);
