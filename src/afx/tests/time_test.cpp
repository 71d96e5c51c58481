#include <gtest/gtest.h>

#include "afx/afxtime.h"

namespace {

TEST(CTime, LocalFieldsRoundTrip) {
  const CTime t(2007, 3, 14, 15, 9, 26);
  ASSERT_NE(-1, t.GetTime());
  EXPECT_EQ(2007, t.GetYear());
  EXPECT_EQ(3, t.GetMonth());
  EXPECT_EQ(14, t.GetDay());
  EXPECT_EQ(15, t.GetHour());
  EXPECT_EQ(9, t.GetMinute());
  EXPECT_EQ(26, t.GetSecond());
  EXPECT_EQ(4, t.GetDayOfWeek());  // a Wednesday
  EXPECT_STREQ("2007-03-14 15:09:26", t.Format("%Y-%m-%d %H:%M:%S"));
  // Out-of-range fields carry over.
  EXPECT_EQ(CTime(2007, 4, 1, 0, 0, 0), CTime(2007, 3, 32, 0, 0, 0));
}

TEST(CTime, UtcFormattingAndArithmetic) {
  const CTime epoch(0LL);
  EXPECT_STREQ("1970-01-01 00:00:00", epoch.FormatGmt("%Y-%m-%d %H:%M:%S"));
  EXPECT_STREQ("", epoch.FormatGmt(""));
  const CTime later = epoch + CTimeSpan(1, 2, 3, 4);
  EXPECT_EQ(93784, later.GetTime());
  EXPECT_STREQ("1970-01-02 02:03:04", later.FormatGmt("%Y-%m-%d %H:%M:%S"));
  EXPECT_EQ(CTimeSpan(93784), later - epoch);
  EXPECT_TRUE(epoch < later);
  CTime t = later;
  t -= CTimeSpan(4);
  EXPECT_EQ(93780, t.GetTime());
  const CTime now = CTime::GetCurrentTime();
  EXPECT_GT(now.GetYear(), 2000);
}

TEST(CTimeSpan, SplitsIntoFieldsAndFormats) {
  const CTimeSpan span(2, 3, 4, 5);
  EXPECT_EQ(2, span.GetDays());
  EXPECT_EQ(3, span.GetHours());
  EXPECT_EQ(51, span.GetTotalHours());
  EXPECT_EQ(4, span.GetMinutes());
  EXPECT_EQ(5, span.GetSeconds());
  EXPECT_EQ(183845, span.GetTotalSeconds());
  EXPECT_STREQ("2d 03:04:05 100%", span.Format("%Dd %H:%M:%S 100%%"));
  EXPECT_EQ(CTimeSpan(10), CTimeSpan(15) - CTimeSpan(5));
}

}  // namespace
