/*
 * Checks the FIR filter's public calls: filtering by block and by single sample, reading and
 * replacing the taps and the delay line, the layout of the state block, and the refusal of bad
 * arguments. Expected output comes from a double-precision convolution that starts from a given
 * delay line, and the expected delay line is worked out from the inputs alone. Signals are fed
 * through one state in many mixtures of calls, since the history in the state has to join them
 * without a seam. Test bodies run under ForEachForm, and form 1 is held to stricter rules.
 */
#include "dsp/filters/fir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/filters/filters_internal.h"
#include "dsp/filters/iir.h"
#include "dsp/filters/tests/filter_test_util.h"

namespace {

using Zel::Dsp::Test::Bits;
using Zel::Dsp::Test::CTestRandom;
using Zel::Dsp::Test::ForEachForm;
using Zel::Dsp::Test::NearPeak;
using Zel::Dsp::Test::RandomVector;
using Zel::Dsp::Test::SameBits;

// Owns a state for the length of a test.
class CFir {
 public:
  CFir() = default;
  CFir(const CFir&) = delete;
  CFir& operator=(const CFir&) = delete;
  ~CFir() {
    // The pointer is null if Init was not called or was refused, and freeing null returns an error
    // that would fail the test.
    if (m_pState) {
      EXPECT_EQ(0, ippsFIRFree_32f(m_pState));
    }
  }
  // Returns the status so that the test can assert it. Call it once per object: a second success
  // would overwrite the pointer and leak the first state. pDly holds as many values as there are
  // taps, newest first, or is null for zeros.
  int Init(const std::vector<float>& aTaps, const float* pDly = nullptr) {
    return ippsFIRInitAlloc_32f(&m_pState, aTaps.data(), static_cast<int>(aTaps.size()), pDly);
  }
  FIRState_32f* Get() const { return m_pState; }
  std::vector<float> DlyLine() const {
    std::vector<float> a(m_pState->tapsLen);
    EXPECT_EQ(0, ippsFIRGetDlyLine_32f(m_pState, a.data()));
    return a;
  }

 private:
  FIRState_32f* m_pState = nullptr;
};

// y[n] = sum h[k] x[n-k] in double precision, with the delay line (newest
// first) before the first sample.
std::vector<double> Reference(const std::vector<float>& aTaps, const std::vector<float>& aDly,
                              const std::vector<float>& aX) {
  const int nL = static_cast<int>(aTaps.size());
  std::vector<double> aY(aX.size());
  for (size_t n = 0; n < aX.size(); ++n) {
    double s = 0;
    for (int k = 0; k < nL; ++k) {
      // Signed, because the index goes below zero where the sum reaches back before the signal.
      const long i = static_cast<long>(n) - k;
      // Index -1 is the newest delay value, aDly[0], and -2 is aDly[1]. The furthest reach is n =
      // 0 with k = L - 1, which reads aDly[L - 2], so the oldest value is never used.
      s += static_cast<double>(aTaps[k]) * (i >= 0 ? aX[i] : aDly.empty() ? 0.0f : aDly[-i - 1]);
    }
    aY[n] = s;
  }
  return aY;
}

// The last L inputs newest first: what the delay line must read after a
// signal (preceded by the initial delay line).
std::vector<float> LastInputs(const std::vector<float>& aDly, const std::vector<float>& aX, int nL) {
  // The signal comes first, backwards, and the initial delay line fills what is missing: with L =
  // 5 and three samples the result is x2, x1, x0, d0, d1.
  std::vector<float> a;
  for (int i = static_cast<int>(aX.size()) - 1; i >= 0 && static_cast<int>(a.size()) < nL; --i) a.push_back(aX[i]);
  for (size_t i = 0; a.size() < static_cast<size_t>(nL); ++i) a.push_back(aDly[i]);
  return a;
}

// How a signal is fed: block lengths (repeated), 0 standing for one
// ippsFIROne_32f call; empty for one block.
const std::vector<std::vector<int>> kFeeds = {
    {}, {0}, {1}, {3}, {1000}, {511, 512}, {4, 5, 0, 8, 9}, {12, 13, 0, 0, 17, 64, 65}, {2, 0, 300}};

std::vector<float> Feed(FIRState_32f* pState, const std::vector<float>& aX, const std::vector<int>& aFeed) {
  // The fill value makes a sample that no call wrote stand out against the reference.
  std::vector<float> aY(aX.size(), -99.0f);
  const int nTotal = static_cast<int>(aX.size());
  for (int nPos = 0, k = 0; nPos < nTotal; ++k) {
    // The pattern repeats until the signal is used up: 4, 5, 0, 8, 9 consumes 4 + 5 + 1 + 8 + 9 =
    // 27 samples a round.
    const int nStep = aFeed.empty() ? nTotal : aFeed[k % aFeed.size()];
    // A zero has to be handled here: as a block length it would be refused and nPos would never
    // advance.
    if (nStep == 0) {
      EXPECT_EQ(0, ippsFIROne_32f(aX[nPos], &aY[nPos], pState));
      ++nPos;
      continue;
    }
    const int nLen = std::min(nStep, nTotal - nPos);
    EXPECT_EQ(0, ippsFIR_32f(aX.data() + nPos, aY.data() + nPos, nLen, pState));
    nPos += nLen;
  }
  return aY;
}

// Every way of feeding a signal gives the reference's output and leaves the
// last inputs in the delay line; in the generic form every way gives the
// same bits. Tap counts cover the special short filters, every remainder
// modulo 4 and 8 and the head lengths' branches.
TEST(FirTest, AnyMixOfBlocksAndSamplesFollowsTheReference) {
  ForEachForm([](int nForm) {
    for (int nL : {1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 20, 63}) {
      const std::vector<float> aTaps = RandomVector(nL, nL);
      const std::vector<float> aDly = RandomVector(nL, 100 + nL);
      for (int nSignal = 0; nSignal < 3; ++nSignal) {
        SCOPED_TRACE(testing::Message() << nL << " taps, signal " << nSignal);
        std::vector<float> aX = RandomVector(1600, 7);
        // Signal 0 is an impulse, signal 1 is all ones, and signal 2 stays random.
        if (nSignal < 2)
          for (size_t i = 0; i < aX.size(); ++i) aX[i] = nSignal == 1 || i == 0;
        const std::vector<double> aRef = Reference(aTaps, aDly, aX);
        std::vector<float> aFirst;
        for (const std::vector<int>& aFeed : kFeeds) {
          CFir fir;
          ASSERT_EQ(0, fir.Init(aTaps, aDly.data()));
          const std::vector<float> aY = Feed(fir.Get(), aX, aFeed);
          // Form 1 must come ten times closer to the reference than the others.
          ASSERT_TRUE(NearPeak(aRef, aY.data(), nForm == 1 ? 1e-7 : 1e-6));
          // Compared exactly, since the delay line stores inputs and does no arithmetic on them.
          EXPECT_EQ(LastInputs(aDly, aX, nL), fir.DlyLine());
          // The first feed, the whole signal in one block, sets the bits that later feeds must
          // repeat in form 1.
          if (aFirst.empty()) {
            aFirst = aY;
          } else if (nForm == 1) {
            ASSERT_TRUE(SameBits(aFirst.data(), aY.data(), aY.size()));
          }
        }
      }
    }
  });
}

TEST(FirTest, ImpulseReadsOutTheTaps) {
  ForEachForm([](int) {
    for (int nL : {1, 6, 16, 37}) {
      const std::vector<float> aTaps = RandomVector(nL, 3 * nL);
      CFir one, block;
      ASSERT_EQ(0, one.Init(aTaps));
      ASSERT_EQ(0, block.Init(aTaps));
      // Five samples beyond the taps show the output going back to exact zero once the impulse has
      // left the filter.
      std::vector<float> aX(nL + 5, 0.0f), aY(nL + 5);
      aX[0] = 1;
      for (int i = 0; i < nL + 5; ++i) ASSERT_EQ(0, ippsFIROne_32f(aX[i], &aY[i], one.Get()));
      std::vector<float> aExpect = aTaps;
      aExpect.resize(nL + 5, 0.0f);
      // Each output is one tap times 1 plus zeros, so nothing is rounded and the taps must come
      // back bit for bit.
      EXPECT_TRUE(SameBits(aExpect.data(), aY.data(), aY.size()));
      ASSERT_EQ(0, ippsFIR_32f(aX.data(), aY.data(), nL + 5, block.Get()));
      EXPECT_TRUE(SameBits(aExpect.data(), aY.data(), aY.size()));
      // One tap: the state's window stays at 0 and holds the sample twice.
      if (nL == 1) {
        float fY;
        ASSERT_EQ(0, ippsFIROne_32f(3.0f, &fY, one.Get()));
        EXPECT_EQ(0, one.Get()->dlyIndex);
        EXPECT_EQ(3.0f, one.Get()->dlyLine[0]);
        EXPECT_EQ(3.0f, one.Get()->dlyLine[1]);
      }
    }
  });
}

TEST(FirTest, DelayLineInAndOut) {
  ForEachForm([](int) {
    const int nL = 9;
    const std::vector<float> aTaps = RandomVector(nL, 1), aDly = RandomVector(nL, 2);
    CFir fir, zero;
    ASSERT_EQ(0, fir.Init(aTaps, aDly.data()));
    // All L values come back, though the oldest never reaches an output.
    EXPECT_EQ(aDly, fir.DlyLine());
    float fY;
    ASSERT_EQ(0, ippsFIROne_32f(5.0f, &fY, fir.Get()));
    double dExpect = aTaps[0] * 5.0;
    // The new sample takes tap 0 and pushes the history along by one, so tap k meets aDly[k - 1],
    // and aDly[8] has no tap left.
    for (int k = 1; k < nL; ++k) dExpect += static_cast<double>(aTaps[k]) * aDly[k - 1];
    EXPECT_NEAR(dExpect, fY, 1e-5);
    std::vector<float> aAfter = {5.0f};
    // The new sample goes in front and the oldest value drops off the end.
    aAfter.insert(aAfter.end(), aDly.begin(), aDly.end() - 1);
    EXPECT_EQ(aAfter, fir.DlyLine());
    // A null source clears the delay line, leaving the same zeros as a state created without one.
    ASSERT_EQ(0, ippsFIRSetDlyLine_32f(fir.Get(), nullptr));
    EXPECT_EQ(std::vector<float>(nL, 0.0f), fir.DlyLine());
    ASSERT_EQ(0, ippsFIRSetDlyLine_32f(fir.Get(), aDly.data()));
    EXPECT_EQ(aDly, fir.DlyLine());
    ASSERT_EQ(0, zero.Init(aTaps));
    EXPECT_EQ(std::vector<float>(nL, 0.0f), zero.DlyLine());
  });
}

TEST(FirTest, NewTapsMeetTheOldHistory) {
  ForEachForm([](int nForm) {
    const int nL = 30;
    const std::vector<float> aOld = RandomVector(nL, 5), aNew = RandomVector(nL, 6);
    const std::vector<float> aX = RandomVector(200, 8);
    CFir fir;
    ASSERT_EQ(0, fir.Init(aOld));
    std::vector<float> aY(200);
    ASSERT_EQ(0, ippsFIR_32f(aX.data(), aY.data(), 100, fir.Get()));
    // Taken between the two halves, this is both what the tap change must preserve and the
    // starting history for the second half's reference.
    const std::vector<float> aHistory = fir.DlyLine();
    // Copied before the taps change, for the comparison at the end. In form 1 the pointer is null
    // and the length 0, which gives an empty vector.
    const std::vector<float> aSplatBefore(fir.Get()->tapsSplat, fir.Get()->tapsSplat + (nForm > 1 ? 4 * nL : 0));
    ASSERT_EQ(0, ippsFIRSetTaps_32f(aNew.data(), fir.Get()));
    std::vector<float> aGot(nL);
    ASSERT_EQ(0, ippsFIRGetTaps_32f(fir.Get(), aGot.data()));
    EXPECT_TRUE(SameBits(aNew.data(), aGot.data(), nL));
    EXPECT_EQ(aHistory, fir.DlyLine());
    ASSERT_EQ(0, ippsFIR_32f(aX.data() + 100, aY.data() + 100, 100, fir.Get()));
    const std::vector<double> aRef = Reference(aNew, aHistory, std::vector<float>(aX.begin() + 100, aX.end()));
    EXPECT_TRUE(NearPeak(aRef, aY.data() + 100, 1e-6));
    // The stored forms are exactly those of a new state made from the taps.
    CFir fresh;
    ASSERT_EQ(0, fresh.Init(aNew));
    EXPECT_TRUE(SameBits(fresh.Get()->taps, fir.Get()->taps, nL));
    if (nForm > 1) {
      EXPECT_TRUE(SameBits(fresh.Get()->tapsSplat, fir.Get()->tapsSplat, 4 * nL));
      // The earlier comparison is against a fresh state; this one shows that the stored values did
      // change.
      EXPECT_NE(aSplatBefore, std::vector<float>(fir.Get()->tapsSplat, fir.Get()->tapsSplat + 4 * nL));
    } else {
      EXPECT_EQ(nullptr, fir.Get()->tapsSplat);
    }
  });
}

TEST(FirTest, StateBlockLayout) {
  ForEachForm([](int nForm) {
    // 63 is the largest tap count without a transform, so fftLen is -1 and fftSpec null for each
    // of these.
    for (int nL : {1, 5, 63}) {
      CFir fir;
      ASSERT_EQ(0, fir.Init(RandomVector(nL, 1)));
      const FIRState_32f& st = *fir.Get();
      EXPECT_EQ(0x46493031u, st.id);
      EXPECT_EQ(nL, st.tapsLen);
      EXPECT_EQ(nL, st.dlyLen);
      EXPECT_EQ(0, st.dlyIndex);
      EXPECT_EQ(1, st.ownsMemory);
      EXPECT_EQ(-1, st.fftLen);
      EXPECT_EQ(nullptr, st.fftSpec);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(fir.Get()) % 32);
      for (const float* p : {st.taps, st.dlyLine}) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
      // The delay buffer has room for 3L + 4 floats behind the taps' area.
      EXPECT_GE(st.dlyLine - st.taps, (nL + 3) / 4 * 4);
      // For 5 taps the taps' area is at least 8 floats, 5 rounded up to a multiple of 4, and the
      // delay buffer at least 3 * 5 + 4 = 19. Form 1 has no tapsSplat to check.
      if (nForm > 1) {
        EXPECT_GE(st.tapsSplat - st.dlyLine, 3 * nL + 4);
      }
    }
  });
}

TEST(FirTest, RefusedCallsChangeNothing) {
  ForEachForm([](int) {
    const std::vector<float> aTaps = RandomVector(8, 1);
    CFir fir;
    ASSERT_EQ(0, fir.Init(aTaps));
    // A marker address that is only compared, never followed: a refused call must leave the
    // caller's pointer as it was.
    FIRState_32f* pUntouched = reinterpret_cast<FIRState_32f*>(0x1234);
    EXPECT_EQ(-8, ippsFIRInitAlloc_32f(nullptr, aTaps.data(), 8, nullptr));
    EXPECT_EQ(-8, ippsFIRInitAlloc_32f(&pUntouched, nullptr, 8, nullptr));
    EXPECT_EQ(-26, ippsFIRInitAlloc_32f(&pUntouched, aTaps.data(), 0, nullptr));
    EXPECT_EQ(-26, ippsFIRInitAlloc_32f(&pUntouched, aTaps.data(), -4, nullptr));
    // A block that would exceed 2^31 - 1 bytes is refused before any read.
    EXPECT_EQ(-9, ippsFIRInitAlloc_32f(&pUntouched, aTaps.data(), INT32_MAX / 8, nullptr));
    EXPECT_EQ(reinterpret_cast<FIRState_32f*>(0x1234), pUntouched);

    // The nines are markers, checked at the end, for outputs that refused calls must not touch.
    float aX[4] = {1, 2, 3, 4}, aY[4] = {9, 9, 9, 9}, fY = 9;
    EXPECT_EQ(-8, ippsFIR_32f(nullptr, aY, 4, fir.Get()));
    EXPECT_EQ(-8, ippsFIR_32f(aX, nullptr, 4, fir.Get()));
    EXPECT_EQ(-8, ippsFIR_32f(aX, aY, 4, nullptr));
    EXPECT_EQ(-6, ippsFIR_32f(aX, aY, 0, fir.Get()));
    EXPECT_EQ(-8, ippsFIROne_32f(1, nullptr, fir.Get()));
    EXPECT_EQ(-8, ippsFIROne_32f(1, &fY, nullptr));
    EXPECT_EQ(-8, ippsFIRGetTaps_32f(fir.Get(), nullptr));
    EXPECT_EQ(-8, ippsFIRSetTaps_32f(nullptr, fir.Get()));
    EXPECT_EQ(-8, ippsFIRGetDlyLine_32f(nullptr, aY));
    EXPECT_EQ(-8, ippsFIRSetDlyLine_32f(nullptr, aX));
    EXPECT_EQ(-8, ippsFIRFree_32f(nullptr));

    // An IIR state is of another kind.
    int nSize = 0;
    ASSERT_EQ(0, ippsIIRGetStateSize_32f(1, &nSize));
    std::vector<uint8_t> aBuf(nSize);
    IIRState_32f* pIir = nullptr;
    // Order 1 takes 2 x (1 + 1) = 4 taps; these pass the signal through unchanged.
    const float aIirTaps[4] = {1, 0, 1, 0};
    ASSERT_EQ(0, ippsIIRInit_32f(&pIir, aIirTaps, 1, nullptr, aBuf.data()));
    auto* pOther = reinterpret_cast<FIRState_32f*>(pIir);
    EXPECT_EQ(-6, ippsFIR_32f(aX, aY, -1, pOther));  // length before kind
    // From here on the lengths and pointers are valid, so the kind is the only reason left to
    // refuse.
    EXPECT_EQ(-17, ippsFIR_32f(aX, aY, 4, pOther));
    EXPECT_EQ(-17, ippsFIROne_32f(1, &fY, pOther));
    EXPECT_EQ(-17, ippsFIRGetTaps_32f(pOther, aY));
    EXPECT_EQ(-17, ippsFIRSetTaps_32f(aX, pOther));
    EXPECT_EQ(-17, ippsFIRGetDlyLine_32f(pOther, aY));
    EXPECT_EQ(-17, ippsFIRSetDlyLine_32f(pOther, aX));
    EXPECT_EQ(-17, ippsFIRFree_32f(pOther));
    // The refused FIR free left the IIR state intact, so its own free still accepts it.
    EXPECT_EQ(0, ippsIIRFree_32f(pIir));

    EXPECT_TRUE(SameBits(std::vector<float>(4, 9.0f).data(), aY, 4));
    EXPECT_EQ(9.0f, fY);
    // No refused call changed the valid state either: its history is still zeros and its taps are
    // the original ones.
    EXPECT_EQ(std::vector<float>(8, 0.0f), fir.DlyLine());
    std::vector<float> aGot(8);
    ASSERT_EQ(0, ippsFIRGetTaps_32f(fir.Get(), aGot.data()));
    EXPECT_EQ(aTaps, aGot);
  });
}

}  // namespace
