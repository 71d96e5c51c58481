// The wave-in frames a device lost, found from the times its buffers come
// back: a driver on a simulated clock whose callbacks come late, in bursts
// after stalls, with or without losing what it could not hold, on a clock
// a little off the counter's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "voice/devices/capture_gaps.h"

namespace {

constexpr uint64_t kPeriod = 200000;  // 20 ms in 100 ns units

struct TDriver {
  const char* pszName;
  double fSpeed;      // the device's clock against the counter's
  int nJitterMs;      // each callback up to this late
  int nStallEveryMs;  // 0: never stalls
  int nStallMs;
  int nKeepMs;        // what the driver holds through a stall; the rest is lost
  int nBunchMs = 0;   // returns its buffers together at multiples of this
};

struct TRun {
  uint64_t nLost = 0;     // by the driver
  uint64_t nCounted = 0;  // by CCaptureGaps
  uint64_t nFilled = 0;   // of them, to be filled with silence
  uint64_t nSkipped = 0;  // of them, to be left out
  int nMostFilled = 0;    // ahead of one buffer
};

// Runs a driver for nSeconds of its clock.
TRun RunDriver(const TDriver& driver, int nSeconds) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(0, driver.nJitterMs * 10000);
  CCaptureGaps gaps;
  gaps.Start(kPeriod);
  TRun run;
  const int nFrames = nSeconds * 50;
  const uint64_t nBase = 5000000000ull;
  uint64_t nLastCallback = 0;
  for (int i = 0; i < nFrames; ++i) {
    // The frame is whole at the end of its period on the device's clock.
    const double fFull = double(i + 1) * double(kPeriod) / driver.fSpeed;
    uint64_t nCallback = nBase + uint64_t(fFull) + uint64_t(jitter(random));
    // The last two seconds run without stalls, so every loss shows.
    if (driver.nStallEveryMs > 0 && i < nFrames - 100) {
      const uint64_t nEvery = uint64_t(driver.nStallEveryMs) * 10000, nStall = uint64_t(driver.nStallMs) * 10000;
      const uint64_t nInCycle = uint64_t(fFull) % nEvery;
      if (nInCycle >= nEvery - nStall) {
        // Held up until the stall ends; what came before the last nKeepMs
        // of the stall is gone.
        const uint64_t nEnd = uint64_t(fFull) - nInCycle + nEvery;
        if (nEnd - uint64_t(fFull) >= uint64_t(driver.nKeepMs) * 10000) {
          ++run.nLost;
          continue;
        }
        nCallback = nBase + nEnd + uint64_t(jitter(random));
      }
    }
    if (driver.nBunchMs > 0) {
      const uint64_t nBunch = uint64_t(driver.nBunchMs) * 10000;
      nCallback = (nCallback + nBunch - 1) / nBunch * nBunch;
    }
    // Callbacks come in order.
    if (nCallback < nLastCallback) nCallback = nLastCallback;
    nLastCallback = nCallback;
    const CCaptureGaps::TGap gap = gaps.Returned(nCallback);
    run.nFilled += uint64_t(gap.nFill);
    run.nSkipped += uint64_t(gap.nSkipped);
    if (gap.nFill > run.nMostFilled) run.nMostFilled = gap.nFill;
  }
  run.nCounted = gaps.GetLost();
  return run;
}

TEST(CaptureGaps, CountsTheFramesADriverLostAndNoneItOnlyHeldBack) {
  const TDriver drivers[] = {
      {"steady, callbacks up to 15 ms late", 1.0, 15, 0, 0, 0},
      {"2 % slow", 0.98, 15, 0, 0, 0},
      {"2 % fast", 1.02, 15, 0, 0, 0},
      {"held 200 ms every 700 ms, nothing lost", 1.0, 10, 700, 200, 300},
      {"held 70 ms three times a second, nothing lost", 1.0, 10, 333, 70, 100},
      {"held 300 ms every second, keeps 100 ms", 1.0, 10, 1000, 300, 100},
      {"held 600 ms every 3 s, keeps 100 ms, 2 % slow", 0.98, 10, 3000, 600, 100},
      {"one buffer lost every 2 s", 1.0, 5, 2000, 20, 0},
      {"returns its buffers ten at a time", 1.0, 5, 0, 0, 0, 200},
      {"ten at a time, held 300 ms every second, keeps 100 ms", 1.0, 5, 1000, 300, 100, 200},
      {"held 2 s every 20 s, keeps 100 ms", 1.0, 10, 20000, 2000, 100},
  };
  for (const TDriver& driver : drivers) {
    const TRun run = RunDriver(driver, 60);
    const uint64_t nLost = run.nLost, nCounted = run.nCounted;
    if (driver.nKeepMs >= driver.nStallMs) {
      EXPECT_EQ(nLost, 0u) << driver.pszName;
    } else {
      EXPECT_GT(nLost, 0u) << driver.pszName;
    }
    // Losses are counted in frames of the counter's clock: on a device 2 %
    // slow a loss of 24.5 of its frames is 25 of them. Buffers returned ten
    // at a time blur the driver's latency by up to a frame.
    const double fSlack = double(nLost) * std::fabs(1.0 - driver.fSpeed) * 2.5 + (driver.nBunchMs > 0 ? 1.0 : 0.0);
    EXPECT_NEAR(double(nCounted), double(nLost), fSlack) << driver.pszName;
    // A stall's loss goes in whole: as silence up to the limit, else left out.
    EXPECT_EQ(run.nFilled + run.nSkipped, nCounted) << driver.pszName;
    EXPECT_LE(run.nMostFilled, CCaptureGaps::kMaxFill) << driver.pszName;
    const int nLostPerStall = (driver.nStallMs - driver.nKeepMs) / 20;
    if (nLostPerStall > CCaptureGaps::kMaxFill) {
      // Left out but for a frame of rounding after each stall.
      EXPECT_NEAR(double(run.nSkipped), double(nLost), 2.0 + fSlack) << driver.pszName;
    } else {
      EXPECT_EQ(run.nSkipped, 0u) << driver.pszName;
    }
  }
}

}  // namespace
