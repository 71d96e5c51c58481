// The SSE2 bodies (form 3) of the G.729 kernels against the plain ones
// (form 1): random signals of every loudness, extremes and the saturating
// corners, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"
#include "dsp/g729/g729_forms.h"

namespace {

namespace F1 = Zel::Dsp::Form1;
namespace F3 = Zel::Dsp::Form3;
using Zel::Dsp::Test::CTestRandom;

// A signal of n samples: 0 random at full scale, 1 random quiet, 2 loud
// around the vector path's limit, 3 alternating extremes, 4 all -32768, 5 all 32767,
// 6 random extremes, 7 sparse spikes.
std::vector<int16_t> Signal(int nKind, int n, CTestRandom& rnd) {
  std::vector<int16_t> a(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    int16_t v = rnd.Sample();
    switch (nKind) {
      case 1: v = static_cast<int16_t>(v >> 4); break;
      case 2:  // around the largest magnitude the SSE2 interpolation takes
        v = static_cast<int16_t>(18075 + static_cast<int>(rnd.Next() % 5));
        if (rnd.Next() & 1) v = static_cast<int16_t>(-v);
        break;
      case 3: v = i % 2 ? 32767 : -32768; break;
      case 4: v = -32768; break;
      case 5: v = 32767; break;
      case 6: v = rnd.Next() & 1 ? 32767 : -32768; break;
      case 7: v = rnd.Next() % 9 == 0 ? v : 0; break;
      default: break;
    }
    a[static_cast<size_t>(i)] = v;
  }
  return a;
}
constexpr int kKinds = 8;

bool HasSse2() { return __builtin_cpu_supports("sse2"); }

TEST(G729VectorKernels, AdaptiveVectorEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(1);
  for (int nKind = 0; nKind < kKinds; ++nKind)
    for (int nRound = 0; nRound < 40; ++nRound) {
      const std::vector<int16_t> e = Signal(nKind, 194, rnd);
      // Every lag 18..144 and phase the decoder accepts.
      const int t = 18 + static_cast<int>(rnd.Next() % 127), nPhase = static_cast<int>(rnd.Next() % 3);
      const int nStart = 154 - t - (nPhase == 2 ? 1 : 0);
      std::vector<int16_t> a = e, b = e;
      F1::G729AdaptiveVectorKernel(a.data(), nStart, nPhase);
      F3::G729AdaptiveVectorKernel(b.data(), nStart, nPhase);
      ASSERT_EQ(a, b) << "kind " << nKind << " lag " << t << " phase " << nPhase;
    }
}

TEST(G729VectorKernels, EvenLagMaxEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(2);
  const int anLo[3] = {20, 40, 80}, anHi[3] = {39, 79, 142}, anStep[3] = {1, 1, 2};
  for (int nKind = 0; nKind < kKinds; ++nKind)
    for (int nRound = 0; nRound < 10; ++nRound) {
      const std::vector<int16_t> w = Signal(nKind, 223, rnd);
      for (int k = 0; k < 3; ++k) {
        int32_t nBest1 = 0, nLag1 = 0, nBest3 = 1, nLag3 = 1;
        F1::G729EvenLagMaxKernel(w.data() + 143, anLo[k], anHi[k], anStep[k], &nBest1, &nLag1);
        F3::G729EvenLagMaxKernel(w.data() + 143, anLo[k], anHi[k], anStep[k], &nBest3, &nLag3);
        ASSERT_EQ(nBest1, nBest3) << "kind " << nKind;
        ASSERT_EQ(nLag1, nLag3) << "kind " << nKind;
      }
    }
}

TEST(G729VectorKernels, CrossCorrNormMEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(3);
  // Subframe lengths, odd lengths and one beyond the kept sums.
  for (int nLen : {1, 7, 8, 9, 39, 40, 64, 65})
    for (int nKind = 0; nKind < kKinds; ++nKind)
      for (int nRound = 0; nRound < 6; ++nRound) {
        const std::vector<int16_t> h = Signal(nKind, nLen, rnd), x = Signal((nKind + nRound) % kKinds, nLen, rnd);
        std::vector<int16_t> d1(static_cast<size_t>(nLen), 1), d3(static_cast<size_t>(nLen), 2);
        F1::G729CrossCorrNormMKernel(h.data(), x.data(), d1.data(), nLen);
        F3::G729CrossCorrNormMKernel(h.data(), x.data(), d3.data(), nLen);
        ASSERT_EQ(d1, d3) << "length " << nLen << " kind " << nKind;
      }
}

TEST(G729VectorKernels, LspPreselectEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(4);
  for (int nKind = 0; nKind < kKinds; ++nKind)
    for (int nRound = 0; nRound < 30; ++nRound) {
      std::vector<int16_t> r = Signal(nKind, 10, rnd);
      // Residuals of real frames are small: scale some rounds down so that
      // the vector path runs, keep the others for the fallback.
      if (nRound % 2) for (int16_t& v : r) v = static_cast<int16_t>(v >> (1 + nRound % 5));
      ASSERT_EQ(F1::G729LspPreselect(r.data()), F3::G729LspPreselect(r.data())) << "kind " << nKind;
    }
}

TEST(G729VectorKernels, ImpulseCorrelationsEqualPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(5);
  const int32_t anEnergy[] = {0, 1, 1000, 1 << 20, 0x3E807FFF, 0x3E808000, INT32_MAX};
  for (int nKind = 0; nKind < kKinds; ++nKind)
    for (int32_t nEnergy : anEnergy) {
      const std::vector<int16_t> h = Signal(nKind, 40, rnd);
      F1::TG729Correlations c1, c3;
      std::memset(&c1, 0, sizeof c1);
      std::memset(&c3, 0, sizeof c3);
      F1::G729ImpulseCorrelations(h.data(), nEnergy, c1);
      F3::G729ImpulseCorrelations(h.data(), nEnergy, c3);
      for (int d = 0; d < 40; ++d)
        for (int m = 0; m + d < 40; ++m)
          ASSERT_EQ(c1.prefix[d][m], c3.prefix[d][m]) << "kind " << nKind << " d " << d << " m " << m;
    }
}

TEST(G729VectorKernels, AnnexASignTableEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(6);
  for (int nRound = 0; nRound < 40; ++nRound) {
    // Full-range words with the extremes sprinkled in, and every sign
    // pattern from all positive through random to all negative.
    std::vector<int32_t> a(616);
    for (int32_t& w : a) {
      const uint32_t r = rnd.Next();
      w = r % 13 == 0 ? INT32_MIN : (r % 13 == 1 ? INT32_MAX : static_cast<int32_t>(rnd.Next()));
    }
    bool abPositive[40];
    for (int p = 0; p < 40; ++p) abPositive[p] = nRound == 0 ? true : (nRound == 1 ? false : (rnd.Next() & 1) != 0);
    std::vector<int32_t> b = a;
    F1::G729ASignTableKernel(a.data(), abPositive);
    F3::G729ASignTableKernel(b.data(), abPositive);
    ASSERT_EQ(a, b) << "round " << nRound;
  }
}

TEST(G729VectorKernels, ResidualEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(7);
  for (int nLen : {1, 8, 13, 40, 80})
    for (int nKind = 0; nKind < kKinds; ++nKind) {
      const std::vector<int16_t> a = Signal((nKind + 3) % kKinds, 11, rnd), x = Signal(nKind, nLen + 10, rnd);
      std::vector<int16_t> y1(static_cast<size_t>(nLen), 1), y3(static_cast<size_t>(nLen), 2);
      F1::G729ResidualKernel(a.data(), 10, x.data() + 10, y1.data(), nLen);
      F3::G729ResidualKernel(a.data(), 10, x.data() + 10, y3.data(), nLen);
      ASSERT_EQ(y1, y3) << "length " << nLen << " kind " << nKind;
      // In place, where the plain loop reads its own outputs.
      std::vector<int16_t> z1 = x, z3 = x;
      F1::G729ResidualKernel(a.data(), 10, z1.data() + 10, z1.data() + 10, nLen);
      F3::G729ResidualKernel(a.data(), 10, z3.data() + 10, z3.data() + 10, nLen);
      ASSERT_EQ(z1, z3) << "in place, length " << nLen << " kind " << nKind;
    }
}

TEST(G729VectorKernels, EnergyEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(8);
  for (int nLen : {0, 1, 7, 40, 80, 240})
    for (int nShift : {0, 1, 2, 15, 16})
      for (int nKind = 0; nKind < kKinds; ++nKind) {
        const std::vector<int16_t> x = Signal(nKind, nLen, rnd);
        int32_t e1 = 1, e3 = 2;
        const int s1 = F1::G729Energy(x.data(), nLen, nShift, &e1);
        const int s3 = F3::G729Energy(x.data(), nLen, nShift, &e3);
        ASSERT_EQ(s1, s3) << "length " << nLen << " shift " << nShift << " kind " << nKind;
        ASSERT_EQ(e1, e3) << "length " << nLen << " shift " << nShift << " kind " << nKind;
      }
}

TEST(G729VectorKernels, LagMaxEqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(9);
  for (int nLen : {40, 80, 41})
    for (int nKind = 0; nKind < kKinds; ++nKind) {
      const std::vector<int16_t> s = Signal(nKind, 150 + nLen, rnd);
      for (const auto& range : {std::pair<int, int>{20, 143}, {60, 62}, {5, 4}}) {
        int32_t nMax1 = 1, nLag1 = 1, nMax3 = 2, nLag3 = 2;
        const int s1 = F1::G729LagMax(s.data() + 150, nLen, range.first, range.second, &nMax1, &nLag1);
        const int s3 = F3::G729LagMax(s.data() + 150, nLen, range.first, range.second, &nMax3, &nLag3);
        ASSERT_EQ(s1, s3);
        ASSERT_EQ(nMax1, nMax3) << "length " << nLen << " kind " << nKind;
        ASSERT_EQ(nLag1, nLag3) << "length " << nLen << " kind " << nKind;
      }
    }
}

TEST(G729VectorKernels, AnnexACandidatesEqualPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(10);
  for (int nRound = 0; nRound < 60; ++nRound) {
    // Words as the sign adjustment leaves them (at most 17 bits), the
    // extremes among them; magnitudes and the fixed pair's terms likewise.
    std::vector<int32_t> w(616);
    for (int32_t& v : w) {
      const uint32_t r = rnd.Next();
      v = r % 11 == 0 ? 65536 : (r % 11 == 1 ? -65536 : static_cast<int32_t>(rnd.Next() % 131073) - 65536);
    }
    int16_t m[40];
    for (int16_t& v : m) v = rnd.Next() % 7 == 0 ? 32767 : static_cast<int16_t>(rnd.Next() % 32768);
    const int32_t nPsA = nRound % 3 == 0 ? 32767 : (nRound % 3 == 1 ? -32768 : rnd.Sample());
    const int32_t nAlphaA = nRound % 4 == 0 ? -32768 : rnd.Sample();
    // The two completions the search makes: tracks 0 and 1 after a pair on
    // 2 and 3 or 4, tracks 1 and 2 after a pair on 0 and 3 or 4.
    const bool bFirst = nRound % 2 == 0;
    const int nA = bFirst ? 0 : 1, nB = nA + 1;
    const int f1 = 5 * static_cast<int>(rnd.Next() % 8) + (bFirst ? 2 : 0);
    const int f2 = 5 * static_cast<int>(rnd.Next() % 8) + 3 + static_cast<int>(rnd.Next() % 2);
    int32_t c1[64], a1[64], c3[64], a3[64];
    F1::G729ACandidatesKernel(w.data(), m, f1, f2, nPsA, nAlphaA, nA, nB, c1, a1);
    F3::G729ACandidatesKernel(w.data(), m, f1, f2, nPsA, nAlphaA, nA, nB, c3, a3);
    for (int k = 0; k < 64; ++k) {
      ASSERT_EQ(c1[k], c3[k]) << "round " << nRound << " candidate " << k;
      ASSERT_EQ(a1[k], a3[k]) << "round " << nRound << " candidate " << k;
    }
  }
}

TEST(G729VectorKernels, Synthesis10EqualsPlain) {
  if (!HasSse2()) GTEST_SKIP();
  CTestRandom rnd(11);
  for (int nLen : {1, 11, 40, 80})
    for (int nKind = 0; nKind < kKinds; ++nKind)
      for (int nScale : {12, 13})
        for (bool bSaturate : {false, true}) {
          // Stable and wild coefficient sets alike: the recurrence is
          // defined for any.
          std::vector<int16_t> a = Signal((nKind + nScale) % kKinds, 11, rnd);
          if (nKind % 2) for (int16_t& v : a) v = static_cast<int16_t>(v >> 3);
          const std::vector<int16_t> mem = Signal((nKind + 1) % kKinds, 10, rnd), x = Signal(nKind, nLen, rnd);
          std::vector<int16_t> y1(static_cast<size_t>(nLen), 1), y3(static_cast<size_t>(nLen), 2);
          const int r1 = F1::G729Synthesis10Kernel(a.data(), x.data(), mem.data(), y1.data(), nLen, nScale, bSaturate);
          const int r3 = F3::G729Synthesis10Kernel(a.data(), x.data(), mem.data(), y3.data(), nLen, nScale, bSaturate);
          ASSERT_EQ(r1 != 0, r3 != 0) << "length " << nLen << " kind " << nKind;
          ASSERT_EQ(y1, y3) << "length " << nLen << " kind " << nKind << " scale " << nScale;
          // In place.
          std::vector<int16_t> z1 = x, z3 = x;
          F1::G729Synthesis10Kernel(a.data(), z1.data(), mem.data(), z1.data(), nLen, nScale, bSaturate);
          F3::G729Synthesis10Kernel(a.data(), z3.data(), mem.data(), z3.data(), nLen, nScale, bSaturate);
          ASSERT_EQ(z1, z3) << "in place, length " << nLen << " kind " << nKind;
        }
}

}  // namespace
