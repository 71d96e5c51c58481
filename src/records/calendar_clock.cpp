#include "records/calendar_clock.h"

#include "os/os.h"

namespace Zel::Calls {

namespace {

class CSystemCalendarClock final : public ICalendarClock {
 public:
  int64_t NowSeconds() override { return Zel::Os::SystemTimeSeconds(); }

  bool ToLocalTime(int64_t nSeconds, tm& local) override { return Zel::Os::LocalCalendarTime(nSeconds, local); }

  bool FromLocalTime(const tm& local, int64_t& nSeconds) override {
    tm fields = local;
    fields.tm_isdst = -1;
    const int64_t nResult = Zel::Os::LocalCalendarSeconds(fields);
    if (nResult == -1) {
      // -1 is also the last second of 1969: a real time only when it reads
      // back as the fields asked for.
      tm check;
      if (!Zel::Os::LocalCalendarTime(-1, check) || check.tm_year != local.tm_year || check.tm_mon != local.tm_mon ||
          check.tm_mday != local.tm_mday || check.tm_hour != local.tm_hour || check.tm_min != local.tm_min ||
          check.tm_sec != local.tm_sec)
        return false;
    }
    nSeconds = nResult;
    return true;
  }
};

}  // namespace

ICalendarClock& SystemCalendarClock() {
  static CSystemCalendarClock clock;
  return clock;
}

}  // namespace Zel::Calls
