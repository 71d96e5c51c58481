// The transforms against a long double reference, in every form and
// on every path, and the properties that tie the forms together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"
#include "fft_test_util.h"

using namespace fft_test;

namespace {

// Relative RMS error allowed at order n; it grows with the number of
// stages (measured: 4e-8 at order 4, 1.6e-7 at order 20).
double Tolerance(int nOrder) { return 2.5e-8 * (nOrder + 2); }

struct TCase {
  int nOrder;
  std::vector<float> x;        // N reals / N complex values (2N floats)
  std::vector<Cplx> realRef;   // spectrum of the N reals
  std::vector<Cplx> invRef;    // inverse of the N complex values
};

TCase MakeCase(int nOrder) {
  const size_t N = size_t(1) << nOrder;
  TCase c{nOrder, RandomFloats(2 * N, uint32_t(nOrder)), {}, {}};
  std::vector<Cplx> real(N), cplx(N);
  for (size_t j = 0; j < N; ++j) {
    real[j] = c.x[j];
    cplx[j] = Cplx(c.x[2 * j], c.x[2 * j + 1]);
  }
  c.realRef = ReferenceDft(real, false);
  c.invRef = ReferenceDft(cplx, true);
  return c;
}

TEST(FftTransform, ReferenceAgreesWithTheDefinition) {
  for (int nOrder : {0, 1, 3, 6}) {
    const size_t N = size_t(1) << nOrder;
    std::vector<Cplx> x(N);
    const std::vector<float> v = RandomFloats(2 * N, 7);
    for (size_t j = 0; j < N; ++j) x[j] = Cplx(v[2 * j], v[2 * j + 1]);
    const std::vector<Cplx> y = ReferenceDft(x, false);
    for (size_t k = 0; k < N; ++k) {
      Cplx sum = 0;
      for (size_t j = 0; j < N; ++j) sum += x[j] * std::polar(1.0, -2 * kPi * double(j * k % N) / N);
      EXPECT_NEAR(0, std::abs(sum - y[k]), 1e-12) << N << " " << k;
    }
  }
}

// Orders 0 to 20 in every form, out of place, unscaled: the small kernels,
// the direct paths, and each large-size path of each form.
TEST(FftTransform, EveryOrderMatchesTheReference) {
  for (int nOrder = 0; nOrder <= 20; ++nOrder) {
    const TCase c = MakeCase(nOrder);
    const size_t N = size_t(1) << nOrder;
    for (const TForm& form : g_aForms) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm);
      TSpecR real(form, nOrder, eFftNoDivByAny);
      TSpecC cplx(form, nOrder, eFftNoDivByAny);
      ASSERT_NE(nullptr, real.p);
      ASSERT_NE(nullptr, cplx.p);
      CBuffer ccs(N + 2);
      ASSERT_EQ(eDspOk, form.pfnFwd(c.x.data(), ccs.Get(), real.p, nullptr));
      EXPECT_LT(RelativeRmsError(ccs.Get(), c.realRef, N / 2 + 1), Tolerance(nOrder));
      if (N > 1) {
        EXPECT_EQ(0.0f, ccs.Get()[N + 1]);
      }
      EXPECT_EQ(0.0f, ccs.Get()[1]);
      CBuffer y(2 * N);
      ASSERT_EQ(eDspOk, form.pfnInv(reinterpret_cast<const TComplex32f*>(c.x.data()), y.Complex(),
                                    cplx.p, nullptr));
      EXPECT_LT(RelativeRmsError(y.Get(), c.invRef, N), Tolerance(nOrder));
    }
  }
}

// Orders that reach every small kernel and every path of some form: direct
// passes, the blocked and split paths of forms 1 and 2, the mid and strip
// paths of forms 3 and 4 (real records run the complex core one order
// lower).
const int kPathOrders[] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// The normalisation of each flag: forward and inverse factors.
struct TNorm {
  int nFlag;
  double dFwd, dInv;
};
std::vector<TNorm> Norms(int nOrder) {
  const double N = double(size_t(1) << nOrder);
  return {{eFftDivFwdByN, 1 / N, 1},
          {eFftDivInvByN, 1, 1 / N},
          {eFftDivBySqrtN, 1 / std::sqrt(N), 1 / std::sqrt(N)},
          {eFftNoDivByAny, 1, 1}};
}

TEST(FftTransform, NormalisationFlagsScaleEachDirection) {
  for (int nOrder : kPathOrders) {
    const TCase c = MakeCase(nOrder);
    const size_t N = size_t(1) << nOrder;
    for (const TForm& form : g_aForms) {
      for (const TNorm& norm : Norms(nOrder)) {
        SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm << " flag "
                                        << norm.nFlag);
        TSpecR real(form, nOrder, norm.nFlag);
        TSpecC cplx(form, nOrder, norm.nFlag);
        CBuffer ccs(N + 2), y(2 * N);
        ASSERT_EQ(eDspOk, form.pfnFwd(c.x.data(), ccs.Get(), real.p, nullptr));
        EXPECT_LT(RelativeRmsError(ccs.Get(), c.realRef, N / 2 + 1, norm.dFwd), Tolerance(nOrder));
        ASSERT_EQ(eDspOk, form.pfnInv(reinterpret_cast<const TComplex32f*>(c.x.data()), y.Complex(),
                                      cplx.p, nullptr));
        EXPECT_LT(RelativeRmsError(y.Get(), c.invRef, N, norm.dInv), Tolerance(nOrder));
      }
    }
  }
}

// The voice engine's chain: a real frame to its CCS spectrum, expanded to
// the full spectrum, back through the inverse complex transform, and its
// real parts. Every pair of flags returns the frame times the product of
// the two normalisations and N.
TEST(FftTransform, RealFrameComesBackThroughTheComplexInverse) {
  for (int nOrder : {1, 3, 4, 8, 9, 10, 11, 12, 13}) {
    const size_t N = size_t(1) << nOrder;
    const std::vector<float> frame = RandomFloats(N, 99);
    for (const TForm& form : g_aForms) {
      for (const TNorm& fwd : Norms(nOrder)) {
        for (const TNorm& inv : Norms(nOrder)) {
          SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm
                                          << " flags " << fwd.nFlag << "/" << inv.nFlag);
          TSpecR real(form, nOrder, fwd.nFlag);
          TSpecC cplx(form, nOrder, inv.nFlag);
          CBuffer spectrum(2 * N + 2), back(N);
          ASSERT_EQ(eDspOk, form.pfnFwd(frame.data(), spectrum.Get(), real.p, nullptr));
          ASSERT_EQ(eDspOk, form.pfnConjCcs(spectrum.Complex(), spectrum.Complex(), int(N)));
          ASSERT_EQ(eDspOk, form.pfnInv(spectrum.Complex(), spectrum.Complex(), cplx.p, nullptr));
          double dMaxIm = 0;
          for (size_t j = 0; j < N; ++j) dMaxIm = std::max(dMaxIm, double(std::fabs(spectrum.Get()[2 * j + 1])));
          ASSERT_EQ(eDspOk, form.pfnReal(spectrum.Complex(), back.Get(), int(N)));
          const double dGain = fwd.dFwd * inv.dInv * double(N);
          double dErr = 0, dRef = 0;
          for (size_t j = 0; j < N; ++j) {
            dErr += std::pow(back.Get()[j] - dGain * frame[j], 2);
            dRef += std::pow(dGain * frame[j], 2);
          }
          EXPECT_LT(std::sqrt(dErr / dRef), 2 * Tolerance(nOrder));
          EXPECT_LT(dMaxIm, 1e-5 * dGain * std::sqrt(double(N)));
        }
      }
    }
  }
}

// Where the values are exact: an impulse gives ones, a constant frame only
// X[0], an alternating frame only X[N/2]; a single inverse bin gives the
// exponential.
TEST(FftTransform, SimpleFramesGiveExactSpectra) {
  for (int nOrder : kPathOrders) {
    const size_t N = size_t(1) << nOrder;
    std::vector<float> impulse(N, 0.0f), constant(N, 0.5f), alternating(N);
    impulse[0] = 1;
    for (size_t j = 0; j < N; ++j) alternating[j] = j % 2 ? -1.0f : 1.0f;
    for (const TForm& form : g_aForms) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm);
      TSpecR real(form, nOrder, eFftNoDivByAny);
      CBuffer ccs(N + 2);
      ASSERT_EQ(eDspOk, form.pfnFwd(impulse.data(), ccs.Get(), real.p, nullptr));
      for (size_t k = 0; k <= N / 2; ++k) {
        ASSERT_EQ(1.0f, ccs.Get()[2 * k]) << k;
        ASSERT_EQ(0.0f, ccs.Get()[2 * k + 1]) << k;
      }
      ASSERT_EQ(eDspOk, form.pfnFwd(constant.data(), ccs.Get(), real.p, nullptr));
      EXPECT_EQ(0.5f * float(N), ccs.Get()[0]);
      for (size_t i = 1; i < N + 2; ++i) ASSERT_EQ(0.0f, ccs.Get()[i]) << i;
      if (N > 1) {
        ASSERT_EQ(eDspOk, form.pfnFwd(alternating.data(), ccs.Get(), real.p, nullptr));
        EXPECT_EQ(float(N), ccs.Get()[N]);
        for (size_t i = 0; i < N; ++i) ASSERT_EQ(0.0f, ccs.Get()[i]) << i;
      }
      TSpecC cplx(form, nOrder, eFftDivInvByN);
      CBuffer bins(2 * N), y(2 * N);
      std::fill(bins.Get(), bins.Get() + 2 * N, 0.0f);
      bins.Get()[0] = 1;
      ASSERT_EQ(eDspOk, form.pfnInv(bins.Complex(), y.Complex(), cplx.p, nullptr));
      for (size_t j = 0; j < N; ++j) {
        ASSERT_EQ(1.0f / float(N), y.Get()[2 * j]) << j;
        ASSERT_EQ(0.0f, y.Get()[2 * j + 1]) << j;
      }
      const size_t k0 = N / 3;
      bins.Get()[0] = 0;
      bins.Get()[2 * k0] = 1;
      ASSERT_EQ(eDspOk, form.pfnInv(bins.Complex(), y.Complex(), cplx.p, nullptr));
      for (size_t j = 0; j < N; j += 1 + N / 64) {
        const double dAngle = 2 * kPi * double(j * k0 % N) / double(N);
        ASSERT_NEAR(std::cos(dAngle) / double(N), y.Get()[2 * j], 1e-6 / double(N)) << j;
        ASSERT_NEAR(std::sin(dAngle) / double(N), y.Get()[2 * j + 1], 1e-6 / double(N)) << j;
      }
    }
  }
}

// Within a form the place of the data never changes a bit: in place or
// out of place, a destination 8 bytes off a 16-byte boundary, a caller's
// work buffer at an odd address or none.
TEST(FftTransform, PlaceOfTheDataChangesNoBit) {
  for (int nOrder : kPathOrders) {
    const TCase c = MakeCase(nOrder);
    const size_t N = size_t(1) << nOrder;
    for (const TForm& form : g_aForms) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm);
      TSpecR real(form, nOrder, eFftDivBySqrtN);
      TSpecC cplx(form, nOrder, eFftDivBySqrtN);
      int nBufR = 0, nBufC = 0;
      form.pfnBufSizeR(real.p, &nBufR);
      form.pfnBufSizeC(cplx.p, &nBufC);
      CBuffer work(size_t(std::max(nBufR, nBufC)) / 4 + 1, 3);

      CBuffer ref(N + 2);
      ASSERT_EQ(eDspOk, form.pfnFwd(c.x.data(), ref.Get(), real.p, nullptr));
      CBuffer inPlace(N + 2, 8), shifted(N + 2, 8);
      std::memcpy(inPlace.Get(), c.x.data(), 4 * N);
      ASSERT_EQ(eDspOk, form.pfnFwd(inPlace.Get(), inPlace.Get(), real.p, work.Bytes()));
      ASSERT_EQ(eDspOk, form.pfnFwd(c.x.data(), shifted.Get(), real.p, work.Bytes()));
      EXPECT_EQ(0, std::memcmp(ref.Get(), inPlace.Get(), 4 * (N + 2)));
      EXPECT_EQ(0, std::memcmp(ref.Get(), shifted.Get(), 4 * (N + 2)));

      const TComplex32f* pSrc = reinterpret_cast<const TComplex32f*>(c.x.data());
      CBuffer inv(2 * N);
      ASSERT_EQ(eDspOk, form.pfnInv(pSrc, inv.Complex(), cplx.p, nullptr));
      CBuffer invInPlace(2 * N, 8), invShifted(2 * N, 8);
      std::memcpy(invInPlace.Get(), c.x.data(), 8 * N);
      ASSERT_EQ(eDspOk, form.pfnInv(invInPlace.Complex(), invInPlace.Complex(), cplx.p, work.Bytes()));
      ASSERT_EQ(eDspOk, form.pfnInv(pSrc, invShifted.Complex(), cplx.p, work.Bytes()));
      EXPECT_EQ(0, std::memcmp(inv.Get(), invInPlace.Get(), 8 * N));
      EXPECT_EQ(0, std::memcmp(inv.Get(), invShifted.Get(), 8 * N));
    }
  }
}

// Forms 3 and 4 run the same arithmetic wherever neither takes its
// large-size path (core order up to 15), and with the 256-bit bodies
// wherever both take their direct path (core order up to 14: at 15 form 3
// takes its four-lane mid path); form 2 runs their four-lane arithmetic up
// to core order 10.
TEST(FftTransform, VectorFormsAgreeBitForBit) {
  for (int nWide : Zel::Dsp::Test::RunnableWideSettings()) {
    Zel::Dsp::Test::CWideScope wide(nWide);
    for (int nOrder = 0; nOrder <= 16; ++nOrder) {
      SCOPED_TRACE(testing::Message() << "256-bit bodies " << nWide);
      const TCase c = MakeCase(nOrder);
      const size_t N = size_t(1) << nOrder;
      auto Run = [&](const TForm& form, std::vector<float>& fwd, std::vector<float>& inv) {
        TSpecR real(form, nOrder, eFftDivFwdByN);
        TSpecC cplx(form, nOrder, eFftDivInvByN);
        fwd.assign(N + 2, 0);
        inv.assign(2 * N, 0);
        form.pfnFwd(c.x.data(), fwd.data(), real.p, nullptr);
        if (nOrder <= 15) {
          form.pfnInv(reinterpret_cast<const TComplex32f*>(c.x.data()),
                      reinterpret_cast<TComplex32f*>(inv.data()), cplx.p, nullptr);
        }
      };
      std::vector<float> fwd2, inv2, fwd3, inv3, fwd4, inv4;
      Run(g_aForms[2], fwd3, inv3);
      Run(g_aForms[3], fwd4, inv4);
      if (!nWide || nOrder <= 15) {
        EXPECT_EQ(fwd3, fwd4) << nOrder;
      }
      if (!nWide || nOrder <= 14) {
        EXPECT_EQ(inv3, inv4) << nOrder;
      }
      if (nOrder > 11 || nWide) continue;
      Run(g_aForms[1], fwd2, inv2);
      EXPECT_EQ(fwd3, fwd2) << nOrder;
      if (nOrder <= 10) {
        EXPECT_EQ(inv3, inv2) << nOrder;
      }
    }
  }
}

// The 256-bit bodies of forms 3 and 4 fuse their products and sums, so
// they give the four-lane bodies' results only within rounding: both meet
// the reference at every order, both directions, with and without
// scaling, and each body gives the same bits in place and out of place, at
// a destination and work buffer off their 16-byte boundaries.
TEST(FftTransform, WideAndFourLaneBodiesMeetTheReference) {
  if (!DetectWideVectors()) GTEST_SKIP() << "the processor or the system has no 256-bit vectors";
  for (int nOrder = 0; nOrder <= 16; ++nOrder) {
    const TCase c = MakeCase(nOrder);
    const size_t N = size_t(1) << nOrder;
    for (const TForm* pForm : {&g_aForms[2], &g_aForms[3]}) {
      for (const TNorm& norm : Norms(nOrder)) {
        if (norm.nFlag == eFftDivBySqrtN) continue;
        TSpecR real(*pForm, nOrder, norm.nFlag);
        TSpecC cplx(*pForm, nOrder, norm.nFlag);
        int nBufR = 0, nBufC = 0;
        pForm->pfnBufSizeR(real.p, &nBufR);
        pForm->pfnBufSizeC(cplx.p, &nBufC);
        CBuffer work(size_t(std::max(nBufR, nBufC)) / 4 + 2, 4);
        for (int nWide : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << pForm->nForm << " flag "
                                          << norm.nFlag << " 256-bit bodies " << nWide);
          Zel::Dsp::Test::CWideScope wide(nWide);
          // Out of place at a 16-byte boundary, out of place 8 bytes off
          // it, and in place.
          std::vector<float> fwdFirst, invFirst;
          for (int nPlace = 0; nPlace < 3; ++nPlace) {
            CBuffer fwd(N + 2, nPlace == 1 ? 8 : 0), inv(2 * N, nPlace == 1 ? 8 : 0);
            const float* pReal = c.x.data();
            const TComplex32f* pCplx = reinterpret_cast<const TComplex32f*>(c.x.data());
            if (nPlace == 2) {
              std::memcpy(fwd.Get(), c.x.data(), 4 * N);
              std::memcpy(inv.Get(), c.x.data(), 8 * N);
              pReal = fwd.Get();
              pCplx = inv.Complex();
            }
            ASSERT_EQ(eDspOk, pForm->pfnFwd(pReal, fwd.Get(), real.p, work.Bytes()));
            ASSERT_EQ(eDspOk, pForm->pfnInv(pCplx, inv.Complex(), cplx.p, nPlace ? work.Bytes() : nullptr));
            if (nPlace == 0) {
              EXPECT_LT(RelativeRmsError(fwd.Get(), c.realRef, N / 2 + 1, norm.dFwd), Tolerance(nOrder));
              EXPECT_LT(RelativeRmsError(inv.Get(), c.invRef, N, norm.dInv), Tolerance(nOrder));
              fwdFirst.assign(fwd.Get(), fwd.Get() + N + 2);
              invFirst.assign(inv.Get(), inv.Get() + 2 * N);
            } else {
              EXPECT_EQ(0, std::memcmp(fwdFirst.data(), fwd.Get(), 4 * (N + 2))) << nPlace;
              EXPECT_EQ(0, std::memcmp(invFirst.data(), inv.Get(), 8 * N)) << nPlace;
            }
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// The public entries run the form the process chose; a record made under
// one form serves the entries while that form stays chosen.
TEST(FftTransform, PublicEntriesRunTheChosenForm) {
  const int nSaved = Zel::Dsp::ProcessorVariant;
  const int nOrder = 9;
  const size_t N = size_t(1) << nOrder;
  const std::vector<float> frame = RandomFloats(N, 5);
  for (const TForm& form : g_aForms) {
    SCOPED_TRACE(form.nForm);
    Zel::Dsp::ProcessorVariant = form.nForm;
    FFTSpec_R_32f* pReal = nullptr;
    FFTSpec_C_32fc* pCplx = nullptr;
    ASSERT_EQ(eDspOk, ippsFFTInitAlloc_R_32f(&pReal, nOrder, eFftNoDivByAny, 2));
    ASSERT_EQ(eDspOk, ippsFFTInitAlloc_C_32fc(&pCplx, nOrder, eFftDivInvByN, 2));
    int nSize = -1;
    EXPECT_EQ(eDspOk, ippsFFTGetBufSize_R_32f(pReal, &nSize));
    std::vector<uint8_t> work(size_t(nSize) + 1);
    CBuffer spectrum(2 * N + 2), direct(N + 2);
    std::vector<float> back(N);
    ASSERT_EQ(eDspOk, ippsFFTFwd_RToCCS_32f(frame.data(), spectrum.Get(), pReal, work.data() + 1));
    ASSERT_EQ(eDspOk, form.pfnFwd(frame.data(), direct.Get(), pReal, nullptr));
    EXPECT_EQ(0, std::memcmp(direct.Get(), spectrum.Get(), 4 * (N + 2)));
    ASSERT_EQ(eDspOk, ippsConjCcs_32fc(spectrum.Complex(), spectrum.Complex(), int(N)));
    ASSERT_EQ(eDspOk, ippsFFTInv_CToC_32fc(spectrum.Complex(), spectrum.Complex(), pCplx, nullptr));
    ASSERT_EQ(eDspOk, ippsReal_32fc(spectrum.Complex(), back.data(), int(N)));
    for (size_t j = 0; j < N; ++j) ASSERT_NEAR(frame[j], back[j], 1e-6) << j;
    EXPECT_EQ(eDspOk, ippsFFTFree_R_32f(pReal));
    EXPECT_EQ(eDspOk, ippsFFTFree_C_32fc(pCplx));
  }
  Zel::Dsp::ProcessorVariant = nSaved;
}

}  // namespace
