// The echo canceller on a room's echo at 8 and 16 kHz, in double talk and
// after the speaker reference moved; voice activity and noise suppression
// on synthetic noise and speech.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "voice/dsp/comfort_noise.h"
#include "voice/dsp/echo_canceler.h"
#include "voice/dsp/noise_suppressor.h"
#include "voice/dsp/reference_reader.h"
#include "voice/dsp/spectral_vad.h"
#include "voice/dsp/stat_fdaf.h"
#include "testkit/tone_measures.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

struct TEchoRun {
  std::vector<float> out;
  std::vector<int> states;
};

// The echo (pcm) as the microphone hears it through a reader read from
// nFrom on at the step stepOf(k) for frame k (1 - ppm: the echo lies ppm
// of a sample later for each sample passed), with noise added; as many
// samples as the noise. Empty when the reader could not be had.
template <typename TStepOf>
std::vector<float> EchoThroughReader(const std::vector<int16_t>& pcm, size_t nFrom, const std::vector<float>& noise,
                                     int nFrame, TStepOf stepOf) {
  CReferenceReader reader;
  if (!reader.Init(nFrame)) return {};
  std::vector<float> mic(noise.size());
  for (size_t t = 0; t + size_t(nFrame) <= mic.size(); t += size_t(nFrame)) {
    const double fStep = stepOf(int(t / size_t(nFrame)));
    const size_t nNeeded = size_t(reader.Needed(fStep));
    const int16_t* pFrame = reader.Read(fStep, pcm.data() + nFrom);
    nFrom += nNeeded;
    for (int i = 0; i < nFrame; ++i) mic[t + size_t(i)] = pFrame[i] / 32768.0f + noise[t + size_t(i)];
  }
  return mic;
}

// Runs the canceller over whole frames of far end (speaker) and microphone.
TEchoRun RunCanceler(CEchoCanceler& ec, int nFrame, const std::vector<float>& farEnd, const std::vector<float>& mic) {
  TEchoRun run;
  run.out.resize(mic.size());
  std::vector<float> micFrame(size_t(nFrame), 0.0f);
  for (size_t i = 0; i + size_t(nFrame) <= mic.size(); i += size_t(nFrame)) {
    micFrame.assign(mic.begin() + long(i), mic.begin() + long(i) + nFrame);
    double fRatio = 1.0;
    const TEchoFrameResult r = ec.Process(farEnd.data() + i, micFrame.data(), run.out.data() + i, fRatio);
    run.states.push_back(r.nState);
  }
  return run;
}

double ErleDb(const std::vector<float>& mic, const std::vector<float>& out, size_t nFrom, size_t nTo) {
  return ReductionDb(mic.data() + nFrom, out.data() + nFrom, int(nTo - nFrom));
}

class EchoCancelerTest : public ::testing::TestWithParam<int> {};

TEST_P(EchoCancelerTest, CancelsARoomEchoAndHoldsInDoubleTalk) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  CLogCapture log;
  CEchoCanceler ec;
  ASSERT_TRUE(ec.Init(&log.Log(), nRate, nFrame));
  const int nSeconds = 18;
  const int n = nRate * nSeconds;
  std::vector<float> farEnd = SpeechLike(nRate, n, 0.5, 11);
  const std::vector<float> room = RoomImpulseResponse(nRate, nRate / 200, 25.0, nRate / 10, 5);
  std::vector<float> echo = Convolve(farEnd, room);
  std::vector<float> nearEnd = SpeechLike(nRate, n, 0.3, 23);
  const std::vector<float> noise = WhiteNoise(n, 0.0005, 7);
  // Far end alone for 10 s, double talk for 3 s, far end alone again.
  std::vector<float> mic(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const bool bNear = i >= 10 * nRate && i < 13 * nRate;
    mic[size_t(i)] = echo[size_t(i)] + noise[size_t(i)] + (bNear ? nearEnd[size_t(i)] : 0.0f);
  }
  const TEchoRun run = RunCanceler(ec, nFrame, farEnd, mic);
  const double fConverged = ErleDb(mic, run.out, size_t(7 * nRate), size_t(10 * nRate));
  const double fAfterDoubleTalk = ErleDb(mic, run.out, size_t(15 * nRate), size_t(18 * nRate));
  RecordProperty("erle_db", std::to_string(fConverged));
  EXPECT_GT(fConverged, 20.0) << nRate;
  EXPECT_GT(fAfterDoubleTalk, 20.0) << nRate;  // double talk did not make it diverge
  // The near end comes through in double talk: the output is within 3 dB of it.
  std::vector<float> nearOnly(nearEnd.begin() + 11 * nRate, nearEnd.begin() + 13 * nRate);
  const double fNear = Energy(nearOnly.data(), int(nearOnly.size()));
  const double fOut = Energy(run.out.data() + 11 * nRate, 2 * nRate);
  EXPECT_NEAR(0.0, 10 * std::log10(fOut / fNear), 3.0);
  int nDouble = 0;
  for (size_t f = size_t(11 * 50); f < size_t(13 * 50); ++f) nDouble += run.states[f] == eTalkDouble;
  EXPECT_GT(nDouble, 50);
  // The filter stays within L/2 taps and its strongest tap is the direct path.
  std::vector<float> taps(size_t(nRate == 8000 ? 1024 : 2048));
  int nTaps = 0;
  ec.GetEchoFilter(taps.data(), int(taps.size()) + 100, &nTaps);
  EXPECT_EQ(int(taps.size()), nTaps);
  int nPeak = 0;
  for (int i = 0; i < nTaps; ++i)
    if (std::fabs(taps[size_t(i)]) > std::fabs(taps[size_t(nPeak)])) nPeak = i;
  EXPECT_NEAR(nRate / 200, nPeak, 2);
}

// The speaker's reader is moved by a few samples, forward or back, every
// one to two seconds (a drift check putting it onto the device's clock):
// from each move on, the reference is read that much further on or back
// in the stream, while the room's echo goes on as before. The filter is
// shifted by each move and keeps the echo as far down as before.
TEST_P(EchoCancelerTest, KeepsCancellingWhileTheReferenceMovesByAFewSamples) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  const int n = nRate * 16;
  const int nMargin = nRate / 50;  // the furthest the reader gets from the stream's start
  std::vector<float> farEnd = SpeechLike(nRate, n + 2 * nMargin, 0.5, 3);
  const std::vector<float> room = RoomImpulseResponse(nRate, nRate / 100, 20.0, nRate / 10, 9);
  const std::vector<float> echo = Convolve(farEnd, room);
  const std::vector<float> noise = WhiteNoise(n, 0.0005, 9);
  std::vector<float> mic(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) mic[size_t(i)] = echo[size_t(i + nMargin)] + noise[size_t(i)];
  // Moves of 3 to 16 samples at 8 kHz (twice that at 16 kHz) from 5 s on,
  // whole frames apart, the reader kept within the margin.
  uint32_t nSeed = 29;
  auto next = [&nSeed](int nFrom, int nTo) {
    nSeed = nSeed * 1664525u + 1013904223u;
    return nFrom + int((nSeed >> 8) % uint32_t(nTo - nFrom + 1));
  };
  std::vector<std::pair<int, int>> moves;  // frame start, samples
  int nOffset = 0;
  for (int t = 5 * nRate; t < n; t += next(50, 100) * nFrame) {
    int nMove = next(3, 16) * nRate / 8000;
    if (next(0, 1) == 0 || nOffset + nMove > nMargin) nMove = -nMove;
    if (nOffset + nMove < -nMargin) nMove = -nMove;
    nOffset += nMove;
    moves.emplace_back(t, nMove);
  }
  // The same call with the reader left where it was, and with it moved.
  std::vector<float> outs[2];
  for (const bool bMoved : {false, true}) {
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
    std::vector<float>& out = outs[bMoved ? 1 : 0];
    out.assign(size_t(n), 0.0f);
    size_t nNext = 0;
    nOffset = 0;
    for (int t = 0; t + nFrame <= n; t += nFrame) {
      if (bMoved && nNext < moves.size() && moves[nNext].first == t) {
        nOffset += moves[nNext].second;
        EXPECT_TRUE(ec.ShiftFilter(moves[nNext++].second));
        // Forward, the reader hands the filter what it skipped.
        const int nSkipped = ec.GetFilter().GetSkipped();
        ec.GetFilter().FillSkipped(farEnd.data() + nMargin + nOffset + t - nSkipped, nSkipped);
      }
      std::vector<float> frame(mic.begin() + t, mic.begin() + t + nFrame);
      double fRatio = 1.0;
      ec.Process(farEnd.data() + nMargin + nOffset + t, frame.data(), out.data() + t, fRatio);
    }
  }
  const double fSteady = ErleDb(mic, outs[0], size_t(5 * nRate), size_t(n));
  const double fThrough = ErleDb(mic, outs[1], size_t(5 * nRate), size_t(n));
  // The half seconds right after the moves, where a filter left behind by
  // its echo loses it.
  double afAfter[2] = {0.0, 0.0}, fMic = 0.0;
  for (const auto& move : moves) {
    const int nLength = std::min(nRate / 2, n - move.first);
    fMic += Energy(mic.data() + move.first, nLength);
    for (int k = 0; k < 2; ++k) afAfter[k] += Energy(outs[k].data() + move.first, nLength);
  }
  const double fSteadyAfter = 10 * std::log10(fMic / (afAfter[0] + 1e-12));
  const double fAfterMoves = 10 * std::log10(fMic / (afAfter[1] + 1e-12));
  std::printf("[ MOVES    ] %d Hz: echo down %.1f dB with the reader still, %.1f dB through %zu moves; "
              "over the half seconds after them %.1f and %.1f dB\n",
              nRate, fSteady, fThrough, moves.size(), fSteadyAfter, fAfterMoves);
  EXPECT_GT(fSteady, 20.0);
  EXPECT_GT(fThrough, fSteady - 1.5);
  EXPECT_GT(fAfterMoves, fSteadyAfter - 3.0);
  CEchoCanceler ec;
  ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
  // A move of half the filter or more resets it.
  EXPECT_FALSE(ec.ShiftFilter(nRate == 8000 ? 1024 : 2048));
}

// The echo path itself moves: 25 ms later at 6 s, where the canceller is
// told to look for a move (a stall was counted), and 30 ms earlier at 10 s
// with no word (the filter's reduction drops). Each move is found in the
// sound and the taps follow it; left to learn them again, the filter took
// the echo 1-3 dB down over the seconds after them, against 24-41 now.
TEST_P(EchoCancelerTest, FindsAnEchoPathThatMovedAndMovesItsTaps) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  const int n = nRate * 14;
  const int nMargin = nRate * 40 / 1000;
  const std::vector<float> farEnd = SpeechLike(nRate, n + 2 * nMargin, 0.5, 3);
  const std::vector<float> echo = Convolve(farEnd, RoomImpulseResponse(nRate, nRate / 100, 20.0, nRate / 10, 9));
  const std::vector<float> noise = WhiteNoise(n, 0.0005, 9);
  const int nFirst = 6 * nRate, nSecond = 10 * nRate;
  std::vector<float> mic(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int nLater = i < nFirst ? 0 : i < nSecond ? nRate * 25 / 1000 : -nRate * 5 / 1000;
    mic[size_t(i)] = echo[size_t(i + nMargin - nLater)] + noise[size_t(i)];
  }
  CEchoCanceler ec;
  ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
  std::vector<float> out(static_cast<size_t>(n), 0.0f);
  for (int t = 0; t + nFrame <= n; t += nFrame) {
    if (t == nFirst + 3 * nFrame) ec.FindEchoMove();
    std::vector<float> frame(mic.begin() + t, mic.begin() + t + nFrame);
    double fRatio = 1.0;
    ec.Process(farEnd.data() + nMargin + t, frame.data(), out.data() + t, fRatio);
  }
  const double fBefore = ErleDb(mic, out, size_t(4 * nRate), size_t(nFirst));
  std::printf("[ PATH     ] %d Hz: echo down %.1f dB before the moves", nRate, fBefore);
  for (const int nAt : {nFirst, nSecond}) {
    const double fAfter = ErleDb(mic, out, size_t(nAt + nRate), size_t(nAt + 3 * nRate));
    std::printf(", %.1f dB after the move at %d s", fAfter, nAt / nRate);
    EXPECT_GT(fAfter, fBefore - 6.0);
  }
  std::printf("\n");
}

// The taps turned by fractions of a sample in steps that add up to a whole
// one model the echo that much later (or earlier): a filter that learnt a
// pure delay in white noise predicts the echo one sample further on as
// closely as before, over every bin, while the filter left as it was
// misses it completely. Taps kept aside (for the move finder) turn with
// the filter's own.
TEST(EchoFilter, TapsShiftedByFractionsFollowTheEchoAWholeSampleOn) {
  constexpr int kRate = 8000, kFrame = 160, kBlock = 2048, kDelay = 40;
  const std::vector<float> farEnd = WhiteNoise(kRate * 8, 0.3, 5);
  const struct {
    const char* pszName;
    double afSteps[2];
    int nMoved;  // the sum of the steps
  } cases[] = {{"later by 0.3 and 0.7", {0.3, 0.7}, 1}, {"earlier by 1.25 and 0.75", {-1.25, -0.75}, -2}};
  for (const auto& c : cases) {
    CStatFdaf filters[2];  // shifted, and left as it was
    for (CStatFdaf& f : filters) ASSERT_TRUE(f.Init(nullptr, kRate, kFrame, kBlock));
    std::vector<float> d(kFrame), out(kFrame);
    double afError[3] = {0.0, 0.0, 0.0}, fEcho = 0.0;  // shifted, left, kept by the shifted one
    const int nLearn = 6 * kRate;
    for (int t = kFrame; t + kFrame <= int(farEnd.size()); t += kFrame) {
      const bool bLearning = t < nLearn;
      if (t == nLearn) {
        ASSERT_TRUE(filters[0].KeepTaps());
        for (double fStep : c.afSteps) filters[0].ShiftTaps(fStep);
      }
      const int nDelay = bLearning ? kDelay : kDelay + c.nMoved;
      for (int i = 0; i < kFrame; ++i) d[size_t(i)] = 0.5f * farEnd[size_t(t + i - nDelay)];
      for (int k = 0; k < 2; ++k) {
        const float* pEstimate = nullptr;
        filters[k].Process(farEnd.data() + t, d.data(), out.data(), bLearning, &pEstimate);
        if (bLearning) continue;
        for (int i = 0; i < kFrame; ++i) afError[k] += std::pow(pEstimate[i] - d[size_t(i)], 2.0);
      }
      if (const float* pKept = filters[0].GetKeptEcho())
        for (int i = 0; i < kFrame; ++i) afError[2] += std::pow(pKept[i] - d[size_t(i)], 2.0);
      if (!bLearning) fEcho += Energy(d.data(), kFrame);
    }
    const double fShifted = 10 * std::log10(fEcho / afError[0]), fLeft = 10 * std::log10(fEcho / afError[1]);
    const double fKept = 10 * std::log10(fEcho / afError[2]);
    std::printf("[ SHIFT    ] %s: echo predicted to %.1f dB shifted, %.1f dB by the taps kept, %.1f dB left\n",
                c.pszName, fShifted, fKept, fLeft);
    EXPECT_GT(fShifted, 30.0) << c.pszName;
    EXPECT_GT(fKept, 30.0) << c.pszName;
    EXPECT_LT(fLeft, 3.0) << c.pszName;
  }
}

// Taps held for a move of the reader that may be undone come back turned
// as the filter's own were, and moved as the history was, but not by the
// moves of the filter's own taps in between; and only when they hold the
// echo more cleanly than the filter's own. A filter learns a pure delay of
// 40 samples in white noise and holds its taps. Then either the echo lies
// 30 samples earlier for 0.6 s (a false take-back), and the filter learns
// it there too and its taps move 30 earlier (the follower's jump); or the
// filter, held after 1 s, goes on learning the echo where it is. Then the
// echo slides a sample later (turns of 0.3 and 0.7) and the reader jumps
// 20 samples on (the history with it): the echo lies 61 samples in.
TEST(EchoFilter, TapsHeldComeBackTurnedAndShiftedWithTheHistoryWhenCleaner) {
  constexpr int kRate = 8000, kFrame = 160, kBlock = 2048, kDelay = 40, kJump = 20;
  const std::vector<float> farEnd = WhiteNoise(kRate * 12, 0.3, 5);
  const struct {
    const char* pszName;
    int nHoldAt;        // samples
    int nFalseFrames;   // frames learnt with the echo 30 samples earlier
    bool bPutBack;      // expected
  } cases[] = {{"learnt in a false place meanwhile", 6 * kRate, 30, true},
               {"went on learning in its place", kRate, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    CStatFdaf filter;
    ASSERT_TRUE(filter.Init(nullptr, kRate, kFrame, kBlock));
    std::vector<float> d(kFrame), out(kFrame);
    double fError = 0.0, fEcho = 0.0;
    const int nFalseEnd = c.nHoldAt + c.nFalseFrames * kFrame, nJumpAt = 7 * kRate, nMeasure = 8 * kRate;
    for (int t = kFrame; t + kJump + kFrame <= int(farEnd.size()); t += kFrame) {
      if (t == c.nHoldAt) {
        ASSERT_TRUE(filter.HoldTaps());
      }
      if (c.nFalseFrames > 0 && t == nFalseEnd) filter.MoveTaps(-30);
      if (t == nJumpAt) {
        filter.ShiftTaps(0.3);
        filter.ShiftTaps(0.7);
        ASSERT_TRUE(filter.Shift(kJump));
        EXPECT_EQ(c.bPutBack, filter.PutBackHeldTaps(0));
      }
      const bool bFalse = t >= c.nHoldAt && t < nFalseEnd;
      const int nDelay = t >= nJumpAt ? kDelay + 1 : bFalse ? kDelay - 30 : kDelay;
      for (int i = 0; i < kFrame; ++i) d[size_t(i)] = 0.5f * farEnd[size_t(t + i - nDelay)];
      const float* pEstimate = nullptr;
      filter.Process(farEnd.data() + (t < nJumpAt ? t : t + kJump), d.data(), out.data(), t < nJumpAt, &pEstimate);
      if (t < nMeasure) continue;
      for (int i = 0; i < kFrame; ++i) fError += std::pow(pEstimate[i] - d[size_t(i)], 2.0);
      fEcho += Energy(d.data(), kFrame);
    }
    const double fPredicted = 10 * std::log10(fEcho / fError);
    std::printf("[ HELD     ] %s: echo predicted to %.1f dB\n", c.pszName, fPredicted);
    EXPECT_GT(fPredicted, 30.0);
  }
}

// A speaker that stalls for 20 to 70 ms about three times a second plays
// silence there and then goes on where it stood, while the reader went on
// reading the stream. Told of each stall a frame after it ended (its
// position and length, as the device's position tracking tells), the
// canceller mends its far-end history and the reader goes back: the echo
// stays nearly as far down as before the stalls began. With the reader
// going back alone, the echo comes back through after every stall.
TEST_P(EchoCancelerTest, KeepsCancellingThroughSpeakerStalls) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  const int n = nRate * 14;
  const std::vector<float> stream = SpeechLike(nRate, n, 0.5, 5);
  // The room of the simulated sound card: 30 ms late, a 10 ms tail.
  std::vector<float> room = RoomImpulseResponse(nRate, nRate * 30 / 1000, 4.0, nRate * 40 / 1000, 3);
  for (float& f : room) f *= 0.25f;
  struct TStall {
    int nStart;  // mic sample
    int nLength;
    int nPosition;  // stream sample the speaker stood at
  };
  std::vector<TStall> stalls;
  std::vector<float> played(size_t(n), 0.0f);
  uint32_t nSeed = 17;
  auto next = [&nSeed](int nFrom, int nTo) {
    nSeed = nSeed * 1664525u + 1013904223u;
    return nFrom + int((nSeed >> 8) % uint32_t(nTo - nFrom + 1));
  };
  int nNextStall = 6 * nRate;
  for (int t = 0, p = 0; t < n; ++t) {
    if (t == nNextStall) {
      stalls.push_back({t, next(20, 70) * nRate / 1000, p});
      nNextStall = t + stalls.back().nLength + next(150, 450) * nRate / 1000;
    }
    const bool bStalled = !stalls.empty() && t >= stalls.back().nStart && t < stalls.back().nStart + stalls.back().nLength;
    if (!bStalled) played[size_t(t)] = stream[size_t(p++)];
  }
  std::vector<float> echo = Convolve(played, room);
  echo.resize(size_t(n));
  const std::vector<float> noise = WhiteNoise(n, 0.0005, 9);
  std::vector<float> mic(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) mic[size_t(i)] = echo[size_t(i)] + noise[size_t(i)];

  double afThrough[2] = {0.0, 0.0};  // not mended, mended
  double fBefore = 0.0;
  for (const bool bMend : {true, false}) {
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
    std::vector<float> out(size_t(n), 0.0f);
    size_t nTold = 0;
    int nReader = 0;  // the next stream sample to read
    for (int t = 0; t + nFrame <= n; t += nFrame) {
      for (; nTold < stalls.size() && stalls[nTold].nStart + stalls[nTold].nLength + nFrame <= t; ++nTold) {
        if (bMend) ec.InsertSilence(nReader - stalls[nTold].nPosition, stalls[nTold].nLength);
        nReader -= stalls[nTold].nLength;
      }
      std::vector<float> frame(mic.begin() + t, mic.begin() + t + nFrame);
      double fRatio = 1.0;
      ec.Process(stream.data() + nReader, frame.data(), out.data() + t, fRatio);
      nReader += nFrame;
    }
    fBefore = ErleDb(mic, out, size_t(4 * nRate), size_t(6 * nRate));
    afThrough[bMend ? 1 : 0] = ErleDb(mic, out, size_t(8 * nRate), size_t(14 * nRate));
  }
  std::printf("[ STALLS   ] %d Hz: echo down %.1f dB before the stalls; through them %.1f dB mended, %.1f dB not\n",
              nRate, fBefore, afThrough[1], afThrough[0]);
  EXPECT_GT(fBefore, 15.0);
  EXPECT_GT(afThrough[1], fBefore - 6.0);
  EXPECT_GT(afThrough[1], afThrough[0] + 2.5);  // the fault the mending takes away
}

// The echo slides along the reference the canceller reads: an echo path
// whose latency creeps (a sound server resampling to hold its own), or a
// reference read at a clock ratio a few hundredths of a percent off. The
// microphone hears the room's echo of the stream read at a step just off
// one, so the echo lies later (or earlier) by that share of the time
// passed: 150 ppm is a sample a second at 8 kHz. A filter that learns a
// path standing still takes hardly any of such an echo out (0.6-4.8 dB);
// following the slide it measures, the canceller takes out 18-41 dB.
TEST_P(EchoCancelerTest, FollowsAnEchoThatSlidesAlongTheReference) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  const int n = nRate * 20;
  const int nMargin = nRate / 10;  // the furthest the slide takes the echo
  const std::vector<float> farEnd = SpeechLike(nRate, n + 2 * nMargin, 0.5, 3);
  // A near room (a desk phone's), 30 ms late: the sound straight from the
  // speaker stands out of a 2 ms tail. (The follower measures the lag of
  // the strongest path; where reflections outweigh it, it measures none.)
  const std::vector<float> echo =
      Convolve(farEnd, RoomImpulseResponse(nRate, nRate * 30 / 1000, 2.0, nRate * 50 / 1000, 9));
  const std::vector<float> noise = WhiteNoise(n, 0.0005, 9);
  // On a loaded sound server the device is seen to begin a stall two or
  // three times a second that its positions never count: the filter is
  // held for up to 10 frames each time (nHeld of every nHeldEvery frames).
  const struct {
    double fPpm;  // how much later the echo lies for each sample passed, in millionths
    int nHeld, nHeldEvery;
    double fLeastDb;
  } rows[] = {{0.0, 0, 1, 25.0}, {150.0, 0, 1, 15.0}, {-1000.0, 0, 1, 15.0}, {-1000.0, 10, 18, 5.0}};
  for (const auto& row : rows) {
    // Held, at 8 kHz only: the rate of the calls on the audio bench.
    if (row.nHeld > 0 && nRate != 8000) continue;
    // The echo read from a margin in, at a step of 1 - ppm: its sample i
    // is the room's echo of the stream at i (1 - ppm) + margin.
    // The reader's output lags what it reads by its delay.
    const double fStep = 1.0 - row.fPpm * 1e-6;
    const std::vector<float> mic = EchoThroughReader(ToPcm(echo), size_t(nMargin + CReferenceReader::kDelay), noise,
                                                     nFrame, [&](int) { return fStep; });
    ASSERT_FALSE(mic.empty());
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    for (int t = 0; t + nFrame <= n; t += nFrame) {
      std::vector<float> frame(mic.begin() + t, mic.begin() + t + nFrame);
      double fRatio = 1.0;
      if (row.nHeld > 0) ec.HoldAdaptation(t / nFrame % row.nHeldEvery < row.nHeld);
      ec.Process(farEnd.data() + nMargin + t, frame.data(), out.data() + t, fRatio);
    }
    const double fDb = ErleDb(mic, out, size_t(10 * nRate), size_t(n));
    std::printf("[ SLIDE    ] %d Hz, the echo %+.0f ppm later each sample%s: echo down %.1f dB over 10-20 s\n", nRate,
                row.fPpm, row.nHeld > 0 ? ", the filter held on stalls never counted" : "", fDb);
    EXPECT_GT(fDb, row.fLeastDb) << row.fPpm << " ppm";
  }
}

// The echo slides later by 0.2 samples a frame (a sound server creeping
// its latency up), then stands still where the slide left it. The slide
// the taps are turned by must end with it: turned on against a still echo,
// they wander off it and the filter never holds it.
TEST(EchoCanceler, TheTapsStopTurningWhenTheEchoStopsSliding) {
  const int nRate = 8000, nFrame = 160, n = nRate * 20;
  const int nMargin = nRate / 10;
  const std::vector<float> farEnd = SpeechLike(nRate, n + 2 * nMargin, 0.5, 3);
  const std::vector<float> echo =
      Convolve(farEnd, RoomImpulseResponse(nRate, nRate * 30 / 1000, 2.0, nRate * 50 / 1000, 9));
  const std::vector<float> noise = WhiteNoise(n, 0.0005, 9);
  const std::vector<int16_t> pcm = ToPcm(echo);
  const double kSlidePpm = 1250.0;  // 0.2 samples a frame
  const int kSlideEndFrame = 150;   // 3 s
  const std::vector<float> mic =
      EchoThroughReader(pcm, size_t(nMargin + CReferenceReader::kDelay), noise, nFrame,
                        [&](int nFrameAt) { return nFrameAt < kSlideEndFrame ? 1.0 - kSlidePpm * 1e-6 : 1.0; });
  ASSERT_FALSE(mic.empty());
  CEchoCanceler ec;
  ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
  std::vector<float> out(static_cast<size_t>(n), 0.0f);
  std::string slides;
  double fLatestSlide = 0.0;  // the largest slide from 3 s after the echo stopped on
  for (int t = 0; t + nFrame <= n; t += nFrame) {
    std::vector<float> frame(mic.begin() + t, mic.begin() + t + nFrame);
    double fRatio = 1.0;
    ec.Process(farEnd.data() + nMargin + t, frame.data(), out.data() + t, fRatio);
    const double fSlide = ec.GetDriftFollower().GetSlide();
    if (t >= 6 * nRate) fLatestSlide = std::max(fLatestSlide, std::fabs(fSlide));
    if ((t + nFrame) % nRate == 0) {
      char sz[16];
      std::snprintf(sz, sizeof sz, " %.3f", fSlide);
      slides += sz;
    }
  }
  const double fDb = ErleDb(mic, out, size_t(6 * nRate), size_t(n));
  std::printf("[ SLIDE    ] the echo slid for 3 s, then stood: slide each second%s; echo down %.1f dB over 6-20 s\n",
              slides.c_str(), fDb);
  // A still echo's slide is its points' scatter alone.
  EXPECT_LT(fLatestSlide, 0.01);
  EXPECT_GT(fDb, 15.0);
}

// The echo jumps along the reference by 5 to 15 ms every few seconds,
// later or earlier, with no word of it; or the speaker is counted as
// having stood still for 17 to 30 ms (the reader goes back and silence
// goes into the canceller's history) while what was heard stood still
// for 5 to 17 ms less, as a loaded sound server's positions show. The
// canceller finds each jump in the sound from the microphone and the
// reference and moves its taps by it. Over the given time after each
// jump, left to the move finder (which compares the microphone with the
// filter's own estimate, and looks only once a stall was counted or the
// reduction fell from above 10 dB), the echo was 7.2, 9.2 and 1.2 dB down;
// in the room whose noise keeps the filter near 9 dB the finder never
// looked. At 8 kHz, the rate of the calls on the audio bench.
TEST(EchoCanceler, FollowsAnEchoThatJumpsWithNoWord) {
  const int nRate = 8000, nFrame = 160, nMs = 8;
  const int n = nRate * 24;
  const int nMargin = nRate / 5;
  const std::vector<float> farEnd = SpeechLike(nRate, n + 2 * nMargin, 0.5, 3);
  // A near room, 50 ms late (the follower measures the lag of its
  // strongest path).
  const std::vector<float> echo =
      Convolve(farEnd, RoomImpulseResponse(nRate, nRate * 50 / 1000, 2.0, nRate * 70 / 1000, 9));
  // Every 4 s from 6 s on: how far the echo jumps (later: positive), and
  // the stall counted at that moment.
  struct TJump {
    int nEchoMs;
    int nCountedMs;
  };
  const struct {
    const char* pszName;
    double fNoise;
    TJump aJumps[4];
    int nFromTenths, nToTenths;  // after each jump
    double fLeastDb;
  } rows[] = {{"unannounced", 0.0005, {{12, 0}, {-7, 0}, {15, 0}, {-5, 0}}, 5, 20, 10.0},
              {"stalls miscounted", 0.0005, {{17, 17}, {20, 30}, {12, 25}, {0, 17}}, 5, 20, 12.0},
              {"unannounced in noise", 0.03, {{12, 0}, {-7, 0}, {15, 0}, {-5, 0}}, 15, 30, 3.5}};
  for (const auto& row : rows) {
    const std::vector<float> noise = WhiteNoise(n, row.fNoise, 9);
    std::vector<float> mic(static_cast<size_t>(n));
    int nLater = 0;
    for (int i = 0, j = 0; i < n; ++i) {
      if (j < 4 && i == (6 + 4 * j) * nRate) nLater += row.aJumps[j++].nEchoMs * nMs;
      mic[size_t(i)] = echo[size_t(i + nMargin - nLater)] + noise[size_t(i)];
    }
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    int nReader = nMargin;  // the stream sample the reader reads next
    for (int t = 0, j = 0; t + nFrame <= n; t += nFrame) {
      // A stall is counted a frame after the moment it began, and taken
      // back as the engine takes it back.
      if (j < 4 && t == (6 + 4 * j) * nRate + nFrame) {
        const int nCounted = row.aJumps[j++].nCountedMs * nMs;
        if (nCounted >= 15 * nMs) ec.FindEchoMove();
        if (nCounted > 0) ec.InsertSilence(2 * nFrame, nCounted);
        nReader -= nCounted;
      }
      std::vector<float> frame(mic.begin() + t, mic.begin() + t + nFrame);
      double fRatio = 1.0;
      ec.Process(farEnd.data() + nReader, frame.data(), out.data() + t, fRatio);
      nReader += nFrame;
    }
    double fMic = 0.0, fOut = 0.0;
    for (int j = 0; j < 4; ++j) {
      const int nFrom = (6 + 4 * j) * nRate + row.nFromTenths * nRate / 10;
      const int nLength = (row.nToTenths - row.nFromTenths) * nRate / 10;
      fMic += Energy(mic.data() + nFrom, nLength);
      fOut += Energy(out.data() + nFrom, nLength);
    }
    const double fAfter = 10 * std::log10(fMic / (fOut + 1e-12));
    std::printf("[ JUMPS    ] %s: echo down %.1f dB before the jumps, %.1f dB over %.1f-%.1f s after each\n",
                row.pszName, ErleDb(mic, out, size_t(4 * nRate), size_t(6 * nRate)), fAfter, row.nFromTenths / 10.0,
                row.nToTenths / 10.0);
    EXPECT_GT(fAfter, row.fLeastDb) << row.pszName;
  }
}

// No echo path: the microphone hears the near-end talker and never the
// speaker, which plays a loud tone, then speech, then nothing. The
// canceller takes next to nothing away from the talker: every second of
// the output is within 2 dB of what came in. The talker is speech, or a
// steady tone in bursts (1.5 s on, 0.5 s off) from the first frame on,
// which the detectors take for background until its first pause.
TEST_P(EchoCancelerTest, WithoutAnEchoPathTakesNothingFromTheMicrophone) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  const int n = nRate * 30;
  std::vector<float> farEnd(static_cast<size_t>(n), 0.0f);
  const std::vector<float> speech = SpeechLike(nRate, n, 0.5, 5);
  for (int i = 0; i < 20 * nRate; ++i)
    farEnd[size_t(i)] = i < 10 * nRate ? float(0.4 * std::sin(2 * 3.14159265358979 * 1400.0 * i / nRate))
                                       : speech[size_t(i)];
  const std::vector<float> talker = SpeechLike(nRate, n, 0.1, 9);
  const std::vector<float> tone = Tone(nRate, 600.0, 0.25, n);
  const std::vector<float> hiss = WhiteNoise(n, 0.0003, 3);
  for (const bool bTone : {false, true}) {
    SCOPED_TRACE(bTone ? "tone bursts" : "speech");
    std::vector<float> mic(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      mic[size_t(i)] = bTone ? hiss[size_t(i)] + (i % (2 * nRate) < 3 * nRate / 2 ? tone[size_t(i)] : 0.0f)
                             : talker[size_t(i)];
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
    const TEchoRun run = RunCanceler(ec, nFrame, farEnd, mic);
    for (int nSecond = 1; nSecond < 30; ++nSecond) {
      const double fTaken = ReductionDb(mic.data() + nSecond * nRate, run.out.data() + nSecond * nRate, nRate);
      EXPECT_NEAR(0.0, fTaken, 2.0) << "second " << nSecond;
    }
  }
}

// Ten seconds of far-end speech through an echo path as loud as the
// speaker (the audio bench's loopback), then the far end falls quiet, with
// digital silence or a line's background 60 dB down, and the near end
// talks alone: what the microphone hears of it goes out as loud.
TEST_P(EchoCancelerTest, TakesNothingFromTheNearEndOnceTheFarEndFallsQuiet) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  const int n = nRate * 15;
  const std::vector<float> speech = SpeechLike(nRate, n, 0.3, 11);
  const std::vector<float> talker = SpeechLike(nRate, n, 0.1, 9);
  std::vector<float> room = RoomImpulseResponse(nRate, nRate / 100, 10.0, nRate / 40, 5);
  for (float& f : room) f *= 2.0f;
  for (const double fQuietDb : {-200.0, -60.0}) {
    SCOPED_TRACE(fQuietDb);
    // Uniform noise of that mean square.
    const std::vector<float> background = WhiteNoise(n, std::sqrt(3.0) * std::pow(10.0, fQuietDb / 20.0), 13);
    std::vector<float> farEnd(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) farEnd[size_t(i)] = i < 10 * nRate ? speech[size_t(i)] : background[size_t(i)];
    const std::vector<float> echo = Convolve(farEnd, room);
    std::vector<float> mic(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) mic[size_t(i)] = echo[size_t(i)] + (i >= 11 * nRate ? talker[size_t(i)] : 0.0f);
    CEchoCanceler ec;
    ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
    const TEchoRun run = RunCanceler(ec, nFrame, farEnd, mic);
    EXPECT_GT(ErleDb(mic, run.out, size_t(7 * nRate), size_t(10 * nRate)), 20.0) << "the echo path was not learnt";
    for (int nSecond = 12; nSecond < 15; ++nSecond) {
      const double fTaken = ReductionDb(mic.data() + nSecond * nRate, run.out.data() + nSecond * nRate, nRate);
      EXPECT_NEAR(0.0, fTaken, 1.0) << "second " << nSecond;
    }
  }
}

// No echo path, a near-end tone in bursts, and three far-end tones that
// break off now and then, as the legs of a conference do through their
// jitter buffers. Adapting on the near-end tone grew the filter by tens of
// dB and sent the far end back to itself; no second of the output may hold
// a far-end tone at more than half a percent of its energy.
TEST_P(EchoCancelerTest, NeverSendsTheFarEndBackWithoutAnEchoPath) {
  const int nRate = GetParam();
  const int nFrame = nRate / 50;
  const int n = nRate * 30;
  const double afFarHz[3] = {1000.0, 1300.0, 1750.0};
  std::vector<float> farEnd(static_cast<size_t>(n), 0.0f);
  for (double fHz : afFarHz) {
    const std::vector<float> tone = Tone(nRate, fHz, 0.18, n);
    for (int i = 0; i < n; ++i)
      if (i % (nRate * 13 / 10) < nRate * 11 / 10) farEnd[size_t(i)] += tone[size_t(i)];
  }
  const std::vector<float> nearTone = Tone(nRate, 600.0, 0.25, n);
  const std::vector<float> hiss = WhiteNoise(n, 0.0003, 3);
  std::vector<float> mic(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    mic[size_t(i)] = hiss[size_t(i)] + (i % (2 * nRate) < 3 * nRate / 2 ? nearTone[size_t(i)] : 0.0f);
  CEchoCanceler ec;
  ASSERT_TRUE(ec.Init(nullptr, nRate, nFrame));
  const std::vector<int16_t> sent = ToPcm(RunCanceler(ec, nFrame, farEnd, mic).out);
  for (int nSecond = 1; nSecond < 30; ++nSecond)
    for (double fHz : afFarHz)
      EXPECT_LT(testkit::ToneShare(sent.data() + nSecond * nRate, nRate, fHz, nRate), 0.005)
          << fHz << " Hz in second " << nSecond;
}

INSTANTIATE_TEST_SUITE_P(Rates, EchoCancelerTest, ::testing::Values(8000, 16000));

TEST(VoiceActivity, LearnsNoiseAndFindsSpeech) {
  const int nRate = 8000, N = 160;
  CSpectralVad vad;
  ASSERT_TRUE(vad.Init(nullptr, nRate, N));
  std::vector<float> zeros(N, 0.0f);
  float fPower = 0, fPeak = 0, fFloor = 0;
  EXPECT_TRUE(vad.Detect(zeros.data(), &fPower, &fPeak, &fFloor));  // not learnt yet: voice
  EXPECT_FLOAT_EQ(-100.0f, fPower);
  EXPECT_FLOAT_EQ(-200.0f, fPeak);
  vad.Reset();
  const std::vector<float> noise = WhiteNoise(nRate * 2, 0.003, 4);
  int nFrame = 0;
  for (; nFrame < 100 && !vad.IsLearned(); ++nFrame) vad.Detect(noise.data() + nFrame * N, &fPower, &fPeak, &fFloor);
  EXPECT_TRUE(vad.IsLearned());
  EXPECT_LE(nFrame, 14);
  int nVoiceInNoise = 0;
  for (int f = 20; f < 100; ++f) nVoiceInNoise += vad.Detect(noise.data() + f * N, &fPower, &fPeak, &fFloor);
  EXPECT_LT(nVoiceInNoise, 8);
  std::vector<float> speech = SpeechLike(nRate, nRate * 2, 0.3, 8);
  for (size_t i = 0; i < speech.size(); ++i) speech[i] += noise[i];
  int nVoice = 0;
  for (int f = 0; f < 100; ++f) nVoice += vad.Detect(speech.data() + f * N, &fPower, &fPeak, &fFloor);
  EXPECT_GT(nVoice, 55);  // the syllables take about two thirds of the time
}

TEST(NoiseSuppression, LowersStationaryNoiseAndKeepsSpeech) {
  const int nRate = 8000, N = 160;
  CNoiseSuppressor ns;
  ASSERT_TRUE(ns.Init(nullptr, N, N / 10, 0.0f, 0.95f, 0.95f));
  const std::vector<float> noise = WhiteNoise(nRate * 4, 0.02, 6);
  std::vector<float> out(noise);
  for (int f = 0; f < 200; ++f) ns.Process(out.data() + f * N, true);
  const double fNoiseIn = Energy(noise.data() + 150 * N, 50 * N);
  const double fNoiseOut = Energy(out.data() + 150 * N, 50 * N);
  EXPECT_LT(10 * std::log10(fNoiseOut / fNoiseIn), -6.0);
  std::vector<float> speech = SpeechLike(nRate, nRate * 2, 0.3, 2);
  std::vector<float> noisy(speech);
  for (size_t i = 0; i < noisy.size(); ++i) noisy[i] += noise[i];
  for (int f = 0; f < 100; ++f) ns.Process(noisy.data() + f * N, false);
  const double fSpeech = Energy(speech.data() + 10 * N, 90 * N);
  const double fKept = Energy(noisy.data() + 10 * N, 90 * N);
  EXPECT_NEAR(0.0, 10 * std::log10(fKept / fSpeech), 2.0);
  // The gain function: the Bessel form below e^2, its power-law fit above, nearly continuous.
  EXPECT_NEAR(CNoiseSuppressor::Gain(7.389), CNoiseSuppressor::Gain(7.3891), 0.2);
  EXPECT_NEAR(std::exp(-1.0) * (3.0 * 1.2660658777520082 + 2.0 * 0.5651591039924851), CNoiseSuppressor::ExactGain(2.0),
              1e-12);
}

}  // namespace

namespace {

using namespace VoiceTest;

TEST(ComfortNoise, LearnsTheBackgroundAndFadesIntoIt) {
  CLogCapture log;
  CFakeTicks ticks;
  CComfortNoiseGate gate(&ticks);
  gate.GetEstimator().SetSeed(5);
  ASSERT_TRUE(gate.Init(&log.Log(), 160, 8000, 20, 20));
  // Coloured background noise at about -58 dB (below the -55 dB cap): a first-order low-pass of white noise.
  std::vector<float> noise = WhiteNoise(8000 * 2, 0.005, 3);
  for (size_t i = 1; i < noise.size(); ++i) noise[i] = 0.3f * noise[i] + 0.7f * noise[i - 1];
  ticks.Advance(10001);
  for (int f = 0; f < 20; ++f) gate.UpdateNoise(noise.data() + f * 160, -50.0f);
  EXPECT_TRUE(gate.GetEstimator().HasFilter());
  EXPECT_TRUE(log.Contains("New comfort noise filter applied"));
  // The gate fades a quiet frame into the noise within 20 ms and holds it there.
  std::vector<float> frame(160, 0.0f);
  gate.Apply(frame.data(), -90.0f, -60.0f);
  gate.Apply(frame.data(), -90.0f, -60.0f);
  EXPECT_EQ(4, gate.GetState());
  const double fComfort = Energy(frame.data(), 160) / 160;
  const double fBackground = Energy(noise.data(), 3200) / 3200;
  EXPECT_NEAR(0.0, 10 * std::log10(fComfort / fBackground), 3.0);
  // A loud frame starts the fade-in with a first sample of pure noise.
  std::vector<float> loud(160, 0.5f);
  gate.Apply(loud.data(), -10.0f, -60.0f);
  EXPECT_NE(0.5f, loud[0]);
  EXPECT_NEAR(0.5f, loud[159], 0.05f);
  // Ten frames of nearEnd silence never apply a new filter.
  CComfortNoiseEstimator quiet(&ticks);
  ASSERT_TRUE(quiet.Init(nullptr, 160));
  ticks.Advance(10001);
  std::vector<float> hush = WhiteNoise(1600, 1e-5, 1);
  for (int f = 0; f < 10; ++f) quiet.Update(hush.data() + f * 160);
  EXPECT_FALSE(quiet.HasFilter());
}

}  // namespace

namespace {

TEST(NoiseSuppression, TabulatedGainFollowsTheBesselForm) {
  for (double v = 0.0; v < 7.389; v += 0.0123)
    EXPECT_NEAR(CNoiseSuppressor::ExactGain(v), CNoiseSuppressor::Gain(v), 1e-6) << v;
  EXPECT_DOUBLE_EQ(CNoiseSuppressor::ExactGain(20.0), CNoiseSuppressor::Gain(20.0));
}

}  // namespace
