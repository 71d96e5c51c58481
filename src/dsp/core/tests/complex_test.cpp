/*
 * Checks the complex vector operations in every form that ForEachForm selects. Small worked
 * examples and status tests come first. Random vectors are then run through form 1 and compared
 * with each form, bit for bit or within a stated tolerance. Special IEEE values, the phase and the
 * two-frequency transform are checked against atan2 and a directly summed DFT, so those results do
 * not rest on form 1 being right.
 */
#include "dsp/core/complex_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;

constexpr double kPi = 3.14159265358979323846;

// Both parts are drawn from [-fRange, fRange] with a generator seeded by the caller, so a failing
// case can be repeated.
std::vector<TComplex32f> RandomComplex(size_t n, uint32_t nSeed, float fRange) {
  CTestRandom rnd(nSeed);
  std::vector<TComplex32f> a(n);
  for (auto& c : a) c = {rnd.Uniform(-fRange, fRange), rnd.Uniform(-fRange, fRange)};
  return a;
}
// Views the vector as 2 * size floats, re and im alternating, for the bitwise comparisons. The
// vector must not be empty, since element 0 is accessed.
const float* F(const std::vector<TComplex32f>& a) { return &a[0].re; }

TEST(DspComplexTest, WorkedValues) {
  ForEachForm([](int) {
    TComplex32f aSrc[3] = {{1, 2}, {3, 4}, {5, 6}}, aDst[3];
    // Order is reversed and each imaginary part negated, so the last input (5, 6) comes out first
    // as (5, -6).
    ASSERT_EQ(0, ippsConjFlip_32fc(aSrc, aDst, 3));
    const float afFlip[6] = {5, -6, 3, -4, 1, -2};
    EXPECT_TRUE(SameBits(afFlip, &aDst[0].re, 6));

    TComplex32f a = {1, 2}, b = {3, 4}, c;
    // (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i = -5 + 10i.
    ASSERT_EQ(0, ippsMul_32fc(&a, &b, &c, 1));
    EXPECT_EQ(-5.f, c.re);
    EXPECT_EQ(10.f, c.im);
    // The second argument is both factor and destination, so b is replaced by the product.
    ASSERT_EQ(0, ippsMul_32fc_I(&a, &b, 1));
    EXPECT_EQ(-5.f, b.re);
    EXPECT_EQ(10.f, b.im);

    TComplex32f aNorm[3] = {{3, 4}, {0, 0}, {3e30f, 4e30f}};
    float afMag[3], afPow[3];
    ASSERT_EQ(0, ippsMagnitude_32fc(aNorm, afMag, 3));
    // Only two elements are passed, because the power of the third, about 2.5e61, does not fit a
    // float.
    ASSERT_EQ(0, ippsPowerSpectr_32fc(aNorm, afPow, 2));
    EXPECT_EQ(5.f, afMag[0]);
    EXPECT_EQ(0.f, afMag[1]);
    EXPECT_EQ(5e30f, afMag[2]);  // finite although re^2 overflows a float
    EXPECT_EQ(25.f, afPow[0]);
    EXPECT_EQ(0.f, afPow[1]);

    // The points lie on the negative real axis, on the positive imaginary axis and in the fourth
    // quadrant, so the phases must be pi, pi / 2 and -pi / 4.
    TComplex32f aPolar[3] = {{-1, 0}, {0, 1}, {1, -1}};
    float afPhase[3];
    ASSERT_EQ(0, ippsCartToPolar_32fc(aPolar, afMag, afPhase, 3));
    EXPECT_EQ(static_cast<float>(kPi), afPhase[0]);
    EXPECT_EQ(static_cast<float>(kPi / 2), afPhase[1]);
    EXPECT_EQ(static_cast<float>(-kPi / 4), afPhase[2]);
    EXPECT_FLOAT_EQ(std::sqrt(2.f), afMag[2]);

    const float afRe[2] = {1, 2}, afIm[2] = {3, 4};
    TComplex32f aOut[2];
    // A null part stands for zeros, so one of the two inputs may be left out.
    ASSERT_EQ(0, ippsRealToCplx_32f(afRe, nullptr, aOut, 2));
    const float afReOnly[4] = {1, 0, 2, 0};
    EXPECT_TRUE(SameBits(afReOnly, &aOut[0].re, 4));
    ASSERT_EQ(0, ippsRealToCplx_32f(nullptr, afIm, aOut, 2));
    const float afImOnly[4] = {0, 3, 0, 4};
    EXPECT_TRUE(SameBits(afImOnly, &aOut[0].re, 4));
  });
}

// Magnitude m at phases across a few turns, alone (libm) and in pairs
// (polynomial): within a few ulps of m cos p, m sin p.
TEST(DspComplexTest, PolarToCartesian) {
  std::vector<float> afPhase, afMagn;
  // Steps of pi / 24 (7.5 degrees) hit the axes and diagonals up to rounding, over two turns in
  // each direction.
  for (double p = -4 * kPi; p <= 4 * kPi; p += kPi / 24) afPhase.push_back(static_cast<float>(p));
  afPhase.push_back(static_cast<float>(7 * kPi / 3));
  afPhase.push_back(static_cast<float>(-kPi / 2));
  afMagn.assign(afPhase.size(), 2.f);
  ForEachForm([&](int) {
    // Length 1 converts each angle in its own call and the full length converts them all in one.
    // The loop advances by nLen, so both ways fill the same output.
    for (size_t nLen : {size_t{1}, afPhase.size()}) {
      std::vector<TComplex32f> aOut(afPhase.size());
      for (size_t i = 0; i < afPhase.size(); i += nLen) {
        const size_t n = std::min(nLen, afPhase.size() - i);
        ASSERT_EQ(0, ippsPolarToCart_32fc(afMagn.data() + i, afPhase.data() + i, aOut.data() + i,
                                          static_cast<int>(n)));
      }
      for (size_t i = 0; i < afPhase.size(); ++i) {
        SCOPED_TRACE(afPhase[i]);
        // A few ulps of the magnitude: the reduction by pi in single
        // precision costs absolute, not relative, accuracy near zeros.
        EXPECT_NEAR(2 * std::cos(static_cast<double>(afPhase[i])), aOut[i].re, 4e-6);
        EXPECT_NEAR(2 * std::sin(static_cast<double>(afPhase[i])), aOut[i].im, 4e-6);
      }
    }
  });
}

TEST(DspComplexTest, Statuses) {
  ForEachForm([](int) {
    TComplex32f ac[2] = {{1, 1}, {2, 2}};
    float af[2] = {9, 9}, afPhase[2] = {9, 9};
    const float afFreq[2] = {0.1f, 0.2f};
    // A null pointer together with length 0 gives the null status, so pointers are tested before
    // the length.
    EXPECT_EQ(-8, ippsConj_32fc(nullptr, ac, 0));
    EXPECT_EQ(-6, ippsConj_32fc_I(ac, 0));
    EXPECT_EQ(-8, ippsConjFlip_32fc(ac, nullptr, 2));
    EXPECT_EQ(-8, ippsMul_32fc(ac, ac, nullptr, 2));
    EXPECT_EQ(-6, ippsMagnitude_32fc(ac, af, -1));
    EXPECT_EQ(-8, ippsPolarToCart_32fc(af, nullptr, ac, 2));
    // One part may be null but not both.
    EXPECT_EQ(-8, ippsRealToCplx_32f(nullptr, nullptr, ac, 2));
    EXPECT_EQ(-8, ippsRealToCplx_32f(af, af, nullptr, 0));
    EXPECT_EQ(-6, ippsRealToCplx_32f(nullptr, nullptr, ac, 0));  // the length before the parts
    EXPECT_EQ(1.f, ac[0].re);
    EXPECT_EQ(9.f, af[0]);

    // Each half of the polar conversion checks for itself.
    EXPECT_EQ(-8, ippsCartToPolar_32fc(ac, af, nullptr, 2));
    // The magnitude was stored although the call returned -8 for the null phase; a failure here
    // does not mean that nothing was written.
    EXPECT_EQ(std::sqrt(2.f), af[0]);
    af[0] = 9;
    EXPECT_EQ(-8, ippsCartToPolar_32fc(ac, nullptr, afPhase, 2));
    // The other way round, the phase of (1, 1) is stored even though the magnitude pointer is
    // null.
    EXPECT_FLOAT_EQ(static_cast<float>(kPi / 4), afPhase[0]);

    TComplex32f aRes[2] = {{7, 7}, {7, 7}};
    EXPECT_EQ(-8, ippsGoertzTwo_32fc(ac, 2, aRes, nullptr));
    EXPECT_EQ(-6, ippsGoertzTwo_32fc(ac, 0, aRes, afFreq));
    // A frequency of 1.0 is already refused, as are negative values and NaN. The bad value sits in
    // either slot, so both entries must be checked.
    const float aafBad[][2] = {{1.0f, 0.1f}, {-0.1f, 0.1f}, {0.1f, NAN}, {0.1f, 1.5f}};
    for (const auto& afBad : aafBad) EXPECT_EQ(-27, ippsGoertzTwo_32fc(ac, 2, aRes, afBad));
    // The results still hold their initial 7, so the frequencies are rejected before anything is
    // stored.
    EXPECT_EQ(7.f, aRes[0].re);
  });
}

// Every form against form 1 on random data of many lengths: bit for bit
// except the single-precision products and phases of the vector forms.
TEST(DspComplexTest, FormsAgreeWithGenericForm) {
  // Lengths just below, at and above 4, 8 and 16 cover vectors with and without leftover elements.
  for (int nLen : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 160, 161, 1000}) {
    SCOPED_TRACE(nLen);
    // The seeds depend on the length and differ between the operands, so a and b are not the same
    // data.
    const auto a = RandomComplex(nLen, 11 + nLen, 100.f), b = RandomComplex(nLen, 23 + nLen, 100.f);
    std::vector<float> afPhase(nLen), afMagn(nLen);
    CTestRandom rnd(99);
    for (int i = 0; i < nLen; ++i) {
      afPhase[i] = rnd.Uniform(-10.f, 10.f);
      afMagn[i] = rnd.Uniform(0.f, 5.f);
    }
    struct TResults {
      std::vector<TComplex32f> conj, flip, mul, mulI, polar, cplx;
      std::vector<float> mag, pow, phase;
      TComplex32f aGoertz[2];
    };
    // Runs each operation once in whichever form is selected at the time, so the same code yields
    // the reference and the results under test.
    auto Run = [&]() {
      TResults r;
      r.conj.resize(nLen), r.flip.resize(nLen), r.mul.resize(nLen), r.polar.resize(nLen), r.cplx.resize(nLen);
      r.mag.resize(nLen), r.pow.resize(nLen), r.phase.resize(nLen);
      // The in-place product overwrites its second operand, so it works on a copy and b stays
      // intact for the other calls.
      r.mulI = b;
      EXPECT_EQ(0, ippsConj_32fc(a.data(), r.conj.data(), nLen));
      EXPECT_EQ(0, ippsConjFlip_32fc(a.data(), r.flip.data(), nLen));
      EXPECT_EQ(0, ippsMul_32fc(a.data(), b.data(), r.mul.data(), nLen));
      EXPECT_EQ(0, ippsMul_32fc_I(a.data(), r.mulI.data(), nLen));
      EXPECT_EQ(0, ippsCartToPolar_32fc(a.data(), r.mag.data(), r.phase.data(), nLen));
      EXPECT_EQ(0, ippsPowerSpectr_32fc(a.data(), r.pow.data(), nLen));
      EXPECT_EQ(0, ippsPolarToCart_32fc(afMagn.data(), afPhase.data(), r.polar.data(), nLen));
      EXPECT_EQ(0, ippsRealToCplx_32f(afMagn.data(), afPhase.data(), r.cplx.data(), nLen));
      const float afFreq[2] = {0.0123f, 0.37f};
      EXPECT_EQ(0, ippsGoertzTwo_32fc(a.data(), nLen, r.aGoertz, afFreq));
      return r;
    };
    TResults ref;
    {
      CFormScope generic(1);
      ref = Run();
    }
    ForEachForm([&](int nForm) {
      const TResults r = Run();
      EXPECT_TRUE(SameBits(F(ref.conj), F(r.conj), 2 * nLen));
      EXPECT_TRUE(SameBits(F(ref.flip), F(r.flip), 2 * nLen));
      EXPECT_TRUE(SameBits(ref.mag.data(), r.mag.data(), nLen));
      EXPECT_TRUE(SameBits(ref.pow.data(), r.pow.data(), nLen));
      // Below form 3 the phase must match exactly; the check after this one allows every form up
      // to 4 units in the last place.
      if (nForm < 3) {
        EXPECT_TRUE(SameBits(ref.phase.data(), r.phase.data(), nLen));
      }
      for (int i = 0; i < nLen; ++i) EXPECT_LE(UlpsApart(ref.phase[i], r.phase[i]), 4) << i;
      EXPECT_TRUE(SameBits(F(ref.polar), F(r.polar), 2 * nLen));
      EXPECT_TRUE(SameBits(F(ref.cplx), F(r.cplx), 2 * nLen));
      EXPECT_TRUE(SameBits(&ref.aGoertz[0].re, &r.aGoertz[0].re, 4));
      // Single-precision products: each part within two roundings of the
      // larger product term.
      for (int i = 0; i < nLen; ++i) {
        // The tolerance scales with the sizes of the products, not with the result: re is a
        // difference of two products and can nearly cancel, while the rounding errors stay as
        // large as the products make them.
        const double dScale = std::fabs(a[i].re) * std::fabs(b[i].re) + std::fabs(a[i].im) * std::fabs(b[i].im) +
                              std::fabs(a[i].re) * std::fabs(b[i].im) + std::fabs(a[i].im) * std::fabs(b[i].re);
        // Forms below 3 get a tolerance of 0, so EXPECT_NEAR demands equal values there.
        const double dTol = nForm >= 3 ? dScale * 2e-7 : 0;
        EXPECT_NEAR(ref.mul[i].re, r.mul[i].re, dTol);
        EXPECT_NEAR(ref.mul[i].im, r.mul[i].im, dTol);
        // Within one form, the in-place and the separate-destination product must agree to the
        // last bit.
        EXPECT_EQ(Bits(r.mul[i].re), Bits(r.mulI[i].re));
        EXPECT_EQ(Bits(r.mul[i].im), Bits(r.mulI[i].im));
      }
    });
  }
}

// Signed zeros, infinities and NaNs: conjugation flips only the sign bit,
// the norms follow IEEE arithmetic, in every form.
TEST(DspComplexTest, SpecialValues) {
  const float fInf = INFINITY, fNan = NAN;
  const std::vector<TComplex32f> a = {{0.f, 0.f}, {-0.f, -0.f}, {fInf, 1}, {1, -fInf}, {fNan, 1}, {1, -fNan}, {-fInf, fNan}};
  const int nLen = static_cast<int>(a.size());
  ForEachForm([&](int) {
    std::vector<TComplex32f> conj(nLen), flip(nLen);
    std::vector<float> mag(nLen), pow(nLen);
    ASSERT_EQ(0, ippsConj_32fc(a.data(), conj.data(), nLen));
    ASSERT_EQ(0, ippsConjFlip_32fc(a.data(), flip.data(), nLen));
    ASSERT_EQ(0, ippsMagnitude_32fc(a.data(), mag.data(), nLen));
    ASSERT_EQ(0, ippsPowerSpectr_32fc(a.data(), pow.data(), nLen));
    for (int i = 0; i < nLen; ++i) {
      SCOPED_TRACE(i);
      // Bits are compared because == treats -0.0 and +0.0 as equal and a NaN as unequal to itself.
      EXPECT_EQ(Bits(a[i].re), Bits(conj[i].re));
      EXPECT_EQ(Bits(a[i].im) ^ 0x80000000u, Bits(conj[i].im));
      // Element i of the plain conjugate belongs at nLen - 1 - i in the flipped one, so the two
      // operations also check each other.
      EXPECT_EQ(Bits(conj[i].re), Bits(flip[nLen - 1 - i].re));
      EXPECT_EQ(Bits(conj[i].im), Bits(flip[nLen - 1 - i].im));
    }
    EXPECT_EQ(0.f, mag[1]);
    // The magnitude of (-0, -0) must be +0. The comparison before this one cannot tell the two
    // zeros apart, so the sign is tested by itself.
    EXPECT_FALSE(std::signbit(mag[1]));
    EXPECT_EQ(fInf, mag[2]);
    EXPECT_EQ(fInf, pow[3]);
    EXPECT_TRUE(std::isnan(mag[4]));
    EXPECT_TRUE(std::isnan(pow[5]));
  });
}

// The phase at every special point of atan2, and on a sweep over all
// octants and many magnitudes, in every form: the special points as the
// generic form gives them, bit for bit, the rest within four units in the
// last place.
TEST(DspComplexTest, PhaseFollowsAtan2AtItsSpecialPointsAndEverywhereElse) {
  const float fInf = INFINITY, fNan = NAN;
  std::vector<TComplex32f> a;
  // Eight values for each part give 64 pairs, with both zeros, both infinities, a subnormal and a
  // value close to the float limit among them.
  for (float re : {0.f, -0.f, 1.f, -1.f, fInf, -fInf, 1e-40f, -3e38f})
    for (float im : {0.f, -0.f, 2.f, -2.f, fInf, -fInf, 1e-40f, -3e38f}) a.push_back({re, im});
  // Fixed before the NaN pairs and the sweep are appended, so the bitwise rule below applies to
  // the first 64 points only.
  const size_t nSpecial = a.size();
  for (float re : {fNan, 1.f, 0.f})
    for (float im : {fNan, 1.f, -fInf}) a.push_back({re, im});
  for (int i = 0; i < 4000; ++i) {
    // The angle goes once round the circle while the magnitude cycles through the powers of two
    // from 2^-30 to 2^30.
    const double dAngle = -kPi + 2 * kPi * i / 4000, dMagn = std::ldexp(1.0, i % 61 - 30);
    a.push_back({static_cast<float>(dMagn * std::cos(dAngle)), static_cast<float>(dMagn * std::sin(dAngle))});
  }
  const int nLen = static_cast<int>(a.size());
  ForEachForm([&](int) {
    std::vector<float> afMagn(a.size()), afPhase(a.size());
    ASSERT_EQ(0, ippsCartToPolar_32fc(a.data(), afMagn.data(), afPhase.data(), nLen));
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "(" << a[i].re << ", " << a[i].im << ")");
      // The reference is computed in double and rounded once to float.
      const float fExpected = static_cast<float>(std::atan2(static_cast<double>(a[i].im), static_cast<double>(a[i].re)));
      // NaN is handled first, as neither its bits nor a distance in units would mean anything. Of
      // the first 64 points, those with a zero or infinite part must match exactly; a point such
      // as (1, 2) falls through to the 4-unit limit.
      if (std::isnan(fExpected))
        EXPECT_TRUE(std::isnan(afPhase[i]));
      else if (i < nSpecial && (a[i].re == 0 || a[i].im == 0 || std::isinf(a[i].re) || std::isinf(a[i].im)))
        EXPECT_EQ(Bits(fExpected), Bits(afPhase[i]));
      else
        EXPECT_LE(UlpsApart(fExpected, afPhase[i]), 4) << afPhase[i] << " for " << fExpected;
    }
  });
}

// The two-frequency DFT against a direct long-double DFT: pure tones at
// bin frequencies, an off-bin frequency, and noise.
TEST(DspComplexTest, GoertzelMatchesDirectDft) {
  const int nLen = 205;
  std::vector<std::vector<TComplex32f>> aInputs;
  aInputs.push_back(RandomComplex(nLen, 5, 1.f));
  std::vector<TComplex32f> tone(nLen), ones(nLen, TComplex32f{1, 0});
  for (int n = 0; n < nLen; ++n)
    tone[n] = {static_cast<float>(std::cos(2 * kPi * 0.25 * n)), static_cast<float>(std::sin(2 * kPi * 0.25 * n))};
  aInputs.push_back(tone);
  aInputs.push_back(ones);
  // Frequencies are in cycles per sample: 18 / 205 is bin 18 of this length, while 0.25 would be
  // bin 51.25 and so lies between bins, although it matches the tone exactly.
  const float aafFreq[][2] = {{0.f, 0.25f}, {18.f / 205, 0.5f}, {0.0871f, 0.9999f}};
  ForEachForm([&](int) {
    for (const auto& x : aInputs) {
      for (const auto& afFreq : aafFreq) {
        TComplex32f aRes[2];
        ASSERT_EQ(0, ippsGoertzTwo_32fc(x.data(), nLen, aRes, afFreq));
        long double ldNorm = 0;
        // The sum of all absolute parts bounds how large any DFT value of this input can get,
        // which makes it the scale for the absolute tolerance.
        for (const auto& c : x) ldNorm += std::fabs(static_cast<long double>(c.re)) + std::fabs(static_cast<long double>(c.im));
        for (int j = 0; j < 2; ++j) {
          long double re = 0, im = 0;
          const long double w = 2 * 3.14159265358979323846264338327950288L * afFreq[j];
          for (int n = 0; n < nLen; ++n) {
            // The minus sign gives the forward kernel exp(-i w n); the two sums below are the real
            // and imaginary parts of x[n] times that kernel.
            const long double c = std::cos(w * n), s = -std::sin(w * n);
            re += x[n].re * c - x[n].im * s;
            im += x[n].re * s + x[n].im * c;
          }
          SCOPED_TRACE(afFreq[j]);
          // Half a float step of the result, plus the double recursion's
          // own error, tiny against the input's size.
          const double dAbs = 1e-11 * static_cast<double>(ldNorm);
          EXPECT_NEAR(static_cast<double>(re), aRes[j].re, dAbs + std::fabs(static_cast<double>(re)) * 6e-8);
          EXPECT_NEAR(static_cast<double>(im), aRes[j].im, dAbs + std::fabs(static_cast<double>(im)) * 6e-8);
        }
      }
    }
    // Bin 0 of a vector of ones is its length exactly.
    TComplex32f aRes[2];
    const float afZero[2] = {0.f, 0.25f};
    // Input 2 is the vector of ones. At frequency 0 the transform is a plain sum, and 205 fits a
    // float exactly, so no tolerance is needed; the second frequency's result is not examined.
    ASSERT_EQ(0, ippsGoertzTwo_32fc(aInputs[2].data(), nLen, aRes, afZero));
    EXPECT_EQ(205.f, aRes[0].re);
    EXPECT_EQ(0.f, aRes[0].im);
  });
}

}  // namespace
