// When the system refuses a block pool's segment, the handler that the
// logging installs writes a CRITICAL line before the program ends; the pool
// never hands out a missing block. The refusal is provoked with a data-size
// limit, so this test runs on POSIX systems only.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/zelbase.h"
#include "tables/tests/exhaust_pool.h"

namespace {

void LogToStderr(CZelBase*, const char*, int, int, ESeverity eSeverity, const char* pszText) {
  std::fprintf(stderr, "[%s] %s\n", GetSeverityName(eSeverity, true), pszText ? pszText : "");
}

void AllocWithTheLogUp() {
  SetLogCallback(LogToStderr);
  CZelBase warmUp;  // the log machinery is up before the limit
  warmUp.Log(SEVERITY_INFO, "limit set");
  tablestest::AllocBeyondTheDataLimit();
}

TEST(BlockPoolDeathTest, RefusedSegmentEndsTheProgramWithACriticalLogLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(AllocWithTheLogUp(), "\\[CRITICAL\\] CBlockPool: the system refused a segment");
}

}  // namespace
