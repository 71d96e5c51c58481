// The inverse real transform from the CCS layout: against the long double
// reference in every form, flag and path, its statuses, the place of the
// data, and the round trip with the forward transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"
#include "fft_test_util.h"

using namespace fft_test;

namespace {

// As the forward transform's allowance: it grows with the number of stages.
double Tolerance(int nOrder) { return 2.5e-8 * (nOrder + 2); }

// A random CCS spectrum of N reals and the N reals of its inverse (unscaled,
// from the full conjugate-symmetric spectrum). The imaginary parts of X[0]
// and X[N/2] carry values that the transform must not read.
struct TSpectrum {
  std::vector<float> ccs;
  std::vector<double> reals;
};

TSpectrum MakeSpectrum(int nOrder) {
  const size_t N = size_t(1) << nOrder;
  TSpectrum s{RandomFloats(N + 2, uint32_t(500 + nOrder)), {}};
  s.ccs[1] = 7.0f;
  if (N > 1) s.ccs[N + 1] = -3.0f;
  std::vector<Cplx> full(N);
  for (size_t k = 0; k <= N / 2; ++k) {
    const bool bEnd = k == 0 || 2 * k == N;
    full[k] = Cplx(s.ccs[2 * k], bEnd ? 0.0 : s.ccs[2 * k + 1]);
    if (k > 0) full[N - k] = std::conj(full[k]);
  }
  if (N == 1) full[0] = Cplx(s.ccs[0], 0);
  const std::vector<Cplx> y = ReferenceDft(full, true);
  for (const Cplx& v : y) s.reals.push_back(v.real());
  return s;
}

double RelativeRealError(const float* pY, const std::vector<double>& ref, double dScale) {
  double dErr = 0, dRef = 0;
  for (size_t j = 0; j < ref.size(); ++j) {
    dErr += std::pow(pY[j] - dScale * ref[j], 2);
    dRef += std::pow(dScale * ref[j], 2);
  }
  return std::sqrt(dErr / dRef);
}

// Each normalisation flag with the factor it puts on the inverse.
struct TFlag {
  int nFlag;
  double dInv;
};
std::vector<TFlag> Flags(int nOrder) {
  const double N = double(size_t(1) << nOrder);
  return {{eFftNoDivByAny, 1}, {eFftDivInvByN, 1 / N}, {eFftDivBySqrtN, 1 / std::sqrt(N)}, {eFftDivFwdByN, 1}};
}

// Orders 0 to 20: the small kernels, the first order through the
// preprocessing and the half-length core (4), and every core path of every
// form (the core runs one order lower than the transform).
TEST(FftRealInverse, EveryOrderAndFlagMatchesTheReference) {
  for (int nOrder = 0; nOrder <= 20; ++nOrder) {
    const TSpectrum s = MakeSpectrum(nOrder);
    const size_t N = size_t(1) << nOrder;
    for (const TForm& form : g_aForms) {
      for (const TFlag& flag : Flags(nOrder)) {
        SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm << " flag " << flag.nFlag);
        TSpecR real(form, nOrder, flag.nFlag);
        ASSERT_NE(nullptr, real.p);
        CBuffer y(N + 1);
        y.Get()[N] = 42.0f;
        ASSERT_EQ(eDspOk, form.pfnInvR(s.ccs.data(), y.Get(), real.p, nullptr));
        EXPECT_LT(RelativeRealError(y.Get(), s.reals, flag.dInv), Tolerance(nOrder));
        EXPECT_EQ(42.0f, y.Get()[N]) << "wrote past the N reals";
      }
    }
  }
}

// Forward, then back with the inverse divided by N, gives the frame; an
// impulse spectrum gives a constant frame exactly.
TEST(FftRealInverse, ForwardAndBackReturnTheFrame) {
  for (int nOrder : {1, 2, 3, 4, 5, 9, 10, 11, 12, 16, 17}) {
    const size_t N = size_t(1) << nOrder;
    const std::vector<float> frame = RandomFloats(N, 77);
    for (const TForm& form : g_aForms) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm);
      TSpecR real(form, nOrder, eFftDivInvByN);
      CBuffer spectrum(N + 2);
      ASSERT_EQ(eDspOk, form.pfnFwd(frame.data(), spectrum.Get(), real.p, nullptr));
      ASSERT_EQ(eDspOk, form.pfnInvR(spectrum.Get(), spectrum.Get(), real.p, nullptr));
      double dErr = 0, dRef = 0;
      for (size_t j = 0; j < N; ++j) {
        dErr += std::pow(spectrum.Get()[j] - frame[j], 2);
        dRef += std::pow(frame[j], 2);
      }
      EXPECT_LT(std::sqrt(dErr / dRef), 2 * Tolerance(nOrder));

      std::vector<float> impulse(N + 2, 0.0f);
      impulse[0] = float(N);
      ASSERT_EQ(eDspOk, form.pfnInvR(impulse.data(), spectrum.Get(), real.p, nullptr));
      for (size_t j = 0; j < N; ++j) ASSERT_EQ(1.0f, spectrum.Get()[j]) << j;
    }
  }
}

// In place, out of place at a destination off its 16-byte boundary, with a
// caller's work buffer at an odd address or none: the same bits.
TEST(FftRealInverse, PlaceOfTheDataChangesNoBit) {
  for (int nOrder : {0, 3, 4, 5, 10, 11, 12, 15, 16, 17, 18}) {
    const TSpectrum s = MakeSpectrum(nOrder);
    const size_t N = size_t(1) << nOrder;
    for (const TForm& form : g_aForms) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm);
      TSpecR real(form, nOrder, eFftDivInvByN);
      int nBuf = 0;
      form.pfnBufSizeR(real.p, &nBuf);
      CBuffer work(size_t(nBuf) / 4 + 1, 3);
      CBuffer ref(N), shifted(N, 8), inPlace(N + 2, 8);
      ASSERT_EQ(eDspOk, form.pfnInvR(s.ccs.data(), ref.Get(), real.p, nullptr));
      ASSERT_EQ(eDspOk, form.pfnInvR(s.ccs.data(), shifted.Get(), real.p, work.Bytes()));
      std::memcpy(inPlace.Get(), s.ccs.data(), 4 * (N + 2));
      ASSERT_EQ(eDspOk, form.pfnInvR(inPlace.Get(), inPlace.Get(), real.p, work.Bytes()));
      EXPECT_EQ(0, std::memcmp(ref.Get(), shifted.Get(), 4 * N));
      EXPECT_EQ(0, std::memcmp(ref.Get(), inPlace.Get(), 4 * N));
    }
  }
}

// Forms 3 and 4 share their arithmetic up to core order 15, and with the
// 256-bit bodies up to core order 14 (form 3's last direct order), and
// form 2 their four-lane arithmetic up to core order 10. The 256-bit bodies
// fuse products and sums: they meet the reference as the four-lane ones
// do.
TEST(FftRealInverse, VectorFormsAgreeBitForBitAndTheWideBodiesMeetTheReference) {
  for (int nOrder = 4; nOrder <= 16; ++nOrder) {
    const TSpectrum s = MakeSpectrum(nOrder);
    const size_t N = size_t(1) << nOrder;
    auto Run = [&](const TForm& form, int nWide) {
      Zel::Dsp::Test::CWideScope wide(nWide);
      TSpecR real(form, nOrder, eFftDivInvByN);
      std::vector<float> y(N);
      form.pfnInvR(s.ccs.data(), y.data(), real.p, nullptr);
      return y;
    };
    const std::vector<float> y3 = Run(g_aForms[2], 0);
    EXPECT_EQ(y3, Run(g_aForms[3], 0)) << nOrder;
    if (nOrder <= 11) {
      EXPECT_EQ(y3, Run(g_aForms[1], 0)) << nOrder;
    }
    if (DetectWideVectors()) {
      const std::vector<float> yWide = Run(g_aForms[2], 1);
      if (nOrder <= 15) {
        EXPECT_EQ(yWide, Run(g_aForms[3], 1)) << nOrder;
      }
      EXPECT_LT(RelativeRealError(yWide.data(), s.reals, 1.0 / double(N)), Tolerance(nOrder)) << nOrder;
    }
  }
}

// Statuses in the order of the checks; a refused call writes nothing.
TEST(FftRealInverse, RefusedCallsWriteNothing) {
  for (const TForm& form : g_aForms) {
    SCOPED_TRACE(form.nForm);
    TSpecR real(form, 5, eFftDivInvByN);
    TSpecC cplx(form, 5, eFftDivInvByN);
    std::vector<float> src(34, 1.0f), dst(32, 9.0f);
    const FFTSpec_R_32f* pWrongKind = reinterpret_cast<const FFTSpec_R_32f*>(cplx.p);
    EXPECT_EQ(eDspErrNullPtr, form.pfnInvR(src.data(), dst.data(), nullptr, nullptr));
    EXPECT_EQ(eDspErrContext, form.pfnInvR(nullptr, dst.data(), pWrongKind, nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnInvR(nullptr, dst.data(), real.p, nullptr));
    EXPECT_EQ(eDspErrNullPtr, form.pfnInvR(src.data(), nullptr, real.p, nullptr));
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](float f) { return f == 9.0f; }));
  }
}

// The public entry runs the chosen form.
TEST(FftRealInverse, PublicEntryRunsTheChosenForm) {
  const int nOrder = 9;
  const size_t N = size_t(1) << nOrder;
  const TSpectrum s = MakeSpectrum(nOrder);
  for (const TForm& form : g_aForms) {
    SCOPED_TRACE(form.nForm);
    Zel::Dsp::Test::CFormScope scope(form.nForm);
    TSpecR real(form, nOrder, eFftDivInvByN);
    std::vector<float> viaEntry(N), direct(N);
    ASSERT_EQ(eDspOk, ippsFFTInv_CCSToR_32f(s.ccs.data(), viaEntry.data(), real.p, nullptr));
    ASSERT_EQ(eDspOk, form.pfnInvR(s.ccs.data(), direct.data(), real.p, nullptr));
    EXPECT_EQ(direct, viaEntry);
  }
}

}  // namespace
