// The decisions the main window's timers take, apart from the window: the
// main window's timer ids, idle detection, the call-waiting beeps' rhythm,
// keeping the machine awake during calls, the weekly statistics and the
// call indicator's blink.
#pragma once

#include <cstdint>

namespace MainTimers {

// The main window's timer ids (each one's period and meaning in the
// handler that arms it).
enum ETimer : uint32_t {
  eTrayClick = 3,
  eBlinkConnecting = 4,
  eBlinkLoggingOn = 5,
  eIdle = 6,
  eCallButtons = 7,
  eUpdateNoticeAgain = 10,
  eStartup = 11,
  eKeepAwake = 12,
  eWeeklyStats = 13,
  eMessengerImportWait = 15,
  eSkypeClientStop = 16,
  eSkypePromptWait = 17,
  eOutlookPromptWait = 18,
  eTrayIconRetry = 29,
  eTrayIconRepaint = 30,
  eCallIndicator = 31,
  eCallWaitingBeep = 32,
  eSizeTabs = 36,
  eCallQuality = 38,
  eMostUsedAgain = 39,
  eOnlineContacts = 40,
  eWanTestStart = 42,
  eCreditLayout = 44,
  eExitLogoff = 100,
  eExitModule = 102,
  eLate = 1000,
};

constexpr uint32_t kIdlePeriodMs = 1000;
constexpr uint32_t kCallButtonsPeriodMs = 500;
constexpr uint32_t kKeepAwakePeriodMs = 30000;
constexpr uint32_t kWeeklyStatsPeriodMs = 3600000;
constexpr uint32_t kCallQualityPeriodMs = 1000;
constexpr uint32_t kCreditLayoutPeriodMs = 1000;
constexpr uint32_t kRetryPeriodMs = 5000;

}  // namespace MainTimers

// Idle detection: the status the kernel is to be set to, or 0 for none.
// The not-available limit is checked first, so one below the away limit
// skips Away; input after Away or NA brings Online back.
int32_t IdleStatusChange(uint32_t nIdleMs, int32_t nOwnStatus, int32_t nAwayMinutes, int32_t nNotAvailableMinutes);

// The call-waiting beep: after its expiry number n (the count of beeps so
// far, 1 for the first sounded at the start), the period to re-arm with, or
// 0 to keep the current one. The beeps come at 0, 5, 12.5 and 20 s, then
// every 10 s.
uint32_t CallWaitingRearmMs(uint32_t nBeepsAfterIncrement);
constexpr uint32_t kCallWaitingFirstMs = 5000;

// Keep-awake during calls.
struct TKeepAwake {
  bool bInjectShift = false;     // nudge the machine with a Shift press
  bool bHoldAwake = false;       // ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED
  bool bReleaseAwake = false;    // ES_CONTINUOUS alone
};
TKeepAwake KeepAwakeStep(bool bCallRows, uint32_t nIdleMs, bool& bSleepAllowed);
constexpr uint32_t kKeepAwakeIdleMs = 20000;

// Whole days since the statistics period began: 7 or more sends the report.
bool IsWeeklyReportDue(bool bLoggedOn, int64_t nPeriodStartSeconds, int64_t nNowSeconds);
