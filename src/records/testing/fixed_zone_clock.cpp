/*
 * Converts between seconds since 1970 and calendar fields by a fixed offset, added on the way to
 * local time and subtracted on the way back; Local goes through FromLocalTime.
 */
#include "records/testing/fixed_zone_clock.h"

#include "os/os.h"

namespace Zel::Calls {

namespace {

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar
// (month 1-12).
int64_t DaysFromCivil(int64_t nYear, int64_t nMonth, int64_t nDay) {
  // Years are counted from March, so the leap day falls at the end of a year: January 1970 belongs
  // to 1969 here.
  nYear -= nMonth <= 2;
  const int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
  const int64_t nYearOfEra = nYear - nEra * 400;
  const int64_t nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
  const int64_t nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
  // For 1970-01-01 the first two terms add up to 719468, so the result is 0.
  return nEra * 146097 + nDayOfEra - 719468;
}

}  // namespace

bool CFixedZoneClock::ToLocalTime(int64_t nSeconds, tm& local) {
  return Zel::Os::UtcCalendarTime(nSeconds + m_nOffset, local);
}

bool CFixedZoneClock::FromLocalTime(const tm& local, int64_t& nSeconds) {
  // Months beyond their range carry into the year; the other fields are
  // counted linearly, so 31 April is 1 May.
  int64_t nYear = int64_t(local.tm_year) + 1900;
  int64_t nMonth = local.tm_mon;
  // Rounds down for negative months: -1 becomes month 11 of the year before.
  nYear += nMonth >= 0 ? nMonth / 12 : -((11 - nMonth) / 12);
  nMonth -= (nMonth >= 0 ? nMonth / 12 : -((11 - nMonth) / 12)) * 12;
  if (nYear < -100000 || nYear > 100000) return false;
  const int64_t nDays = DaysFromCivil(nYear, nMonth + 1, 1) + local.tm_mday - 1;
  nSeconds = nDays * 86400 + int64_t(local.tm_hour) * 3600 + int64_t(local.tm_min) * 60 + local.tm_sec - m_nOffset;
  return true;
}

int64_t CFixedZoneClock::Local(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
  tm local{};
  local.tm_year = nYear - 1900;
  local.tm_mon = nMonth - 1;
  local.tm_mday = nDay;
  local.tm_hour = nHour;
  local.tm_min = nMinute;
  local.tm_sec = nSecond;
  int64_t nSeconds = 0;
  FromLocalTime(local, nSeconds);
  return nSeconds;
}

}  // namespace Zel::Calls
