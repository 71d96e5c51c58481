/*
 * Tests passwords and mail addresses character by character against plain ASCII ranges, so the
 * user's locale has no say in what passes, and builds the texts for amounts and dates. The
 * functions keep no state between calls. The checks stop at the first failure, and later steps
 * rely on what earlier ones ruled out. The date text takes its word id from RelativeDateWordId and
 * gets the word itself through the caller's function.
 */
#include "app/text_checks.h"

#include <cstring>

namespace {

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text as well, so a caller that needs at least one character has to check that
// itself.
bool AllOf(const CString& text, const char* pszExtra) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    if (!IsLowerLetter(c) && !IsDigit(c) && !strchr(pszExtra, c)) return false;
  }
  return true;
}

}  // namespace

unsigned CheckNewPasswordRule(LPCTSTR pszPassword, LPCTSTR pszConfirmation, char& chBad) {
  const CString password(pszPassword);
  if (password.GetLength() < 4) return kPasswordTooShortId;
  if (password.GetLength() > 39) return kPasswordTooLongId;
  if (password.Compare(pszConfirmation) != 0) return kPasswordsDifferId;
  for (int i = 0; i < password.GetLength(); ++i) {
    const char c = password[i];
    const bool bLetter = (c >= 'A' && c <= 'Z') || IsLowerLetter(c);
    if (!bLetter && !IsDigit(c) && !strchr("-_@.", c)) {
      // Written on this path only; after any other result chBad still holds what the caller put
      // there.
      chBad = c;
      return kPasswordBadCharacterId;
    }
  }
  return 0;
}

bool IsValidEmailAddress(LPCTSTR pszText) {
  CString text(pszText);
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text.SetAt(i, char(text[i] - 'A' + 'a'));
  const int nAt = text.Find('@');
  // Find gives -1 without an "@" and 0 for a leading one, so both parts are non-empty from here
  // on.
  if (nAt <= 0 || nAt == text.GetLength() - 1) return false;
  if (text.Find("..") >= 0) return false;
  const CString local = text.Left(nAt);
  const CString domain = text.Mid(nAt + 1);
  const int nDot = domain.ReverseFind('.');
  if (nDot <= 0 || nDot == domain.GetLength() - 1) return false;
  const CString top = domain.Mid(nDot + 1);
  if (top.GetLength() < 2) return false;
  for (int i = 0; i < top.GetLength(); ++i)
    if (!IsLowerLetter(top[i])) return false;
  // A second "@" falls into the domain part and fails here, as does an underscore in the domain.
  return AllOf(domain, ".-") && AllOf(local, "._-");
}

CString FormatMoneyText(int64_t nMillionths, LPCTSTR pszCurrencyCode, LPCTSTR pszDecimalSeparator) {
  // The lowest non-zero digit sets the decimals: 1234500 divides by 100 but not by 1000, so it
  // gets 4 (1.2345), while 1500000 divides by 10000 and keeps 2 (1.50).
  int nDecimals = 2;
  if (nMillionths % 10 != 0)
    nDecimals = 6;
  else if (nMillionths % 100 != 0)
    nDecimals = 5;
  else if (nMillionths % 1000 != 0)
    nDecimals = 4;
  else if (nMillionths % 10000 != 0)
    nDecimals = 3;
  CString text;
  text.Format("%s%03.*f", CurrencySymbol(pszCurrencyCode).GetString(), nDecimals,
              double(nMillionths) / 1000000.0);
  const CString separator(pszDecimalSeparator);
  CString result;
  // Runs over the whole text, so a "." or "," in the currency sign is replaced too.
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == '.' || text[i] == ',')
      result += separator;
    else
      result += text[i];
  }
  return result;
}

unsigned RelativeDateWordId(const CTime& moment, const CTime& now) {
  // GetDayOfWeek counts from 1 for Sunday, so Sunday gives 282 and Saturday 288.
  const unsigned nWeekday = kSundayId + unsigned(moment.GetDayOfWeek() - 1);
  // Day numbers can be subtracted only within one month; without this test 5 March seen from 6
  // April would count as yesterday. It also means that the last day of a month, seen from the
  // first of the next, gets its weekday.
  if (moment.GetYear() != now.GetYear() || moment.GetMonth() != now.GetMonth()) return nWeekday;
  switch (now.GetDay() - moment.GetDay()) {
    case 0:
      return kTodayId;
    case 1:
      return kYesterdayId;
    default:
      return nWeekday;
  }
}

CString FormatRelativeDateWith(const CTime& moment, const CTime& now, CString (*pfnLoad)(unsigned)) {
  return pfnLoad(RelativeDateWordId(moment, now)) + moment.Format(", %d-%m-%Y %H:%M:%S");
}

void WipeString(CString& text) {
  const int nLength = text.GetLength();
  if (nLength == 0) return;
  // The volatile pointer keeps the compiler from dropping writes to a text that may never be read
  // again.
  volatile char* p = text.GetBuffer(nLength);
  for (int i = 0; i < nLength; ++i) p[i] = 0;
  // The length is passed because measuring the text would stop at the first zero byte and give 0.
  text.ReleaseBuffer(nLength);
}
