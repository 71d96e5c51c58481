// The date and time values of the signalling elements: ordering, and the
// conversions from and to the class library's clock value.
#include <ctime>

#include "afx/afxtime.h"
#include "signalling/ie_values.h"

namespace Zel::Ng::Signalling {

using TDate = TSignalingValues::TDate;
using TTime = TSignalingValues::TTime;
using TDateTime = TSignalingValues::TDateTime;

namespace {

// The local calendar fields of a clock value; all 0 when it has none.
TDateTime LocalFields(const CTime& t) {
  tm local = {};
  TDateTime fields{{0, 0, 0}, {0, 0, 0}};
  if (!t.GetLocalTm(&local)) return fields;
  // The C library counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become
  // 2024 and 1.
  fields.date = {uint16_t(local.tm_year + 1900), uint16_t(local.tm_mon + 1), uint16_t(local.tm_mday)};
  fields.time = {uint16_t(local.tm_hour), uint16_t(local.tm_min), uint16_t(local.tm_sec)};
  return fields;
}

}  // namespace

bool TDate::operator==(const TDate& o) const { return nYear == o.nYear && nMonth == o.nMonth && nDay == o.nDay; }

// The largest unit that differs decides: 2023-12-31 comes before 2024-01-01 although its month and
// day are higher.
bool TDate::operator<(const TDate& o) const {
  if (nYear != o.nYear) return nYear < o.nYear;
  if (nMonth != o.nMonth) return nMonth < o.nMonth;
  return nDay < o.nDay;
}

// Only the local calendar day counts, so every clock value within the same local day compares
// equal.
bool TDate::operator==(const CTime& t) const { return *this == LocalFields(t).date; }
bool TDate::operator<(const CTime& t) const { return *this < LocalFields(t).date; }

// Clock value 0 is stored as all zeros, not as the local date on which the clock starts.
void TDate::SetTime(const CTime& t) { *this = t.GetTime() == 0 ? TDate{0, 0, 0} : LocalFields(t).date; }

bool TTime::operator==(const TTime& o) const {
  return nHour == o.nHour && nMinute == o.nMinute && nSecond == o.nSecond;
}

bool TTime::operator<(const TTime& o) const {
  if (nHour != o.nHour) return nHour < o.nHour;
  if (nMinute != o.nMinute) return nMinute < o.nMinute;
  return nSecond < o.nSecond;
}

// The day is ignored: 23:00 yesterday does not come before 01:00 today.
bool TTime::operator==(const CTime& t) const { return *this == LocalFields(t).time; }
bool TTime::operator<(const CTime& t) const { return *this < LocalFields(t).time; }

void TTime::SetTime(const CTime& t) { *this = t.GetTime() == 0 ? TTime{0, 0, 0} : LocalFields(t).time; }

// Both halves come from a single conversion of the clock value, so date and time belong to the
// same moment.
bool TDateTime::operator==(const CTime& t) const { return *this == LocalFields(t); }
bool TDateTime::operator<(const CTime& t) const { return *this < LocalFields(t); }

void TDateTime::SetTime(const CTime& t) {
  *this = t.GetTime() == 0 ? TDateTime{{0, 0, 0}, {0, 0, 0}} : LocalFields(t);
}

// Reads the fields as local time, the reverse of LocalFields. The -1 leaves it to the library to
// work out whether daylight saving applies on that date.
CTime TDateTime::GetTime() const {
  return CTime(date.nYear, date.nMonth, date.nDay, time.nHour, time.nMinute, time.nSecond, -1);
}

}  // namespace Zel::Ng::Signalling
