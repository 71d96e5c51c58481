/*
 * Checks the element-wise float operations (arithmetic, constants, squares and thresholds) in each
 * form this processor can run. ForEachForm switches the process-wide form around each callback, so
 * one set of expectations serves all forms, and a test branches on the form number where results
 * may differ. Hand-worked values and special cases come first, then a comparison with form 1 on
 * mixed data, then the error statuses. Many checks compare bits, because ordinary equality cannot
 * tell -0 from +0 or match a NaN.
 */
#include "dsp/core/float_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;

// Random floats with NaNs, infinities, signed zeros, denormals and exact
// ties with the levels used below mixed in.
std::vector<float> Floats(int n, uint32_t nSeed) {
  // The same length and seed give the same data, so a failure can be repeated. The seed must not
  // be 0: the generator would stay at 0 and every element would be the first special value.
  CTestRandom rnd(nSeed);
  const float afSpecial[] = {NAN, -NAN, INFINITY, -INFINITY, 0.f, -0.f, 1e-40f, -1e-40f,
                             1.f, -1.f, 0.5f, 32000.f, -32000.f, 3.f, FromBits(0x7FA00001u), 2.f};
  std::vector<float> a(n);
  for (auto& f : a) {
    const uint32_t r = rnd.Next();
    // The low two bits make about one element in four special and the next four bits pick which.
    // For r = 40 the low bits are 0 and 40 >> 2 is 10, giving 0.5f. The table must keep 16 entries
    // to match the mask.
    f = (r & 3) == 0 ? afSpecial[(r >> 2) & 15] : rnd.Uniform(-1000.f, 1000.f);
  }
  return a;
}

TEST(DspFloatTest, WorkedValues) {
  ForEachForm([](int) {
    // The first source is the one subtracted or divided by: 5 - 1 = 4 here, and 1 / 2 = 0.5 below.
    float a = 1, b = 5, c;
    ASSERT_EQ(0, ippsSub_32f(&a, &b, &c, 1));
    EXPECT_EQ(4.f, c);
    a = 2, b = 1;
    ASSERT_EQ(0, ippsDiv_32f(&a, &b, &c, 1));
    EXPECT_EQ(0.5f, c);

    const float afDivisor[4] = {0, 0, 0, 2}, afDividend[4] = {1, -1, 0, 3};
    float afQ[4];
    // Status 6 is a warning, not a failure: all four quotients are still written. 0 / 0 must give
    // the NaN with its sign bit set, which isnan could not tell from others.
    ASSERT_EQ(6, ippsDiv_32f(afDivisor, afDividend, afQ, 4));
    EXPECT_EQ(INFINITY, afQ[0]);
    EXPECT_EQ(-INFINITY, afQ[1]);
    EXPECT_EQ(0xFFC00000u, Bits(afQ[2]));
    EXPECT_EQ(1.5f, afQ[3]);

    float afT[4] = {0, -3, 1e-6f, 2};
    ASSERT_EQ(0, ippsThreshold_LT_32f_I(afT, 4, 1e-6f));
    EXPECT_EQ((std::vector<float>{1e-6f, 1e-6f, 1e-6f, 2}), std::vector<float>(afT, afT + 4));
    float afG[3] = {40000, 32000, -40000};
    ASSERT_EQ(0, ippsThreshold_GTVal_32f_I(afG, 3, 32000, 32000));
    EXPECT_EQ((std::vector<float>{32000, 32000, -40000}), std::vector<float>(afG, afG + 3));
    // An element equal to the level is not below it, so 1 stays 1 instead of becoming 0.
    float afL[3] = {0.5f, 1, 2};
    ASSERT_EQ(0, ippsThreshold_LTVal_32f_I(afL, 3, 1, 0));
    EXPECT_EQ((std::vector<float>{0, 1, 2}), std::vector<float>(afL, afL + 3));
  });
}

TEST(DspFloatTest, ConstantShortcuts) {
  ForEachForm([](int) {
    // Values that expose real arithmetic: infinity times 0 would be NaN, -2.5 times 0 would be -0,
    // and -0 plus 0 would be +0. The constants 0 and 1 must instead fill or copy.
    const std::vector<float> src = {INFINITY, -0.f, NAN, 3.f, -2.5f, 7.f};
    const int n = static_cast<int>(src.size());
    std::vector<float> dst(n, 9.f);
    ASSERT_EQ(0, ippsMulC_32f(src.data(), 0.f, dst.data(), n));
    for (float f : dst) EXPECT_EQ(0u, Bits(f));  // +0.0 without reading the source
    ASSERT_EQ(0, ippsMulC_32f(src.data(), 1.f, dst.data(), n));
    EXPECT_TRUE(SameBits(src.data(), dst.data(), n));
    ASSERT_EQ(0, ippsMulC_32f(src.data(), -0.f, dst.data(), n));
    for (float f : dst) EXPECT_EQ(0u, Bits(f));
    ASSERT_EQ(0, ippsAddC_32f(src.data(), 0.f, dst.data(), n));
    EXPECT_TRUE(SameBits(src.data(), dst.data(), n));  // -0.0 stays, NaN copied
    // A NaN constant also counts as nothing to add: the source is copied, not turned into NaNs.
    // The in-place product below treats NaN the same way.
    ASSERT_EQ(0, ippsAddC_32f(src.data(), NAN, dst.data(), n));
    EXPECT_TRUE(SameBits(src.data(), dst.data(), n));

    std::vector<float> v = src;
    ASSERT_EQ(0, ippsMulC_32f_I(NAN, v.data(), n));
    EXPECT_TRUE(SameBits(src.data(), v.data(), n));
    // Zero of either sign and NaN are refused as divisors, and the check after the three calls
    // shows the data was left alone.
    EXPECT_EQ(-10, ippsDivC_32f_I(0.f, v.data(), n));
    EXPECT_EQ(-10, ippsDivC_32f_I(NAN, v.data(), n));
    EXPECT_EQ(-10, ippsDivC_32f_I(-0.f, v.data(), n));
    EXPECT_TRUE(SameBits(src.data(), v.data(), n));
    ASSERT_EQ(0, ippsDivC_32f_I(1.f, v.data(), n));
    EXPECT_TRUE(SameBits(src.data(), v.data(), n));
    // The reciprocal of 32768 is exact, so multiplying by it must match true division bit for bit,
    // for -0 as well.
    ASSERT_EQ(0, ippsDivC_32f_I(32768.f, v.data(), n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(Bits(std::ldexp(src[i], -15)), Bits(v[i])) << i;
    // Division by a constant multiplies by its rounded reciprocal.
    std::vector<float> w = {1.f, 10.f, 100.f, 7.f};
    ASSERT_EQ(0, ippsDivC_32f_I(3.f, w.data(), 4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::vector<float>({1.f, 10.f, 100.f, 7.f})[i] * (1.f / 3.f), w[i]);
    // The reciprocal of infinity is 0, and the elements left in w are positive and finite, so each
    // product is +0.
    ASSERT_EQ(0, ippsDivC_32f_I(INFINITY, w.data(), 4));
    for (float f : w) EXPECT_EQ(0u, Bits(f));
  });
}

// The thresholds on special values: equal elements, signed zeros, NaN
// elements and NaN levels.
TEST(DspFloatTest, ThresholdsOnSpecialValues) {
  ForEachForm([](int nForm) {
    const bool bVector = nForm >= 3;
    std::vector<float> v = {NAN, -0.f, 0.f, 1.f, -INFINITY, 5.f};
    ASSERT_EQ(0, ippsThreshold_LT_32f_I(v.data(), 6, 0.f));
    EXPECT_EQ(0.f, v[0]);  // NaN becomes the level in every form
    EXPECT_EQ(0u, Bits(v[1]));  // -0 is not greater than +0
    EXPECT_EQ(1.f, v[3]);
    v = {NAN, -0.f, 0.f, 1.f, INFINITY, -5.f};
    ASSERT_EQ(0, ippsThreshold_GT_32f_I(v.data(), 6, 0.f));
    // The forms part here: the vector forms replace a NaN element by the level, the others keep
    // it. FormsAgreeWithGenericForm makes its exception for this.
    EXPECT_EQ(bVector, !std::isnan(v[0]));
    EXPECT_EQ(0.f, v[3]);
    EXPECT_EQ(-5.f, v[5]);
    // Nothing is less than minus infinity, so that level changes no element.
    v = {1.f, -1.f};
    ASSERT_EQ(0, ippsThreshold_LT_32f_I(v.data(), 2, -INFINITY));
    EXPECT_EQ(-1.f, v[1]);

    // A NaN level: every element replaced (less-than value form), none
    // replaced (greater-than value form).
    v = {1.f, -1.f, NAN};
    // Comparisons with NaN are false. The results are those of replacing unless the element is at
    // or above the level here, and of replacing only if it is above the level in the call below.
    ASSERT_EQ(0, ippsThreshold_LTVal_32f_I(v.data(), 3, NAN, 7.f));
    EXPECT_EQ((std::vector<float>{7.f, 7.f, 7.f}), v);
    v = {1.f, -1.f, 2.f};
    ASSERT_EQ(0, ippsThreshold_GTVal_32f_I(v.data(), 3, NAN, 7.f));
    EXPECT_EQ((std::vector<float>{1.f, -1.f, 2.f}), v);
    // The replacement value is stored bit for bit.
    const float fSignalling = FromBits(0x7FA00001u);
    v = {-3.f, 3.f};
    // Arithmetic on this signalling NaN would set its quiet bit and give 0x7FE00001, so the value
    // must be stored without passing through a calculation.
    ASSERT_EQ(0, ippsThreshold_LTVal_32f_I(v.data(), 2, 0.f, fSignalling));
    EXPECT_EQ(0x7FA00001u, Bits(v[0]));
  });
}

// Every operation of every form against form 1 on data full of special
// values, at many lengths and in place: bit for bit (NaN for NaN), except
// NaN elements of the greater-than threshold in the vector forms.
TEST(DspFloatTest, FormsAgreeWithGenericForm) {
  // Lengths on and around multiples of 4, 8 and 16 exercise both whole blocks and the leftover
  // elements.
  for (int nLen : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 40, 1001}) {
    SCOPED_TRACE(nLen);
    const std::vector<float> a = Floats(nLen, 7 * nLen), b = Floats(nLen, 13 * nLen);
    // Runs each operation once under the current form, one output per call. In-place calls work on
    // a copy, so a and b stay the same for every form. Outputs are known by position: inserting
    // one before index 12 would move the exception made below.
    auto Run = [&]() {
      std::vector<std::vector<float>> out(17, std::vector<float>(nLen));
      std::vector<int> anStatus;
      out[0] = b;
      anStatus.push_back(ippsAdd_32f_I(a.data(), out[0].data(), nLen));
      anStatus.push_back(ippsSub_32f(a.data(), b.data(), out[1].data(), nLen));
      anStatus.push_back(ippsMul_32f(a.data(), b.data(), out[2].data(), nLen));
      out[3] = b;
      anStatus.push_back(ippsMul_32f_I(a.data(), out[3].data(), nLen));
      anStatus.push_back(ippsDiv_32f(a.data(), b.data(), out[4].data(), nLen));
      anStatus.push_back(ippsAddC_32f(a.data(), 2.5f, out[5].data(), nLen));
      anStatus.push_back(ippsMulC_32f(a.data(), -0.75f, out[6].data(), nLen));
      out[7] = a;
      anStatus.push_back(ippsMulC_32f_I(3.f, out[7].data(), nLen));
      out[8] = a;
      anStatus.push_back(ippsDivC_32f_I(-7.f, out[8].data(), nLen));
      anStatus.push_back(ippsSqr_32f(a.data(), out[9].data(), nLen));
      out[10] = a;
      anStatus.push_back(ippsSqr_32f_I(out[10].data(), nLen));
      out[11] = a;
      anStatus.push_back(ippsThreshold_LT_32f_I(out[11].data(), nLen, 0.5f));
      out[12] = a;
      anStatus.push_back(ippsThreshold_GT_32f_I(out[12].data(), nLen, 0.5f));
      out[13] = a;
      anStatus.push_back(ippsThreshold_LTVal_32f_I(out[13].data(), nLen, -1.f, -2.f));
      out[14] = a;
      anStatus.push_back(ippsThreshold_GTVal_32f_I(out[14].data(), nLen, 32000.f, 32000.f));
      out[15] = b;
      // The destination is also the dividend, so each element must be read before it is
      // overwritten.
      anStatus.push_back(ippsDiv_32f(a.data(), out[15].data(), out[15].data(), nLen));
      out[16] = a;
      anStatus.push_back(ippsThreshold_LT_32f_I(out[16].data(), nLen, NAN));
      return std::make_pair(out, anStatus);
    };
    std::pair<std::vector<std::vector<float>>, std::vector<int>> ref;
    {
      // This scope has to close before ForEachForm starts, which sets a form of its own for each
      // pass.
      CFormScope generic(1);
      ref = Run();
    }
    ForEachForm([&](int nForm) {
      const auto got = Run();
      // Compared with form 1 rather than with 0, because a zero among the random divisors makes a
      // division return its warning.
      EXPECT_EQ(ref.second, got.second);
      for (size_t k = 0; k < ref.first.size(); ++k) {
        SCOPED_TRACE(k);
        if (k == 12 && nForm >= 3) {
          for (int i = 0; i < nLen; ++i) {
            // Output 12 is the greater-than threshold at 0.5, where the vector forms turn a NaN
            // into the level; the other elements must still match form 1 exactly.
            const float e = std::isnan(a[i]) ? 0.5f : ref.first[k][i];
            EXPECT_EQ(Bits(e), Bits(got.first[k][i])) << i;
          }
        } else {
          EXPECT_TRUE(SameValues(ref.first[k].data(), got.first[k].data(), nLen));
        }
      }
    });
  }
}

TEST(DspFloatTest, Statuses) {
  ForEachForm([](int) {
    float af[2] = {7, 7};
    // With a null pointer and a zero length together, the null pointer is reported.
    EXPECT_EQ(-8, ippsAdd_32f_I(nullptr, af, 0));
    EXPECT_EQ(-6, ippsSub_32f(af, af, af, 0));
    EXPECT_EQ(-8, ippsDiv_32f(af, af, nullptr, 2));
    EXPECT_EQ(-6, ippsDivC_32f_I(0.f, af, 0));  // the length before the divisor
    // The null pointer is also reported ahead of the bad divisor.
    EXPECT_EQ(-8, ippsDivC_32f_I(0.f, nullptr, 2));
    EXPECT_EQ(-8, ippsMulC_32f(af, 1.f, nullptr, 2));
    EXPECT_EQ(-8, ippsThreshold_LT_32f_I(nullptr, 0, 1.f));
    EXPECT_EQ(-6, ippsThreshold_GT_32f_I(af, -1, 1.f));
    EXPECT_EQ(-6, ippsThreshold_LTVal_32f_I(af, 0, 1.f, 2.f));
    // None of the refused calls may have written to the buffer.
    EXPECT_EQ(7.f, af[0]);
    EXPECT_EQ(7.f, af[1]);
  });
}

}  // namespace
