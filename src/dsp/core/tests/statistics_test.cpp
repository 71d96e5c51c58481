/*
 * Checks means, standard deviations, minimum and maximum, dot products and the ascending sort, in
 * each form that ForEachForm selects. Hand-worked values come first, then random vectors measured
 * against sums kept in long double, with tolerances that follow the rounding each operation may
 * do. The sort is compared with std::sort, except on data with NaNs, where only the set of
 * elements is checked. The last test fixes the status codes and that refused calls leave their
 * outputs alone.
 */
#include "dsp/core/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;

TEST(DspStatisticsTest, WorkedValues) {
  ForEachForm([](int) {
    const float af[4] = {1, 2, 3, 4};
    float f = 0, fMax = 0;
    // Either hint must give these same results.
    for (int nHint : {0, 1}) {
      ASSERT_EQ(0, ippsMean_32f(af, 4, &f, nHint));
      EXPECT_EQ(2.5f, f);
      ASSERT_EQ(0, ippsStdDev_32f(af, 4, &f, nHint));
      // The deviation divides by n - 1. For 1, 2, 3, 4 the squares add up to 30 and the values to
      // 10, so it is the root of (4 * 30 - 10 * 10) / (4 * 3) = 20 / 12.
      EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(20.0 / 12)), f);
    }
    const double ad[2] = {0.5, 1.5};
    double d = 0;
    ASSERT_EQ(0, ippsMean_64f(ad, 2, &d));
    EXPECT_EQ(1.0, d);
    const float afSame[2] = {5, 5}, afThree[3] = {1, 2, 3};
    ASSERT_EQ(0, ippsStdDev_32f(afSame, 2, &f, 0));
    EXPECT_EQ(0.f, f);
    ASSERT_EQ(0, ippsStdDev_32f(afThree, 3, &f, 0));
    EXPECT_EQ(1.f, f);
    const double adThree[3] = {1, 2, 3};
    ASSERT_EQ(0, ippsStdDev_64f(adThree, 3, &d));
    EXPECT_EQ(1.0, d);
    // Constant data whose n Q - S^2 rounds below zero gives 0, not NaN.
    const std::vector<float> afConst(1000, 0.1f);
    ASSERT_EQ(0, ippsStdDev_32f(afConst.data(), 1000, &f, 0));
    // A NaN fails the comparison f >= 0, so this line rejects it along with negative results.
    EXPECT_TRUE(f >= 0.f && f < 1e-6f) << f;
    const std::vector<double> adConst(1001, 0.1);
    ASSERT_EQ(0, ippsStdDev_64f(adConst.data(), 1001, &d));
    EXPECT_TRUE(d >= 0 && d < 1e-12) << d;

    const float afMm[3] = {3, -1, 2};
    ASSERT_EQ(0, ippsMinMax_32f(afMm, 3, &f, &fMax));
    EXPECT_EQ(-1.f, f);
    EXPECT_EQ(3.f, fMax);
    ASSERT_EQ(0, ippsMinMax_32f(afMm + 2, 1, &f, &fMax));
    EXPECT_EQ(2.f, f);
    EXPECT_EQ(2.f, fMax);
    const float afB[3] = {4, 5, 6};
    ASSERT_EQ(0, ippsDotProd_32f(afThree, afB, 3, &f));
    EXPECT_EQ(32.f, f);
  });
}

// Against long-double arithmetic on random data: means and deviations to
// float rounding, dot products within the single-precision sums' error.
TEST(DspStatisticsTest, MatchExactArithmetic) {
  ForEachForm([](int nForm) {
    // The lengths start at 2 because a deviation of one element is refused. Seeding with the
    // length gives every form the same data.
    for (int nLen : {2, 3, 5, 8, 15, 16, 17, 33, 160, 5000, 40001}) {
      SCOPED_TRACE(nLen);
      CTestRandom rnd(nLen);
      std::vector<float> a(nLen), b(nLen);
      std::vector<double> ad(nLen);
      long double ldSum = 0, ldSq = 0, ldDot = 0, ldAbsDot = 0;
      float fMin = INFINITY, fMax = -INFINITY;
      for (int i = 0; i < nLen; ++i) {
        a[i] = rnd.Uniform(-3.f, 5.f);
        b[i] = rnd.Uniform(-1.f, 1.f);
        // The factor gives the doubles digits that a float can't hold. Mean and deviation scale by
        // it too, so the checks below multiply the expected values by the same number.
        ad[i] = static_cast<double>(a[i]) * 1.000000123;
        ldSum += a[i];
        ldSq += static_cast<long double>(a[i]) * a[i];
        ldDot += static_cast<long double>(a[i]) * b[i];
        // Products of opposite sign can cancel and leave a small dot product with a large rounding
        // error. The sum of their absolute values gives the tolerance a scale that does not
        // cancel.
        ldAbsDot += std::fabs(static_cast<long double>(a[i]) * b[i]);
        fMin = std::min(fMin, a[i]);
        fMax = std::max(fMax, a[i]);
      }
      const long double n = nLen;
      const double dMean = static_cast<double>(ldSum / n);
      const double dStd = static_cast<double>(std::sqrt((n * ldSq - ldSum * ldSum) / (n * (n - 1))));
      float f, g;
      for (int nHint : {0, 1}) {
        ASSERT_EQ(0, ippsMean_32f(a.data(), nLen, &f, nHint));
        // The small constant keeps the tolerance above zero when the mean itself is close to zero.
        EXPECT_NEAR(dMean, f, std::fabs(dMean) * 1e-6 + 1e-9);
        ASSERT_EQ(0, ippsStdDev_32f(a.data(), nLen, &f, nHint));
        EXPECT_NEAR(dStd, f, dStd * 1e-6);
      }
      double d;
      ASSERT_EQ(0, ippsMean_64f(ad.data(), nLen, &d));
      EXPECT_NEAR(dMean * 1.000000123, d, std::fabs(dMean) * 1e-13 + 1e-15);
      ASSERT_EQ(0, ippsStdDev_64f(ad.data(), nLen, &d));
      EXPECT_NEAR(dStd * 1.000000123, d, dStd * 1e-10);
      ASSERT_EQ(0, ippsMinMax_32f(a.data(), nLen, &f, &g));
      EXPECT_EQ(fMin, f);
      EXPECT_EQ(fMax, g);
      ASSERT_EQ(0, ippsDotProd_32f(a.data(), b.data(), nLen, &f));
      // The generic form rounds the exact sum once; single-precision
      // partial sums lose up to about a rounding per addition.
      const double dTol = nForm >= 3 ? static_cast<double>(ldAbsDot) * 2e-7 * (1 + nLen / 16.0)
                                     : std::fabs(static_cast<double>(ldDot)) * 6e-8 + 1e-30;
      // For forms from 3 up the tolerance grows with the length: at 160 elements it is 1 + 160 /
      // 16 = 11 times 2e-7 of the absolute sum. Lower forms get about half a unit in a float's
      // last place.
      EXPECT_NEAR(static_cast<double>(ldDot), f, dTol);
    }
  });
}

TEST(DspStatisticsTest, SortsLikeTheStandardLibrary) {
  std::vector<std::vector<float>> aInputs;
  CTestRandom rnd(1);
  // Each size adds four inputs: random values, values from 0 to 4 with many repeats, and those
  // repeated values sorted and then reversed. push_back copies v, so it can be reused for the next
  // one.
  for (int n : {1, 2, 3, 9, 10, 11, 12, 19, 20, 21, 64, 100, 1000, 100000}) {
    std::vector<float> v(n);
    for (auto& f : v) f = rnd.Uniform(-100.f, 100.f);
    aInputs.push_back(v);
    for (auto& f : v) f = static_cast<float>(rnd.Next() % 5);  // many equal keys
    aInputs.push_back(v);
    std::sort(v.begin(), v.end());
    aInputs.push_back(v);
    std::reverse(v.begin(), v.end());
    aInputs.push_back(v);
  }
  aInputs.push_back(std::vector<float>(20, 7.f));
  aInputs.push_back({3, 1, 2});
  aInputs.push_back({0.f, -0.f, 1.f, -0.f, 0.f, -1.f, 0.f, 0.f, -0.f, 2.f, -0.f, 0.f});
  std::vector<float> organ(1001);  // ascending then descending
  // Rises from 0 to 500 at the middle element and falls back to 0 at the last.
  for (int i = 0; i < 1001; ++i) organ[i] = static_cast<float>(i < 500 ? i : 1000 - i);
  aInputs.push_back(organ);
  ForEachForm([&](int) {
    for (const auto& in : aInputs) {
      SCOPED_TRACE(in.size());
      std::vector<float> v = in, expect = in;
      std::sort(expect.begin(), expect.end());
      ASSERT_EQ(0, ippsSortAscend_32f_I(v.data(), static_cast<int>(v.size())));
      ASSERT_EQ(expect, v);  // == treats -0 and +0 as equal
    }
  });
}

// NaNs have no place in the order, but the sort must still end, stay in
// bounds and only permute the elements.
TEST(DspStatisticsTest, SortSurvivesNaNs) {
  CTestRandom rnd(9);
  std::vector<float> v(3000);
  for (auto& f : v) f = (rnd.Next() & 7) == 0 ? NAN : rnd.Uniform(-5.f, 5.f);
  // Puts a NaN at the first, middle and last place, whatever the random sequence gave there.
  v[0] = v[1500] = v[2999] = NAN;
  ForEachForm([&](int) {
    std::vector<float> w = v;
    ASSERT_EQ(0, ippsSortAscend_32f_I(w.data(), static_cast<int>(w.size())));
    std::vector<uint32_t> a, b;
    // A NaN is not equal to itself, so the floats are compared by their bit patterns. As integers
    // these have a full order, and sorting both lists shows whether w holds exactly the elements
    // of v.
    for (size_t i = 0; i < v.size(); ++i) a.push_back(Bits(v[i])), b.push_back(Bits(w[i]));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
  });
}

TEST(DspStatisticsTest, Statuses) {
  ForEachForm([](int) {
    float af[2] = {1, 2}, f = 9, g = 9;
    double ad[2] = {1, 2}, d = 9;
    EXPECT_EQ(-8, ippsMean_32f(af, 2, nullptr, 0));
    EXPECT_EQ(-6, ippsMean_64f(ad, 0, &d));
    EXPECT_EQ(-6, ippsStdDev_32f(af, 1, &f, 0));
    EXPECT_EQ(-6, ippsStdDev_64f(ad, 1, &d));
    // One element is too few and the result pointer is null: the null pointer is reported first.
    // The dot product below, with a null source and length 0, fixes the same order.
    EXPECT_EQ(-8, ippsStdDev_64f(ad, 1, nullptr));
    EXPECT_EQ(-8, ippsMinMax_32f(af, 2, &f, nullptr));
    EXPECT_EQ(-8, ippsDotProd_32f(af, nullptr, 0, &f));
    EXPECT_EQ(-6, ippsSortAscend_32f_I(af, 0));
    EXPECT_EQ(-8, ippsSortAscend_32f_I(nullptr, 2));
    // The outputs still hold 9, so no refused call wrote a result, not even the minimum when only
    // the maximum's pointer was null.
    EXPECT_EQ(9.f, f);
    EXPECT_EQ(9.f, g);
    EXPECT_EQ(9.0, d);
  });
}

}  // namespace
