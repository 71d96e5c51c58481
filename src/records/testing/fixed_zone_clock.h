// A calendar clock at a time set by hand, in a zone a fixed number of
// seconds east of UTC with no daylight-saving time, so that what a test
// reads and writes does not depend on the machine's zone.
#pragma once

#include "records/calendar_clock.h"

namespace Zel::Calls {

class CFixedZoneClock final : public ICalendarClock {
 public:
  explicit CFixedZoneClock(int64_t nNow = 0, int32_t nOffsetSeconds = 3600) : m_nNow(nNow), m_nOffset(nOffsetSeconds) {}

  int64_t NowSeconds() override { return m_nNow; }
  bool ToLocalTime(int64_t nSeconds, tm& local) override;
  bool FromLocalTime(const tm& local, int64_t& nSeconds) override;

  // The seconds of a local date and time in this zone.
  int64_t Local(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0, int nSecond = 0);

  int64_t m_nNow;
  int32_t m_nOffset;
};

}  // namespace Zel::Calls
