#include "base/calendar.h"

#include "os/os.h"

// The system's conversions used here write into the caller's structure
// only, so no process-wide lock is needed to keep threads apart.
bool SafeLocalTime(int64_t nSeconds, tm& out) { return Zel::Os::LocalCalendarTime(nSeconds, out); }
bool SafeGmTime(int64_t nSeconds, tm& out) { return Zel::Os::UtcCalendarTime(nSeconds, out); }
