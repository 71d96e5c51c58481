// The relogon dialog's texts on the test's own clock.
#include <gtest/gtest.h>

#include "account/relogon_countdown.h"

namespace {

// The delay is cut to whole seconds and shown as minutes within the hour: 3700000 ms is 3700
// seconds, or 61 minutes 40, shown as 01:40. 999 ms gives 0 seconds, so that countdown is over at
// once.
TEST(RelogonCountdown, CountsDownInMinutesAndSecondsOfTheHour) {
  struct {
    uint32_t nDelayMs;
    int64_t nElapsed;
    const char* pszCountdown;
    const char* pszStatus;
  } const cases[] = {
      {90000, 0, "01:30", ""},
      {90000, 1, "01:29", ""},
      {90000, 89, "00:01", ""},
      {90000, 90, "--:--", "connecting..."},
      {90000, 500, "--:--", "connecting..."},
      {999, 0, "--:--", "connecting..."},  // whole seconds only
      {3700000, 0, "01:40", ""},           // the hour is not shown
  };
  for (const auto& c : cases) {
    CRelogonCountdown countdown;
    // The clock counts seconds while the delay is in milliseconds: 90000 set at 1000 runs out at
    // 1090, so 1089 still shows 00:01.
    countdown.SetNextAttempt(1000, c.nDelayMs, 3);
    const CRelogonCountdown::TTexts texts = countdown.Texts(1000 + c.nElapsed);
    EXPECT_STREQ("3", texts.attempts.GetString());
    EXPECT_STREQ(c.pszCountdown, texts.countdown.GetString()) << c.nDelayMs << " +" << c.nElapsed;
    EXPECT_STREQ(c.pszStatus, texts.status.GetString()) << c.nDelayMs << " +" << c.nElapsed;
  }
}

TEST(RelogonCountdown, RetryNowEndsTheCountdownUntilTheNextAttemptIsSet) {
  CRelogonCountdown countdown;
  countdown.SetNextAttempt(0, 60000, 1);
  // The full 60 seconds are still left at time 0, so only this call can have ended the countdown.
  countdown.AttemptNow();
  EXPECT_STREQ("--:--", countdown.Texts(0).countdown.GetString());
  countdown.SetNextAttempt(10, 5000, 2);
  EXPECT_STREQ("00:05", countdown.Texts(10).countdown.GetString());
  EXPECT_STREQ("2", countdown.Texts(10).attempts.GetString());
}

}  // namespace
