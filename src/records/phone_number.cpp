/*
 * Turns typed telephone numbers into one canonical text and builds validation and comparison on
 * it. NormalizePhoneNumber first has the text cleaned, then treats a leading plus itself and
 * leaves other texts to the country's dialling prefixes, falling back on an area code or
 * ApplyDefaultPrefixRule. The steps edit a working copy, which reaches the caller's string only on
 * success. IsValidPhoneNumber runs the same normalisation and drops its result, and
 * PhoneNumbersEqual compares two normalised copies.
 */
#include "records/phone_number.h"

#include "records/country_table.h"

namespace {

// The countries whose numbers are taken as international when they begin
// with the country's own calling code.
constexpr struct {
  int32_t nCountry;
  const char* pszCallingCode;
} kOwnCodeCountries[] = {
    {180, "243"}, {196, "357"}, {203, "420"}, {233, "372"}, {300, "30"}, {574, "672"}, {620, "351"}, {724, "34"},
};
constexpr int32_t kItaly = 380;

bool IsTrimmedSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// An empty prefix matches every text; the trunk prefix step in NormalizeNational relies on this.
bool BeginsWith(const CString& strText, const CString& strPrefix) {
  const int nLength = strPrefix.GetLength();
  return strText.GetLength() >= nLength && strText.Std().compare(0, size_t(nLength), strPrefix.Std()) == 0;
}

void RemovePrefix(CString& strText, const CString& strPrefix) { strText.Delete(0, strPrefix.GetLength()); }

// Keeps the characters the filter accepts; a "+" only as the first character
// of the result, and only with keep-plus.
template <class TKeep>
CString Filter(const CString& strText, bool bKeepPlus, TKeep fnKeep) {
  CString strOut;
  for (int i = 0; i < strText.GetLength(); ++i) {
    const char ch = strText[i];
    // The plus is tested against the result, not the text, so a digits-only pass turns (+49) 30
    // into +4930.
    if (fnKeep(ch) || (ch == '+' && bKeepPlus && strOut.IsEmpty())) strOut += ch;
  }
  return strOut;
}

// The step after the international prefix was removed: a number must keep
// more characters than the calling code has.
bool LongerThanCallingCode(const CString& strWork, const CString& strCallingCode) {
  return strWork.GetLength() > strCallingCode.GetLength();
}

bool ApplyAreaCode(CString& strWork, const CString& strTrunkPrefix, const CString& strCallingCode,
                   const CString* pAreaCode) {
  if (!pAreaCode || pAreaCode->IsEmpty()) return ApplyDefaultPrefixRule(strWork, &strCallingCode);
  if (strWork.IsEmpty()) return false;
  strWork.Insert(0, *pAreaCode);
  // An area code may be given with its trunk prefix, which must go before the calling code is put
  // in front: with trunk prefix 0 and calling code 49, area code 030 and 1234567 become
  // 0301234567, then 301234567, then 49301234567.
  if (BeginsWith(strWork, strTrunkPrefix)) RemovePrefix(strWork, strTrunkPrefix);
  strWork.Insert(0, strCallingCode);
  return true;
}

// The country-dependent part of the normalisation, for a text without a
// leading "+".
bool NormalizeNational(CString& strWork, int32_t nCountry, const CString* pAreaCode) {
  // This comes before the table lookup, since the calling code could otherwise be put in front a
  // second time: for country 203, 420123456789 stays as it is.
  for (const auto& own : kOwnCodeCountries)
    if (own.nCountry == nCountry && BeginsWith(strWork, own.pszCallingCode)) return true;

  CString strInternational, strTrunk, strCallingCode;
  switch (GetCountryDialingInfo(nCountry, strInternational, strTrunk, strCallingCode)) {
    case eDialingTrunkPrefix:
      // The international prefix is tested before the trunk prefix because one can begin with the
      // other: 0049 begins with both 00 and 0.
      if (BeginsWith(strWork, strInternational)) {
        RemovePrefix(strWork, strInternational);
        return LongerThanCallingCode(strWork, strCallingCode);
      }
      // A single leading 0 is a trunk prefix even where the table lists
      // none; Italy keeps its leading 0 as part of the number.
      if (nCountry != kItaly && strTrunk.IsEmpty() && strWork.GetLength() >= 2 && strWork[0] == '0' &&
          strWork[1] != '0')
        strTrunk = "0";
      // An empty trunk prefix matches here too, so the calling code then goes in front of the
      // whole text and the area code is not used.
      if (BeginsWith(strWork, strTrunk)) {
        RemovePrefix(strWork, strTrunk);
        if (strWork.IsEmpty()) return false;
        strWork.Insert(0, strCallingCode);
        return true;
      }
      return ApplyAreaCode(strWork, strTrunk, strCallingCode, pAreaCode);
    case eDialingNoTrunkPrefix:
      if (BeginsWith(strWork, strInternational)) {
        RemovePrefix(strWork, strInternational);
        return LongerThanCallingCode(strWork, strCallingCode);
      }
      return ApplyAreaCode(strWork, strTrunk, strCallingCode, pAreaCode);
    case eDialingUnknownCountry:
      if (BeginsWith(strWork, strInternational)) {
        RemovePrefix(strWork, strInternational);
        return strWork.GetLength() >= 2;
      }
      // With no calling code to put in, a single leading 0 makes the rule fail.
      return ApplyDefaultPrefixRule(strWork, nullptr);
    default:
      return false;
  }
}

}  // namespace

bool IsNumberSeparator(char ch) {
  // Where char is signed, 0x96 would be negative and miss its case without the cast.
  switch (static_cast<unsigned char>(ch)) {
    case '\t':
    case ' ':
    case '(':
    case ')':
    case '-':
    case '.':
    case '/':
    case 0x96:
      return true;
    default:
      return false;
  }
}

void CleanPhoneNumber(CString strNumber, CString* pDigits, CString* pDigitsAndSeparators, bool bKeepPlus) {
  int nFirst = 0, nEnd = strNumber.GetLength();
  while (nFirst < nEnd && IsTrimmedSpace(strNumber[nFirst])) ++nFirst;
  while (nEnd > nFirst && IsTrimmedSpace(strNumber[nEnd - 1])) --nEnd;
  if (!bKeepPlus) {
    while (nFirst < nEnd && strNumber[nFirst] == '+') ++nFirst;
    while (nFirst < nEnd && strNumber[nFirst] == '0') ++nFirst;
  }
  const CString strText = strNumber.Mid(nFirst, nEnd - nFirst);
  if (pDigits) *pDigits = Filter(strText, bKeepPlus, IsDigit);
  if (pDigitsAndSeparators)
    *pDigitsAndSeparators = Filter(strText, bKeepPlus, [](char ch) { return IsDigit(ch) || IsNumberSeparator(ch); });
}

bool NormalizePhoneNumber(CString& strNumber, int32_t nCountry, bool bKeepSeparators, int32_t* pCountry,
                          const CString* pAreaCode) {
  CString strWork;
  CleanPhoneNumber(strNumber, bKeepSeparators ? nullptr : &strWork, bKeepSeparators ? &strWork : nullptr, true);

  bool bOk;
  // This test must precede the one for a plain plus, which would match as well and leave the zeros
  // in the result. The shortest text accepted is like +0049, giving 49.
  if (BeginsWith(strWork, "+0")) {
    // +00 and a digit other than 0: the international prefix written after the plus.
    bOk = strWork.GetLength() >= 5 && strWork[2] == '0' && strWork[3] != '0';
    if (bOk) strWork.Delete(0, 3);
  } else if (BeginsWith(strWork, "+")) {
    bOk = strWork.GetLength() >= 3;
    if (bOk) strWork.Delete(0, 1);
  } else {
    bOk = NormalizeNational(strWork, nCountry, pAreaCode);
  }
  if (!bOk) return false;

  if (pCountry) {
    CString strDigits;
    CleanPhoneNumber(strWork, &strDigits, nullptr, false);
    CountryFromPhoneNumber(strDigits, *pCountry);
  }
  strNumber = strWork;
  return true;
}

// The text can be changed even when the result is false: 001 is cut to 1 and then refused.
// NormalizePhoneNumber passes a working copy, so its caller sees nothing of that.
bool ApplyDefaultPrefixRule(CString& strWork, const CString* pCallingCode) {
  if (strWork.GetLength() < 2) return false;
  if (strWork[0] != '0') return true;
  if (strWork[1] == '0') {
    strWork.Delete(0, 2);
    return strWork.GetLength() >= 2;
  }
  if (!pCallingCode) return false;
  strWork.Delete(0, 1);
  strWork.Insert(0, *pCallingCode);
  return true;
}

bool IsValidPhoneNumber(CString strText, int32_t nCountry, bool bAllowEmpty) {
  int nFirst = 0, nEnd = strText.GetLength();
  while (nFirst < nEnd && IsTrimmedSpace(strText[nFirst])) ++nFirst;
  while (nEnd > nFirst && IsTrimmedSpace(strText[nEnd - 1])) --nEnd;
  if (nFirst == nEnd) return bAllowEmpty;
  CString strTrimmed = strText.Mid(nFirst, nEnd - nFirst);
  int nDigits = 0;
  for (int i = 0; i < strTrimmed.GetLength(); ++i) {
    const char ch = strTrimmed[i];
    if (IsDigit(ch)) {
      ++nDigits;
    } else if (!(ch == '+' && i == 0) && !IsNumberSeparator(ch)) {
      return false;
    }
  }
  // Normalisation with separators counts them in its length tests, so 1- would have two characters
  // there; the digits are counted apart for this reason.
  if (nDigits < 2) return false;
  return NormalizePhoneNumber(strTrimmed, nCountry, true);
}

bool PhoneNumbersEqual(CString strA, CString strB, int32_t nCountry, bool bRequireNumbers, bool bValidate) {
  if (bValidate && (!IsValidPhoneNumber(strA, nCountry, !bRequireNumbers) ||
                    !IsValidPhoneNumber(strB, nCountry, !bRequireNumbers)))
    return false;
  // A failed normalisation leaves the text as it was, so such texts are compared as typed, which
  // is where letter case can matter.
  NormalizePhoneNumber(strA, nCountry, false);
  NormalizePhoneNumber(strB, nCountry, false);
  if (bRequireNumbers && strA.IsEmpty() && strB.IsEmpty()) return false;
  return strA.CompareNoCase(strB) == 0;
}
