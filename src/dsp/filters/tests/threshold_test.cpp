#include "dsp/core/float_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using Zel::Dsp::Test::Bits;
using Zel::Dsp::Test::ForEachForm;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One element under one level: what the less-than form makes of it, and
// the greater-than form in the generic form (and form 2, which runs it) and
// in the vector forms 3 and 4.
struct TCase {
  float fValue, fLevel, fLT, fGTGeneric, fGTVector;
};
const TCase kCases[] = {
    {1.5f, 1.0f, 1.5f, 1.0f, 1.0f},
    {0.5f, 1.0f, 1.0f, 0.5f, 0.5f},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    // A zero of the other sign is replaced by the level's zero.
    {-0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, -0.0f, -0.0f, -0.0f, -0.0f},
    {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f},
    // NaN elements become the level, except under the generic greater-than.
    {kNaN, 2.0f, 2.0f, kNaN, 2.0f},
    {-kNaN, -2.0f, -2.0f, -kNaN, -2.0f},
    {kInf, 3.0f, kInf, 3.0f, 3.0f},
    {-kInf, 3.0f, 3.0f, -kInf, -kInf},
    {-7.0f, -kInf, -7.0f, -kInf, -kInf},
    {7.0f, kInf, kInf, 7.0f, 7.0f},
};

TEST(ThresholdTest, EveryElementAtEveryAlignmentAndLength) {
  ForEachForm([](int nForm) {
    for (const TCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.fValue << " under " << c.fLevel);
      const float fGT = nForm <= 2 ? c.fGTGeneric : c.fGTVector;
      for (int nOffset = 0; nOffset < 4; ++nOffset) {
        for (int nLen : {1, 3, 7, 8, 9, 16, 21}) {
          // Guards around the vector must stay untouched.
          std::vector<float> aLT(nLen + 8, 99.0f), aGT(nLen + 8, 99.0f);
          for (int i = 0; i < nLen; ++i) aLT[nOffset + i] = aGT[nOffset + i] = c.fValue;
          ASSERT_EQ(0, ippsThreshold_LT_32f_I(aLT.data() + nOffset, nLen, c.fLevel));
          ASSERT_EQ(0, ippsThreshold_GT_32f_I(aGT.data() + nOffset, nLen, c.fLevel));
          for (int i = 0; i < nLen + 8; ++i) {
            const bool bIn = i >= nOffset && i < nOffset + nLen;
            ASSERT_EQ(Bits(bIn ? c.fLT : 99.0f), Bits(aLT[i])) << "LT offset " << nOffset << " len " << nLen << " at " << i;
            ASSERT_EQ(Bits(bIn ? fGT : 99.0f), Bits(aGT[i])) << "GT offset " << nOffset << " len " << nLen << " at " << i;
          }
        }
      }
    }
  });
}

TEST(ThresholdTest, NanLevelAndClipping) {
  ForEachForm([](int nForm) {
    float aLT[5] = {1, -2, 0, kInf, -kInf}, aGT[5] = {1, -2, 0, kInf, -kInf};
    ASSERT_EQ(0, ippsThreshold_LT_32f_I(aLT, 5, kNaN));
    ASSERT_EQ(0, ippsThreshold_GT_32f_I(aGT, 5, kNaN));
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(std::isnan(aLT[i]));
      // The generic greater-than form never replaces under a NaN level.
      EXPECT_EQ(nForm <= 2, !std::isnan(aGT[i]));
    }
    // Floor at -a then ceiling at a clips into [-a, a]; NaN ends at -a.
    float aClip[6] = {-5, -1, 0.5f, 3, kNaN, kInf};
    ASSERT_EQ(0, ippsThreshold_LT_32f_I(aClip, 6, -2.0f));
    ASSERT_EQ(0, ippsThreshold_GT_32f_I(aClip, 6, 2.0f));
    const float aExpect[6] = {-2, -1, 0.5f, 2, -2, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(aExpect[i], aClip[i]) << i;
  });
}

TEST(ThresholdTest, RefusedCallsWriteNothing) {
  ForEachForm([](int) {
    float a[2] = {-1, 5};
    EXPECT_EQ(-8, ippsThreshold_LT_32f_I(nullptr, 0, 0));
    EXPECT_EQ(-8, ippsThreshold_GT_32f_I(nullptr, 4, 0));
    EXPECT_EQ(-6, ippsThreshold_LT_32f_I(a, 0, 0));
    EXPECT_EQ(-6, ippsThreshold_GT_32f_I(a, -1, 0));
    EXPECT_EQ(-1.0f, a[0]);
    EXPECT_EQ(5.0f, a[1]);
  });
}

}  // namespace
