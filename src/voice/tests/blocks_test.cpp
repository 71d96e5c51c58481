// The engine's signal building blocks and resamplers: the FFT pair, the
// correlator, the FIR and 16-bit IIR filters, the statistics window, the DTMF tone and detector, the
// elliptic filter table, the four resamplers, and the lengths of received
// codec frames.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "dsp/core/memory.h"
#include "voice/dsp/audio_pass_filter.h"
#include "voice/dsp/dtmf_tone.h"
#include "voice/dsp/fast_correlation.h"
#include "voice/dsp/fft_pair.h"
#include "voice/dsp/fir_filter.h"
#include "voice/dsp/iir_filters.h"
#include "voice/dsp/integer_resampler.h"
#include "voice/dsp/mic_resample.h"
#include "voice/dsp/pass_filter_table.h"
#include "voice/dsp/speaker_resample.h"
#include "voice/dsp/statistics_window.h"
#include "voice/dtmf_detector.h"
#include "voice/frame_lengths.h"
#include "voice/tests/voice_test_support.h"

namespace {

using namespace VoiceTest;

TEST(VoiceBlocks, FftPadsAndRoundTrips) {
  CFft fft;
  // Order 8 makes a transform of 256 points, of which 160 come from the caller; the other 96 are
  // padded with zeros, so X and back need room for 256 values.
  ASSERT_TRUE(fft.Init(8, 160));
  std::vector<float> x = WhiteNoise(160, 0.5, 3);
  std::vector<TComplex32f> X(256);
  ASSERT_TRUE(fft.Forward(x.data(), X.data()));
  // Bin 5 against a direct DFT of the zero-padded input.
  std::complex<double> direct = 0;
  // The sum stops at 160 because the padded samples add nothing, yet the angle divides by 256: the
  // bins are spaced for the padded length.
  for (int n = 0; n < 160; ++n) direct += double(x[n]) * std::polar(1.0, -2 * 3.14159265358979 * 5 * n / 256);
  EXPECT_NEAR(direct.real(), X[5].re, 1e-3);
  EXPECT_NEAR(direct.imag(), X[5].im, 1e-3);
  // For real input, bin 256 - k is the conjugate of bin k, so 251 mirrors 5. This checks that
  // Forward fills the upper half of the spectrum too, not just bins 0 to 128.
  EXPECT_NEAR(X[251].re, X[5].re, 1e-5);
  EXPECT_NEAR(X[251].im, -X[5].im, 1e-5);
  std::vector<float> back(256);
  ASSERT_TRUE(fft.Inverse(X.data(), back.data()));
  // The inverse has to return the input at its own level, with no division by 256 left to the
  // caller, and the padding has to come back as zeros.
  for (int n = 0; n < 160; ++n) EXPECT_NEAR(x[n], back[n], 1e-5);
  for (int n = 160; n < 256; ++n) EXPECT_NEAR(0.0f, back[n], 1e-5);
}

TEST(VoiceBlocks, CorrelationIsLinearForEveryLagBelowN) {
  CIppFastCorrelation correlation;
  ASSERT_TRUE(correlation.Init(96));
  std::vector<int16_t> a = ToPcm(WhiteNoise(96, 0.3, 1)), b = ToPcm(WhiteNoise(96, 0.3, 2));
  // The output is sized by GetSize, the transform's length, which is larger than the 96 lags
  // compared below.
  std::vector<float> out(size_t(correlation.GetSize()));
  ASSERT_TRUE(correlation.Cross(a.data(), b.data(), out.data()));
  for (int k = 0; k < 96; k += 7) {
    double s = 0;
    // The second input is the one shifted later: out[k] pairs a[i] with b[i + k], so swapping the
    // arguments would reverse the lags. The pairs run out at the end instead of wrapping round; at
    // lag 91 just five products remain.
    for (int i = 0; i + k < 96; ++i) s += (a[i] / 32768.0) * (b[i + k] / 32768.0);
    EXPECT_NEAR(s, out[k], 1e-4) << k;
  }
  std::vector<float> f = WhiteNoise(96, 0.3, 4);
  ASSERT_TRUE(correlation.Auto(f.data(), out.data()));
  // At lag 0 each sample meets itself, so the autocorrelation there is the signal's energy.
  EXPECT_NEAR(Energy(f.data(), 96), out[0], 1e-4);
}

// Every pairing of 16-bit and float inputs against the direct sum, at every
// lag below n; 16-bit samples count as sample / 32768.
TEST(VoiceBlocks, CorrelationOfEveryPairingOfInputsMatchesTheDirectSum) {
  constexpr int n = 80;
  CIppFastCorrelation correlation;
  ASSERT_TRUE(correlation.Init(n));
  // Two blocks of 80 have 2 * 80 - 1 = 159 distinct lags. A transform of 128 would fold some of
  // them onto others, so the next power of two, 256, is expected.
  ASSERT_EQ(256, correlation.GetSize());
  const std::vector<int16_t> a16 = ToPcm(WhiteNoise(n, 0.4, 11)), b16 = ToPcm(WhiteNoise(n, 0.4, 12));
  const std::vector<float> af = WhiteNoise(n, 0.4, 13), bf = WhiteNoise(n, 0.4, 14);
  std::vector<double> a16d(a16.begin(), a16.end()), b16d(b16.begin(), b16.end());
  for (double& v : a16d) v /= 32768.0;
  for (double& v : b16d) v /= 32768.0;
  const std::vector<double> afd(af.begin(), af.end()), bfd(bf.begin(), bf.end());
  std::vector<float> out(256);
  // The cases hold references to the double copies and lambdas that capture by reference, so the
  // vectors above must outlive the loop. Each run writes into the same out, which is why a result
  // is checked before the next case runs.
  const struct {
    const char* pszName;
    std::function<bool()> run;
    const std::vector<double>& a;
    const std::vector<double>& b;
  } cases[] = {
      {"16-bit with 16-bit", [&] { return correlation.Cross(a16.data(), b16.data(), out.data()); }, a16d, b16d},
      {"float with float", [&] { return correlation.Cross(af.data(), bf.data(), out.data()); }, afd, bfd},
      {"16-bit with float", [&] { return correlation.Cross(a16.data(), bf.data(), out.data()); }, a16d, bfd},
      {"float with 16-bit", [&] { return correlation.Cross(af.data(), b16.data(), out.data()); }, afd, b16d},
      {"16-bit with itself", [&] { return correlation.Auto(a16.data(), out.data()); }, a16d, a16d},
      {"float with itself", [&] { return correlation.Auto(af.data(), out.data()); }, afd, afd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    ASSERT_TRUE(c.run());
    for (int k = 0; k < n; ++k) {
      double s = 0;
      for (int i = 0; i + k < n; ++i) s += c.a[size_t(i)] * c.b[size_t(i + k)];
      ASSERT_NEAR(s, out[size_t(k)], 1e-4) << "lag " << k;
    }
  }
  // Without Init there is no length to work with, so both calls must report failure, whichever
  // input types they are given.
  CIppFastCorrelation unset;
  EXPECT_FALSE(unset.Cross(af.data(), b16.data(), out.data()));
  EXPECT_FALSE(unset.Auto(a16.data(), out.data()));
}

// y[m] = sum of h[j] x[m - j], the inputs before the first being zero.
std::vector<double> DirectFir(const std::vector<float>& h, const std::vector<float>& x) {
  // The outputs start at zero, and the test j <= m drops the terms that would reach before the
  // first input. With three taps, y[1] is h[0] x[1] + h[1] x[0].
  std::vector<double> y(x.size());
  for (size_t m = 0; m < x.size(); ++m)
    for (size_t j = 0; j < h.size() && j <= m; ++j) y[m] += double(h[j]) * double(x[m - j]);
  return y;
}

// Blocks and single samples in any mix filter as one signal, short filters
// and long ones (whose blocks of 512 samples or more go through the FFT).
TEST(VoiceBlocks, FirFilterMatchesTheDirectConvolutionAcrossBlocksAndSingleSamples) {
  // One tap needs no earlier input, seven make a short filter and 96 a long one, so the same
  // pieces run through each way of filtering.
  for (const int nTaps : {1, 7, 96}) {
    SCOPED_TRACE(nTaps);
    const std::vector<float> h = WhiteNoise(nTaps, 0.3, uint32_t(20 + nTaps));
    const std::vector<float> x = WhiteNoise(1400, 0.5, 21);
    const std::vector<double> expected = DirectFir(h, x);
    CFirFilter fir;
    ASSERT_TRUE(fir.Init(h.data(), nTaps));
    EXPECT_EQ(nTaps, fir.GetTapCount());
    std::vector<float> y(x.size());
    size_t at = 0;
    // The pieces add up to 783 samples, which leaves 617 of the 1400 for the call after the loop.
    // Both 600 and 617 exceed 512, so the long filter enters its FFT path twice, with small pieces
    // between that must leave the history right for the second time.
    for (const int nPiece : {1, 160, 1, 1, 600, 3, 17}) {
      if (nPiece == 1)
        y[at] = fir.FilterOne(x[at]);
      else
        fir.Filter(x.data() + at, y.data() + at, nPiece);
      at += size_t(nPiece);
    }
    fir.Filter(x.data() + at, y.data() + at, int(x.size() - at));
    // A piece that lost or repeated history would show in the outputs just after its border, which
    // is why every output is compared and not just the last ones.
    for (size_t m = 0; m < x.size(); ++m) ASSERT_NEAR(expected[m], y[m], 1e-4) << m;
    // The delay line holds the last inputs, newest first.
    std::vector<float> line(static_cast<size_t>(nTaps), 0.0f);
    ASSERT_TRUE(fir.GetDelayLine(line.data()));
    // The values are compared exactly, since the line holds inputs and not results. With 96 taps
    // it runs from x[1399] back to x[1304].
    for (int j = 0; j < nTaps; ++j) EXPECT_EQ(x[x.size() - 1 - size_t(j)], line[size_t(j)]) << j;
    std::vector<float> taps(static_cast<size_t>(nTaps), 0.0f);
    ASSERT_TRUE(fir.GetTaps(taps.data()));
    EXPECT_EQ(h, taps);
  }
}

TEST(VoiceBlocks, FirFilterTakesNewTapsAndDelayLinesAndPassesThroughWhenNotSetUp) {
  const float afAverage[3] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
  const float afDelay[3] = {0.0f, 0.0f, 1.0f};
  CFirFilter fir;
  ASSERT_TRUE(fir.Init(afAverage, 3));
  const float afLine[3] = {6.0f, 3.0f, 9.0f};  // the inputs before: 9, 3, 6 (newest last)
  ASSERT_TRUE(fir.SetDelayLine(afLine));
  EXPECT_NEAR(5.0f, fir.FilterOne(6.0f), 1e-6);      // (6 + 6 + 3) / 3
  // Changing the taps must not touch the history, which now reads 6, 6, 3 with the newest first.
  // The next input, 0, pushes it on by one, so the sample two back is the 6 that was newest in
  // afLine.
  ASSERT_TRUE(fir.SetTaps(afDelay));                  // the line is kept: y = x[m - 2]
  EXPECT_FLOAT_EQ(6.0f, fir.FilterOne(0.0f));
  // A null pointer clears the line. Had it been kept, the two-sample delay would give 6 again here
  // instead of 0.
  ASSERT_TRUE(fir.SetDelayLine(nullptr));
  EXPECT_FLOAT_EQ(0.0f, fir.FilterOne(0.0f));
  // A refused Init also undoes the earlier set-up, so the filter is left uninitialised rather than
  // running on its old taps.
  EXPECT_FALSE(fir.Init(afAverage, 0));
  EXPECT_FALSE(fir.IsInitialized());
  float afOut[2] = {};
  const float afIn[2] = {0.25f, -0.5f};
  // Without a set-up the input is copied to the output unchanged, in blocks and in single samples,
  // while the calls that set or read taps and history return false.
  fir.Filter(afIn, afOut, 2);
  EXPECT_EQ(0.25f, afOut[0]);
  EXPECT_EQ(-0.5f, afOut[1]);
  EXPECT_EQ(0.75f, fir.FilterOne(0.75f));
  EXPECT_FALSE(fir.SetTaps(afAverage));
  EXPECT_FALSE(fir.GetDelayLine(afOut));
}

// An order-2 filter and an order-5 one against the recurrence in double
// precision, at scale factors that shrink, keep and grow the output (the
// last into saturation); outputs round to the nearest integer.
TEST(VoiceBlocks, Iir16FilterMatchesTheRecurrenceAtEveryScaleFactor) {
  // Each list holds the feed-forward taps b0 to bN and then the feedback taps a0 to aN, so its
  // size is 2 * (N + 1): 6 values give order 2 and 12 give order 5.
  const std::vector<std::vector<float>> filters = {
      {0.2f, 0.4f, 0.2f, 2.0f, -0.7f, 0.3f},  // a0 = 2: the taps are normalised by it
      {0.05f, 0.1f, 0.2f, 0.2f, 0.1f, 0.05f, 1.0f, -0.9f, 0.4f, -0.1f, 0.05f, -0.01f},
  };
  const std::vector<int16_t> x = ToPcm(WhiteNoise(400, 0.6, 31));
  for (const std::vector<float>& taps : filters) {
    const int nOrder = int(taps.size()) / 2 - 1;
    for (const int nScale : {-3, -1, 0, 2}) {
      SCOPED_TRACE(::testing::Message() << "order " << nOrder << " scale " << nScale);
      const double a0 = taps[size_t(nOrder + 1)];
      std::vector<double> xs(x.size()), ys(x.size());
      int nSaturated = 0;
      std::vector<int16_t> expected(x.size());
      for (size_t m = 0; m < x.size(); ++m) {
        double y = 0;
        // The reference feeds back ys, the outputs before scaling, rounding and clipping. Feeding
        // back the 16-bit results instead would let saturation change all later outputs.
        for (int j = 0; j <= nOrder && size_t(j) <= m; ++j) y += taps[size_t(j)] / a0 * double(x[m - size_t(j)]);
        for (int j = 1; j <= nOrder && size_t(j) <= m; ++j) y -= taps[size_t(nOrder + 1 + j)] / a0 * ys[m - size_t(j)];
        ys[m] = y;
        // The scale factor is a right shift in effect: the output is y times 2 to the power of
        // -nScale, so -3 multiplies by 8 and 2 divides by 4.
        const double v = std::ldexp(y, -nScale);
        nSaturated += v > 32767 || v < -32768;
        expected[m] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : std::lround(v));
      }
      CIir16Filter iir;
      ASSERT_TRUE(iir.Init(taps.data(), nOrder));
      // The filter works in place, so it gets a copy, and x stays as the input of the recurrence.
      std::vector<int16_t> y = x;
      iir.Filter(y.data(), 150, nScale);  // two calls: the state carries over
      iir.Filter(y.data() + 150, int(y.size()) - 150, nScale);
      // One step of difference is allowed, because float arithmetic can land on the other side of
      // a rounding border than the double reference.
      for (size_t m = 0; m < x.size(); ++m) ASSERT_NEAR(expected[m], y[m], 1) << m;
      // At eight times the level more than ten outputs must have clipped. Otherwise the comparison
      // above would pass without having tried saturation at all.
      if (nScale == -3) {
        EXPECT_GT(nSaturated, 10);
      }
      // The delay line keeps unscaled values: after the last sample its
      // first value is what the recurrence adds to the next output.
      std::vector<float> line(static_cast<size_t>(nOrder), 0.0f);
      ASSERT_TRUE(iir.GetDelayLine(line.data()));
      double d0 = 0;
      const size_t last = x.size() - 1;
      // This is the next output without the share of its own input, b0 x[400], which is not known
      // yet. For order 2 it is b1 x[399] + b2 x[398] - a1 y[399] - a2 y[398], with the taps
      // divided by a0.
      for (int j = 1; j <= nOrder; ++j)
        d0 += taps[size_t(j)] / a0 * double(x[last + 1 - size_t(j)]) - taps[size_t(nOrder + 1 + j)] / a0 * ys[last + 1 - size_t(j)];
      EXPECT_NEAR(d0, line[0], 0.05 + std::fabs(d0) * 1e-4);
    }
  }
  CIir16Filter refused;
  // For order 1 the layout is b0, b1, a0, a1, so the third value is a0. Normalising would divide
  // by that zero, so Init has to refuse it.
  const float afZeroA0[4] = {1.0f, 0.5f, 0.0f, 0.2f};
  EXPECT_FALSE(refused.Init(afZeroA0, 1));
  int16_t as[2] = {1000, -1000};
  refused.Filter(as, 2, 0);  // not set up: untouched
  EXPECT_EQ(1000, as[0]);
  EXPECT_EQ(-1000, as[1]);
  float fLine = 0;
  EXPECT_FALSE(refused.GetDelayLine(&fLine));
}

TEST(VoiceBlocks, StatisticsWindowKeepsTheLastValuesAndItsQuantile) {
  CStatisticsWindow window(20000.0f);
  // The window holds 200 values, and 0.005 of them is one: the level asked for is passed by about
  // one value in 200. Until a value is pushed, Get returns the constructor's 20000.
  ASSERT_TRUE(window.Init(200, 0.005f));
  EXPECT_FLOAT_EQ(20000.0f, window.Get());
  for (int i = 0; i < 1000; ++i) window.Push(float(i));
  // The window holds 800 .. 999: the 99.5 % level lies near the top.
  const float fLevel = window.Get();
  // The upper bound lies above 999, the largest value held, so the level may be an estimate that
  // overshoots a little and need not be one of the values pushed.
  EXPECT_GT(fLevel, 995.0f);
  EXPECT_LT(fLevel, 1020.0f);
  // Another 200 values push out everything older. With all of them equal, the level must be that
  // value exactly, with no trace of the earlier spread.
  for (int i = 0; i < 200; ++i) window.Push(30000.0f);
  EXPECT_FLOAT_EQ(30000.0f, window.Get());
}

TEST(VoiceBlocks, DtmfToneGeneratorGivesTheKeysPairs) {
  int16_t* pSamples = nullptr;
  int nCount = 0;
  // The generator allocates the samples and the caller frees them with ippsFree. At 8000 Hz, 1600
  // samples are 200 ms: 100 ms of tone and 100 ms of silence.
  ASSERT_TRUE(GenerateDtmfTone('5', 8000, &pSamples, &nCount));
  ASSERT_EQ(1600, nCount);
  // The energy of 770 and 1336 Hz dominates the first half; the second is silent.
  const auto power = [&](double f) {
    std::complex<double> s = 0;
    for (int n = 0; n < 800; ++n) s += double(pSamples[n]) * std::polar(1.0, -2 * 3.14159265358979 * f * n / 8000);
    return std::abs(s);
  };
  // 941 and 1209 Hz are a row and a column tone of other keys. They must stay well below the pair
  // of key 5.
  EXPECT_GT(power(770), 50 * power(941));
  EXPECT_GT(power(1336), 50 * power(1209));
  // The column tone is the louder one, by 0.4 / 0.32 = 1.25. That is the side on which the
  // detector's twist test, tried further down, has to let it pass.
  EXPECT_NEAR(0.4 / 0.32, power(1336) / power(770), 0.05);
  EXPECT_EQ(0.0, Energy(pSamples + 800, 800));
  ippsFree(pSamples);
  ASSERT_TRUE(GenerateDtmfTone('a', 16000, &pSamples, &nCount));
  EXPECT_EQ(3200, nCount);
  ippsFree(pSamples);
  EXPECT_FALSE(GenerateDtmfTone('E', 8000, &pSamples, &nCount));
}

// Feeds frames to the detector and returns the keys it reported.
std::string Detect(CDtmfDetector& detector, const std::vector<int16_t>& signal, int nFrame) {
  std::string keys;
  // Just whole frames are fed, because Process takes no length and reads the frame size given to
  // Init. A shorter rest at the end is dropped.
  for (size_t i = 0; i + size_t(nFrame) <= signal.size(); i += size_t(nFrame)) {
    char c = 0;
    if (detector.Process(signal.data() + i, &c)) keys += c;
  }
  return keys;
}

TEST(VoiceBlocks, DtmfDetectorReportsEachKeyOnceWhenItEnds) {
  CLogCapture log;
  CDtmfDetector detector;
  ASSERT_TRUE(detector.Init(&log.Log(), 160, 8000));
  // 697 Hz at 0.1 and 1209 Hz at 0.13 for 100 ms, then silence: "1".
  std::vector<float> tone = Tone(8000, 697, 0.1, 800), high = Tone(8000, 1209, 0.13, 800);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] += high[i];
  // The zeros bring the signal to 300 ms, so that 200 ms of silence follow the tone and the
  // detector sees the key end.
  tone.resize(2400, 0.0f);
  EXPECT_EQ("1", Detect(detector, ToPcm(tone), 160));
  EXPECT_TRUE(log.Contains("CDetectDtmf - report digit 1 received"));
  // Every key the generator makes, at both rates.
  for (int nRate : {8000, 16000}) {
    // A rate divided by 50 is 20 ms: frames of 160 samples at 8000 Hz and 320 at 16000 Hz. The
    // same detector is set up anew for each rate.
    ASSERT_TRUE(detector.Init(&log.Log(), nRate / 50, nRate));
    std::vector<int16_t> all;
    const std::string keys = "123A456B789C*0#D";
    for (char key : keys) {
      int16_t* p = nullptr;
      int n = 0;
      ASSERT_TRUE(GenerateDtmfTone(key, nRate, &p, &n));
      // The samples are copied before they are freed. Each key brings its own silence from the
      // generator, which keeps it apart from the next one.
      all.insert(all.end(), p, p + n);
      ippsFree(p);
    }
    EXPECT_EQ(keys, Detect(detector, all, nRate / 50)) << nRate;
  }
  // A tone present in one analysis block only is not reported; speech is not a key.
  ASSERT_TRUE(detector.Init(&log.Log(), 160, 8000));
  // 770 with 1336 Hz is the pair of key 5, but 160 samples are one 20 ms frame, too short to count
  // as a key press.
  std::vector<float> blip = Tone(8000, 770, 0.3, 160), blipHigh = Tone(8000, 1336, 0.3, 160);
  for (size_t i = 0; i < blip.size(); ++i) blip[i] += blipHigh[i];
  blip.resize(1600, 0.0f);
  EXPECT_EQ("", Detect(detector, ToPcm(blip), 160));
  EXPECT_EQ("", Detect(detector, ToPcm(SpeechLike(8000, 16000, 0.5, 9)), 160));
  // A row tone stronger than its column tone fails the twist test.
  std::vector<float> flat = Tone(8000, 852, 0.3, 1600), flatHigh = Tone(8000, 1477, 0.1, 1600);
  for (size_t i = 0; i < flat.size(); ++i) flat[i] += flatHigh[i];
  flat.resize(2400, 0.0f);
  EXPECT_EQ("", Detect(detector, ToPcm(flat), 160));
}

// |H(f)| of a cascade of the table's sections, in double precision.
double Response(const TPassFilterDesign& d, double f) {
  std::complex<double> h = 1.0;
  // z1 is a delay of one sample at frequency f. Each section takes six taps, b0 b1 b2 a0 a1 a2,
  // and the product over five sections is the response of the whole cascade of 30 taps.
  const std::complex<double> z1 = std::polar(1.0, -2 * 3.14159265358979 * f / d.nSourceFreq);
  for (int s = 0; s < 5; ++s) {
    const float* t = d.afTaps + 6 * s;
    h *= (double(t[0]) + double(t[1]) * z1 + double(t[2]) * z1 * z1) /
         (double(t[3]) + double(t[4]) * z1 + double(t[5]) * z1 * z1);
  }
  return std::abs(h);
}

TEST(VoiceResamplers, EveryTableEntryMeetsItsDesignRule) {
  for (const TPassFilterDesign& d : g_aPassFilterTable) {
    SCOPED_TRACE(::testing::Message() << d.nSourceFreq << " / " << d.nFilterFreq);
    // Half the filter rate is the highest frequency the lower rate can carry. For 16000 / 8000 it
    // is 4000 Hz, so the passband is checked up to 3800 Hz in steps of 10 Hz.
    const double half = d.nFilterFreq / 2.0;
    EXPECT_NEAR(0.0, 20 * std::log10(Response(d, 0.0)), 0.01);
    // 1 dB ripple up to 0.95 of half the filter rate.
    for (double f = 0; f <= 0.95 * half; f += half / 400) {
      const double db = 20 * std::log10(Response(d, f));
      EXPECT_LE(db, 0.01) << f;
      EXPECT_GE(db, -1.01) << f;
    }
    // 60 dB from 1.025 of half the filter rate to half the source rate.
    for (double f = 1.025 * half; f <= d.nSourceFreq / 2.0; f += (d.nSourceFreq / 2.0 - 1.025 * half) / 2000 + 0.01)
      EXPECT_LE(20 * std::log10(Response(d, f) + 1e-300), -59.9) << f;
    for (int s = 0; s < 5; ++s) {  // stable sections
      const float* t = d.afTaps + 6 * s;
      // With a0 = 1, the last tap is the product of the section's two poles. At a magnitude of 1
      // or more at least one pole would lie on or outside the unit circle, and the output would
      // not die away.
      EXPECT_LT(std::fabs(t[5]), 1.0f);
    }
  }
  // The 16000 / 8000 entry is the engine's own design, tap for tap.
  const TPassFilterDesign* p = FindPassFilterDesign(16000, 8000);
  ASSERT_NE(nullptr, p);
  EXPECT_FLOAT_EQ(0.058150455f, p->afTaps[0]);
  // Index 28 is 6 * 4 + 4, the a1 tap of the last section, so the two values checked come from
  // both ends of the cascade.
  EXPECT_FLOAT_EQ(-0.59670031f, p->afTaps[28]);
}

TEST(VoiceResamplers, PassFilterRefusesUnknownPairsAndLeavesNearSilence) {
  CLogCapture log;
  CAudioPassFilter filter;
  EXPECT_FALSE(filter.Init(&log.Log(), 24000, 8000));
  EXPECT_TRUE(log.Contains("CAudioPassFilter - No filter for SourceFreq=24000 FilterFreq=8000"));
  ASSERT_TRUE(filter.Init(&log.Log(), 16000, 8000));
  std::vector<int16_t> quiet = {1, -1, 0, 1, 1, -1, 0, 0};
  const std::vector<int16_t> before = quiet;
  filter.Filter(quiet.data(), int(quiet.size()));
  // Exact equality shows that a block whose samples stay within 1 of zero is passed over and not
  // filtered.
  EXPECT_EQ(before, quiet);
}

// Measures the amplitude of one frequency as a fraction of full scale. A sine of amplitude A sums
// to about n * A / 2 against the rotating phase, hence the factor 2. The first nSkip samples are
// left out so that a filter's settling does not count; x must be longer than that, or n stays 0
// and the division has no meaning.
double ToneLevel(const std::vector<int16_t>& x, int nRate, double f, size_t nSkip) {
  std::complex<double> s = 0;
  size_t n = 0;
  for (size_t i = nSkip; i < x.size(); ++i, ++n) s += double(x[i]) * std::polar(1.0, -2 * 3.14159265358979 * f * i / nRate);
  return 2 * std::abs(s) / double(n) / 32768.0;
}

TEST(VoiceResamplers, IntegerResamplerKeepsThePassbandAndStopsAliases) {
  CIntegerResampler down;
  ASSERT_TRUE(down.Init(nullptr, 48000, 8000));
  std::vector<int16_t> in = ToPcm(Tone(48000, 1000, 0.5, 960 * 20));
  std::vector<int16_t> alias = ToPcm(Tone(48000, 7000, 0.5, 960 * 20));  // folds to 1000 Hz
  std::vector<int16_t> out, aliased;
  for (size_t i = 0; i < in.size(); i += 960) {
    int16_t frame[200];
    int n = 0;
    down.Process(in.data() + i, 960, frame, &n);
    ASSERT_EQ(160, n);
    out.insert(out.end(), frame, frame + n);
  }
  // Setting up again starts the second signal afresh, so that the 1000 Hz tone of the first run
  // cannot leak into the measurement of the alias at the same frequency.
  ASSERT_TRUE(down.Init(nullptr, 48000, 8000));
  for (size_t i = 0; i < alias.size(); i += 960) {
    int16_t frame[200];
    int n = 0;
    down.Process(alias.data() + i, 960, frame, &n);
    aliased.insert(aliased.end(), frame, frame + n);
  }
  // A ripple of 1 dB would take 0.5 down to about 0.446, which still lies within the 0.06 allowed.
  EXPECT_NEAR(0.5, ToneLevel(out, 8000, 1000, 400), 0.06);
  // 0.5e-3 is a thousandth of the input level, which is 60 dB down.
  EXPECT_LT(ToneLevel(aliased, 8000, 1000, 400), 0.5e-3);
  CIntegerResampler up;
  ASSERT_TRUE(up.Init(nullptr, 8000, 16000));
  std::vector<int16_t> narrow = ToPcm(Tone(8000, 1000, 0.5, 1600)), wide(3200);
  int n = 0;
  up.Process(narrow.data(), 1600, wide.data(), &n);
  EXPECT_EQ(3200, n);
  EXPECT_NEAR(0.5, ToneLevel(wide, 16000, 1000, 400), 0.06);
  EXPECT_LT(ToneLevel(wide, 16000, 7000, 400), 1e-3);  // the image of 1000 Hz is stopped
}

TEST(VoiceResamplers, MicResampleConvertsEveryCaptureFormat) {
  // 44100 Hz stereo float to 8000 Hz: 441 frames give ceil(441 / 5.5125) = 80 samples.
  TWaveFormatExtensible ext{};
  ext.Format = MakePcmFormat(true, 44100, 32);
  ext.Format.wFormatTag = eWaveFormatExtensible;
  ext.Format.cbSize = 22;
  ext.wValidBitsPerSample = 32;
  const uint8_t kFloat[16] = {0x03, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
  memcpy(ext.SubFormat, kFloat, 16);
  CMicResample mic;
  // Init gets a pointer to the leading Format part. Its tag and cbSize, the 22 bytes that follow
  // it, announce the rest of the structure.
  ASSERT_TRUE(mic.Init(nullptr, &ext.Format, 8000));
  const std::vector<float> tone = Tone(44100, 440, 0.25, 44100);
  std::vector<int16_t> out;
  for (size_t i = 0; i + 441 <= tone.size(); i += 441) {
    std::vector<float> block(882);
    // Both channels carry the same samples, so bringing them down to one should keep the level of
    // 0.25.
    for (int k = 0; k < 441; ++k) block[2 * k] = block[2 * k + 1] = tone[i + k];
    const int16_t* pResult = nullptr;
    int n = 0;
    mic.Resample(reinterpret_cast<uint8_t*>(block.data()), 882 * 4, &pResult, &n);
    ASSERT_EQ(80, n);
    // The result is copied out in each round, before the next call can reuse whatever pResult
    // points to.
    out.insert(out.end(), pResult, pResult + n);
  }
  // 8000 samples a second: 100 blocks of 80.
  EXPECT_NEAR(0.25, ToneLevel(out, 8000, 440, 800), 0.03);
  // 12 bits and 12000 Hz are the two refusals, one for the sample width and one for the rate.
  // 11025 Hz is accepted although it lies below the 16000 Hz asked for.
  const struct {
    uint16_t nBits;
    int nRate;
    bool bOk;
  } aFormats[] = {{8, 11025, true}, {16, 48000, true}, {24, 96000, true}, {32, 32000, true},
                  {12, 8000, false}, {16, 12000, false}};
  for (const auto& f : aFormats) {
    SCOPED_TRACE(f.nBits);
    TWaveFormat format = MakePcmFormat(false, uint32_t(f.nRate), f.nBits);
    // The 12-bit format gets a whole two-byte frame, so that its sample width is what makes it
    // unusable and not a broken alignment.
    if (f.nBits == 12) format.nBlockAlign = 2;
    CMicResample r;
    EXPECT_EQ(f.bOk, r.Init(nullptr, &format, 16000));
    if (!f.bOk) continue;
    const int nFrames = f.nRate / 50;
    std::vector<uint8_t> data(size_t(nFrames) * format.nBlockAlign, 0);
    const int16_t* pResult = nullptr;
    int n = 0;
    r.Resample(data.data(), int(data.size()), &pResult, &n);
    // 20 ms at 16000 Hz are 320 samples. 11025 / 50 is cut to 220 frames, which make about 319.3
    // samples, hence the tolerance of one.
    EXPECT_NEAR(320, n, 1);
  }
}

// Linear PCM runs the engine at 22050 Hz: the capture comes down to it from
// the devices' rates and the playout goes up from it, a tone keeping its
// pitch and level and a second keeping its number of samples.
TEST(VoiceResamplers, TheLinearPcmRateOf22050HzComesFromAndGoesToTheDeviceRates) {
  for (int nRate : {22050, 32000, 44100, 48000, 96000}) {
    SCOPED_TRACE(nRate);
    TWaveFormat format = MakePcmFormat(false, uint32_t(nRate), 16);
    CMicResample mic;
    ASSERT_TRUE(mic.Init(nullptr, &format, 22050));
    const std::vector<int16_t> in = ToPcm(Tone(nRate, 1000, 0.5, nRate));
    std::vector<int16_t> out;
    for (size_t i = 0; i + nRate / 50 <= in.size(); i += nRate / 50) {
      // Resample takes a pointer to bytes it may write to, so it gets a copy of the block and the
      // tone stays as it was.
      std::vector<int16_t> block(in.begin() + i, in.begin() + i + nRate / 50);
      const int16_t* pResult = nullptr;
      int n = 0;
      mic.Resample(reinterpret_cast<uint8_t*>(block.data()), int(block.size() * 2), &pResult, &n);
      out.insert(out.end(), pResult, pResult + n);
    }
    // Two samples of slack over 50 blocks means that the fractional position has to carry over
    // from block to block. Losing one sample per block would leave the second 50 short.
    EXPECT_NEAR(22050.0, double(out.size()), 2.0);
    EXPECT_NEAR(0.5, ToneLevel(out, 22050, 1000, 2205), 0.05);

    if (nRate > 48000) continue;  // no render rate
    CSpeakerResample speaker;
    ASSERT_TRUE(speaker.Init(nullptr, &format, 22050));
    const std::vector<int16_t> engine = ToPcm(Tone(22050, 1000, 0.5, 22050));
    std::vector<int16_t> played;
    // 441 samples are 20 ms at 22050 Hz, so the second divides into 50 whole blocks and the last
    // one does not read past the end.
    for (size_t i = 0; i < engine.size(); i += 441) {
      const uint8_t* pBytes = nullptr;
      int nBytes = 0;
      speaker.Resample(double(nRate), engine.data() + i, 441, &pBytes, &nBytes);
      const int16_t* p = reinterpret_cast<const int16_t*>(pBytes);
      played.insert(played.end(), p, p + nBytes / 2);
    }
    EXPECT_NEAR(double(nRate), double(played.size()), 4.0);
    EXPECT_NEAR(0.5, ToneLevel(played, nRate, 1000, nRate / 10), 0.05);
  }
  // Nothing comes up to 22050 Hz from below.
  TWaveFormat low = MakePcmFormat(false, 16000, 16);
  CMicResample mic;
  EXPECT_FALSE(mic.Init(nullptr, &low, 22050));
}

TEST(VoiceResamplers, SpeakerResampleFillsEveryChannel) {
  TWaveFormat format = MakePcmFormat(true, 48000, 32);
  format.wFormatTag = eWaveFormatIeeeFloat;
  CSpeakerResample speaker;
  ASSERT_TRUE(speaker.Init(nullptr, &format, 8000));
  const std::vector<int16_t> in = ToPcm(Tone(8000, 500, 0.5, 1600));
  size_t nFrames = 0;
  std::vector<float> left;
  for (size_t i = 0; i < in.size(); i += 160) {
    const uint8_t* pBytes = nullptr;
    int nBytes = 0;
    speaker.Resample(48000.0, in.data() + i, 160, &pBytes, &nBytes);
    const float* p = reinterpret_cast<const float*>(pBytes);
    for (int k = 0; k < nBytes / 8; ++k) {
      // Both channels must hold the very same float, not just a close one. A stereo frame takes 8
      // bytes, hence the divisions by 8.
      EXPECT_EQ(p[2 * k], p[2 * k + 1]);
      left.push_back(p[2 * k]);
    }
    nFrames += size_t(nBytes / 8);
  }
  EXPECT_NEAR(9600.0, double(nFrames), 12.0);  // six frames per input sample
  std::vector<int16_t> check;
  // The floats go back to 16 bits so that ToneLevel can measure them. Its division by 32768
  // against the 32767 used here makes no difference that matters at this tolerance.
  for (float f : left) check.push_back(int16_t(f * 32767));
  EXPECT_NEAR(0.5, ToneLevel(check, 48000, 500, 4800), 0.05);
  TWaveFormat odd = MakePcmFormat(false, 11025, 16);
  CLogCapture log;
  // The microphone side accepts 11025 Hz, but the speaker side must refuse it, even on an object
  // that was already set up for another format, and name the rate in the log.
  EXPECT_FALSE(speaker.Init(&log.Log(), &odd, 8000));
  EXPECT_TRUE(log.Contains("The samplefrequency of 11025 configured for this speaker device is not supported"));
}

TEST(ReceivedFrameLengths, EachCodecTakesItsOwnLength) {
  // Wrong lengths are often right for another codec, such as 320 and 640 for 9 and 11, so a check
  // that ignored the codec would fail. Codec 16 is the one accepted here at several lengths: even
  // ones from 2 to 20, while 0, 11 and 22 are refused. The last rows try numbers that are accepted
  // at no length listed, including -1 and 17.
  const struct {
    int nCodec;
    int nLength;
    bool bAccepted;
  } aCases[] = {
      {1, 160, true},  {1, 161, false}, {4, 160, true},  {2, 80, true},   {10, 80, true},  {3, 40, true},
      {5, 38, true},   {5, 50, false},  {6, 38, true},   {7, 70, true},   {9, 320, true},  {9, 640, false},
      {11, 640, true}, {11, 320, false}, {12, 882, true}, {12, 880, false}, {16, 20, true},  {16, 10, true},
      {16, 12, true},  {16, 2, true},   {16, 22, false}, {16, 11, false}, {16, 0, false},  {8, 160, false},
      {13, 10, false}, {0, 160, false}, {17, 160, false}, {-1, 160, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "codec " << c.nCodec << " length " << c.nLength);
    EXPECT_EQ(c.bAccepted, IsAcceptedFrameLength(c.nCodec, c.nLength));
  }
}

}  // namespace
