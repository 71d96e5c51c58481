/*
 * Checks up- and down-sampling of 16-bit signals by an integer factor and a starting phase, in
 * each form that ForEachForm selects. Small hand-worked signals fix the meaning of factor and
 * phase, then random signals compare each form with form 1. Down-sampling hands its phase on
 * through the pointer argument, and the block test relies on this to join blocks without a seam.
 * The last test fixes the status codes and which error wins when several apply.
 */
#include "dsp/core/sampling.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;

// Up-samples x and returns the output. The buffer starts at 99, so a gap the operation fails to
// set to zero shows up in the comparison. nPhase is a copy, so the caller never sees what the call
// does to it.
std::vector<int16_t> Up(const std::vector<int16_t>& x, int nFactor, int nPhase) {
  std::vector<int16_t> y(x.size() * nFactor, 99);
  int nLen = -1;
  EXPECT_EQ(0, ippsSampleUp_16s(x.data(), static_cast<int>(x.size()), y.data(), &nLen, nFactor, &nPhase));
  EXPECT_EQ(static_cast<int>(y.size()), nLen);
  return y;
}

TEST(DspSamplingTest, WorkedValues) {
  ForEachForm([](int) {
    const std::vector<int16_t> x = {1, 2, 3};
    EXPECT_EQ((std::vector<int16_t>{1, 0, 2, 0, 3, 0}), Up(x, 2, 0));
    EXPECT_EQ((std::vector<int16_t>{0, 1, 0, 2, 0, 3}), Up(x, 2, 1));
    EXPECT_EQ((std::vector<int16_t>{0, 0, 1, 0, 0, 2, 0, 0, 3}), Up(x, 3, 2));
    EXPECT_EQ(x, Up(x, 1, 0));

    const int16_t an[7] = {0, 1, 2, 3, 4, 5, 6};
    int16_t y[7];
    int nLen = -1, nPhase = 1;
    ASSERT_EQ(0, ippsSampleDown_16s(an, 7, y, &nLen, 2, &nPhase));
    EXPECT_EQ((std::vector<int16_t>{1, 3, 5}), std::vector<int16_t>(y, y + nLen));
    // The elements 1, 3 and 5 are taken and the next would be 7, which is element 0 of a following
    // block: 7 - 7 = 0. From phase 0 the next would be 8, hence the phase of 1 below.
    EXPECT_EQ(0, nPhase);
    nPhase = 0;
    ASSERT_EQ(0, ippsSampleDown_16s(an, 7, y, &nLen, 2, &nPhase));
    EXPECT_EQ((std::vector<int16_t>{0, 2, 4, 6}), std::vector<int16_t>(y, y + nLen));
    EXPECT_EQ(1, nPhase);
    // A phase beyond the block writes nothing and moves into the next one.
    nPhase = 9;
    ASSERT_EQ(0, ippsSampleDown_16s(an, 7, y, &nLen, 10, &nPhase));
    EXPECT_EQ(0, nLen);
    // No element is taken, so the phase only drops by the block's length: 9 - 7 = 2.
    EXPECT_EQ(2, nPhase);
  });
}

// Every form against form 1, and down-sampling block by block against the
// whole signal at once.
TEST(DspSamplingTest, FormsAgreeAndBlocksJoin) {
  CTestRandom rnd(4);
  std::vector<int16_t> x(10007);
  for (auto& s : x) s = rnd.Sample();
  ForEachForm([&](int) {
    for (int nFactor = 1; nFactor <= 6; ++nFactor) {
      for (int nPhase = 0; nPhase < nFactor; ++nPhase) {
        for (int nLen : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 160, 10007}) {
          SCOPED_TRACE(::testing::Message() << "factor " << nFactor << " phase " << nPhase << " len " << nLen);
          // The extra last element of y stays at 77 unless up-sampling writes past its nLen *
          // nFactor elements.
          std::vector<int16_t> yRef(nLen * nFactor), y(nLen * nFactor + 1, 77);
          // Both up-sampling calls use the same p, so the comparison also needs the first call to
          // leave the phase as it was.
          int nRefLen, nOutLen, p = nPhase;
          {
            // The inner braces end this scope object before the next call, which has to run in the
            // form under test.
            CFormScope generic(1);
            ASSERT_EQ(0, ippsSampleUp_16s(x.data(), nLen, yRef.data(), &nRefLen, nFactor, &p));
          }
          ASSERT_EQ(0, ippsSampleUp_16s(x.data(), nLen, y.data(), &nOutLen, nFactor, &p));
          ASSERT_EQ(nRefLen, nOutLen);
          ASSERT_EQ(yRef, std::vector<int16_t>(y.begin(), y.end() - 1));
          ASSERT_EQ(77, y.back());

          // Down-sampling changes its phase, so each of the two calls gets its own copy, and the
          // copies must agree afterwards.
          int nRefPhase = nPhase, nPhaseOut = nPhase;
          {
            CFormScope generic(1);
            ASSERT_EQ(0, ippsSampleDown_16s(x.data(), nLen, yRef.data(), &nRefLen, nFactor, &nRefPhase));
          }
          ASSERT_EQ(0, ippsSampleDown_16s(x.data(), nLen, y.data(), &nOutLen, nFactor, &nPhaseOut));
          ASSERT_EQ(nRefLen, nOutLen);
          ASSERT_EQ(nRefPhase, nPhaseOut);
          ASSERT_EQ(std::vector<int16_t>(yRef.begin(), yRef.begin() + nRefLen),
                    std::vector<int16_t>(y.begin(), y.begin() + nOutLen));
        }
        // The whole signal in blocks of 160 equals it decimated at once.
        std::vector<int16_t> whole(x.size()), parts;
        int nWhole, p = nPhase;
        ASSERT_EQ(0, ippsSampleDown_16s(x.data(), static_cast<int>(x.size()), whole.data(), &nWhole, nFactor, &p));
        // From here p is not reset: each block starts at the phase the last one left. With factor
        // 3 and phase 0, the first block takes 0 to 159 in steps of 3, the next element is 162,
        // and so p becomes 2.
        p = nPhase;
        for (size_t i = 0; i < x.size(); i += 160) {
          const int n = static_cast<int>(std::min<size_t>(160, x.size() - i));
          std::vector<int16_t> y(n);
          int nOut;
          ASSERT_EQ(0, ippsSampleDown_16s(x.data() + i, n, y.data(), &nOut, nFactor, &p));
          parts.insert(parts.end(), y.begin(), y.begin() + nOut);
        }
        ASSERT_EQ(std::vector<int16_t>(whole.begin(), whole.begin() + nWhole), parts);
      }
    }
  });
}

TEST(DspSamplingTest, Statuses) {
  ForEachForm([](int) {
    int16_t an[4] = {1, 2, 3, 4}, y[8] = {};
    int nLen = 55, nPhase = 0;
    int nBigPhase = 2;
    // Cases with several errors fix the order of the checks: a null pointer (-8) comes before a
    // bad length (-6), and that before a bad factor (-31). A phase equal to the factor is already
    // out of range (-30).
    const struct { const int16_t* pSrc; int nLen; int16_t* pDst; int* pDstLen; int nFactor; int* pPhase; int nStatus; } aCases[] = {
        {an, 4, y, &nLen, 2, nullptr, -8}, {an, 4, y, nullptr, 2, &nPhase, -8}, {nullptr, 0, y, &nLen, 0, &nPhase, -8},
        {an, 0, y, &nLen, 0, &nPhase, -6}, {an, 4, y, &nLen, 0, &nPhase, -31}, {an, 4, y, &nLen, 2, &nBigPhase, -30},
    };
    for (const auto& c : aCases) {
      EXPECT_EQ(c.nStatus, ippsSampleUp_16s(c.pSrc, c.nLen, c.pDst, c.pDstLen, c.nFactor, c.pPhase));
      EXPECT_EQ(c.nStatus, ippsSampleDown_16s(c.pSrc, c.nLen, c.pDst, c.pDstLen, c.nFactor, c.pPhase));
    }
    nPhase = -1;
    EXPECT_EQ(-30, ippsSampleDown_16s(an, 4, y, &nLen, 2, &nPhase));
    // An output length past 31 bits is refused before anything is read.
    nPhase = 0;
    // 2^30 elements times 2 is 2^31, one more than an int holds.
    EXPECT_EQ(-7, ippsSampleUp_16s(an, 1 << 30, y, &nLen, 2, &nPhase));
    EXPECT_EQ(-7, ippsSampleUp_16s(an, 3, y, &nLen, INT32_MAX, &nPhase));
    // None of the refused calls above may have touched the output length.
    EXPECT_EQ(55, nLen);
    EXPECT_EQ(0, y[0]);
  });
}

}  // namespace
