// Date and time values: ordering, and the conversions from and to CTime
// (which work in local time, so every expectation is built in local time).
#include <gtest/gtest.h>

#include "afx/afxtime.h"
#include "signalling/message.h"

using M = CVoipSignalingMessageV2;

TEST(SignallingDateTime, OrdersFieldByField) {
  const M::TDate dec31{2008, 12, 31};
  const M::TDate jan1{2009, 1, 1};
  EXPECT_TRUE(dec31 < jan1);
  EXPECT_TRUE(jan1 > dec31);
  EXPECT_FALSE(dec31 < dec31);
  EXPECT_FALSE(dec31 > dec31);
  EXPECT_TRUE(dec31 == M::TDate(dec31));
  const M::TDateTime early{jan1, {0, 0, 59}};
  const M::TDateTime late{jan1, {0, 1, 0}};
  EXPECT_TRUE(early < late);
  EXPECT_TRUE(late > early);
  EXPECT_TRUE((M::TDateTime{dec31, {23, 59, 59}}) < early);
  EXPECT_EQ((M::TDateTime{{1980, 1, 1}, {0, 0, 0}}), M::TDateTime());

  // Each pair in order, the earlier one larger in every later field: a
  // comparison that looked at a later field first would turn it round.
  const M::TDateTime aOrdered[][2] = {
      {{{2008, 12, 31}, {23, 59, 59}}, {{2009, 1, 1}, {0, 0, 0}}},
      {{{2009, 1, 31}, {23, 59, 59}}, {{2009, 2, 1}, {0, 0, 0}}},
      {{{2009, 2, 1}, {23, 59, 59}}, {{2009, 2, 2}, {0, 0, 0}}},
      {{{2009, 2, 2}, {0, 59, 59}}, {{2009, 2, 2}, {1, 0, 0}}},
      {{{2009, 2, 2}, {1, 0, 59}}, {{2009, 2, 2}, {1, 1, 0}}},
  };
  for (const auto& pair : aOrdered) {
    EXPECT_TRUE(pair[0] < pair[1]);
    EXPECT_TRUE(pair[1] > pair[0]);
    EXPECT_FALSE(pair[1] < pair[0]);
    EXPECT_EQ(pair[0].date != pair[1].date, pair[0].date < pair[1].date);
    EXPECT_FALSE(pair[1].date < pair[0].date);
    EXPECT_EQ(pair[0].date == pair[1].date, pair[0].time < pair[1].time);
  }
}

TEST(SignallingDateTime, ConvertsFromAndToLocalTime) {
  const CTime t(2008, 12, 31, 23, 59, 58);
  M::TDateTime dt;
  dt.SetTime(t);
  EXPECT_EQ((M::TDateTime{{2008, 12, 31}, {23, 59, 58}}), dt);
  EXPECT_TRUE(dt == t);
  EXPECT_EQ(t.GetTime(), dt.GetTime().GetTime());
  EXPECT_TRUE(dt.date == t);
  EXPECT_TRUE(dt.time == t);
  EXPECT_TRUE((M::TDate{2008, 12, 30}) < t);
  EXPECT_TRUE((M::TDate{2009, 1, 1}) > t);
  EXPECT_TRUE((M::TTime{23, 59, 57}) < t);
  EXPECT_TRUE((M::TDateTime{{2009, 1, 1}, {0, 0, 0}}) > t);

  // The zero clock value gives zeros, not the 1980 default.
  dt.SetTime(CTime(0));
  EXPECT_EQ((M::TDateTime{{0, 0, 0}, {0, 0, 0}}), dt);
  M::TDate d;
  d.SetTime(CTime(0));
  EXPECT_EQ((M::TDate{0, 0, 0}), d);

  // A received value out of range is kept and compared as numbers.
  const M::TDate odd{2009, 13, 40};
  EXPECT_TRUE(odd > CTime(2009, 12, 31, 12, 0, 0));
  EXPECT_FALSE(odd == CTime(2009, 12, 31, 12, 0, 0));
}
