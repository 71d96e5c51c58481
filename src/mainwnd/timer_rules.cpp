/*
 * Makes timer decisions from plain values, so the handlers do the acting. The one state carried
 * between calls is the caller's bSleepAllowed flag.
 */
#include "mainwnd/timer_rules.h"

namespace {
constexpr int32_t kStatusOnline = 3;
constexpr int32_t kStatusAway = 4;
constexpr int32_t kStatusNA = 5;
constexpr uint32_t MinutesToMs(int32_t nMinutes) { return uint32_t(nMinutes) * 60u * 1000u; }
}  // namespace

int32_t IdleStatusChange(uint32_t nIdleMs, int32_t nOwnStatus, int32_t nAwayMinutes, int32_t nNotAvailableMinutes) {
  // With limits of 5 and 20 minutes, 1,200,001 ms idle gives NA while exactly 1,200,000 still
  // gives Away.
  if (nIdleMs > MinutesToMs(nNotAvailableMinutes)) return nOwnStatus != kStatusNA ? kStatusNA : 0;
  if (nIdleMs > MinutesToMs(nAwayMinutes)) return nOwnStatus != kStatusAway ? kStatusAway : 0;
  if (nOwnStatus == kStatusAway || nOwnStatus == kStatusNA) return kStatusOnline;
  return 0;
}

uint32_t CallWaitingRearmMs(uint32_t nBeepsAfterIncrement) {
  if (nBeepsAfterIncrement == 4) return 10000;
  if (nBeepsAfterIncrement == 2) return 7500;
  return 0;
}

TKeepAwake KeepAwakeStep(bool bCallRows, uint32_t nIdleMs, bool& bSleepAllowed) {
  TKeepAwake step;
  if (bCallRows) {
    step.bInjectShift = nIdleMs > kKeepAwakeIdleMs;
    // The flag makes the hold a one-time request per stretch of calls.
    if (bSleepAllowed) {
      bSleepAllowed = false;
      step.bHoldAwake = true;
    }
  } else if (!bSleepAllowed) {
    bSleepAllowed = true;
    step.bReleaseAwake = true;
  }
  return step;
}

bool IsWeeklyReportDue(bool bLoggedOn, int64_t nPeriodStartSeconds, int64_t nNowSeconds) {
  if (!bLoggedOn) return false;
  // The division drops part days: 604,799 s gives 6, 604,800 s gives 7.
  return (nNowSeconds - nPeriodStartSeconds) / 86400 >= 7;
}
