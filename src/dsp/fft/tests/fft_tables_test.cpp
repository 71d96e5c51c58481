// Table values, permutation tables and the shape of the records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/fft/fft_quad.h"
#include "dsp/fft/fft_tables.h"
#include "fft_test_util.h"

using namespace Zel::Dsp::Fft;
using fft_test::g_aForms;

namespace {

// Releases a table with ippsFree at the end of the scope, also when an ASSERT leaves the test
// early. Keep it a local and do not copy it: two owners would free the same table twice.
template <class T>
struct TOwned {
  T* p;
  explicit TOwned(T* pTable) : p(pTable) {}
  ~TOwned() { ippsFree(p); }
};

const TFftSpec& Fields(const void* pSpec) { return *static_cast<const TFftSpec*>(pSpec); }

// The table of order n holds sin(2 pi k / 2^n) for the first quarter turn with both ends included,
// so order 4 has 16 / 4 + 1 = 5 entries.
TEST(FftTables, SineTableOfOrder4) {
  TOwned<float> sine(MakeSineTable(4));
  const float aExpected[] = {0.0f, 0.38268343f, 0.70710677f, 0.9238795f, 1.0f};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(aExpected[k], sine.p[k]) << k;
}

// Block k holds W^k, W^2k and W^3k as (re, im) pairs, with W = e^(-2 pi i / 16), so it starts at
// float 6k. Block 4 is a quarter turn per step: -i, -1, i. EXPECT_EQ takes either sign of zero
// here.
TEST(FftTables, Radix4BlocksOfOrder4) {
  TOwned<float> sine(MakeSineTable(4));
  TOwned<float> blocks(MakeRadix4Twiddles(4, sine.p, 4));
  const float aBlock0[6] = {1, 0, 1, 0, 1, 0};
  const float aBlock1[6] = {0.9238795f, -0.38268343f, 0.70710677f, -0.70710677f, 0.38268343f, -0.9238795f};
  const float aBlock4[6] = {0, -1, -1, 0, 0, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(aBlock0[i], blocks.p[i]) << i;
    EXPECT_EQ(aBlock1[i], blocks.p[6 + i]) << i;
    EXPECT_EQ(aBlock4[i], blocks.p[24 + i]) << i;
  }
}

TEST(FftTables, PassSectionsOfOrder4And6) {
  TOwned<float> sine(MakeSineTable(6));
  // Order 4 from the order-6 sine table (every fourth entry): one record.
  TOwned<float> sections(MakePassTwiddles(4, sine.p, 6));
  const float aRe[4] = {1, 0.9238795f, 0.70710677f, 0.38268343f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(aRe[i], sections.p[i]) << i;
  // Order 6: sections q = 4 (one record) and q = 16 (four records), each
  // record W^k, W^2k, W^3k of four butterflies as re[4], im[4].
  TOwned<float> six(MakePassTwiddles(6, sine.p, 6));
  for (int k = 0; k < 16; ++k) {
    for (int r = 1; r <= 3; ++r) {
      // The first 24 floats are the q = 4 record, and each record is 3 powers of 8 floats. For k =
      // 6 and r = 2 the record starts at 24 + 24 + 8 = 56, with the real part at 58 and the
      // imaginary part at 62, for the angle -2 pi 12 / 64.
      const float* pRecord = six.p + 24 + 24 * (k / 4) + 8 * (r - 1);
      const double dAngle = -2 * 3.14159265358979323846 * r * k / 64;
      EXPECT_NEAR(std::cos(dAngle), pRecord[k % 4], 1e-7) << k << " " << r;
      EXPECT_NEAR(std::sin(dAngle), pRecord[4 + k % 4], 1e-7) << k << " " << r;
    }
  }
}

// With a = 2 pi k / 32, table A holds (cos a / 2, (1 - sin a) / 2) and table B holds (cos a, -sin
// a). Form 1 stores them as pairs from k = 0, so k = 1 sits at floats 2 and 3.
TEST(FftTables, RealRecombinationTablesOfOrder5) {
  fft_test::TSpecR generic(g_aForms[0], 5, eFftNoDivByAny);
  const float* pA = Fields(generic.p).realTwiddlesA;
  EXPECT_EQ(0.5f, pA[0]);
  EXPECT_EQ(0.5f, pA[1]);
  EXPECT_EQ(0.49039263f, pA[2]);
  EXPECT_EQ(0.40245485f, pA[3]);
  const float* pB = Fields(generic.p).realTwiddlesB;
  EXPECT_EQ(0.98078525f, pB[2]);
  EXPECT_EQ(-0.19509032f, pB[3]);

  // Form 3 stores groups of four real parts and then four imaginary parts, and starts at k = 1.
  // Group 0 therefore covers k = 1 to 4, and k = 8 is the last lane of group 1, at floats 11 and
  // 15.
  fft_test::TSpecR quad(g_aForms[2], 5, eFftNoDivByAny);
  const float* pQ = Fields(quad.p).realTwiddlesA;
  const float aGroup0[8] = {0.49039263f, 0.46193975f, 0.4157348f, 0.35355338f,
                            0.40245485f, 0.3086583f, 0.22221488f, 0.14644662f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(aGroup0[i], pQ[i]) << i;
  EXPECT_EQ(0.0f, pQ[11]);  // k = 8: both components 0
  EXPECT_EQ(0.0f, pQ[15]);
  const float* pQB = Fields(quad.p).realTwiddlesB;
  EXPECT_EQ(0.0f, pQB[11]);  // k = 8: (0, -1)
  EXPECT_EQ(-1.0f, pQB[15]);
}

// Swap lists hold 4i for the (m - 2)-bit numbers i: first the pairs that are each other's
// reversal, closed by 0, then the numbers that are their own reversal, from the top down, closed
// by 0. For m = 5 the pairs are 1 and 4, 3 and 6, giving 4, 16, 12, 24, 0, and then 7, 5, 2 give
// 28, 20, 8, 0. Index lists hold 2 rev(i) for i in rising order and then a 0: m = 4 gives 0, 4, 2,
// 6, 0.
TEST(FftTables, PermutationLists) {
  const struct {
    int m;
    bool bSwap;
    std::vector<int32_t> list;
  } aCases[] = {
      {2, true, {0, 0}},
      {3, true, {0, 4, 0}},
      {4, true, {4, 8, 0, 12, 0}},
      {5, true, {4, 16, 12, 24, 0, 28, 20, 8, 0}},
      {3, false, {0, 2, 0}},
      {4, false, {0, 4, 2, 6, 0}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << "m=" << c.m << " swap=" << c.bSwap);
    TOwned<int32_t> list(c.bSwap ? MakeBitRevSwapList(c.m) : MakeBitRevIndexList(c.m));
    EXPECT_EQ(c.list, std::vector<int32_t>(list.p, list.p + c.list.size()));
  }
}

// Every permutation, in place and out of place, puts x[j] at rev(j).
TEST(FftTables, PermutationsReverseTheIndexBits) {
  for (int m = 2; m <= 12; ++m) {
    SCOPED_TRACE(m);
    const int n = 1 << m;
    // Each complex value carries its own index, as j and -j, so a misplaced or half-moved element
    // is caught.
    std::vector<float> x(2 * n);
    for (int j = 0; j < n; ++j) {
      x[2 * j] = float(j);
      x[2 * j + 1] = float(-j);
    }
    // An ASSERT inside the lambda returns only from the lambda, so the remaining variants still
    // run after one fails.
    auto Check = [&](const std::vector<float>& y, const char* pszHow) {
      for (int j = 0; j < n; ++j) {
        const uint32_t r = ReverseBits(uint32_t(j), m);
        ASSERT_EQ(float(j), y[2 * r]) << pszHow << " j=" << j;
        ASSERT_EQ(float(-j), y[2 * r + 1]) << pszHow << " j=" << j;
      }
    };
    TOwned<int32_t> swap(MakeBitRevSwapList(m));
    std::vector<float> y(2 * n);
    BitRevCopy_32fc(x.data(), y.data(), n, swap.p);
    Check(y, "swap list, copy");
    // The in-place variants need the unpermuted input again, as y holds the result of the copy.
    y = x;
    BitRevSwap_32fc_I(y.data(), n, swap.p);
    Check(y, "swap list, in place");
    // The block permutations and their index lists are exercised from m = 3 up.
    if (m < 3) continue;
    TOwned<int32_t> index(MakeBitRevIndexList(m));
    Quad::BitRevCopyBlocks_32fc(x.data(), y.data(), m, index.p);
    Check(y, "blocks, copy");
    y = x;
    Quad::BitRevSwapBlocks_32fc_I(y.data(), m, index.p);
    Check(y, "blocks, in place");
  }
}

TEST(FftTables, LargeRecordsOfTheGenericForm) {
  fft_test::TSpecC c11(g_aForms[0], 11, eFftNoDivByAny);
  const TFftSpec& s11 = Fields(c11.p);
  EXPECT_NE(nullptr, s11.quarterTwiddles);
  EXPECT_NE(nullptr, s11.twiddles);
  EXPECT_EQ(nullptr, s11.levelTwiddles[0]);
  EXPECT_EQ(nullptr, s11.levelCrossTwiddles[0]);
  // Entry 511 is the last of the quarter turn of 2048 points, and its real part is at float 2 *
  // 511.
  EXPECT_NEAR(std::cos(2 * 3.14159265358979323846 * 511 / 2048), s11.quarterTwiddles[2 * 511], 1e-7);

  // Order 13: 32 rows of 256 points; the cross factors run group by group
  // of four columns, row by row: W_8192^(rev5(r) k).
  fft_test::TSpecC c13(g_aForms[0], 13, eFftNoDivByAny);
  const TFftSpec& s13 = Fields(c13.p);
  EXPECT_EQ(nullptr, s13.quarterTwiddles);
  ASSERT_NE(nullptr, s13.levelTwiddles[0]);
  ASSERT_NE(nullptr, s13.levelCrossTwiddles[0]);
  EXPECT_EQ(nullptr, s13.levelCrossTwiddles[1]);
  const struct { int g, r, c; } aAt[] = {{0, 1, 1}, {3, 5, 2}, {63, 31, 3}};
  for (const auto& at : aAt) {
    const int k = 4 * at.g + at.c;
    const double dAngle = -2 * 3.14159265358979323846 * ReverseBits(at.r, 5) * k / 8192;
    // Each group stores 32 rows of 4 factors. For g = 3, r = 5, c = 2 the column is k = 14, the
    // reversed row is 20 and the angle is -2 pi 280 / 8192, found at complex index (3 * 32 + 5) *
    // 4 + 2 = 406. The last case is the final entry of the table.
    const float* pW = s13.levelCrossTwiddles[0] + 2 * ((at.g * 32 + at.r) * 4 + at.c);
    EXPECT_NEAR(std::cos(dAngle), pW[0], 1e-7) << at.g << " " << at.r << " " << at.c;
    EXPECT_NEAR(std::sin(dAngle), pW[1], 1e-7) << at.g << " " << at.r << " " << at.c;
  }
}

// Work-buffer sizes by form and complex core order m (real records of
// order m + 1 report the same).
TEST(FftTables, WorkBufferSizes) {
  // The columns are forms 1 to 4. Up to m = 10, forms 2 to 4 ask for 8 bytes per complex point
  // plus 16: m = 5 gives 32 * 8 + 16 = 272.
  const struct { int m; int aBytes[4]; } aRows[] = {
      {3, {0, 80, 80, 80}},
      {4, {0, 144, 144, 144}},
      {5, {0, 272, 272, 272}},
      {8, {0, 2064, 2064, 2064}},
      {10, {0, 8208, 8208, 8208}},
      {11, {16, 8208, 16400, 16400}},
      {12, {16, 8208, 32784, 32784}},
      {13, {1040, 9232, 65552, 65552}},
      {14, {2064, 10256, 131088, 131088}},
      {15, {4112, 12304, 262160, 262160}},
      {16, {8208, 16400, 266256, 524304}},
      {17, {8208, 16400, 270352, 528400}},
      {18, {8208, 16400, 270352, 532496}},
      {19, {32784, 40976, 327696, 532496}},
  };
  for (const auto& row : aRows) {
    for (int f = 0; f < 4; ++f) {
      SCOPED_TRACE(testing::Message() << "m=" << row.m << " form=" << f + 1);
      fft_test::TSpecR real(g_aForms[f], row.m + 1, eFftDivInvByN);
      ASSERT_NE(nullptr, real.p);
      int nSize = -1;
      EXPECT_EQ(eDspOk, g_aForms[f].pfnBufSizeR(real.p, &nSize));
      EXPECT_EQ(row.aBytes[f], nSize);
      // The m = 3 row holds for the real record of order 4 only: a complex record of order 3 is a
      // small one and reports 0.
      if (row.m < 4) continue;
      fft_test::TSpecC cplx(g_aForms[f], row.m, eFftDivInvByN);
      ASSERT_NE(nullptr, cplx.p);
      nSize = -1;
      EXPECT_EQ(eDspOk, g_aForms[f].pfnBufSizeC(cplx.p, &nSize));
      EXPECT_EQ(row.aBytes[f], nSize);
    }
  }
}

}  // namespace
