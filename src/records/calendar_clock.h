// The calendar time that the history and the most-used list read: the
// current time, and conversions between seconds since 1970 and the local
// calendar time in which their files write dates. The program uses the
// system's; tests hand in a clock with a fixed time and zone.
#pragma once

#include <cstdint>
#include <ctime>

namespace Zel::Calls {

class ICalendarClock {
 public:
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t NowSeconds() = 0;
  // The local calendar time of the seconds; false when it has none.
  virtual bool ToLocalTime(int64_t nSeconds, tm& local) = 0;
  // The seconds of a local calendar time (year, month, day, hour, minute,
  // second; fields beyond their range carry over, as 31 April is 1 May),
  // daylight-saving time decided for that date; false when the time cannot
  // be represented.
  virtual bool FromLocalTime(const tm& local, int64_t& nSeconds) = 0;

 protected:
  ~ICalendarClock() = default;
};

ICalendarClock& SystemCalendarClock();

}  // namespace Zel::Calls
