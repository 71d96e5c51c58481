// The usage counters over an in-memory profile and an injected clock.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/usage_stats.h"

namespace {

// Runs CUsageStats against a map instead of a real profile and against a clock that the tests move
// by hand. Each test builds its own store and hands it over with SetStore before any other call,
// then checks both the object's answers and what reached the store. The clock g_nNow is shared by
// the tests and keeps its last value, so a test that relies on a particular time sets it first.
int64_t g_nNow = 1000000;
int64_t FakeNow() { return g_nNow; }

class CFakeStore : public IStatsStore {
 public:
  // Returning false leaves nSeconds untouched and tells an empty profile from a stored start of 0,
  // which the report test uses.
  bool ReadPeriodStart(int64_t& nSeconds) override {
    if (!m_bHasStart) return false;
    nSeconds = m_nStart;
    return true;
  }
  void WritePeriodStart(int64_t nSeconds) override {
    m_bHasStart = true;
    m_nStart = nSeconds;
  }
  // Looks up with find so that reading a missing counter gives 0 without adding an entry; the
  // tests check the map's size.
  int ReadCounter(LPCTSTR pszName) override {
    auto it = m_values.find(pszName);
    return it == m_values.end() ? 0 : it->second;
  }
  void WriteCounter(LPCTSTR pszName, int nValue) override { m_values[pszName] = nValue; }
  void DeleteValue(LPCTSTR pszName) override { m_values.erase(pszName); }

  bool m_bHasStart = false;
  int64_t m_nStart = 0;
  std::map<std::string, int> m_values;
};

TEST(UsageStats, EmptyProfileStartsItsPeriodAtTheFirstIncrement) {
  g_nNow = 1000000;
  CFakeStore store;
  store.m_values["PingAvgWan0"] = 5;
  store.m_values["PingCountWan"] = 9;
  CUsageStats stats(FakeNow);
  stats.SetStore(&store);
  stats.Load();
  EXPECT_EQ(g_nNow, stats.GetPeriodStart());
  EXPECT_FALSE(store.m_bHasStart);  // not written by the load
  EXPECT_TRUE(store.m_values.empty()) << "obsolete values are deleted";
  // Moves the clock so that the start written by the increment (1000005) differs from the one the
  // load took (1000000).
  g_nNow += 5;
  stats.Increment(CUsageStats::Starts);
  EXPECT_TRUE(store.m_bHasStart);
  EXPECT_EQ(g_nNow, store.m_nStart);
  EXPECT_EQ(1, store.m_values["Starts"]);
}

TEST(UsageStats, IdsWithoutACounterOnlyStoreThePeriodStart) {
  for (int nId : {10, 13, -1}) {
    CFakeStore store;
    CUsageStats stats(FakeNow);
    stats.SetStore(&store);
    stats.Increment(nId);
    EXPECT_TRUE(store.m_bHasStart) << nId;
    EXPECT_TRUE(store.m_values.empty()) << nId;
    EXPECT_STREQ("Unknown", CUsageStats::GetCounterName(nId));
  }
}

TEST(UsageStats, CountsSurviveALoadAndResetClearsAll) {
  CFakeStore store;
  store.m_bHasStart = true;
  store.m_nStart = 42;
  store.m_values["ConnClick2Call"] = 3;
  CUsageStats stats(FakeNow);
  stats.SetStore(&store);
  stats.Load();
  EXPECT_EQ(42, stats.GetPeriodStart());
  stats.Increment(CUsageStats::ConnClick2Call);
  stats.Increment(CUsageStats::Crashes);
  EXPECT_EQ(4, store.m_values["ConnClick2Call"]);
  EXPECT_EQ(42, store.m_nStart);  // an existing period start stays
  g_nNow = 5000000;
  stats.Reset();
  EXPECT_EQ(g_nNow, store.m_nStart);
  // Only two counters were touched before, so 12 entries show that the reset writes a zero for the
  // others as well.
  EXPECT_EQ(12u, store.m_values.size());
  for (const auto& value : store.m_values) EXPECT_EQ(0, value.second) << value.first;
  EXPECT_STREQ("StartClick2Call", CUsageStats::GetCounterName(11));
}

TEST(UsageStats, ReportIsDueAfterSevenWholeDays) {
  CFakeStore store;
  CUsageStats stats(FakeNow);
  stats.SetStore(&store);
  g_nNow = 0;
  stats.Reset();
  // The period starts at 0 and seven days are 604800 seconds: at 601200, an hour short, nothing is
  // due, and at exactly 604800 the report is.
  g_nNow = 7 * 86400 - 3600;
  EXPECT_FALSE(stats.IsReportDue());
  g_nNow = 7 * 86400;
  EXPECT_TRUE(stats.IsReportDue());
}

}  // namespace
