#include "contacts/contact_file_values.h"

#include <cctype>
#include <cstdlib>

#include "kernel/language_codes.h"

CString GenderName(int32_t nSex) {
  switch (nSex) {
    case 1:
      return "Male";
    case 2:
      return "Female";
    default:
      return "Unknown";
  }
}

namespace {

int32_t PackLanguage(unsigned char chFirst, unsigned char chSecond) { return int32_t(chFirst) * 256 + chSecond; }

}  // namespace

int32_t LanguageCodeFromText(CString strText) {
  strText.MakeLower();
  if (strText.GetLength() == 2) {
    const int32_t nCode = PackLanguage((unsigned char)strText[0], (unsigned char)strText[1]);
    return IsValidLanguageCode(nCode) ? nCode : 0;
  }
  if (strText.IsEmpty()) return 0;
  // The language table is keyed by code; a name is found by asking it for the
  // name of every two-letter code.
  for (unsigned char chFirst = 'a'; chFirst <= 'z'; ++chFirst) {
    for (unsigned char chSecond = 'a'; chSecond <= 'z'; ++chSecond) {
      const int32_t nCode = PackLanguage(chFirst, chSecond);
      const CString name = LanguageNameFromCode(nCode, CString());
      if (!name.IsEmpty() && strText.CompareNoCase(name) == 0) return nCode;
    }
  }
  return 0;
}

int32_t LeadingNumber(const CString& strText) {
  const char* p = strText;
  while (*p == ' ' || *p == '\t') ++p;
  bool bNegative = false;
  if (*p == '-' || *p == '+') bNegative = *p++ == '-';
  int64_t nValue = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    nValue = nValue * 10 + (*p - '0');
    if (nValue > INT32_MAX) nValue = int64_t(INT32_MAX) + 1;
  }
  if (bNegative) return nValue > INT32_MAX ? INT32_MIN : int32_t(-nValue);
  return nValue > INT32_MAX ? INT32_MAX : int32_t(nValue);
}
