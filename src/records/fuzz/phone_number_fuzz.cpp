// Telephone numbers typed by users or sent by the server, on arbitrary
// text in a few countries: cleaning, validation, normalisation and
// comparison. A normalised number is digits only, a failed normalisation
// leaves the text as it was, and a valid number equals itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/phone_number.h"

namespace {

bool DigitsOnly(const CString& str) {
  for (int i = 0; i < str.GetLength(); ++i)
    if (str[i] < '0' || str[i] > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize == 0) return 0;
  const int32_t aCountries[] = {276, 840, 826, 36, 0, 999};
  const int32_t nCountry = aCountries[pData[0] % 6];
  const std::string text(reinterpret_cast<const char*>(pData + 1), nSize - 1);
  const CString strText(text.c_str());

  CString strDigits, strWithSeparators;
  CleanPhoneNumber(strText, &strDigits, &strWithSeparators, (pData[0] & 0x80) != 0);
  CString strNormal = strText;
  int32_t nFound = -1;
  const CString strArea("30");
  if (NormalizePhoneNumber(strNormal, nCountry, false, &nFound, (pData[0] & 0x40) ? &strArea : nullptr)) {
    if (!DigitsOnly(strNormal)) abort();
  } else if (strNormal != strText) {
    abort();
  }
  CString strKept = strText;
  (void)NormalizePhoneNumber(strKept, nCountry, true);
  if (IsValidPhoneNumber(strText, nCountry, false) && !PhoneNumbersEqual(strText, strText, nCountry, true, true))
    abort();
  (void)PhoneNumbersEqual(strText, strDigits, nCountry, false, false);
  CString strWork = strDigits;
  const CString strCode("49");
  (void)ApplyDefaultPrefixRule(strWork, &strCode);
  return 0;
}
