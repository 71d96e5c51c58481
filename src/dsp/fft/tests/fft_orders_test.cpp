// The orders above 20 that the records accept (complex up to 27, real up to
// 28), in every form. Their transforms run the nested split paths, which no
// smaller order reaches. Inputs are a few exact tones, whose transforms are
// known in closed form, so every output value is checked without a
// reference transform of that size.
//
// These are disabled tests of the program, each group run by a CTest entry
// of its own beside the program's other tests: orders 21 to 24 in every test
// run (entry dsp_fft_orders), the larger ones, which need gigabytes, under
// the label "large" (entry dsp_fft_large_orders).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fft_test_util.h"

using namespace fft_test;

namespace {

// Relative RMS error allowed at order n (as for the smaller orders).
double Tolerance(int nOrder) { return 2.5e-8 * (nOrder + 2); }

struct TTone {
  uint64_t nBin;
  double dAmplitude;
  double dPhase;
};

// Three tones: one low, one near the middle, one high.
std::vector<TTone> Tones(int nOrder) {
  const uint64_t N = uint64_t(1) << nOrder;
  return {{3, 0.75, 0.5}, {N / 2 - 5, 0.5, -1.25}, {N - N / 8 + 7, 0.25, 2.0}};
}

// e^(i 2 pi b j / N), the angle reduced exactly first.
Cplx Root(uint64_t b, uint64_t j, int nOrder) {
  const uint64_t N = uint64_t(1) << nOrder;
  return std::polar(1.0, 2 * kPi * double((b * j) & (N - 1)) / double(N));
}

// sqrt(sum |y - expected|^2 / sum |expected|^2) over interleaved floats.
double RelativeError(const float* pY, const std::vector<Cplx>& expected) {
  double dError = 0, dEnergy = 0;
  for (size_t k = 0; k < expected.size(); ++k) {
    dError += std::norm(Cplx(pY[2 * k], pY[2 * k + 1]) - expected[k]);
    dEnergy += std::norm(expected[k]);
  }
  return std::sqrt(dError / dEnergy);
}

// The complex inverse of a spectrum with the tones at their bins: y[j] =
// sum over the tones of a e^(i phi) e^(+i 2 pi b j / N). The forward real
// transform of the tones below N/2 as reals, x[j] = sum a cos(2 pi b j / N
// + phi): (N/2) a e^(i phi) at each bin, zero elsewhere. Inputs and
// expectations are made once; each form transforms the same inputs.
void CheckOrder(int nOrder, bool bComplex) {
  const size_t N = size_t(1) << nOrder;
  const std::vector<TTone> tones = Tones(nOrder);

  if (bComplex) {
    CBuffer spectrum(2 * N), y(2 * N);
    for (const TTone& t : tones) {
      spectrum.Get()[2 * t.nBin] = float(t.dAmplitude * std::cos(t.dPhase));
      spectrum.Get()[2 * t.nBin + 1] = float(t.dAmplitude * std::sin(t.dPhase));
    }
    std::vector<Cplx> expected(N);
    for (const TTone& t : tones) {
      const Cplx a = std::polar(t.dAmplitude, t.dPhase);
      for (size_t j = 0; j < N; ++j) expected[j] += a * Root(t.nBin, j, nOrder);
    }
    for (const TForm& form : g_aForms) {
      SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm << ", complex inverse");
      TSpecC spec(form, nOrder, eFftNoDivByAny);
      ASSERT_EQ(0, form.pfnInv(spectrum.Complex(), y.Complex(), spec.p, nullptr));
      EXPECT_LT(RelativeError(y.Get(), expected), Tolerance(nOrder));
    }
  }

  std::vector<TTone> realTones = tones;
  realTones.pop_back();  // the real transform keeps the bins up to N/2
  CBuffer x(N), ccs(N + 2);
  for (const TTone& t : realTones)
    for (size_t j = 0; j < N; ++j) x.Get()[j] += float(t.dAmplitude * (Root(t.nBin, j, nOrder) * std::polar(1.0, t.dPhase)).real());
  std::vector<Cplx> expected(N / 2 + 1);
  for (const TTone& t : realTones) expected[t.nBin] = std::polar(t.dAmplitude * double(N) / 2, t.dPhase);
  for (const TForm& form : g_aForms) {
    SCOPED_TRACE(testing::Message() << "order " << nOrder << " form " << form.nForm << ", real forward");
    TSpecR spec(form, nOrder, eFftNoDivByAny);
    ASSERT_EQ(0, form.pfnFwd(x.Get(), ccs.Get(), spec.p, nullptr));
    EXPECT_LT(RelativeError(ccs.Get(), expected), Tolerance(nOrder));
  }
}

class FftOrders : public testing::TestWithParam<int> {};
TEST_P(FftOrders, DISABLED_ToneSpectraInEveryForm) { CheckOrder(GetParam(), true); }
INSTANTIATE_TEST_SUITE_P(AboveTwenty, FftOrders, testing::Range(21, 25));

class FftLargeOrders : public testing::TestWithParam<int> {};
TEST_P(FftLargeOrders, DISABLED_ToneSpectraInEveryForm) { CheckOrder(GetParam(), GetParam() <= 27); }
INSTANTIATE_TEST_SUITE_P(Gigabytes, FftLargeOrders, testing::Range(25, 29));

}  // namespace
