#include <gtest/gtest.h>

#include "base/highrestime.h"
#include "base/msclock.h"
#include "base/tests/faketicks.h"
#include "testkit/wait.h"

namespace {

TEST(MsClock, CountsEachWrapOnce) {
  const struct {
    uint32_t nStart;
    uint32_t anReadings[3];
    uint64_t anExpected[3];
  } aCases[] = {
      // Constructed just below the wrap: the reading after it is 2^32 on.
      {0xFFFFFF00u, {256, 512, 0xFFFFFFFFu}, {0x100000100ull, 0x100000200ull, 0x1FFFFFFFFull}},
      // The last reading was not above 2^31: no wrap is counted.
      {0x7FFFFFF0u, {16, 32, 0x80000001u}, {16, 32, 0x80000001ull}},
      // Exactly 2^31 is not above it either.
      {0x80000000u, {5, 0x80000001u, 7}, {5, 0x80000001ull, 0x100000007ull}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nStart);
    CFakeTicks ticks(c.nStart);
    CMsClock clock(&ticks);
    for (int i = 0; i < 3; ++i) {
      ticks.Set(c.anReadings[i]);
      EXPECT_EQ(c.anExpected[i], clock.GetMilliseconds()) << i;
    }
  }
  CFakeTicks ticks(2);
  CMsClock clock(&ticks);
  EXPECT_EQ(2000u, clock.GetMicroseconds());
  EXPECT_EQ(20000u, clock.GetTime100ns());
  EXPECT_EQ(2000000u, clock.GetNanoseconds());
}

TEST(MsClock, RealTimerMovesForward) {
  CMsClock clock;
  const uint64_t nStart = clock.GetMilliseconds();
  EXPECT_TRUE(testkit::WaitUntil([&] { return clock.GetMilliseconds() > nStart; }));
}

TEST(Stopwatch, MeasuresAndRestartsFromTheMark) {
  CFakeTicks ticks(1000);
  CStopwatch watch(&ticks);
  ticks.Advance(3);
  EXPECT_EQ(3u, watch.GetElapsedMs());
  EXPECT_EQ(3000u, watch.GetElapsedUs());
  ticks.Advance(2996);
  EXPECT_EQ(2u, watch.GetElapsedSeconds());
  EXPECT_EQ(2u, watch.GetElapsedSeconds32());
  EXPECT_EQ(2999u, watch.GetElapsedMsAndRestart());
  ticks.Advance(7);
  EXPECT_EQ(7000u, watch.GetElapsedUsAndRestart());
  EXPECT_EQ(0u, watch.GetElapsedMs());
  ticks.Advance(1);
  EXPECT_EQ(4007u, watch.Restart());
  EXPECT_EQ(0u, watch.GetElapsedMsAndRestart32());
}

// A wall clock whose system seconds and counter the test sets.
struct TFakeWall {
  static int64_t s_nSystemSeconds;
  static uint64_t s_nCounter;
  static int64_t SystemSeconds() { return s_nSystemSeconds; }
  static uint64_t Counter() { return s_nCounter; }
  static uint64_t Frequency() { return 1000000; }  // a microsecond counter
};
int64_t TFakeWall::s_nSystemSeconds = 0;
uint64_t TFakeWall::s_nCounter = 0;

TEST(HighResClock, ReadingsBelongTogetherAndNeverGoBack) {
  TFakeWall::s_nSystemSeconds = 1200000000;
  TFakeWall::s_nCounter = 5998000;  // 5.998 s of counter
  CHighResClock clock({TFakeWall::SystemSeconds, TFakeWall::Counter, TFakeWall::Frequency});
  CHighResTime time;
  clock.Read(time);  // first reading calibrates: offset 1200000000 - 5
  EXPECT_EQ(1200000000, time.GetSeconds());
  EXPECT_EQ(998, time.GetMillisecond());

  // Across the counter's second boundary the seconds step with the
  // milliseconds, even though the system clock has not moved.
  TFakeWall::s_nCounter = 6001000;
  CHighResTime later;
  clock.Read(later);
  EXPECT_EQ(1200000001, later.GetSeconds());
  EXPECT_EQ(1, later.GetMillisecond());

  // The calendar fields are those of the local time of the seconds.
  tm local = {};
  ASSERT_TRUE(Zel::Os::LocalCalendarTime(later.GetSeconds(), local));
  EXPECT_EQ(local.tm_year + 1900, later.GetYear());
  EXPECT_EQ(local.tm_mon + 1, later.GetMonth());
  EXPECT_EQ(local.tm_mday, later.GetDay());
  EXPECT_EQ(local.tm_hour, later.GetHour());
  EXPECT_EQ(local.tm_min, later.GetMinute());
  EXPECT_EQ(local.tm_sec, later.GetSecond());
}

TEST(HighResClock, RecalibratesOnlyAfterMoreThanADay) {
  TFakeWall::s_nSystemSeconds = 1000;
  TFakeWall::s_nCounter = 0;
  CHighResClock clock({TFakeWall::SystemSeconds, TFakeWall::Counter, TFakeWall::Frequency});
  clock.Calibrate();
  EXPECT_EQ(1000, clock.GetLastCalibration());
  CHighResTime time;
  const struct {
    int64_t nSystemSeconds;
    int64_t nCalibratedAt;
  } aSteps[] = {{1000 + 86400, 1000}, {1000 + 86401, 87401}, {500, 87401}};
  for (const auto& step : aSteps) {
    TFakeWall::s_nSystemSeconds = step.nSystemSeconds;
    clock.Read(time);
    EXPECT_EQ(step.nCalibratedAt, clock.GetLastCalibration()) << step.nSystemSeconds;
  }
  // The new offset follows the system clock.
  EXPECT_EQ(87401, time.GetSeconds());
}

TEST(HighResClock, ProcessClockFollowsTheSystemClock) {
  CHighResTime time;
  GetHighResTime(time);
  const int64_t nSystem = Zel::Os::SystemTimeSeconds();
  EXPECT_LE(std::llabs(nSystem - time.GetSeconds()), 2);
  EXPECT_GE(time.GetMillisecond(), 0);
  EXPECT_LE(time.GetMillisecond(), 999);
  EXPECT_GT(time.GetYear(), 2000);
}

}  // namespace
