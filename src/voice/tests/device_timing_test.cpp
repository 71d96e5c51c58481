// The portable timing of the wave devices: the microphone's smoothed
// capture times, the byte counter's wraps, the speaker's predicted play
// position and how far it reports ahead of what it played, driven with
// chosen times instead of devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/ticksource.h"
#include "voice/devices/device_lead.h"
#include "voice/devices/done_notices.h"
#include "voice/devices/mic_frame_timing.h"
#include "voice/devices/wave_pos_prediction.h"
#include "voice/tests/late_notice_thread.h"
#include "voice/tests/voice_test_support.h"

namespace {

using VoiceTest::CLateNoticeThread;
using VoiceTest::CSeededDraws;

// Stalls from 2 s on until nEndMs, as start and length in ms: each
// nShortest to nLongest ms long, nLeast to nMost ms after the one before.
std::vector<std::pair<int, int>> DrawStalls(CSeededDraws& draw, int nEndMs, int nShortest, int nLongest, int nLeast,
                                            int nMost) {
  std::vector<std::pair<int, int>> stalls;
  for (int t = 2000; t < nEndMs;) {
    stalls.emplace_back(t, draw(nShortest, nLongest));
    t += stalls.back().second + draw(nLeast, nMost);
  }
  return stalls;
}

// The stalls of 15 to 70 ms, 0.3 to 0.9 s apart, that a device whose
// position moves in steps meets over 30 s (none without bStalls), and the
// end at 30.4 s, where the last one is settled.
std::vector<std::pair<int, int>> SteppedDeviceStalls(CSeededDraws& draw, bool bStalls) {
  std::vector<std::pair<int, int>> stalls;
  if (bStalls) stalls = DrawStalls(draw, 30000, 15, 70, 300, 900);
  stalls.emplace_back(30400, 0);
  return stalls;
}

std::string SteppedCaseName(bool bLate, bool bStalls) {
  return std::string(bLate ? "late steps" : "no late steps") + (bStalls ? ", stalls" : ", no stalls");
}

TEST(MicFrameTiming, HandsTheSmoothedPeriodAndResetsOnDrift) {
  VoiceTest::CLogCapture log;
  CMicFrameTiming timing;
  ASSERT_TRUE(timing.Init(0.0f, 0.0f, 0.0f));  // no calibration: 20 ms and the seeds
  EXPECT_EQ(200000.0f, timing.GetPeriod());
  uint64_t nHanded = 0;
  const uint64_t T0 = 50000000;
  timing.Advance(T0, nHanded, &log.Log());
  EXPECT_EQ(T0, nHanded);  // the first frame with its own time
  // Captures jitter by +-1 ms around 20 ms: the handed times step evenly.
  uint64_t nPrevious = nHanded;
  for (int i = 1; i <= 40; ++i) {
    timing.Advance(T0 + uint64_t(i) * 200000 + (i % 2 ? 10000 : 0), nHanded, &log.Log());
    EXPECT_NEAR(200000.0, double(nHanded - nPrevious), 100.0);
    nPrevious = nHanded;
  }
  // More than six periods after the previous capture: an outlier, the
  // filters get the period instead.
  EXPECT_TRUE(timing.Advance(T0 + 41 * 200000 + 1300000, nHanded, &log.Log()));
  EXPECT_TRUE(log.Contains("Outlier detected, Previous time = "));
  EXPECT_NEAR(200000.0, timing.GetPeriod(), 100.0);
  // The gap is more than 50 ms of drift: the handed time snaps to the capture.
  EXPECT_EQ(T0 + 41 * 200000 + 1300000, nHanded);
}

TEST(MicFrameTiming, AStoredStateOfNoPlausiblePeriodTakesTheSeeds) {
  const struct {
    float fPeriod, fDelay1, fDelay2;
    float fStartPeriod;
  } aCases[] = {
      {90000.0f, 0.0f, 0.0f, 200000.0f},            // a period outside 10 .. 30 ms
      {210000.0f, 1.0f, 2.0f, 210000.0f},           // a filter state of no period
      {210000.0f, 209991.8f, -206300.0f, 210000.0f},  // a state of its own period
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.fDelay1);
    CMicFrameTiming timing;
    ASSERT_TRUE(timing.Init(c.fPeriod, c.fDelay1, c.fDelay2));
    EXPECT_EQ(c.fStartPeriod, timing.GetPeriod());
    uint64_t nHanded = 0;
    for (int i = 0; i < 100; ++i) timing.Advance(1000000 + uint64_t(i) * 210000, nHanded, nullptr);
    EXPECT_GT(timing.GetPeriod(), 190000.0f);  // it follows the real period
    EXPECT_LT(timing.GetPeriod(), 215000.0f);
    float fPeriod = 0, fDelay1 = 0, fDelay2 = 0;
    timing.GetCalibration(fPeriod, fDelay1, fDelay2);
    EXPECT_GT(fDelay1, 100000.0f);
  }
}

TEST(ByteCounter, CountsAWrapOnlyFromAboveHalfToATopBitClearValue) {
  const struct {
    uint32_t nLast, nRaw;
    bool bWrap;
  } aCases[] = {
      {0xFFFFF000u, 0x00000800u, true},   // from above 2^31 to small: a wrap
      {0x80000001u, 0x7FFFFFFFu, true},
      {0x80000000u, 0x00000010u, false},  // the last one not above 2^31
      {0x40000000u, 0x00000010u, false},  // backwards from below half
      {0xFFFFF000u, 0xFFFFF000u, false},  // the same reading
      {0xFFFFF000u, 0x90000000u, false},  // top bit still set
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nRaw);
    TByteCounter counter;
    uint64_t nPosition = 0;
    EXPECT_FALSE(counter.Feed(c.nLast, nPosition));
    EXPECT_EQ(c.bWrap, counter.Feed(c.nRaw, nPosition));
    EXPECT_EQ(uint64_t(c.nRaw) + (c.bWrap ? uint64_t(1) << 32 : 0), nPosition);
  }
}

TEST(WavePosPrediction, PredictsFromTheMidpointOfAStepAndNeverBeyondTheWritten) {
  VoiceTest::CFakeTicks ticks;
  CWavePosPrediction prediction(&ticks);
  prediction.Reset(48000, nullptr);  // 0.0096 bytes per 100 ns
  EXPECT_EQ(0u, prediction.PredictPosition(1u << 30, 0));
  prediction.TakeSample(1000000, 0);
  prediction.TakeSample(1200000, 0);
  EXPECT_EQ(0u, prediction.PredictPosition(1u << 30, 0));  // no distinct position yet
  prediction.TakeSample(1400000, 3840);
  // The step from 0 to 3840 bytes happened between 1200000 and 1400000.
  prediction.TakeSample(1600000, 7680);
  // Reference: position 5760 at 1500000; at 1700000, 1920 bytes later.
  EXPECT_NEAR((5760 + 1920) / 2, double(prediction.PredictPosition(1u << 30, 1700000)), 1.0);
  EXPECT_EQ(1000u, prediction.PredictPosition(2000, 1700000));  // never beyond what was written
  EXPECT_EQ(0u, prediction.PredictPosition(1u << 30, 100));       // before the reference: 0
}

// A device sampled every 20 ms that stands still for a while loses that
// play time, which the prediction sums, and tells where it stood; one that
// only runs 2 % slow or fast loses none, however long it runs.
// The stream a device did not play while it stood still, to the byte or
// two, however the stall falls across the 20 ms sample periods and whether
// the device runs 2 % slow or fast; a device that only drifts loses none.
TEST(WavePosPrediction, SumsTheStreamADeviceDidNotPlayStandingStill) {
  const struct {
    double fSpeed;
    int nStartMs;  // on the 20 ms sample periods: 5000
    int nStallMs;  // 0: none
  } aCases[] = {{1.0, 5000, 0},  {0.98, 5000, 0},  {1.02, 5000, 0},  {1.0, 5000, 40},
                {1.0, 5000, 70}, {0.98, 5000, 30}, {0.98, 5007, 23}, {1.02, 5013, 61}, {1.0, 5019, 30}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.fSpeed << " " << c.nStartMs << " " << c.nStallMs);
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    double fPosition = 0.0;  // bytes
    uint32_t nStoodAt = 0;
    // Each sample sees the bytes played in its period: 96 a millisecond
    // at the device's speed, none while it stands still.
    for (int nMs = 0; nMs < 10000; nMs += 20) {
      for (int t = nMs; t < nMs + 20; ++t) {
        if (t == c.nStartMs) nStoodAt = uint32_t(fPosition) & ~1u;
        if (c.nStallMs == 0 || t < c.nStartMs || t >= c.nStartMs + c.nStallMs) fPosition += 96.0 * c.fSpeed;
      }
      prediction.TakeSample(uint64_t(nMs + 20) * 10000, uint32_t(fPosition) & ~1u);
    }
    EXPECT_NEAR(c.nStallMs * 96.0 * c.fSpeed, double(prediction.GetStalledBytes()), 4.0);
    // Where it stood, exactly: a sample fell within the stall.
    EXPECT_EQ(c.nStallMs > 0 ? nStoodAt : 0u, prediction.GetStallPosition());
  }
}

// A device playing forward never reads a position lower than one before it
// (a wrap of the byte counter aside). Such a read, from a driver that
// jitters, is left out: taken as a position, it made a reference from an
// unsigned difference below zero, and a stall of some exabytes.
TEST(WavePosPrediction, APositionReadLowerThanTheOneBeforeIsLeftOut) {
  for (const uint32_t nBack : {2u, 960u, 100000u}) {
    SCOPED_TRACE(nBack);
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    uint64_t nMostStalled = 0;  // as the engine may read it after any read
    for (int nMs = 20; nMs <= 4000; nMs += 20) {
      const uint32_t nPlayed = uint32_t(nMs) * 96;
      prediction.TakeSample(uint64_t(nMs) * 10000, nMs == 2000 ? nPlayed - 1920 - nBack : nPlayed);
      nMostStalled = std::max<uint64_t>(nMostStalled, prediction.GetStalledBytes());
    }
    EXPECT_EQ(0u, nMostStalled);
    EXPECT_EQ(1u, prediction.GetReadsLeftOut());
    // Samples of two bytes, where it played to.
    EXPECT_NEAR(4000.0 * 48, double(prediction.PredictPosition(1u << 30, 4000 * 10000)), 96.0);
  }
}

// A loaded machine stamps each position sample up to a millisecond off the
// moment it was read. A stall measured between the one reference before it
// and the one after is off by as much; measured again between the lines of
// the references on either side, once those after it have come, it is off
// by far less, and the count goes up or down by the difference.
TEST(WavePosPrediction, MeasuresAStallAgainFromTheReferencesOnEitherSide) {
  for (const double fSpeed : {0.98, 1.02}) {
    SCOPED_TRACE(fSpeed);
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    CSeededDraws draw(5);
    // Stalls of 20 to 70 ms, 150 to 450 ms apart, from 2 s on; the device
    // reads its position at whole milliseconds and each is stamped up to
    // 1 ms early or late.
    const std::vector<std::pair<int, int>> stalls = DrawStalls(draw, 20000, 20, 70, 150, 450);
    double fPosition = 0.0;
    size_t nStall = 0;
    double fTrue = 0.0;  // bytes the device did not play, counted stalls
    double fWorstFirst = 0.0, fWorstFinal = 0.0, fSquaresFirst = 0.0, fSquaresFinal = 0.0;
    uint64_t nBefore = 0;  // the count before the stall in hand
    double fFirst = -1.0;  // that stall's first count
    for (int t = 1; t < 20500; ++t) {
      const bool bStanding = nStall < stalls.size() && t > stalls[nStall].first &&
                             t <= stalls[nStall].first + stalls[nStall].second;
      if (!bStanding) fPosition += 96.0 * fSpeed;
      if (t % 20 != 0) continue;
      const int nStampErrorUs = draw(-1000, 1000);
      prediction.TakeSample(uint64_t(t) * 10000 + uint64_t(int64_t(nStampErrorUs) * 10), uint32_t(fPosition) & ~1u);
      const double fCount = double(prediction.GetStalledBytes());
      const bool bEnded = nStall < stalls.size() && t > stalls[nStall].first + stalls[nStall].second;
      if (fFirst < 0.0 && bEnded && fCount != double(nBefore)) fFirst = fCount - double(nBefore);
      // The next stall is due: the one in hand is measured for good.
      const int nNextStart = nStall + 1 < stalls.size() ? stalls[nStall + 1].first : 20400;
      if (nStall < stalls.size() && t + 20 >= nNextStart) {
        const double fLength = 96.0 * fSpeed * stalls[nStall].second;
        fTrue += fLength;
        fSquaresFirst += (fFirst - fLength) * (fFirst - fLength);
        fSquaresFinal += (fCount - double(nBefore) - fLength) * (fCount - double(nBefore) - fLength);
        if (fFirst >= 0.0) fWorstFirst = std::max(fWorstFirst, std::fabs(fFirst - fLength));
        fWorstFinal = std::max(fWorstFinal, std::fabs(fCount - double(nBefore) - fLength));
        nBefore = prediction.GetStalledBytes();
        fFirst = -1.0;
        ++nStall;
      }
    }
    const double fRmsFirst = std::sqrt(fSquaresFirst / double(stalls.size()));
    const double fRmsFinal = std::sqrt(fSquaresFinal / double(stalls.size()));
    std::printf("[ RECOUNT  ] speed %.2f, %zu stalls: each off by %.0f bytes (rms; at most %.0f) at its first count, "
                "%.0f (at most %.0f) once measured again\n",
                fSpeed, stalls.size(), fRmsFirst, fWorstFirst, fRmsFinal, fWorstFinal);
    EXPECT_LT(fRmsFinal, 0.75 * fRmsFirst);
    EXPECT_LT(fWorstFinal, fWorstFirst);
    EXPECT_NEAR(fTrue, double(prediction.GetStalledBytes()), 0.01 * fTrue);
  }
}

// The sampling thread of a loaded machine is put aside now and then for 3
// to 30 ms between its clock reads, before or after it reads the position
// (the clock counts whole milliseconds); the next read comes 20 ms after
// the late clock read. The middle of the two clock reads stamps such a
// position up to 15 ms early or late: taken, it was counted as a stall and
// measured again only in part: the count grew by 1 % of the time on a
// device that never stood still, and was 11 % over on one that stalls
// three times a second. Left out, the count is the stream the device did
// not play, whether it stalls or not.
TEST(WavePosPrediction, APositionReadWhileTheThreadWasPutAsideIsLeftOut) {
  for (const bool bStalls : {false, true}) {
    SCOPED_TRACE(bStalls ? "stalls" : "no stalls");
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    CWavePosPrediction midpoints(&ticks);  // every read, at its middle
    prediction.Reset(48000, nullptr);
    midpoints.Reset(48000, nullptr);
    CSeededDraws draw(9);
    // Stalls of 20 to 70 ms, 150 to 450 ms apart, from 2 s on (in us).
    std::vector<std::pair<int64_t, int64_t>> stalls;
    if (bStalls) {
      for (const auto& stall : DrawStalls(draw, 30000, 20, 70, 150, 450))
        stalls.emplace_back(1000 * int64_t(stall.first), 1000 * int64_t(stall.second));
    }
    // Bytes played by a moment (us): 96 a millisecond, none in a stall.
    auto played = [&stalls](int64_t t) {
      int64_t nStood = 0;
      for (const auto& stall : stalls) {
        if (t < stall.first) break;
        nStood += std::min(t, stall.first + stall.second) - stall.first;
      }
      return uint32_t((t - nStood) * 96 / 1000) & ~1u;
    };
    for (int64_t t = 1000; t < 30500000;) {
      int64_t nSpan = draw(20, 300), nReadAt = t + draw(0, int(nSpan));
      if (draw(0, 7) == 0) {
        nSpan = 1000 * draw(3, 30);
        nReadAt = draw(0, 1) ? t + nSpan - 10 : t + 10;
      }
      const uint64_t nBefore = uint64_t(t / 1000) * 10000, nAfter = uint64_t((t + nSpan) / 1000) * 10000;
      prediction.TakeRead(nBefore, nAfter, played(nReadAt));
      midpoints.TakeSample(nBefore + (nAfter - nBefore) / 2, played(nReadAt));
      t += nSpan + 20000;
    }
    double fTrue = 0.0;
    for (const auto& stall : stalls) fTrue += 96.0 * double(stall.second) / 1000.0;
    std::printf("[ PUT ASIDE] %zu stalls: %.0f bytes not played, counted %.0f (%.0f with every read taken); %u "
                "reads left out\n",
                stalls.size(), fTrue, double(prediction.GetStalledBytes()), double(midpoints.GetStalledBytes()),
                prediction.GetReadsLeftOut());
    EXPECT_NEAR(fTrue, double(prediction.GetStalledBytes()), 0.01 * fTrue + 96.0);
  }
}

// A wave-out device that ran dry stands still, then reports its position
// standing some periods longer and catching up at half as fast again (as
// Wine's does after an underrun), in steps of its 10 ms periods. The
// catching-up was learnt as the device's drift: every period after it
// then looked like a stall, and the count ran 73 % over what the device
// did not play; 13 % while the stalls' second measure, from midpoints,
// still saw part of the catching-up; within 1 % measured from the tops of
// the reads on either side.
TEST(WavePosPrediction, APositionCatchingUpAfterTheDeviceRanDryIsNoDrift) {
  VoiceTest::CFakeTicks ticks;
  CWavePosPrediction prediction(&ticks);
  prediction.Reset(48000, nullptr);
  CSeededDraws draw(7);
  // Dry for 100 to 250 ms, 300 to 600 ms apart, from 2 s on.
  const std::vector<std::pair<int, int>> stalls = DrawStalls(draw, 20000, 100, 250, 300, 600);
  double fPlayed = 0.0, fReported = 0.0, fTrue = 0.0;  // bytes
  for (int t = 1; t < 20500; ++t) {
    bool bStanding = false, bReportStanding = false;
    for (const auto& stall : stalls) {
      bStanding = bStanding || (t > stall.first && t <= stall.first + stall.second);
      bReportStanding = bReportStanding || (t > stall.first && t <= stall.first + stall.second + 60);
    }
    if (bStanding)
      fTrue += 96.0;
    else
      fPlayed += 96.0;
    if (!bReportStanding) fReported = std::min(fPlayed, fReported + 144.0);
    // Read every 20 ms, up to 2 ms late.
    if (t % 20 == 0)
      prediction.TakeSample(uint64_t(t) * 10000 + uint64_t(draw(0, 20)) * 1000, uint32_t(fReported / 960.0) * 960u);
  }
  std::printf("[ DRY RUNS ] %zu: %.0f bytes not played, counted %.0f\n", stalls.size(), fTrue,
              double(prediction.GetStalledBytes()));
  EXPECT_NEAR(fTrue, double(prediction.GetStalledBytes()), 0.03 * fTrue);
}

// Wine's wave-out position moves in whole 10 ms periods and now and then
// reports a step a period or two late, then catches up: read every 20 to
// 23 ms, such a read lags by 5 to 20 ms, and each was counted as a stall
// the device never had, most of it kept by the second measure (100 ms in
// 30 s with late steps alone); and the second measure, from the midpoints
// of such steps, left each real stall's count up to 7 ms off (14 to 19 ms
// with late steps around it, the device at its rate or 2 % off it). The
// count of each real stall of 15 to 70 ms is its length within 6 ms once
// the device's drift is learnt (the first second of stalls is left out),
// with late steps around it or not, and late steps alone count next to
// nothing.
TEST(WavePosPrediction, AStepReportedAPeriodLateIsNoStall) {
  const struct {
    bool bLate;
    bool bStalls;
    double fSpeed;
  } aCases[] = {{true, false, 1.0}, {false, true, 1.0}, {true, true, 1.0}, {true, true, 0.98}, {true, true, 1.02}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << SteppedCaseName(c.bLate, c.bStalls) << ", speed " << c.fSpeed);
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    CSeededDraws draw(11);
    const std::vector<std::pair<int, int>> stalls = SteppedDeviceStalls(draw, c.bStalls);
    size_t nStall = 0;
    double fPlayed = 0.0;
    int nLateUntil = 0, nNextLate = 500, nNextRead = 20, nLateSteps = 0;
    uint64_t nBefore = 0;  // the count before the stall in hand
    double fWorst = 0.0;   // bytes, the most a stall's count was off from 3 s on
    for (int t = 1; t < 30400; ++t) {
      const bool bStanding = t > stalls[nStall].first && t <= stalls[nStall].first + stalls[nStall].second;
      if (!bStanding) {
        const int nStep = int(fPlayed / 960.0);
        fPlayed += 96.0 * c.fSpeed;
        // A step the device reports a period or two late.
        if (c.bLate && int(fPlayed / 960.0) != nStep && t >= nNextLate) {
          nLateUntil = t + 10 * draw(1, 2);
          nNextLate = t + draw(150, 450);
          ++nLateSteps;
        }
      }
      // The next stall is due: the one in hand was measured for good.
      if (nStall + 1 < stalls.size() && t + 1 == stalls[nStall + 1].first) {
        const double fOff =
            double(prediction.GetStalledBytes() - nBefore) - 96.0 * c.fSpeed * stalls[nStall].second;
        if (stalls[nStall].first >= 3000) fWorst = std::max(fWorst, std::fabs(fOff));
        nBefore = prediction.GetStalledBytes();
        ++nStall;
      }
      if (t != nNextRead) continue;
      nNextRead = t + draw(20, 23);
      const int nSteps = int(fPlayed / 960.0) - (t < nLateUntil ? 1 : 0);
      prediction.TakeSample(uint64_t(t) * 10000, uint32_t(std::max(nSteps, 0)) * 960u);
    }
    double fTrue = 0.0;
    for (const auto& stall : stalls) fTrue += 96.0 * c.fSpeed * stall.second;
    std::printf("[ LATE STEP] speed %.2f, %d late steps, %zu stalls: %.0f bytes not played, counted %.0f; a stall's count off by "
                "at most %.0f bytes; step %llu bytes\n",
                c.fSpeed, nLateSteps, stalls.size() - 1, fTrue, double(prediction.GetStalledBytes()), fWorst,
                (unsigned long long)prediction.GetPositionStep());
    EXPECT_EQ(960u, prediction.GetPositionStep());
    EXPECT_NEAR(fTrue, double(prediction.GetStalledBytes()), 0.02 * fTrue + 480.0);
    EXPECT_LE(fWorst, 576.0);  // 6 ms
  }
}

// Wine's wave-out position moves in whole 10 ms periods and is read every
// 20 to 23 ms: a read that just missed a step lies up to a step behind the
// one before, which, measured from one read to the next against 5 ms, was
// taken for a stall beginning three or four times a second (each held the
// echo canceller for up to ten frames), most never followed by a stall.
// A stall begins only where a read lies more than a step and 5 ms below
// the reads before it. Each real stall of 20 ms or more is still shown
// beginning no later than its count first rises; every stall counted is
// shown, near where the device stood.
TEST(WavePosPrediction, AStallBeginsOnlyWhereTheDeviceStoodLongerThanAStep) {
  const struct {
    bool bLate;
    bool bStalls;
    double fSpeed;
    double fMostStartsPerSecond;  // that no stall explains
  } aCases[] = {{false, false, 1.0, 0.2},  {false, false, 1.02, 0.2}, {false, true, 1.0, 0.2},
                {false, true, 0.98, 0.2}, {true, false, 1.0, 2.0},   {true, true, 1.0, 1.0}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << SteppedCaseName(c.bLate, c.bStalls) << ", speed " << c.fSpeed);
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    CSeededDraws draw(13);
    const std::vector<std::pair<int, int>> stalls = SteppedDeviceStalls(draw, c.bStalls);
    size_t nStall = 0;
    double fPlayed = 0.0;
    int nNextLate = 500, nNextRead = 20;
    // The moments the steps reached are reported at, in order.
    std::vector<int> reportAt;
    size_t nReported = 0;
    uint64_t nShown = 0, nCount = 0;
    int nFalseStarts = 0, nLateShown = 0, nUnshown = 0, nFarShown = 0;
    double fStoodAt = 0.0;  // bytes, where the stall in hand began
    bool bShown = false, bCounted = false;
    for (int t = 1; t < 30400; ++t) {
      if (nStall + 1 < stalls.size() && t == stalls[nStall + 1].first) {
        ++nStall;
        bShown = bCounted = false;
      }
      if (t == stalls[nStall].first) fStoodAt = fPlayed;
      const bool bStanding = t > stalls[nStall].first && t <= stalls[nStall].first + stalls[nStall].second;
      if (!bStanding) {
        const int nStep = int(fPlayed / 960.0);
        fPlayed += 96.0 * c.fSpeed;
        if (int(fPlayed / 960.0) != nStep) {
          // Each step is seen 0 to 4 ms after it was reached, now and
          // then a period or two later.
          int nAt = t + draw(0, 4);
          if (c.bLate && t >= nNextLate) {
            nAt += 10 * draw(1, 2);
            nNextLate = t + draw(150, 450);
          }
          reportAt.push_back(reportAt.empty() ? nAt : std::max(nAt, reportAt.back()));
        }
      }
      while (nReported < reportAt.size() && reportAt[nReported] <= t) ++nReported;
      if (t != nNextRead) continue;
      nNextRead = t + draw(20, 23);
      prediction.TakeSample(uint64_t(t) * 10000, uint32_t(nReported) * 960u);
      // A stall in hand explains a start or a count until 300 ms after it
      // ended; the step is learnt within the first second.
      const bool bInStall = stalls[nStall].second > 0 && t > stalls[nStall].first &&
                            t <= stalls[nStall].first + stalls[nStall].second + 300;
      const uint64_t nNowShown = prediction.GetStallPosition();
      if (nNowShown != nShown) {
        nShown = nNowShown;
        if (!bInStall && t > 1000)
          ++nFalseStarts;
        else if (bInStall && !bShown) {
          bShown = true;
          if (std::fabs(double(nShown) - fStoodAt) > 96.0 * 50) ++nFarShown;
        }
      }
      if (prediction.GetStalledBytes() > nCount && bInStall && t > 1000 && !bCounted) {
        bCounted = true;
        if (!bShown) ++nUnshown;
        if (!bShown && stalls[nStall].second >= 20) ++nLateShown;
      }
      nCount = prediction.GetStalledBytes();
    }
    std::printf("[ STARTS   ] %s, speed %.2f, %zu stalls: %.2f starts a second that no stall explains; %d stalls of "
                "20 ms or more shown only after their count, %d counted stalls never shown, %d shown far away\n",
                SteppedCaseName(c.bLate, c.bStalls).c_str(), c.fSpeed,
                stalls.size() - 1, nFalseStarts / 29.0, nLateShown, nUnshown, nFarShown);
    EXPECT_LE(nFalseStarts / 29.0, c.fMostStartsPerSecond);
    EXPECT_EQ(0, nLateShown);
    EXPECT_EQ(0, nUnshown);
    EXPECT_EQ(0, nFarShown);
  }
}

// The sampling thread reads Wine's wave-out position at a steady period
// (21 ms here, now and then a period late), so each read catches the
// 10 ms steps a millisecond later than the one before: the reads lie on
// a sawtooth that reaches the device's line only every ten reads or so,
// and the few reads after a lag may all lie most of a step below it. On
// the bench Wine reports a step late at two reads two or three apart now
// and then. The first lag, still waiting to be shown when the second
// began, was counted as far as its few reads had measured it: 5 to 10 ms
// the device never stood (58 ms in 30 s here), which moved the engine's
// reader and the echo under the canceller's filter, never given back.
// Measured as one with the lag after it, a pair of late steps counts
// nothing, and a real stall beside one still counts its length.
TEST(WavePosPrediction, StepsReportedLateAFewReadsApartAreNoStall) {
  for (const bool bStalls : {false, true}) {
    SCOPED_TRACE(bStalls ? "stalls" : "no stalls");
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    CSeededDraws draw(17);
    const std::vector<std::pair<int, int>> stalls = SteppedDeviceStalls(draw, bStalls);
    size_t nStall = 0;
    double fPlayed = 0.0;
    int nNextRead = 20, nRead = 0, nLateRead = 20, nSecondLate = 0, nPairs = 0, nLastSteps = 0;
    for (int t = 1; t < 30400; ++t) {
      if (nStall + 1 < stalls.size() && t == stalls[nStall + 1].first) ++nStall;
      if (t <= stalls[nStall].first || t > stalls[nStall].first + stalls[nStall].second) fPlayed += 96.0;
      if (t != nNextRead) continue;
      nNextRead = t + (draw(0, 9) == 0 ? 42 : 21);
      // Each step is seen 0 or 1 ms after it was reached; at the late
      // reads, a period later (never below the read before: Wine's
      // position never went back on the bench).
      int nSteps = int((fPlayed - 96.0 * draw(0, 1)) / 960.0);
      if (++nRead == nLateRead) {
        nSecondLate = nRead + draw(2, 3);
        nLateRead = nRead + draw(15, 40);
        ++nPairs;
        --nSteps;
      } else if (nRead == nSecondLate) {
        --nSteps;
      }
      nLastSteps = std::max(nSteps, nLastSteps);
      prediction.TakeSample(uint64_t(t) * 10000, uint32_t(nLastSteps) * 960u);
    }
    double fTrue = 0.0;
    for (const auto& stall : stalls) fTrue += 96.0 * stall.second;
    std::printf("[ LATE PAIR] %s, %d pairs of late reads, %zu stalls: %.0f bytes not played, counted %.0f\n",
                bStalls ? "stalls" : "no stalls", nPairs, stalls.size() - 1, fTrue,
                double(prediction.GetStalledBytes()));
    EXPECT_NEAR(fTrue, double(prediction.GetStalledBytes()), 0.02 * fTrue + 480.0);
  }
}

// A device timed by the buffers it hands back (Wine's wave-out, whose
// position runs ahead of its sound): each 20 ms buffer's notice is handed
// on at the next wake of the thread that delivers them (every 5 to 15 ms),
// and on the bench that thread is held 10 to 45 ms several times a
// second, its notices then coming late, together. Taken for reads of a
// position that moves smoothly, every notice 5 ms late was a stall
// beginning, and every one 10 ms late was counted as a stall that the next
// late one kept from being measured again: 12 beginnings a second no
// stall explained and 430 ms counted in 30 s on a device that never stood
// still. Measured as reads of a position that moves in buffers, late
// notices count no stall and show few beginnings, and the device's real
// stalls are counted as long as they are.
TEST(WavePosPrediction, BuffersHandedBackLateAreNoStall) {
  const struct {
    bool bLate;
    bool bStalls;
    double fMostStartsPerSecond;  // that no stall explains
  } aCases[] = {{true, false, 2.0}, {true, true, 1.0}, {false, true, 0.2}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(SteppedCaseName(c.bLate, c.bStalls));
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    CSeededDraws draw(19);
    const std::vector<std::pair<int, int>> stalls = SteppedDeviceStalls(draw, c.bStalls);
    CLateNoticeThread notices(draw, 1920, c.bLate);
    size_t nStall = 0;
    double fPlayed = 0.0;
    int nFalseStarts = 0;
    uint64_t nShown = 0;
    for (int t = 1; t < 30400; ++t) {
      if (nStall + 1 < stalls.size() && t == stalls[nStall + 1].first) ++nStall;
      const bool bStanding = t > stalls[nStall].first && t <= stalls[nStall].first + stalls[nStall].second;
      if (!bStanding) fPlayed += 96.0;
      if (!notices.Step(uint32_t(t), uint64_t(fPlayed), prediction)) continue;
      // A stall in hand explains a beginning until 300 ms after it ended.
      const bool bInStall = stalls[nStall].second > 0 && t > stalls[nStall].first &&
                            t <= stalls[nStall].first + stalls[nStall].second + 300;
      if (prediction.GetStallPosition() != nShown) {
        nShown = prediction.GetStallPosition();
        if (!bInStall && t > 1000) ++nFalseStarts;
      }
    }
    double fTrue = 0.0;
    for (const auto& stall : stalls) fTrue += 96.0 * stall.second;
    std::printf("[ NOTICES  ] %s: %.0f bytes not played, counted %.0f; %.2f beginnings a second that no stall "
                "explains\n",
                SteppedCaseName(c.bLate, c.bStalls).c_str(), fTrue, double(prediction.GetStalledBytes()),
                nFalseStarts / 29.0);
    EXPECT_NEAR(fTrue, double(prediction.GetStalledBytes()), 0.02 * fTrue + 960.0);
    EXPECT_LE(nFalseStarts / 29.0, c.fMostStartsPerSecond);
  }
}

// Wine hands each buffer back at the first tick of its 10 ms mixer period
// after the buffer's last sample sounded, and the notice reaches the
// engine a little after that tick. The notices' lateness therefore holds a
// term in [0, 10) ms set by where the buffer ends against the ticks: the
// same for buffers of 20 ms, moved by every short buffer by its shortfall
// modulo 10 ms, up or down. The device also loses 5 to 10 ms at a time now
// and then, in one step between two notices, and the ticks' phase may move
// at a loss. Read from one midpoint to the next, each half of such a step
// stayed under the 5 ms a stall needs: a loss was counted only where the
// ticks' term happened to add to it (three quarters of what was lost with
// the ticks fixed, 55 % with them moved at each loss; 8 to 42 ms a call
// went uncounted on the bench). With the term taken out, the count follows
// the losses and not the term's shifts.
// On a loaded machine the thread that hands the notices on is held now and
// then, and as long as the mixer at each loss (of 20 to 60 ms there): its
// notices then come late together, and should they come just after a tick
// they bound the line from below a tick or more too high. Taken so, a still
// device was counted 21 ms of losses it never had.
TEST(WavePosPrediction, NoticesOnAMixerGridCountSingleStepLossesNotTheGridsShifts) {
  const struct {
    const char* pszName;
    bool bLosses;
    bool bPhaseMoves;
    int nLeastLoss, nMostLoss;  // 0.1 ms
    bool bHeld;
  } aCases[] = {{"still device", false, false, 0, 0, false},
                {"still device, notices held", false, false, 0, 0, true},
                {"losses of 5-10 ms", true, false, 50, 100, false},
                {"losses of 5-10 ms, ticks moved at each", true, true, 50, 100, false},
                {"losses of 20-60 ms, notices held", true, false, 200, 600, true},
                {"losses of 20-60 ms, ticks moved at each, notices held", true, true, 200, 600, true}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    VoiceTest::CFakeTicks ticks;
    CWavePosPrediction prediction(&ticks);
    prediction.Reset(48000, nullptr);
    CSeededDraws draw(23);
    constexpr int kBuffer = 1920;  // 20 ms
    // Times in 10 us.
    int64_t nEnd = 100000;          // where the buffer in hand ends
    int64_t nPhase = 300;           // of the ticks, within 10 ms
    int64_t nNextShort = 20000;     // the next short buffer's end, at least
    int64_t nNextLoss = 200000;     // the next loss, at least
    int64_t nNextLateTick = 50000;  // the next notice handed back a period late
    int64_t nLastNotice = 0;
    int64_t nLost = 0, nLosses = 0, nShorts = 0;
    uint64_t nDone = 0;
    // The notice thread held: from nHeldFrom until nHeldUntil, and the next
    // time it is held at least.
    int64_t nHeldFrom = 0, nHeldUntil = 0, nNextHold = 30000;
    // The count less what was lost, as each loss came, and the largest
    // change of it from one loss to the next: how far one loss was counted
    // off (shown, not bound: a loss counted late is made up at the next).
    double fLastError = 0.0, fWorstLoss = 0.0;
    auto settle = [&]() {
      const double fError = double(prediction.GetStalledBytes()) - double(nLost) * 0.96;
      fWorstLoss = std::max(fWorstLoss, std::fabs(fError - fLastError));
      fLastError = fError;
    };
    // Losses for 30 s, and half a second after the last for its count.
    while (nEnd < 3050000) {
      uint32_t nBytes = kBuffer;
      if (nEnd >= nNextShort) {
        nBytes = uint32_t(2 * draw(240, 950));
        nNextShort = nEnd + 100 * draw(150, 500);
        ++nShorts;
      }
      nEnd += int64_t(nBytes) * 100 / 96;
      nDone += nBytes;
      if (c.bLosses && nEnd >= nNextLoss && nEnd < 3000000) {
        settle();
        const int64_t nLoss = 10 * draw(c.nLeastLoss, c.nMostLoss);
        // A machine that held the device's mixer held the thread that
        // hands its notices on as long, and a little beyond.
        if (c.bHeld) {
          nHeldFrom = nEnd - int64_t(nBytes) * 100 / 96;
          nHeldUntil = nEnd + nLoss + 100 * draw(0, 20);
        }
        nEnd += nLoss;
        nLost += nLoss;
        ++nLosses;
        nNextLoss = nEnd + 100 * draw(600, 1500);
        if (c.bPhaseMoves) nPhase = 10 * draw(0, 99);
      }
      // The first tick at or after the end, and the notice a little after.
      int64_t nTick = nPhase + (nEnd - nPhase + 999) / 1000 * 1000;
      if (nEnd >= nNextLateTick) {
        nTick += 1000;
        nNextLateTick = nEnd + 100 * draw(3000, 9000);
      }
      int64_t nNotice = std::max(nTick + draw(20, 150), nLastNotice + draw(1, 5));
      if (c.bHeld) {
        // Held 10 to 45 ms every 150 to 450 ms besides.
        if (nNotice >= nNextHold && nNotice >= nHeldUntil) {
          nHeldFrom = nNextHold;
          nHeldUntil = nNextHold + 100 * draw(10, 45);
          nNextHold = nHeldUntil + 100 * draw(150, 450);
        }
        if (nNotice >= nHeldFrom && nNotice < nHeldUntil) nNotice = std::max(nHeldUntil, nLastNotice) + draw(1, 5);
      }
      nLastNotice = nNotice;
      const uint64_t nTime = uint64_t(nNotice) * 100;
      prediction.TakeNotice(TDoneNotice{nDone, nTime, nTime}, kBuffer);
    }
    settle();
    const double fCounted = double(prediction.GetStalledBytes());
    const double fLost = double(nLost) * 0.96;  // bytes
    std::printf("[ GRID     ] %s: %lld short buffers, %lld losses: %.0f bytes lost, counted %.0f; one loss "
                "counted off by %.1f ms at most\n",
                c.pszName, (long long)nShorts, (long long)nLosses, fLost, fCounted, fWorstLoss / 96.0);
    EXPECT_NEAR(fLost, fCounted, 0.05 * fLost + 480.0);
  }
}

}  // namespace

namespace {

// A 48 kHz wave-out device read at each 20 ms write for nReads writes
// from the nFirst-th: it plays without a break from the first, hands each
// 20 ms buffer back once it has sounded (nLateMs later at every
// nLateEvery-th read: a notice the machine delivered late), and reports
// nAheadMs more than it played, as a driver that takes buffers into a
// buffer of its own does.
void ReadDevice(CDeviceLead& lead, int nFirst, int nReads, int nAheadMs, int nLateMs = 0, int nLateEvery = 0) {
  constexpr uint64_t kBytesPerMs = 96, kBuffer = 20 * kBytesPerMs;
  for (int i = nFirst; i < nFirst + nReads; ++i) {
    // Reads fall anywhere in a buffer's period, a different whole
    // millisecond each time.
    const uint64_t nPlayed = (uint64_t(i) * 20 + uint64_t(i) * 7 % 20) * kBytesPerMs;
    const uint64_t nNoticed = nLateEvery > 0 && i % nLateEvery == 3 % nLateEvery && nPlayed > uint64_t(nLateMs) * kBytesPerMs
                                  ? nPlayed - uint64_t(nLateMs) * kBytesPerMs
                                  : nPlayed;
    lead.Add(nPlayed + uint64_t(nAheadMs) * kBytesPerMs, nNoticed / kBuffer * kBuffer);
  }
}

}  // namespace

// A device whose position is what it played (within the buffer its notice
// lags by) never runs ahead, nor does one whose notices come late now and
// then or always; one whose position runs ahead by more than a buffer does,
// after a second of reads, and stays so when it then runs dry and its
// position falls back to the buffers played.
TEST(DeviceLead, APositionRunningAheadOfTheBuffersPlayedIsToldFromLateNotices) {
  const struct {
    const char* pszCase;
    int nAheadMs, nReads, nLateMs, nLateEvery;
    bool bAhead;
    uint32_t nLeadMs;
  } aCases[] = {
      {"exact position", 0, 500, 0, 0, false, 0},
      {"110 ms ahead (Wine's wave-out)", 110, 500, 0, 0, true, 90},
      {"45 ms ahead", 45, 500, 0, 0, true, 25},
      {"30 ms ahead", 30, 500, 0, 0, true, 10},
      {"20 ms ahead: within the buffer a notice lags by", 20, 500, 0, 0, false, 0},
      {"110 ms ahead, a notice 100 ms late each 0.4 s", 110, 500, 100, 20, true, 90},
      {"exact, a notice 100 ms late each 0.4 s", 0, 500, 100, 20, false, 0},
      {"exact, every notice 15 ms late", 0, 500, 15, 1, false, 0},
      {"110 ms ahead, under a second of reads", 110, 49, 0, 0, false, 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    CDeviceLead lead;
    lead.Reset(96, 20 * 96);
    ReadDevice(lead, 0, c.nReads, c.nAheadMs, c.nLateMs, c.nLateEvery);
    EXPECT_EQ(c.bAhead, lead.RunsAhead());
    EXPECT_EQ(c.nLeadMs, lead.GetLeadMs());
  }
  CDeviceLead lead;
  lead.Reset(96, 20 * 96);
  ReadDevice(lead, 0, 100, 110);
  ReadDevice(lead, 100, 200, 0);
  EXPECT_EQ(0u, lead.GetLeadMs());
  EXPECT_TRUE(lead.RunsAhead()) << "a device that ran ahead and then ran dry";
  lead.Reset(96, 20 * 96);
  EXPECT_FALSE(lead.RunsAhead()) << "opened again";
}

// The notices that came since the last take, oldest first, each with the
// bytes of every buffer handed back so far; beyond what is kept, or what
// the taker has room for, the oldest are left out; a reset starts again.
TEST(DoneNotices, HandsTheNoticesSinceTheLastTakeOldestFirst) {
  CDoneNotices notices;
  notices.Reset();
  TDoneNotice aTaken[CDoneNotices::kKept];
  EXPECT_EQ(0, notices.Take(aTaken, CDoneNotices::kKept));
  for (int i = 1; i <= 3; ++i) notices.Add(1920, uint64_t(i) * 200000, uint64_t(i) * 200001);
  ASSERT_EQ(3, notices.Take(aTaken, CDoneNotices::kKept));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(uint64_t(i + 1) * 1920, aTaken[i].nDoneBytes);
    EXPECT_EQ(uint64_t(i + 1) * 200000, aTaken[i].nTime);
    EXPECT_EQ(uint64_t(i + 1) * 200001, aTaken[i].nFine);
  }
  EXPECT_EQ(0, notices.Take(aTaken, CDoneNotices::kKept));
  // A short buffer counts its own bytes.
  notices.Add(456, 800000, 800000);
  ASSERT_EQ(1, notices.Take(aTaken, CDoneNotices::kKept));
  EXPECT_EQ(3 * 1920u + 456u, aTaken[0].nDoneBytes);
  EXPECT_EQ(3 * 1920u + 456u, notices.GetDoneBytes());

  for (int i = 0; i < CDoneNotices::kKept + 5; ++i) notices.Add(1920, 1000000 + uint64_t(i), 0);
  ASSERT_EQ(CDoneNotices::kKept, notices.Take(aTaken, CDoneNotices::kKept));
  EXPECT_EQ(1000005u, aTaken[0].nTime);
  EXPECT_EQ(1000000u + CDoneNotices::kKept + 4, aTaken[CDoneNotices::kKept - 1].nTime);
  for (int i = 0; i < 4; ++i) notices.Add(1920, 2000000 + uint64_t(i), 0);
  ASSERT_EQ(2, notices.Take(aTaken, 2));
  EXPECT_EQ(2000002u, aTaken[0].nTime);
  EXPECT_EQ(0, notices.Take(aTaken, 2));

  notices.Reset();
  EXPECT_EQ(0u, notices.GetDoneBytes());
  EXPECT_EQ(0, notices.Take(aTaken, CDoneNotices::kKept));
}
