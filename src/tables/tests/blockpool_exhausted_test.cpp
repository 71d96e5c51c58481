// When the system refuses a segment, the pool writes a CRITICAL line and
// ends the program; it never hands out a missing block. The refusal is
// provoked with a data-size limit, so this test runs on POSIX systems only.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>

#include "base/zelbase.h"
#include "tables/blockpool.h"

namespace {

void LogToStderr(CZelBase*, const char*, int, int, ESeverity eSeverity, const char* pszText) {
  std::fprintf(stderr, "[%s] %s\n", GetSeverityName(eSeverity, true), pszText ? pszText : "");
}

// The process's data size in bytes.
size_t DataBytes() {
  size_t nKb = 0;
  if (FILE* pFile = std::fopen("/proc/self/status", "r")) {
    char szLine[256];
    while (std::fgets(szLine, sizeof szLine, pFile))
      if (std::sscanf(szLine, "VmData: %zu kB", &nKb) == 1) break;
    std::fclose(pFile);
  }
  return nKb * 1024;
}

// A block of 2 GB with room for 256 MB more data.
void AllocBeyondTheLimit() {
  SetLogCallback(LogToStderr);
  CZelBase warmUp;  // the log machinery is up before the limit
  warmUp.Log(SEVERITY_INFO, "limit set");
  CBlockPool pool;
  pool.Init(0x7FFF0000, false, false);
  rlimit limit;
  getrlimit(RLIMIT_DATA, &limit);
  limit.rlim_cur = DataBytes() + (size_t(256) << 20);
  setrlimit(RLIMIT_DATA, &limit);
  void* pBlock = pool.Alloc();
  std::fprintf(stderr, "got a block at %p\n", pBlock);
}

TEST(BlockPoolDeathTest, RefusedSegmentEndsTheProgramWithACriticalLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(AllocBeyondTheLimit(), "\\[CRITICAL\\] CBlockPool: the system refused a segment");
}

}  // namespace
