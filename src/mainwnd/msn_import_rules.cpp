/*
 * Decides when a timed contact import is due, from a counter and a date kept per user in the
 * profile's "Contacts" section. The counter runs up to the configured delay first; once it stands
 * there, the caller is left to ask for the interval. Dates are stored as yyyymmdd numbers and
 * compared as day counts, so month and year ends need no special care.
 */
#include "mainwnd/msn_import_rules.h"

#include <cstdlib>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count to the year before, which puts the leap day at a year's end.
  // 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080, and the result is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CString DateText(const TLocalDate& date) {
  CString strText;
  strText.Format("%d", int(date.nYear * 10000 + date.nMonth * 100 + date.nDay));
  return strText;
}

}  // namespace

CString MsnImportValueName(const char* pszName, const CString& strUserName) {
  CString strName(pszName);
  if (!strUserName.IsEmpty()) strName += "_" + strUserName;
  return strName;
}

// With a delay of 3, successive calls return 2, 2, 1 and then 0, the counter stopping at 3. A
// delay of 0 returns 0 at once and writes nothing.
int32_t CMsnImportRules::CountMsnImportStart(uint32_t nDelay) {
  const CString strName = MsnImportValueName("MsnMessengerCounter", m_strUserName);
  const uint32_t nCounter = uint32_t(m_profile.GetInt("Contacts", strName, 0));
  if (nCounter + 1 == nDelay) {
    m_profile.SetInt("Contacts", strName, int32_t(nCounter + 1));
    return 1;
  }
  if (nCounter < nDelay) {
    m_profile.SetInt("Contacts", strName, int32_t(nCounter + 1));
    return 2;
  }
  return 0;
}

bool CMsnImportRules::IsMsnImportIntervalDue(int32_t nInterval, const TLocalDate& today) {
  int32_t nDays = 0;
  switch (nInterval) {
    case 1:
      nDays = 1;
      break;
    case 2:
      nDays = 7;
      break;
    case 3:
      // A fixed 30 days, not a calendar month: from 1 February to 1 March 2007 is 28 days and not
      // yet due.
      nDays = 30;
      break;
    default:
      // Leaves before the profile is touched: neither the stored date nor the refusal changes.
      return true;
  }
  const CString strName = MsnImportValueName("MsnMessengerInterval", m_strUserName);
  CString strDate = m_profile.GetString("Contacts", strName, "");
  // The first call stores today and finds 0 days elapsed, so the first import waits a full
  // interval.
  if (strDate.IsEmpty()) {
    strDate = DateText(today);
    m_profile.SetString("Contacts", strName, strDate);
  }
  const long n = std::strtol(strDate, nullptr, 10);
  // A date that is no date counts as no time elapsed.
  const int64_t nElapsed = n > 20060000 ? DaysFromCivil(today.nYear, today.nMonth, today.nDay) -
                                              DaysFromCivil(n / 10000, (n / 100) % 100, n % 100)
                                        : 0;
  if (nElapsed < nDays) return false;
  m_profile.SetInt("Contacts", MsnImportValueName("DoNotImportMsnContactsAgain", m_strUserName), 0);
  m_profile.SetString("Contacts", strName, DateText(today));
  return true;
}
