/*
 * Checks a tone generator and a uniform random generator through calls that return 0 or a negative
 * status, repeating the work in the forms the helpers offer. Both carry state between calls: the
 * tone in the caller's phase variable, the random numbers in an allocated state that is
 * initialised, drawn from and then freed. The tests therefore compare one long call with the same
 * length cut into pieces. Worked values, cosines computed in double precision and calls with bad
 * arguments cover the rest.
 */
#include "dsp/core/generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;

constexpr double kTwoPi = 6.283185307179586;

// Frequency is in cycles per sample, so 0 gives a constant and 0.25 gives the cosines of 0, pi/2,
// pi and 3 pi/2. Four such samples advance the phase by a full turn, which comes back as 0; two
// advance it by pi.
TEST(DspToneTest, WorkedValues) {
  ForEachForm([](int) {
    float af[5], fPhase = 0;
    ASSERT_EQ(0, ippsTone_Direct_32f(af, 5, 1.f, 0.f, &fPhase, 0));
    for (float f : af) EXPECT_EQ(1.f, f);
    EXPECT_EQ(0.f, fPhase);

    ASSERT_EQ(0, ippsTone_Direct_32f(af, 4, 1.f, 0.25f, &fPhase, 0));
    const float afQuarter[4] = {1, 0, -1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(afQuarter[i], af[i], 1e-7);
    EXPECT_EQ(0.f, fPhase);  // 2 pi reduced
    ASSERT_EQ(0, ippsTone_Direct_32f(af, 2, 1.f, 0.25f, &fPhase, 0));
    EXPECT_EQ(static_cast<float>(kTwoPi / 2), fPhase);
  });
}

// Long tones follow m cos(w n + phase) closely, and a tone cut in two
// blocks continues where the first block stopped.
TEST(DspToneTest, FollowsTheCosineAcrossBlocks) {
  ForEachForm([](int) {
    for (int nHint : {0, 1}) {
      const int nLen = 65536;
      std::vector<float> af(nLen);
      float fPhase = 1.f;
      ASSERT_EQ(0, ippsTone_Direct_32f(af.data(), nLen, 0.4f, 0.1234f, &fPhase, nHint));
      // The frequency is promoted from the same float the call receives. The double 0.1234 could
      // differ by up to 3.7e-9 cycles per sample, which over 65536 samples grows to as much as
      // 1.5e-3 radians, far beyond the tolerance.
      const double w = kTwoPi * 0.1234f;
      // Hint 1 runs in single precision in forms 2 to 4.
      const double fTolerance = nHint == 1 ? 5e-5 : 2e-6;
      for (int n = 0; n < nLen; n += 7) ASSERT_NEAR(0.4 * std::cos(w * n + 1.0), af[n], fTolerance) << n;
      EXPECT_NEAR(std::fmod(1.0 + w * nLen, kTwoPi), fPhase, 1e-6);

      // At 697 / 8000 cycles per sample, 100 samples make 8.7125 turns, so the second part must
      // start at 0.7125 of a turn, about 4.477 radians. The tolerance allows for the phase being
      // rounded to float between the two calls.
      std::vector<float> aWhole(200), aParts(200);
      float fWhole = 0, fParts = 0;
      ASSERT_EQ(0, ippsTone_Direct_32f(aWhole.data(), 200, 0.32f, 697.f / 8000, &fWhole, nHint));
      ASSERT_EQ(0, ippsTone_Direct_32f(aParts.data(), 100, 0.32f, 697.f / 8000, &fParts, nHint));
      ASSERT_EQ(0, ippsTone_Direct_32f(aParts.data() + 100, 100, 0.32f, 697.f / 8000, &fParts, nHint));
      for (int n = 0; n < 200; ++n) EXPECT_NEAR(aWhole[n], aParts[n], 1e-6) << n;
      EXPECT_NEAR(fWhole, fParts, 1e-6);
    }
  });
}

// With hint 1, forms 2 to 4 start every block of 1024 samples from two
// exactly computed samples, so the single-precision recurrence in between
// stays within a thousandth of the magnitude at any frequency; with hint 0
// they give form 1's tone bit for bit.
TEST(DspToneTest, HintOneRestartsFromExactSamplesEvery1024) {
  // The lengths cover whole and partial blocks: 2048 is exactly two, 17 is less than one, and 1030
  // and 4100 leave tails of 6 and 4 samples.
  const struct {
    float fMagn, fFreq, fPhase;
    int nLen;
  } cases[] = {
      {0.4f, 0.1234f, 1.f, 5000}, {0.32f, 697.f / 8000, 0.f, 3000}, {1.f, 0.01f, 6.f, 2048},
      {0.9f, 0.4999f, 0.5f, 1030}, {0.5f, 0.3f, 2.f, 17},           {2.f, 0.001f, 3.f, 4100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frequency " << c.fFreq << " length " << c.nLen);
    std::vector<float> aGeneric(size_t(c.nLen)), aGenericHint1(size_t(c.nLen));
    float fGenericPhase = c.fPhase, fGenericHint1Phase = c.fPhase;
    {
      CFormScope form1(1);
      ASSERT_EQ(0, ippsTone_Direct_32f(aGeneric.data(), c.nLen, c.fMagn, c.fFreq, &fGenericPhase, 0));
      ASSERT_EQ(0, ippsTone_Direct_32f(aGenericHint1.data(), c.nLen, c.fMagn, c.fFreq, &fGenericHint1Phase, 1));
    }
    EXPECT_EQ(aGeneric, aGenericHint1);  // form 1 ignores the hint
    const double w = kTwoPi * c.fFreq;
    for (int nForm : RunnableForms()) {
      if (nForm == 1) continue;
      SCOPED_TRACE(::testing::Message() << "form " << nForm);
      CFormScope scope(nForm);
      std::vector<float> af(size_t(c.nLen));
      float fPhase = c.fPhase;
      ASSERT_EQ(0, ippsTone_Direct_32f(af.data(), c.nLen, c.fMagn, c.fFreq, &fPhase, 1));
      EXPECT_EQ(Bits(fGenericPhase), Bits(fPhase));
      // For length 1030 this visits samples 0, 1, 1024 and 1025. Equality is exact, so the
      // expected value is computed in double and rounded to float once, at the end.
      for (int m = 0; m < c.nLen; m += 1024)
        for (int n = m; n < m + 2 && n < c.nLen; ++n)
          EXPECT_EQ(static_cast<float>(c.fMagn * std::cos(w * n + c.fPhase)), af[size_t(n)]) << n;
      double dWorst = 0;
      for (int n = 0; n < c.nLen; ++n)
        dWorst = std::fmax(dWorst, std::fabs(c.fMagn * std::cos(w * n + c.fPhase) - af[size_t(n)]));
      EXPECT_LT(dWorst, 1e-3 * c.fMagn);
      // The call above advanced the phase, so it is set back before the tone is generated again.
      fPhase = c.fPhase;
      ASSERT_EQ(0, ippsTone_Direct_32f(af.data(), c.nLen, c.fMagn, c.fFreq, &fPhase, 0));
      EXPECT_EQ(aGeneric, af);
    }
  }
}

// A phase that lands within half a float step below 2 pi would round to a
// float the next call refuses; it is returned as 0 instead.
TEST(DspToneTest, ReturnedPhaseStaysBelowTwoPi) {
  ForEachForm([](int) {
    // The float nearest to 2 pi is 6.2831855, which lies above it, so one step down gives
    // 6.2831850. The 43 samples at 1e-9 add 2.70e-7: the sum is still 3e-8 below 2 pi, so no full
    // turn is taken off, yet it is more than half a float step (2.38e-7) above the start and would
    // round up to 6.2831855. Fewer than 38 samples or more than 48 would miss this case.
    const float fJustBelow = std::nextafter(static_cast<float>(kTwoPi), 0.f);
    ASSERT_LT(static_cast<double>(fJustBelow), kTwoPi);
    float fPhase = fJustBelow, af[43];
    ASSERT_EQ(0, ippsTone_Direct_32f(af, 43, 1.f, 1e-9f, &fPhase, 0));
    EXPECT_LT(static_cast<double>(fPhase), kTwoPi);
    EXPECT_EQ(0, ippsTone_Direct_32f(af, 1, 1.f, 1e-9f, &fPhase, 0));
  });
}

TEST(DspToneTest, Statuses) {
  ForEachForm([](int) {
    float af[2] = {9, 9}, fPhase = 0.5f;
    // The first row has every argument bad and expects -8, so null pointers are reported ahead of
    // the rest. Ordered comparisons with NaN are false, so the range checks must be phrased to
    // refuse it.
    const struct { float* pDst; int nLen; float fMagn, fFreq; float* pPhase; int nStatus; } aCases[] = {
        {nullptr, 0, 0.f, 0.7f, nullptr, -8},
        {af, 2, 0.f, 0.1f, &fPhase, -46},
        {af, 2, -1.f, 0.1f, &fPhase, -46},
        {af, 2, NAN, 0.1f, &fPhase, -46},
        {af, 2, 1.f, 0.5f, &fPhase, -45},
        {af, 2, 1.f, -0.1f, &fPhase, -45},
        {af, 2, 1.f, NAN, &fPhase, -45},
        {nullptr, 2, 1.f, 0.1f, &fPhase, -8},
        {af, 0, 1.f, 0.1f, &fPhase, -6},
    };
    for (const auto& c : aCases) EXPECT_EQ(c.nStatus, ippsTone_Direct_32f(c.pDst, c.nLen, c.fMagn, c.fFreq, c.pPhase, 0));
    // 6.2831855 is refused because it lies just above 2 pi. Bits are compared since NaN does not
    // equal itself, and a refused phase must stay as it was.
    for (float fBad : {6.2831855f, -0.1f, NAN, 7.f}) {
      float f = fBad;
      EXPECT_EQ(-44, ippsTone_Direct_32f(af, 2, 1.f, 0.1f, &f, 0));
      EXPECT_EQ(Bits(fBad), Bits(f));
    }
    EXPECT_EQ(9.f, af[0]);
    EXPECT_EQ(0.5f, fPhase);
  });
}

TEST(DspRandomTest, ReproducesTheReferenceSequences) {
  ForEachForm([](int) {
    RandUniformState_32f* pState = nullptr;
    ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pState, -1.f, 1.f, 0));
    float af[6];
    ASSERT_EQ(0, ippsRandUniform_32f(af, 6, pState));
    const float afExpect[6] = {-0.9980875253677368f, -0.7396813035011292f, -0.5765874981880188f,
                               -0.19364796578884125f, -0.29410654306411743f, 0.48180118203163147f};
    EXPECT_TRUE(SameBits(afExpect, af, 6));
    ASSERT_EQ(0, ippsRandUniformFree_32f(pState));

    ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pState, 0.f, 1.f, 12345));
    ASSERT_EQ(0, ippsRandUniform_32f(af, 4, pState));
    const float afExpect2[4] = {0.30162325501441956f, 0.9316375851631165f, 0.5123704075813293f,
                                0.9039872288703918f};
    EXPECT_TRUE(SameBits(afExpect2, af, 4));
    ASSERT_EQ(0, ippsRandUniformFree_32f(pState));
  });
}

TEST(DspRandomTest, PiecesContinueOneSequenceWithinBounds) {
  ForEachForm([](int) {
    RandUniformState_32f *pA = nullptr, *pB = nullptr;
    ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pA, -0.04f, 0.04f, 987654321u));
    ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pB, -0.04f, 0.04f, 987654321u));
    std::vector<float> aWhole(100000), aParts(100000);
    ASSERT_EQ(0, ippsRandUniform_32f(aWhole.data(), 100000, pA));
    // Pieces of 3 and 5 make the later calls start at odd places in the sequence, so a form that
    // produces several numbers at once must not drop or repeat any at a call boundary.
    ASSERT_EQ(0, ippsRandUniform_32f(aParts.data(), 3, pB));
    ASSERT_EQ(0, ippsRandUniform_32f(aParts.data() + 3, 5, pB));
    ASSERT_EQ(0, ippsRandUniform_32f(aParts.data() + 8, 100000 - 8, pB));
    EXPECT_TRUE(SameBits(aWhole.data(), aParts.data(), 100000));
    double dSum = 0;
    for (float f : aWhole) {
      ASSERT_GE(f, -0.04f);
      ASSERT_LE(f, 0.04f);
      dSum += f;
    }
    // Uniform values within 0.04 of zero have a standard deviation of about 0.023, so the mean of
    // 100000 of them strays by about 7e-5; the limit leaves ample room.
    EXPECT_NEAR(0.0, dSum / 100000, 0.001);
    ippsRandUniformFree_32f(pA);
    ippsRandUniformFree_32f(pB);

    // Equal bounds give a constant; swapped bounds still stay between them.
    ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pA, 2.f, 2.f, 1));
    ASSERT_EQ(0, ippsRandUniform_32f(aWhole.data(), 50, pA));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(2.f, aWhole[i]);
    ippsRandUniformFree_32f(pA);
    ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pA, 1.f, -1.f, 1));
    ASSERT_EQ(0, ippsRandUniform_32f(aWhole.data(), 50, pA));
    for (int i = 0; i < 50; ++i) EXPECT_LE(std::fabs(aWhole[i]), 1.f);
    ippsRandUniformFree_32f(pA);
  });
}

TEST(DspRandomTest, Statuses) {
  ForEachForm([](int) {
    EXPECT_EQ(-8, ippsRandUniformInitAlloc_32f(nullptr, 0.f, 1.f, 1));
    RandUniformState_32f* pState = nullptr;
    ASSERT_EQ(0, ippsRandUniformInitAlloc_32f(&pState, 0.f, 1.f, 1));
    float af[2] = {9, 9};
    EXPECT_EQ(-8, ippsRandUniform_32f(nullptr, 2, pState));
    EXPECT_EQ(-8, ippsRandUniform_32f(af, 0, nullptr));
    EXPECT_EQ(-6, ippsRandUniform_32f(af, 0, pState));
    EXPECT_EQ(-8, ippsRandUniformFree_32f(nullptr));
    // Another kind of state (it starts with a filter's identifier).
    alignas(8) uint8_t aOther[64] = {};
    const uint32_t nOtherId = 0x49493031u;
    // The array lives on the stack, so the free call has to compare the identifier and refuse with
    // -17 before it releases anything.
    std::memcpy(aOther, &nOtherId, 4);
    auto* pOther = reinterpret_cast<RandUniformState_32f*>(aOther);
    EXPECT_EQ(-6, ippsRandUniform_32f(af, 0, pOther));  // the length before the identifier
    EXPECT_EQ(-17, ippsRandUniform_32f(af, 2, pOther));
    EXPECT_EQ(-17, ippsRandUniformFree_32f(pOther));
    EXPECT_EQ(9.f, af[0]);
    EXPECT_EQ(0, ippsRandUniformFree_32f(pState));
  });
}

}  // namespace
