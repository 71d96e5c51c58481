// Helpers shared by the filter tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace Zel::Dsp::Test {

// n values uniform in [-1, 1), the same for the same seed.
inline std::vector<float> RandomVector(int n, uint32_t nSeed) {
  std::vector<float> a(n);
  CTestRandom rnd(nSeed);
  for (float& v : a) v = rnd.Uniform(-1, 1);
  return a;
}

// Every |expect - got| within dTol x max(1, largest |expect|): a tolerance
// relative to the signal's peak, so that samples near zero crossings are
// not held to a relative error of their own.
inline ::testing::AssertionResult NearPeak(const std::vector<double>& aExpect, const float* pGot, double dTol) {
  double dPeak = 1.0;
  for (double e : aExpect) dPeak = std::max(dPeak, std::fabs(e));
  for (size_t i = 0; i < aExpect.size(); ++i)
    if (!(std::fabs(aExpect[i] - pGot[i]) <= dTol * dPeak))
      return ::testing::AssertionFailure() << "element " << i << ": expected " << aExpect[i] << ", got " << pGot[i];
  return ::testing::AssertionSuccess();
}

}  // namespace Zel::Dsp::Test
