// Ordering of the date and time values of the signalling elements.
#include "signalling/ie_values.h"

namespace Zel::Ng::Signalling {

using TDate = TSignalingValues::TDate;
using TTime = TSignalingValues::TTime;

bool TDate::operator==(const TDate& o) const { return nYear == o.nYear && nMonth == o.nMonth && nDay == o.nDay; }

bool TDate::operator<(const TDate& o) const {
  if (nYear != o.nYear) return nYear < o.nYear;
  if (nMonth != o.nMonth) return nMonth < o.nMonth;
  return nDay < o.nDay;
}

bool TTime::operator==(const TTime& o) const {
  return nHour == o.nHour && nMinute == o.nMinute && nSecond == o.nSecond;
}

bool TTime::operator<(const TTime& o) const {
  if (nHour != o.nHour) return nHour < o.nHour;
  if (nMinute != o.nMinute) return nMinute < o.nMinute;
  return nSecond < o.nSecond;
}

}  // namespace Zel::Ng::Signalling
