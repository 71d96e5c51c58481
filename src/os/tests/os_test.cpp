// The operating-system seam behaves the same on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "os/os.h"
#include "testkit/wait.h"

namespace {

using Zel::Os::CEvent;
using Zel::Os::CLock;
using Zel::Os::CThread;

TEST(OsLock, IsRecursiveAndExcludesOtherThreads) {
  CLock lock;
  lock.Lock();
  ASSERT_TRUE(lock.TryLock());  // the owner may take it again

  struct TArgs {
    CLock* pLock;
    std::atomic<int> nTookIt{-1};
  } args{&lock};
  CThread other;
  ASSERT_TRUE(other.Start(
      [](void* p) -> unsigned {
        auto* pArgs = static_cast<TArgs*>(p);
        const bool bTook = pArgs->pLock->TryLock();
        if (bTook) pArgs->pLock->Unlock();
        pArgs->nTookIt = bTook;
        return 0;
      },
      &args));
  ASSERT_TRUE(other.Join());
  EXPECT_EQ(0, args.nTookIt);
  lock.Unlock();
  lock.Unlock();
}

TEST(OsEvent, AutoResetReleasesOneWaitManualResetStaysSet) {
  CEvent autoReset;
  EXPECT_FALSE(autoReset.Wait(0));
  autoReset.Set();
  EXPECT_TRUE(autoReset.Wait(0));
  EXPECT_FALSE(autoReset.Wait(0));

  CEvent manual(true, true);
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));
  manual.Reset();
  EXPECT_FALSE(manual.Wait(10));
}

TEST(OsEvent, WakesAWaitingThread) {
  struct TArgs {
    CEvent go;
    CEvent done;
  } args;
  CThread waiter;
  ASSERT_TRUE(waiter.Start(
      [](void* p) -> unsigned {
        auto* pArgs = static_cast<TArgs*>(p);
        if (!pArgs->go.Wait(testkit::kDeadlineMs)) return 1;
        pArgs->done.Set();
        return 0;
      },
      &args));
  args.go.Set();
  EXPECT_TRUE(args.done.Wait(testkit::kDeadlineMs));
  EXPECT_TRUE(waiter.Join(testkit::kDeadlineMs));
  EXPECT_FALSE(waiter.IsRunning());
}

TEST(OsThread, JoinTimesOutWhileRunningAndFailsWithoutThread) {
  CEvent release;
  CThread worker;
  EXPECT_FALSE(worker.Join(0));
  ASSERT_TRUE(worker.Start([](void* p) -> unsigned { return static_cast<CEvent*>(p)->Wait() ? 0 : 1; },
                           &release));
  EXPECT_FALSE(worker.Start([](void*) -> unsigned { return 0; }, nullptr)) << "already holds a thread";
  EXPECT_FALSE(worker.Join(0));
  EXPECT_TRUE(worker.IsRunning());
  release.Set();
  EXPECT_TRUE(worker.Join());
  EXPECT_FALSE(worker.Join(0));
}

TEST(OsCounters, MoveForward) {
  const uint64_t nFrequency = Zel::Os::HighResFrequency();
  EXPECT_GT(nFrequency, 1000u);
  const uint64_t nCounter = Zel::Os::HighResCounter();
  const uint32_t nTick = Zel::Os::TickCountMs();
  Zel::Os::SleepMs(20);
  EXPECT_GE(Zel::Os::HighResCounter() - nCounter, nFrequency / 1000 * 10);
  // Wine updates the tick count from its server, which lags behind on a
  // busy machine: only ask that it moves at all within a generous span.
  EXPECT_TRUE(testkit::WaitUntil([&] { return Zel::Os::TickCountMs() != nTick; }));
}

TEST(OsSegments, AreAlignedZeroedAndWritable) {
  const size_t nBytes = 3 * Zel::Os::kSegmentAlignment;
  unsigned char* pSegment = static_cast<unsigned char*>(Zel::Os::AllocSegment(nBytes));
  ASSERT_NE(nullptr, pSegment);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pSegment) % Zel::Os::kSegmentAlignment);
  EXPECT_EQ(0, pSegment[0]);
  EXPECT_EQ(0, pSegment[nBytes - 1]);
  std::memset(pSegment, 0xA5, nBytes);
  // Locking may be refused (limits of the machine); it must not harm the segment.
  Zel::Os::PinSegment(pSegment, nBytes);
  EXPECT_EQ(0xA5, pSegment[nBytes / 2]);
  Zel::Os::FreeSegment(pSegment, nBytes);
}

TEST(OsSegments, ComeBackZeroedAfterAFree) {
  // Freed segments may be kept for the next request of their size; whatever
  // the last owner wrote must not show through, pinned or not.
  for (const size_t nBytes : {Zel::Os::kSegmentAlignment, 2 * Zel::Os::kSegmentAlignment}) {
    for (int nRound = 0; nRound < 3; ++nRound) {
      unsigned char* pSegment = static_cast<unsigned char*>(Zel::Os::AllocSegment(nBytes));
      ASSERT_NE(nullptr, pSegment);
      EXPECT_TRUE(std::all_of(pSegment, pSegment + nBytes, [](unsigned char c) { return c == 0; }))
          << nBytes << " bytes, round " << nRound;
      if (nRound == 1) Zel::Os::PinSegment(pSegment, nBytes);
      std::memset(pSegment, 0x5A, nBytes);
      Zel::Os::FreeSegment(pSegment, nBytes);
    }
  }
}

TEST(OsCalendar, ConvertsBothWaysAndLeavesFailuresAlone) {
  tm utc = {};
  ASSERT_TRUE(Zel::Os::UtcCalendarTime(86400 + 3661, utc));
  EXPECT_EQ(70, utc.tm_year);
  EXPECT_EQ(1, utc.tm_yday);
  EXPECT_EQ(1, utc.tm_hour);
  EXPECT_EQ(1, utc.tm_min);
  EXPECT_EQ(1, utc.tm_sec);

  const int64_t nNow = Zel::Os::SystemTimeSeconds();
  tm local = {};
  ASSERT_TRUE(Zel::Os::LocalCalendarTime(nNow, local));
  local.tm_isdst = -1;
  EXPECT_EQ(nNow, Zel::Os::LocalCalendarSeconds(local));
}

TEST(OsProcess, EnvironmentAndExecutable) {
  std::string value = "untouched";
  Zel::Os::SetEnv("PHONARO_OS_TEST", nullptr);
  EXPECT_FALSE(Zel::Os::GetEnv("PHONARO_OS_TEST", value));
  EXPECT_EQ("untouched", value);
  Zel::Os::SetEnv("PHONARO_OS_TEST", "a b");
  ASSERT_TRUE(Zel::Os::GetEnv("PHONARO_OS_TEST", value));
  EXPECT_EQ("a b", value);
  Zel::Os::SetEnv("PHONARO_OS_TEST", "");
  EXPECT_FALSE(Zel::Os::GetEnv("PHONARO_OS_TEST", value));

  const std::string path = Zel::Os::ExecutablePath();
  EXPECT_NE(std::string::npos, path.find("os_test")) << path;
  EXPECT_NE(std::string::npos, path.find(Zel::Os::PathSeparator())) << path;
}

TEST(OsTimer, FineResolutionAndMultimediaTime) {
  uint32_t nPeriod = 0;
  ASSERT_TRUE(Zel::Os::BeginFineTimerResolution(nPeriod));
  EXPECT_GE(nPeriod, 1u);
  const uint32_t nStart = Zel::Os::MultimediaTimeMs();
  EXPECT_TRUE(testkit::WaitUntil([&] { return Zel::Os::MultimediaTimeMs() != nStart; }));
  Zel::Os::EndFineTimerResolution(nPeriod);
}

}  // namespace
