// The impulse-response correlation table and the four-pulse searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"
#include "dsp/g729/fixed_codebook.h"
#include "dsp/g729/g729_forms.h"

namespace {

namespace F = Zel::Dsp::Form1;
using Zel::Dsp::Test::CTestRandom;
using V = std::vector<int16_t>;
using W = std::vector<int32_t>;

W Table(const V& h) {
  W rr(616, -1);
  EXPECT_EQ(0, ippsToeplizMatrix_G729_16s32s(h.data(), rr.data()));
  return rr;
}

TEST(G729Toeplitz, UnitImpulseAndZeroResponse) {
  V h(40, 0);
  EXPECT_EQ(W(616, 0), Table(h));
  h[0] = 4096;
  const W rr = Table(h);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(268435456, rr[i]) << i;
  for (int i = 40; i < 616; ++i) EXPECT_EQ(0, rr[i]) << i;
  W untouched(616, 5);
  EXPECT_EQ(-8, ippsToeplizMatrix_G729_16s32s(nullptr, untouched.data()));
  EXPECT_EQ(-8, ippsToeplizMatrix_G729_16s32s(h.data(), nullptr));
}

TEST(G729Toeplitz, ScalingThreshold) {
  // Energies 0x3E808000 - 1 (unscaled, norm 1 gives no shift) and
  // 0x3E808000 (halved): word 39 is hs[0]^2.
  V h(40, 0);
  const int16_t an[] = {32382, 121, 14, 2, 1, 1, 1};
  std::copy(std::begin(an), std::end(an), h.begin());
  EXPECT_EQ(16191 * 16191, Table(h)[39]);
  h[6] = 0;
  EXPECT_EQ(32382 * 32382, Table(h)[39]);
}

TEST(G729Toeplitz, EveryWordIsItsCorrelation) {
  CTestRandom rnd(10);
  for (int nTrial = 0; nTrial < 20; ++nTrial) {
    V h(40);
    for (int i = 0; i < 40; ++i) h[i] = static_cast<int16_t>((rnd.Sample() >> (nTrial % 8)) / (1 + i / 4));
    int64_t nEnergy = 0;
    for (int16_t v : h) nEnergy += v * v;
    const int32_t e = nEnergy > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nEnergy);
    V hs(40);
    int k = 0;
    if (e < 0x3E808000 && e > 0) k = (__builtin_clz(static_cast<uint32_t>(e)) - 2) >> 1;
    for (int i = 0; i < 40; ++i) hs[i] = e >= 0x3E808000 ? static_cast<int16_t>(h[i] >> 1) : static_cast<int16_t>(h[i] * (1 << k));
    auto phi = [&](int p, int q) {
      uint32_t s = 0;
      const int d = std::abs(p - q), m = std::max(p, q);
      for (int n = 0; n <= 39 - m; ++n) s += static_cast<uint32_t>(hs[n] * hs[n + d]);
      return static_cast<int32_t>(s);
    };
    const W rr = Table(h);
    for (int p = 0; p < 40; ++p)
      for (int q = 0; q < 40; ++q) {
        if (p != q && (p % 5 == q % 5 || (p % 5 + q % 5 == 7))) continue;  // no block for these pairs
        ASSERT_EQ(phi(p, q), rr[F::G729TableWord(p, q)]) << p << " " << q;
      }
    EXPECT_EQ(phi(35, 1), rr[40 + 8 * 7 + 0]);
  }
}

// dn with one dominant position per track (positive or negative) and
// small values elsewhere.
V DominantDn(const int* pPos, const bool* pPositive, CTestRandom& rnd) {
  V dn(40);
  for (int16_t& v : dn) v = static_cast<int16_t>(static_cast<int>(rnd.Next() % 101) - 50);
  for (int k = 0; k < 4; ++k) dn[pPos[k]] = static_cast<int16_t>(pPositive[k] ? 3000 + 100 * k : -3000 - 100 * k);
  return dn;
}

TEST(G729FixedCodebook, BothSearchesFindDominantPulses) {
  CTestRandom rnd(44);
  V h(40, 0);
  h[0] = 4096;
  for (int nTrial = 0; nTrial < 40; ++nTrial) {
    SCOPED_TRACE(nTrial);
    const int anPos[4] = {5 * static_cast<int>(rnd.Next() % 8), 5 * static_cast<int>(rnd.Next() % 8) + 1,
                          5 * static_cast<int>(rnd.Next() % 8) + 2,
                          5 * static_cast<int>(rnd.Next() % 8) + 3 + static_cast<int>(rnd.Next() % 2)};
    const bool abPositive[4] = {(rnd.Next() & 1) != 0, (rnd.Next() & 1) != 0, (rnd.Next() & 1) != 0,
                                (rnd.Next() & 1) != 0};
    const V dn = DominantDn(anPos, abPositive, rnd);
    V expect(40, 0);
    int nSign = 0;
    for (int k = 0; k < 4; ++k) {
      expect[anPos[k]] = abPositive[k] ? 8191 : -8192;
      nSign |= abPositive[k] ? 1 << k : 0;
    }
    const int nIndex = anPos[0] / 5 + 8 * (anPos[1] / 5) + 64 * (anPos[2] / 5) +
                       512 * (2 * (anPos[3] / 5) + (anPos[3] % 5 == 4));
    for (bool bAnnexA : {false, true}) {
      W rr = Table(h);
      V code(40);
      int16_t result[2], nBudget = 0;
      if (bAnnexA)
        ASSERT_EQ(0, ippsFixedCodebookSearch_G729A_32s16s(dn.data(), rr.data(), code.data(), result));
      else
        ASSERT_EQ(0, ippsFixedCodebookSearch_G729_32s16s(dn.data(), rr.data(), code.data(), result, &nBudget, 0));
      EXPECT_EQ(expect, code);
      EXPECT_EQ(nSign, result[0]);
      EXPECT_EQ(nIndex, result[1]);
    }
  }
}

TEST(G729FixedCodebook, TreeSearchExaminesExactly320Combinations) {
  CTestRandom rnd(320);
  for (int nTrial = 0; nTrial < 20; ++nTrial) {
    V h(40), dn(40), code(40);
    for (int i = 0; i < 40; ++i) h[i] = static_cast<int16_t>((rnd.Sample() >> 2) / (1 + i));
    for (int16_t& v : dn) v = static_cast<int16_t>(rnd.Sample() >> 3);
    W rr = Table(h);
    int16_t result[2];
    EXPECT_EQ(320, F::G729AFcbTreeSearch(dn.data(), rr.data(), code.data(), result));
  }
}

TEST(G729FixedCodebook, FocusedSearchSpendsItsBudget) {
  V h(40, 0), code(40);
  h[0] = 4096;
  int16_t result[2];
  // All dn zero: no triple passes the threshold, the first positions stay.
  {
    W rr = Table(h);
    int16_t nBudget = 0;
    ASSERT_EQ(0, ippsFixedCodebookSearch_G729_32s16s(V(40, 0).data(), rr.data(), code.data(), result, &nBudget, 0));
    EXPECT_EQ(105, nBudget);
    EXPECT_EQ(15, result[0]);
    EXPECT_EQ(0, result[1]);
    EXPECT_EQ((V{8191, 8191, 8191, 8191}), V(code.begin(), code.begin() + 4));
  }
  // Equal magnitudes but one zero on each of tracks 0 to 2: 343 triples
  // pass the threshold, the budget runs out, and the next subframe starts
  // from 75.
  V dn(40, 2000);
  dn[35] = dn[36] = dn[37] = 0;
  W rr = Table(h);
  int16_t nBudget = 0;
  ASSERT_EQ(0, ippsFixedCodebookSearch_G729_32s16s(dn.data(), rr.data(), code.data(), result, &nBudget, 0));
  EXPECT_EQ(0, nBudget);
  rr = Table(h);
  ASSERT_EQ(0, ippsFixedCodebookSearch_G729_32s16s(dn.data(), rr.data(), code.data(), result, &nBudget, 40));
  EXPECT_EQ(0, nBudget);
  // A leftover adds to the second subframe's 75.
  nBudget = 20;
  rr = Table(h);
  ASSERT_EQ(0, ippsFixedCodebookSearch_G729_32s16s(V(40, 0).data(), rr.data(), code.data(), result, &nBudget, 1));
  EXPECT_EQ(95, nBudget);
}

TEST(G729FixedCodebook, RefusalsAndTheMostNegativeCorrelation) {
  V h(40, 0), code(40, 3);
  h[0] = 4096;
  W rr = Table(h);
  const W before = rr;
  int16_t result[2] = {9, 9}, nBudget = 5;
  V dn(40, 0);
  EXPECT_EQ(-7, ippsFixedCodebookSearch_G729_32s16s(dn.data(), rr.data(), code.data(), result, &nBudget, -1));
  EXPECT_EQ(-8, ippsFixedCodebookSearch_G729_32s16s(dn.data(), rr.data(), code.data(), result, nullptr, 0));
  EXPECT_EQ(-8, ippsFixedCodebookSearch_G729A_32s16s(dn.data(), rr.data(), code.data(), nullptr));
  EXPECT_EQ(before, rr);
  EXPECT_EQ(5, nBudget);
  EXPECT_EQ(V(40, 3), code);
  // -32768 is a magnitude of 32767 with a negative sign.
  dn[0] = -32768;
  ASSERT_EQ(0, ippsFixedCodebookSearch_G729A_32s16s(dn.data(), rr.data(), code.data(), result));
  EXPECT_EQ(-8192, code[0]);
  EXPECT_EQ(0, result[0] & 1);
}

}  // namespace
