/*
 * Checks FIR filtering through the FFT at two levels, each test body being run by ForEachForm. The
 * lower tests drive the real transforms and the spectrum product directly and compare them with a
 * plain double-precision DFT and circular convolution. The upper tests filter through the
 * library's block call, compare the signal with a direct convolution sum, and read the transform
 * length, record and stored tap spectrum out of the state. Small owner classes hold the library
 * objects, so each is released when its scope ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/core/memory.h"
#include "dsp/fft/fft.h"
#include "dsp/fft/fft_spec.h"
#include "dsp/filters/fir.h"
#include "dsp/filters/fir_fft.h"
#include "dsp/filters/tests/filter_test_util.h"

namespace {

using Zel::Dsp::Filters::FIRFFTFwd_R_32f;
using Zel::Dsp::Filters::FIRFFTInv_R_32f;
using Zel::Dsp::Filters::FIRMulSpectrum_32f_I;
using Zel::Dsp::Test::Bits;
using Zel::Dsp::Test::CTestRandom;
using Zel::Dsp::Test::ForEachForm;
using Zel::Dsp::Test::NearPeak;
using Zel::Dsp::Test::RandomVector;
using Zel::Dsp::Test::SameBits;

constexpr double kPi = 3.14159265358979323846;

// The real record of the running form, as the filter makes it (the inverse
// divided by N).
class CSpec {
 public:
  // The transform length is 2^nOrder. EXPECT is used because the ASSERT macros return from the
  // function and do not compile in a constructor or destructor.
  explicit CSpec(int nOrder) { EXPECT_EQ(0, ippsFFTInitAlloc_R_32f(&m_pSpec, nOrder, eFftDivInvByN, 0)); }
  ~CSpec() { EXPECT_EQ(0, ippsFFTFree_R_32f(m_pSpec)); }
  // A copy would free the same record twice.
  CSpec(const CSpec&) = delete;
  CSpec& operator=(const CSpec&) = delete;
  FFTSpec_R_32f* Get() const { return m_pSpec; }
  // Read at each call rather than stored, so a change of ProcessorVariant takes effect at once.
  int Form() const { return Zel::Dsp::ProcessorVariant; }

 private:
  FFTSpec_R_32f* m_pSpec = nullptr;
};

// The packed spectrum of x by the direct sum, in double precision.
std::vector<double> PackedDft(const std::vector<float>& aX) {
  const size_t N = aX.size();
  std::vector<double> aOut(N);
  // A real signal's upper bins mirror the lower ones, so bins 0 to N/2 suffice. Bins 0 and N/2 are
  // purely real and share the first two elements: for N = 8 the layout is X0, X4, re1, im1, re2,
  // im2, re3, im3.
  for (size_t k = 0; k <= N / 2; ++k) {
    double re = 0, im = 0;
    for (size_t n = 0; n < N; ++n) {
      // Reducing k * n modulo N leaves the angle's sine and cosine unchanged but keeps it within
      // one turn, so large products cost no precision.
      const double w = -2 * kPi * double((k * n) % N) / double(N);
      re += aX[n] * std::cos(w);
      im += aX[n] * std::sin(w);
    }
    // This test must come first: for N = 1, bin 0 is also bin N/2, and the next branch would write
    // element 1 of a one-element vector.
    if (k == 0) {
      aOut[0] = re;
    } else if (k == N / 2) {
      aOut[1] = re;
    } else {
      aOut[2 * k] = re;
      aOut[2 * k + 1] = im;
    }
  }
  return aOut;
}

TEST(FirSpectrumTest, ForwardInverseAndConvolutionAtEveryOrder) {
  ForEachForm([](int) {
    for (int nOrder : {0, 1, 2, 3, 4, 5, 8, 11, 12}) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder);
      const int N = 1 << nOrder;
      CSpec spec(nOrder);
      int nBufSize = 0;
      ASSERT_EQ(0, ippsFFTGetBufSize_R_32f(spec.Get(), &nBufSize));
      // The three spare bytes let pBuf start off a boundary and still have nBufSize bytes behind
      // it.
      std::vector<uint8_t> aBuf(nBufSize + 3);
      uint8_t* pBuf = aBuf.data() + 3;  // used from its first 16-byte boundary
      const std::vector<float> aX = RandomVector(N, nOrder), aH = RandomVector(N, 50 + nOrder);
      // Rounding error grows with the number of transform stages, so the tolerance does too: 1e-6
      // at order 0, 1.2e-5 at order 11.
      const double dTol = 1e-6 * (nOrder + 1);

      std::vector<float> aSpec(N), aInPlace = aX;
      ASSERT_EQ(0, FIRFFTFwd_R_32f(spec.Form(), aX.data(), aSpec.data(), spec.Get(), pBuf));
      // The direct sum costs about N * N / 2 steps, some 2 million at order 11 and four times that
      // at order 12. The largest order is therefore checked only by the round trip and the
      // in-place comparison.
      if (nOrder <= 11) {
        EXPECT_TRUE(NearPeak(PackedDft(aX), aSpec.data(), dTol));
      }
      // In place and without a work buffer the transform must give the same bits as out of place
      // with one.
      ASSERT_EQ(0, FIRFFTFwd_R_32f(spec.Form(), aInPlace.data(), aInPlace.data(), spec.Get(), nullptr));
      EXPECT_TRUE(SameBits(aSpec.data(), aInPlace.data(), N));

      std::vector<float> aBack(N);
      ASSERT_EQ(0, FIRFFTInv_R_32f(spec.Form(), aSpec.data(), aBack.data(), spec.Get(), pBuf));
      // The record divides the inverse by N, so the round trip returns x itself and not N times x.
      EXPECT_TRUE(NearPeak(std::vector<double>(aX.begin(), aX.end()), aBack.data(), dTol));
      ASSERT_EQ(0, FIRFFTInv_R_32f(spec.Form(), aInPlace.data(), aInPlace.data(), spec.Get(), nullptr));
      EXPECT_TRUE(SameBits(aBack.data(), aInPlace.data(), N));

      // Circular convolution through the product of the spectra.
      std::vector<float> aHSpec(N), aY(N);
      ASSERT_EQ(0, FIRFFTFwd_R_32f(spec.Form(), aH.data(), aHSpec.data(), spec.Get(), pBuf));
      ASSERT_EQ(0, FIRFFTFwd_R_32f(spec.Form(), aX.data(), aY.data(), spec.Get(), pBuf));
      // The second spectrum receives the product, so aY goes on to the inverse while aHSpec is
      // only read.
      ASSERT_EQ(0, FIRMulSpectrum_32f_I(spec.Form(), aHSpec.data(), aY.data(), N));
      ASSERT_EQ(0, FIRFFTInv_R_32f(spec.Form(), aY.data(), aY.data(), spec.Get(), pBuf));
      if (nOrder <= 11) {
        // Multiplying spectra convolves with wrap-around. Adding N before the remainder keeps the
        // index from going negative: for N = 8, k = 1 and j = 3 it is 6.
        std::vector<double> aRef(N, 0.0);
        for (int k = 0; k < N; ++k)
          for (int j = 0; j < N; ++j) aRef[k] += double(aX[j]) * aH[(k - j + N) % N];
        // The errors of two forward transforms, the product and the inverse add up here, hence the
        // wider tolerance.
        EXPECT_TRUE(NearPeak(aRef, aY.data(), dTol * 4));
      }
    }
  });
}

TEST(FirSpectrumTest, ImpulseAndProductLayout) {
  ForEachForm([](int) {
    CSpec spec(8);
    std::vector<float> aImpulse(256, 0.0f);
    aImpulse[0] = 1;
    std::vector<float> aSpec(256);
    ASSERT_EQ(0, FIRFFTFwd_R_32f(spec.Form(), aImpulse.data(), aSpec.data(), spec.Get(), nullptr));
    std::vector<float> aOnes(256);
    // An impulse at 0 has the value 1 in every bin. Elements 0 and 1 are the two real bins, and
    // after them the even elements are real parts (1) and the odd ones imaginary parts (0).
    for (int i = 0; i < 256; ++i) aOnes[i] = i < 2 || i % 2 == 0 ? 1.0f : 0.0f;
    EXPECT_EQ(aOnes, aSpec);  // as values: an imaginary zero may carry a sign
    // The impulse's spectrum leaves any spectrum unchanged.
    const std::vector<float> aB = RandomVector(256, 9);
    std::vector<float> aProduct = aB;
    ASSERT_EQ(0, FIRMulSpectrum_32f_I(spec.Form(), aSpec.data(), aProduct.data(), 256));
    // Multiplying by 1 + 0i rounds nothing, so the bits can be compared.
    EXPECT_TRUE(SameBits(aB.data(), aProduct.data(), 256));
    std::vector<float> aBack(256);
    ASSERT_EQ(0, FIRFFTInv_R_32f(spec.Form(), aSpec.data(), aBack.data(), spec.Get(), nullptr));
    EXPECT_TRUE(SameBits(aImpulse.data(), aBack.data(), 256));

    // Element 1 of an even length is a real (X[N/2]); an odd length has none.
    const struct { int nLen; std::vector<float> aA, aB, aExpect; } aCases[] = {
        {1, {3}, {-2}, {-6}},
        {2, {3, 5}, {-2, 2}, {-6, 10}},
        {4, {3, 5, 1, 2}, {-2, 2, 3, 4}, {-6, 10, 3 - 8, 4 + 6}},
        {5, {3, 1, 2, 2, -1}, {-2, 3, 4, 1, 1}, {-6, 3 - 8, 4 + 6, 2 + 1, 2 - 1}},
    };
    for (const auto& c : aCases) {
      // For length 4, elements 2 and 3 are (1 + 2i)(3 + 4i) = -5 + 10i, while 0 and 1 multiply as
      // reals. For length 5 the complex pairs start at element 1 instead.
      std::vector<float> aGot = c.aB;
      ASSERT_EQ(0, FIRMulSpectrum_32f_I(spec.Form(), c.aA.data(), aGot.data(), c.nLen));
      EXPECT_EQ(c.aExpect, aGot) << "length " << c.nLen;
    }
  });
}

TEST(FirSpectrumTest, RefusedArguments) {
  ForEachForm([](int nForm) {
    CSpec spec(8);
    FFTSpec_C_32fc* pComplex = nullptr;
    // A complex record of the same order and flags, so that its kind is what gets it refused.
    ASSERT_EQ(0, ippsFFTInitAlloc_C_32fc(&pComplex, 8, eFftDivInvByN, 0));
    const auto* pWrongKind = reinterpret_cast<const FFTSpec_R_32f*>(pComplex);
    std::vector<float> a(256, 1.0f), b(256, 2.0f);
    for (auto pfn : {FIRFFTFwd_R_32f, FIRFFTInv_R_32f}) {
      EXPECT_EQ(-8, pfn(nForm, a.data(), b.data(), nullptr, nullptr));
      EXPECT_EQ(-17, pfn(nForm, nullptr, b.data(), pWrongKind, nullptr));  // the kind first
      EXPECT_EQ(-8, pfn(nForm, nullptr, b.data(), spec.Get(), nullptr));
      EXPECT_EQ(-8, pfn(nForm, a.data(), nullptr, spec.Get(), nullptr));
    }
    EXPECT_EQ(-8, FIRMulSpectrum_32f_I(nForm, nullptr, b.data(), 4));
    EXPECT_EQ(-8, FIRMulSpectrum_32f_I(nForm, a.data(), nullptr, 4));
    EXPECT_EQ(-6, FIRMulSpectrum_32f_I(nForm, a.data(), b.data(), 0));
    // The refused calls wrote nothing to the destination.
    EXPECT_EQ(std::vector<float>(256, 2.0f), b);
    EXPECT_EQ(0, ippsFFTFree_C_32fc(pComplex));
  });
}

// ---------------------------------------------------------------------------
// The FFT path of the block filter
// ---------------------------------------------------------------------------

std::vector<double> Reference(const std::vector<float>& aTaps, const std::vector<float>& aX) {
  // Stopping at k <= n takes the samples before the start as zero, which matches a state created
  // without a delay line.
  std::vector<double> aY(aX.size(), 0.0);
  for (size_t n = 0; n < aX.size(); ++n)
    for (size_t k = 0; k < aTaps.size() && k <= n; ++k) aY[n] += double(aTaps[k]) * aX[n - k];
  return aY;
}

class CFir {
 public:
  // The null delay line starts the filter from a history of zeros.
  explicit CFir(const std::vector<float>& aTaps) {
    EXPECT_EQ(0, ippsFIRInitAlloc_32f(&m_pState, aTaps.data(), static_cast<int>(aTaps.size()), nullptr));
  }
  ~CFir() { EXPECT_EQ(0, ippsFIRFree_32f(m_pState)); }
  CFir(const CFir&) = delete;
  CFir& operator=(const CFir&) = delete;
  FIRState_32f* Get() const { return m_pState; }

  // Filters x in blocks of the pattern (repeated).
  std::vector<float> Run(const std::vector<float>& aX, const std::vector<int>& aPattern) {
    // The state keeps its history between blocks, so the pieces join into one signal. The last
    // block is cut to what is left: 6000 samples in the pattern 600, 1, 513 end with a block of
    // 430. Pattern entries must be positive, since a zero would not advance nPos.
    std::vector<float> aY(aX.size());
    const int nTotal = static_cast<int>(aX.size());
    for (int nPos = 0, k = 0; nPos < nTotal; ++k) {
      const int nLen = std::min(aPattern[k % aPattern.size()], nTotal - nPos);
      EXPECT_EQ(0, ippsFIR_32f(aX.data() + nPos, aY.data() + nPos, nLen, m_pState));
      nPos += nLen;
    }
    return aY;
  }

 private:
  FIRState_32f* m_pState = nullptr;
};

TEST(FirFftTest, TransformLengths) {
  ForEachForm([](int) {
    // Below 64 taps there is no transform and the length reads -1. From there on these lengths are
    // the smallest power of two above twice the tap count: 127 taps give 256 (above 254), but 128
    // taps give 512, since 256 is not above 256.
    const struct { int nTaps, nFftLen; } aCases[] = {{63, -1}, {64, 256}, {127, 256}, {128, 512},
                                                     {255, 512}, {256, 1024}, {1000, 2048}};
    for (const auto& c : aCases) {
      CFir fir(RandomVector(c.nTaps, 1));
      EXPECT_EQ(c.nFftLen, fir.Get()->fftLen) << c.nTaps;
      // The length and the record go together: a state without a transform has a null fftSpec.
      EXPECT_EQ(c.nFftLen > 0, fir.Get()->fftSpec != nullptr);
      if (c.nFftLen > 0) {
        for (const float* p : {fir.Get()->fftTaps, fir.Get()->fftWork})
          EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
      }
    }
  });
}

// Blocks on the FFT path (512 samples and more) and on the direct path
// against the double-precision reference; block sizes cover one transform,
// several, segments read straight from the source and padded last ones.
TEST(FirFftTest, BlocksAgainstReferenceOnBothPaths) {
  ForEachForm([](int) {
    // With 256 taps a 1024-point transform has 1024 - 256 + 1 = 769 outputs free of wrap-around,
    // so blocks of 769 and 770 lie on either side of that limit. The 63-tap case stays on the
    // direct path whatever its block length.
    const struct { int nTaps; std::vector<int> aPattern; } aCases[] = {
        {64, {512}},        {64, {511, 512}}, {64, {2000}},  {100, {600, 1, 513}},
        {255, {1030}},      {256, {769}},     {256, {770}},  {256, {512, 3000}},
        {1000, {4097, 600}}, {63, {4000}},
    };
    for (const auto& c : aCases) {
      SCOPED_TRACE(testing::Message() << c.nTaps << " taps, first block " << c.aPattern[0]);
      const std::vector<float> aTaps = RandomVector(c.nTaps, c.nTaps);
      const std::vector<float> aX = RandomVector(6000, 3);
      CFir fir(aTaps);
      const std::vector<float> aY = fir.Run(aX, c.aPattern);
      EXPECT_TRUE(NearPeak(Reference(aTaps, aX), aY.data(), 1e-5));
      // The delay line holds exactly the last L inputs, newest first.
      std::vector<float> aDly(c.nTaps);
      ASSERT_EQ(0, ippsFIRGetDlyLine_32f(fir.Get(), aDly.data()));
      // Reverse iterators give the newest sample first, the order in which the delay line is read.
      std::vector<float> aLast(aX.rbegin(), aX.rbegin() + c.nTaps);
      EXPECT_TRUE(SameBits(aLast.data(), aDly.data(), c.nTaps));
      // The direct path (blocks below 512) gives the same signal.
      CFir direct(aTaps);
      const std::vector<float> aDirect = direct.Run(aX, {511});
      EXPECT_TRUE(NearPeak(std::vector<double>(aDirect.begin(), aDirect.end()), aY.data(), 1e-5));
    }
  });
}

TEST(FirFftTest, NewTapsRebuildTheSpectrum) {
  ForEachForm([](int) {
    const std::vector<float> aOld = RandomVector(64, 1), aNew = RandomVector(64, 2);
    const std::vector<float> aX = RandomVector(2048, 3);
    CFir fir(aOld), fresh(aNew);
    std::vector<float> aY(2048);
    ASSERT_EQ(0, ippsFIR_32f(aX.data(), aY.data(), 1024, fir.Get()));
    ASSERT_EQ(0, ippsFIRSetTaps_32f(aNew.data(), fir.Get()));
    // 64 taps use a transform of 256, so the stored spectrum is 256 floats. It must equal that of
    // a state created with the new taps.
    EXPECT_TRUE(SameBits(fresh.Get()->fftTaps, fir.Get()->fftTaps, 256));
    // Setting the same taps again must give the same bits, so nothing of the previous spectrum may
    // leak into the next.
    ASSERT_EQ(0, ippsFIRSetTaps_32f(aNew.data(), fir.Get()));
    EXPECT_TRUE(SameBits(fresh.Get()->fftTaps, fir.Get()->fftTaps, 256));
    // The new taps meet the old history from the next sample on.
    ASSERT_EQ(0, ippsFIR_32f(aX.data() + 1024, aY.data() + 1024, 1024, fir.Get()));
    // The first 1024 samples are the history here. The lowest index reached is 1024 - 63 = 961, so
    // no bound check is needed.
    std::vector<double> aRef(1024, 0.0);
    for (int n = 0; n < 1024; ++n)
      for (int k = 0; k < 64; ++k) aRef[n] += double(aNew[k]) * aX[1024 + n - k];
    EXPECT_TRUE(NearPeak(aRef, aY.data() + 1024, 1e-5));
  });
}

TEST(FirFftTest, FailedTapTransformFallsBackToTheDirectForm) {
  ForEachForm([](int) {
    const std::vector<float> aTaps = RandomVector(80, 1), aX = RandomVector(1500, 2);
    CFir fir(aTaps);
    // Kept aside because the state will let go of its pointer, leaving the test to free the
    // record.
    FFTSpec_R_32f* pSpec = fir.Get()->fftSpec;
    // A record the transform refuses: the state drops it (the free, which
    // checks the kind too, leaves it to this test).
    pSpec->kindId = 4;
    EXPECT_EQ(-17, ippsFIRSetTaps_32f(aTaps.data(), fir.Get()));
    EXPECT_EQ(nullptr, fir.Get()->fftSpec);
    EXPECT_EQ(-1, fir.Get()->fftLen);
    // At 80 taps a block of 1500 would take the transform path if the state still had a record.
    // Correct output here shows that the direct form took over and that the taps survived the
    // failed call.
    const std::vector<float> aY = fir.Run(aX, {1500});
    EXPECT_TRUE(NearPeak(Reference(aTaps, aX), aY.data(), 1e-6));
    // The free checks the kind, so it has to be put back or the record could not be released.
    pSpec->kindId = 6;
    EXPECT_EQ(0, ippsFFTFree_R_32f(pSpec));
  });
}

}  // namespace
