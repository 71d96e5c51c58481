// The echo canceller's reference reader: a band-limited stream read frame by
// frame at a drift ratio matches the stream evaluated at the exact times,
// and a reader moved back reads the same stream again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "voice/dsp/reference_reader.h"

namespace {

// A sum of tones up to 0.4 of the sample rate, evaluated at any time (in
// samples): the ideally resampled stream at every step.
struct TToneStream {
  std::vector<double> afFrequency, afPhase, afAmplitude;
  TToneStream(int nTones, double fHighest, uint32_t nSeed) {
    for (int i = 0; i < nTones; ++i) {
      nSeed = nSeed * 1664525u + 1013904223u;
      afFrequency.push_back(fHighest * (0.02 + 0.98 * double(i) / double(nTones - 1)));
      afPhase.push_back(double(nSeed >> 8) / double(1u << 24) * 6.283185307179586);
      afAmplitude.push_back(12000.0 / nTones * (1.0 + double(i % 3)) / 2.0);
    }
  }
  double At(double t) const {
    if (t < 0.0) return 0.0;
    double v = 0.0;
    for (size_t i = 0; i < afFrequency.size(); ++i)
      v += afAmplitude[i] * std::sin(6.283185307179586 * afFrequency[i] * t + afPhase[i]);
    return v;
  }
  std::vector<int16_t> Samples(int nCount) const {
    std::vector<int16_t> v(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i) v[size_t(i)] = int16_t(std::lround(At(double(i))));
    return v;
  }
};

// Error against the exact stream, in dB below it, over the frames read
// while nFrames frames are read at the steps fStep(frame); the reader's
// intake never exceeds what the speaker buffers hand out.
double ReadErrorDb(int nFrame, int nFrames, const std::function<double(int)>& fStep, double fHighest) {
  const TToneStream tones(12, fHighest, 5);
  const std::vector<int16_t> stream = tones.Samples(nFrame * nFrames * 2);
  CReferenceReader reader;
  EXPECT_TRUE(reader.Init(nFrame));
  size_t nRead = 0;
  double fTime = -double(CReferenceReader::kDelay);  // the first output's stream time
  double fSignal = 0.0, fError = 0.0;
  const int nMost = int(std::ceil(1.025 * nFrame)) + 1;
  for (int f = 0; f < nFrames; ++f) {
    const double s = fStep(f);
    const int nNeeded = reader.Needed(s);
    EXPECT_LE(nNeeded, nMost);
    const int16_t* pOut = reader.Read(s, stream.data() + nRead);
    nRead += size_t(nNeeded);
    for (int j = 0; j < nFrame; ++j, fTime += s) {
      if (f < 2) continue;  // the silence before the stream
      const double fExact = tones.At(fTime);
      fSignal += fExact * fExact;
      fError += (pOut[j] - fExact) * (pOut[j] - fExact);
    }
  }
  return 10.0 * std::log10(fError / fSignal);
}

TEST(ReferenceReader, ReadsABandLimitedStreamAtTheExactFractionalTimes) {
  struct TCase {
    const char* pszName;
    int nFrame;
    std::function<double(int)> fStep;
  };
  const TCase cases[] = {
      {"0.98 at 8 kHz", 160, [](int) { return 0.98; }},
      {"1.0001 at 8 kHz", 160, [](int) { return 1.0001; }},
      {"1.02 at 8 kHz", 160, [](int) { return 1.02; }},
      {"1.02 at 16 kHz", 320, [](int) { return 1.02; }},
      {"exactly 1", 160, [](int) { return 1.0; }},
      // A lock that sets a new step once every 25 frames.
      {"steps changing", 160, [](int f) { return 0.98 + 0.0004 * ((f / 25) % 7); }},
  };
  for (const TCase& c : cases) {
    const double fDb = ReadErrorDb(c.nFrame, 300, c.fStep, 0.4);
    std::printf("[ READER   ] %s: %.1f dB\n", c.pszName, fDb);
    EXPECT_LT(fDb, -70.0) << c.pszName;
  }
}

TEST(ReferenceReader, AReaderMovedBackReadsTheSameStreamAgain) {
  const int N = 160;
  const double s = 0.98;
  const TToneStream tones(12, 0.4, 9);
  const std::vector<int16_t> stream = tones.Samples(N * 200);
  for (const int nBack : {1, 37, 560, 3000}) {
    SCOPED_TRACE(nBack);
    CReferenceReader reader;
    ASSERT_TRUE(reader.Init(N));
    int nRead = 0;
    double fTime = -double(CReferenceReader::kDelay);
    for (int f = 0; f < 40; ++f, fTime += N * s) {
      const int n = reader.Needed(s);
      reader.Read(s, stream.data() + nRead);
      nRead += n;
    }
    // Back by nBack samples of the stream (up to a stall of 70 ms at
    // 16 kHz and more): the next frames are the stream that much earlier.
    reader.MoveBack(nBack);
    fTime -= double(nBack);
    nRead -= nBack;
    double fSignal = 0.0, fError = 0.0;
    for (int f = 0; f < 10; ++f) {
      const int n = reader.Needed(s);
      const int16_t* pOut = reader.Read(s, stream.data() + nRead);
      nRead += n;
      for (int j = 0; j < N; ++j, fTime += s) {
        const double fExact = tones.At(fTime);
        fSignal += fExact * fExact;
        fError += (pOut[j] - fExact) * (pOut[j] - fExact);
      }
    }
    EXPECT_LT(10.0 * std::log10(fError / fSignal), -70.0);
  }
}

// A reader gone forward over a stretch of the stream hands out the
// reference that stretch makes, ending a step before its next frame, and
// reads on after it as if it had read straight through; the outputs that
// reach what it was not given of the stretch are not counted known. A skip
// longer than it keeps takes nothing in.
TEST(ReferenceReader, AReaderMovedForwardHandsOutTheStreamItSkipped) {
  const int N = 160;
  const TToneStream tones(12, 0.4, 13);
  const std::vector<int16_t> stream = tones.Samples(N * 200);
  struct TSkip {
    int nStream, nKnown, nOut;
    double fStep;
    int nKnownOut;  // outputs expected known; -1: all
  };
  const TSkip cases[] = {
      {144, 144, 141, 1.02, -1},  // a lead at a fast speaker's clock
      {80, 80, 80, 1.0, -1},      // a give-back
      {1000, 1000, 1000, 0.98, -1},
      // The end not given to the speaker yet: the outputs begin kDelay
      // before the stretch, so the first 100 reach only its known part.
      {160, 100, 160, 1.0, 100},
      {5000, 5000, 100, 1.0, 0},  // beyond what the reader keeps
  };
  for (const TSkip& c : cases) {
    SCOPED_TRACE(c.nStream);
    CReferenceReader reader;
    ASSERT_TRUE(reader.Init(N));
    int nRead = 0;
    double fTime = -double(CReferenceReader::kDelay);  // the next output's stream time
    double fLast = 0.0;
    for (int f = 0; f < 40; ++f, fTime += N * c.fStep) {
      const int n = reader.Needed(c.fStep);
      reader.Read(c.fStep, stream.data() + nRead);
      nRead += n;
      fLast = fTime + (N - 1) * c.fStep;
    }
    std::vector<int16_t> out(size_t(c.nOut));
    const int nKnownOut = reader.SkipForward(stream.data() + nRead, c.nStream, c.nKnown, c.fStep, out.data(), c.nOut);
    EXPECT_EQ(c.nKnownOut < 0 ? c.nOut : c.nKnownOut, nKnownOut);
    nRead += c.nStream;
    fTime += c.nStream;
    double fSignal = 0.0, fError = 0.0;
    auto add = [&](double fExact, int16_t v) {
      fSignal += fExact * fExact;
      fError += (v - fExact) * (v - fExact);
    };
    for (int j = 0; j < nKnownOut; ++j) add(tones.At(fLast + c.nStream - (c.nOut - 1 - j) * c.fStep), out[size_t(j)]);
    if (nKnownOut > 0) {
      EXPECT_LT(10.0 * std::log10(fError / fSignal), -70.0) << "the stream skipped";
    }
    if (c.nKnown < c.nStream || c.nStream > reader.MostSkipped()) continue;
    fSignal = fError = 0.0;
    for (int f = 0; f < 5; ++f) {
      const int n = reader.Needed(c.fStep);
      const int16_t* pOut = reader.Read(c.fStep, stream.data() + nRead);
      nRead += n;
      for (int j = 0; j < N; ++j, fTime += c.fStep) add(tones.At(fTime), pOut[j]);
    }
    EXPECT_LT(10.0 * std::log10(fError / fSignal), -70.0) << "the stream after it";
  }
}

// At a step of exactly one from a whole sample's time the reader hands out
// the stream's own samples kDelay late, to the bit, full scale included,
// and on so after a move back.
TEST(ReferenceReader, AtAStepOfOneTheStreamComesOutAsItWent) {
  const int N = 160;
  std::vector<int16_t> stream(size_t(N * 40));
  uint32_t nSeed = 17;
  for (int16_t& v : stream) {
    nSeed = nSeed * 1664525u + 1013904223u;
    v = int16_t(nSeed >> 16);
  }
  stream[size_t(3 * N)] = 32767;
  stream[size_t(3 * N + 1)] = -32768;
  CReferenceReader reader;
  ASSERT_TRUE(reader.Init(N));
  int nRead = 0, nOut = -CReferenceReader::kDelay;  // the stream sample of the next output
  for (int f = 0; f < 30; ++f) {
    SCOPED_TRACE(f);
    if (f == 20) {
      reader.MoveBack(53);
      nRead -= 53;
      nOut -= 53;
    }
    const int n = reader.Needed(1.0);
    const int16_t* pOut = reader.Read(1.0, stream.data() + nRead);
    nRead += n;
    for (int j = 0; j < N; ++j, ++nOut) ASSERT_EQ(nOut < 0 ? 0 : stream[size_t(nOut)], pOut[j]) << j;
  }
}

// A reader along a lead gives the frames a reader of its own stream would
// have given through the same reads, moves back and restarts; one that
// joins late does so from its second frame.
TEST(ReferenceReader, AReaderAlongALeadReadsItsStreamAsTheLeadWouldHave) {
  const int N = 160;
  const std::vector<int16_t> lead = TToneStream(12, 0.4, 3).Samples(N * 200);
  const std::vector<int16_t> other = TToneStream(9, 0.3, 11).Samples(N * 200);
  CReferenceReader leadReader, twin, along, late;
  for (CReferenceReader* p : {&leadReader, &twin, &along, &late}) ASSERT_TRUE(p->Init(N));
  int nRead = 0;
  auto moveBack = [&](int n) {
    leadReader.MoveBack(n);
    twin.MoveBack(n);
    nRead -= n;
  };
  for (int f = 0; f < 100; ++f) {
    SCOPED_TRACE(f);
    if (f == 30) moveBack(37);
    if (f == 50) {
      leadReader.Restart();
      twin.Restart();
    }
    if (f == 70) moveBack(5000);  // beyond the history: a restart
    const double s = 0.98 + 0.0004 * ((f / 7) % 5);
    const int n = leadReader.Needed(s);
    leadReader.Read(s, lead.data() + nRead);
    const int16_t* pExpected = twin.Read(s, other.data() + nRead);
    const int16_t* pAlong = along.ReadAlong(leadReader, other.data() + nRead);
    ASSERT_NE(nullptr, pAlong);
    EXPECT_TRUE(std::equal(pExpected, pExpected + N, pAlong));
    if (f >= 10) {
      const int16_t* pLate = late.ReadAlong(leadReader, other.data() + nRead);
      if (f > 10) {
        EXPECT_TRUE(std::equal(pExpected, pExpected + N, pLate));
      }
    }
    nRead += n;
  }
}

// The step the outputs about a lag were read at: a frame's worth of them
// centred there, over the frames read (newest 0.99, before it 1.01, the
// oldest 1.0) and the next frame at its step; beyond the oldest kept, the
// oldest stands.
TEST(ReferenceReader, TellsTheStepTheOutputsAboutALagWereReadAt) {
  const int N = 160;
  const std::vector<int16_t> stream = TToneStream(5, 0.3, 2).Samples(N * 10);
  CReferenceReader reader;
  ASSERT_TRUE(reader.Init(N));
  EXPECT_EQ(1.02, reader.StepAt(200.0, 1.02)) << "nothing read yet";
  int nRead = 0;
  for (const double s : {1.0, 1.01, 0.99}) {
    const int n = reader.Needed(s);
    reader.Read(s, stream.data() + nRead);
    nRead += n;
  }
  const struct {
    double fLag, fStep;
  } aCases[] = {{-N / 2.0, 1.02},          {0.0, (1.02 + 0.99) / 2.0}, {N / 2.0, 0.99},
                {N, (0.99 + 1.01) / 2.0}, {1.75 * N, 0.75 * 1.01 + 0.25 * 1.0}, {40.0 * N, 1.0}};
  for (const auto& c : aCases) EXPECT_NEAR(c.fStep, reader.StepAt(c.fLag, 1.02), 1e-12) << c.fLag;
}

}  // namespace
