/*
 * Checks IIR filter states and filtering for float and 16-bit samples, mostly against a
 * double-precision model of the same recurrence. A test builds taps with known stability, lets
 * CIirState size and initialise a caller's buffer, filters a signal in place, then compares
 * samples and delay line with CReference or CBiQuadReference. The bodies run under ForEachForm,
 * where form 1 is the generic code and higher numbers are vector code. States are created inside
 * that body because the required size differs between forms. Splitting one signal over several
 * calls shows that the delay line carries all the history the next call needs.
 */
#include "dsp/filters/iir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/filters/filters_internal.h"
#include "dsp/filters/tests/filter_test_util.h"

namespace {

using Zel::Dsp::Filters::Region;
using Zel::Dsp::Test::Bits;
using Zel::Dsp::Test::CTestRandom;
using Zel::Dsp::Test::ForEachForm;
using Zel::Dsp::Test::NearPeak;
using Zel::Dsp::Test::SameBits;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The kind selects both the sample type and the meaning of n: a filter order for the first two, a
// count of second-order sections for eBiQuad16s.
enum EKind { eOrder32f, eOrder16s, eBiQuad16s };

// A caller's buffer of exactly the size the library asked for, starting
// nSkew bytes past a 16-byte boundary, and the state built in it.
class CIirState {
 public:
  CIirState() = default;
  // The destructor frees m_pHeap, so a copy would free the same block twice.
  CIirState(const CIirState&) = delete;
  CIirState& operator=(const CIirState&) = delete;
  ~CIirState() { std::free(m_pHeap); }

  // Passes pSize on unchecked, which lets the size test hand a null pointer to the library through
  // the same switch.
  int GetSize(EKind eKind, int n, int* pSize) {
    switch (eKind) {
      case eOrder32f: return ippsIIRGetStateSize_32f(n, pSize);
      case eOrder16s: return ippsIIRGetStateSize32f_16s(n, pSize);
      default: return ippsIIRGetStateSize32f_BiQuad_16s(n, pSize);
    }
  }

  // Sizes, allocates and initialises; returns Init's status. The buffer
  // starts nSkew bytes into a heap block and ends where the block ends.
  int Init(EKind eKind, const std::vector<float>& aTaps, int n, const float* pDly = nullptr,
           int nSkew = 0) {
    // Call Init once per object, since the destructor frees only the block m_pHeap points to last.
    // The size check has to be EXPECT, because gtest's ASSERT macros return without a value and do
    // not compile in a function returning int.
    int nSize = 0;
    EXPECT_EQ(0, GetSize(eKind, n, &nSize));
    m_pHeap = static_cast<uint8_t*>(std::malloc(nSize + nSkew));
    m_pBuf = m_pHeap + nSkew;
    switch (eKind) {
      case eOrder32f: return ippsIIRInit_32f(&m_pState, aTaps.data(), n, pDly, m_pBuf);
      case eOrder16s: return ippsIIRInit32f_16s(&m_pState, aTaps.data(), n, pDly, m_pBuf);
      default: return ippsIIRInit32f_BiQuad_16s(&m_pState, aTaps.data(), n, pDly, m_pBuf);
    }
  }

  IIRState_32f* Get() const { return m_pState; }
  uint8_t* Buffer() const { return m_pBuf; }
  // Regions are stored as offsets from the state record, so these two accessors need a state
  // pointer that Init has written. That includes an Init that failed with -10, which sets the
  // pointer before it looks at the divisor.
  const float* Taps() const { return Region(m_pState, m_pState->taps); }
  const float* Dly() const { return Region(m_pState, m_pState->dlyLine); }

 private:
  // Only m_pHeap is owned. m_pBuf points nSkew bytes into that block, and m_pState points at the
  // first 16-byte boundary at or after m_pBuf.
  uint8_t* m_pHeap = nullptr;
  uint8_t* m_pBuf = nullptr;
  IIRState_32f* m_pState = nullptr;
};

// ---------------------------------------------------------------------------
// Reference: the transposed direct form II in double precision, taps divided
// by a0 in double precision.
// ---------------------------------------------------------------------------
class CReference {
 public:
  // Order N: taps b0..bN, a0..aN.
  CReference(const std::vector<float>& aTaps, int nOrder, const float* pDly = nullptr)
      : m_nOrder(nOrder), m_aB(nOrder + 1), m_aA(nOrder + 1), m_aD(nOrder + 1, 0.0) {
    // The taps hold N + 1 values of b and then N + 1 of a, so a0 sits at index N + 1. For order 1
    // and taps {1, 0, 1, -0.5} that is index 2. It must not be zero here, as nothing checks it.
    const double a0 = aTaps[nOrder + 1];
    for (int k = 0; k <= nOrder; ++k) {
      m_aB[k] = aTaps[k] / a0;
      m_aA[k] = aTaps[nOrder + 1 + k] / a0;
    }
    // Only N values are loaded. m_aD has one more entry, which stays 0 so that Step can read
    // m_aD[i + 1] for the last i without a special case.
    for (int i = 0; pDly && i < nOrder; ++i) m_aD[i] = pDly[i];
  }
  // The output needs only b0 and the first delay value; the loop then prepares the delay line for
  // the next sample. It must run upwards, since entry i takes the old value of entry i + 1. With
  // taps {1, 0, 1, -0.5}, an input of 1 gives y = 1 and d0 = 0.5, and a following 0 gives y = 0.5
  // and d0 = 0.25. At order 0 the loop does not run and y is b0 times x.
  double Step(double x) {
    const double y = m_aB[0] * x + m_aD[0];
    for (int i = 0; i < m_nOrder; ++i) m_aD[i] = m_aB[i + 1] * x - m_aA[i + 1] * y + m_aD[i + 1];
    return y;
  }
  // Returns N + 1 values, the last being the constant 0, so a comparison with the library's N
  // values has to drop it.
  const std::vector<double>& Dly() const { return m_aD; }

 private:
  int m_nOrder;
  std::vector<double> m_aB, m_aA, m_aD;
};

// A cascade of biquad references.
class CBiQuadReference {
 public:
  explicit CBiQuadReference(const std::vector<float>& aTaps) {
    // Each section takes six taps, b0 b1 b2 a0 a1 a2, and is divided by its own a0. Values left
    // over after the last full six are ignored.
    for (size_t s = 0; s < aTaps.size() / 6; ++s) {
      const std::vector<float> aSec(aTaps.begin() + 6 * s, aTaps.begin() + 6 * s + 6);
      m_aSections.emplace_back(aSec, 2);
    }
  }
  double Step(double x) {
    // The output of one section is the input of the next, and it stays in double precision between
    // them.
    for (CReference& r : m_aSections) x = r.Step(x);
    return x;
  }

 private:
  std::vector<CReference> m_aSections;
};

// Polynomial product, for building higher orders from stable sections.
std::vector<float> Convolve(const std::vector<double>& a, const std::vector<double>& b) {
  // Both inputs must hold at least one coefficient, or the size would be wrong. For example {1,
  // -0.5} times {1, 0.5} gives {1, 0, -0.25}. The sum is formed in double and rounded to float
  // only on return, which is why StableTaps widens the result again after each product.
  std::vector<double> c(a.size() + b.size() - 1, 0.0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
  return std::vector<float>(c.begin(), c.end());
}

// Taps (b then a) of an order-N filter whose poles lie at radius 0.75 and
// below, from second-order sections (and one first-order one for odd N).
std::vector<float> StableTaps(int nOrder, uint32_t nSeed, float fA0 = 1.0f) {
  CTestRandom rnd(nSeed);
  std::vector<double> aB = {1.0}, aA = {1.0};
  // Each pass adds two to the order, and an odd order is completed by the first-order factor
  // below. Order 5 runs for k = 0 and 2 and then adds one more pole; order 1 skips the loop; order
  // 0 leaves both polynomials at {1}.
  for (int k = 0; k + 1 < nOrder; k += 2) {
    // A pole pair at radius r and angle w gives the denominator 1 - 2r cos(w) z^-1 + r^2 z^-2,
    // which is stable because r stays below 1.
    const double r = rnd.Uniform(0.3f, 0.75f), w = rnd.Uniform(0.1f, 3.0f);
    std::vector<float> fa = Convolve(aA, {1.0, -2 * r * std::cos(w), r * r});
    aA.assign(fa.begin(), fa.end());
    // The leading coefficient is drawn from 0.2 upwards to keep b0 away from zero, because the
    // biquad Init refuses a section whose b0 is zero. The draws inside the braces happen from left
    // to right, so a seed gives the same taps on each run.
    std::vector<float> fb = Convolve(aB, {rnd.Uniform(0.2f, 1.0f), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1)});
    aB.assign(fb.begin(), fb.end());
  }
  if (nOrder % 2) {
    std::vector<float> fa = Convolve(aA, {1.0, -rnd.Uniform(-0.75f, 0.75f)});
    aA.assign(fa.begin(), fa.end());
    std::vector<float> fb = Convolve(aB, {rnd.Uniform(0.2f, 1.0f), rnd.Uniform(-1, 1)});
    aB.assign(fb.begin(), fb.end());
  }
  std::vector<float> aTaps;
  // Scaling b and a by the same fA0 leaves the filter's response unchanged, but it makes the
  // library's division by a0 do real work.
  for (double b : aB) aTaps.push_back(static_cast<float>(b * fA0));
  for (double a : aA) aTaps.push_back(static_cast<float>(a * fA0));
  return aTaps;
}

// Feedback at lag N only (y[n] += 0.5 y[n-N] - 0.25 y[n-1]) under random
// numerator taps: stable at any order.
std::vector<float> CombTaps(int nOrder, uint32_t nSeed) {
  // The a values start at index N + 1, so a1 is at N + 2 and aN at 2N + 1. This needs an order of
  // at least 2, or the two would share one slot. The filter is stable because the feedback
  // magnitudes add up to 0.25 + 0.5 = 0.75, which is less than 1.
  std::vector<float> aTaps(2 * (nOrder + 1), 0.0f);
  CTestRandom rnd(nSeed);
  for (int k = 0; k <= nOrder; ++k) aTaps[k] = rnd.Uniform(-0.05f, 0.05f);
  aTaps[nOrder + 1] = 1;
  aTaps[nOrder + 2] = 0.25f;
  aTaps[2 * nOrder + 1] = -0.5f;
  return aTaps;
}

// K sections: shaping ones (a0 alternating 1 and 2) for a few sections; for
// many, sections whose numerator is close to the denominator, so that the
// cascade's gain stays near 1.
std::vector<float> StableBiQuads(int nNumBq, uint32_t nSeed) {
  std::vector<float> aTaps;
  CTestRandom rnd(nSeed);
  for (int s = 0; s < nNumBq; ++s) {
    // Each section has its own seed, and the a0 of 2 in odd sections would expose a division by
    // the wrong section's a0. Above 8 sections the numerator is overwritten with the denominator
    // changed by at most 0.2 percent, so b0 still cannot be zero.
    std::vector<float> aSec = StableTaps(2, nSeed + s, s % 2 ? 2.0f : 1.0f);
    if (nNumBq > 8)
      for (int k = 0; k < 3; ++k) aSec[k] = aSec[3 + k] * (1.0f + rnd.Uniform(-0.002f, 0.002f));
    aTaps.insert(aTaps.end(), aSec.begin(), aSec.end());
  }
  return aTaps;
}

// Test signals: an impulse, a step, and noise.
std::vector<float> Signal(int nWhich, int nLen) {
  std::vector<float> a(nLen, 0.0f);
  // The seed is fixed, so each call for noise of the same length returns the same samples. Values
  // of nWhich other than 0 and 1 select the noise.
  CTestRandom rnd(77);
  for (int i = 0; i < nLen; ++i) a[i] = nWhich == 0 ? (i == 0) : nWhich == 1 ? 1.0f : rnd.Uniform(-1, 1);
  return a;
}

// Calls fn(pos, len) over [0, nTotal) in blocks of the given pattern
// (repeated), or in one block for an empty pattern.
template <typename TFn>
void InBlocks(const std::vector<int>& aPattern, int nTotal, TFn fn) {
  // The last block is cut to what remains. The pattern {511, 512} over 2500 samples gives 511,
  // 512, 511, 512 and then 454. Pattern entries must be positive, otherwise nPos would never
  // advance. An ASSERT failing inside fn ends only that call of fn, and the remaining blocks still
  // run.
  if (aPattern.empty()) return fn(0, nTotal);
  for (int nPos = 0, k = 0; nPos < nTotal; ++k) {
    const int nLen = std::min(aPattern[k % aPattern.size()], nTotal - nPos);
    fn(nPos, nLen);
    nPos += nLen;
  }
}
// The empty pattern comes first on purpose: the output of the single call is kept and the later
// splits are compared with it bit for bit in the generic form.
const std::vector<std::vector<int>> kSplits = {{}, {1}, {3}, {1000}, {511, 512}};

// ---------------------------------------------------------------------------
// State sizes and layout
// ---------------------------------------------------------------------------

TEST(IirStateTest, SizesOfEveryKind) {
  // The sizes include room to move the record up to a 16-byte boundary. In the generic form order
  // 2 asks for 112 bytes: the region test below finds its five taps at offset 48 and its three
  // delay values at 80, ending at 92, and up to 15 bytes may be skipped in front.
  const struct { EKind eKind; int n; int nGeneric, nVector; } aCases[] = {
      {eOrder32f, 0, 96, 4296},   {eOrder32f, 1, 96, 4328},   {eOrder32f, 2, 112, 4376},
      {eOrder32f, 4, 144, 4472},  {eOrder16s, 0, 96, 8392},   {eOrder16s, 2, 112, 8472},
      {eBiQuad16s, 1, 112, 8504}, {eBiQuad16s, 2, 128, 8680}, {eBiQuad16s, 3, 160, 8872},
  };
  ForEachForm([&](int nForm) {
    CIirState st;
    for (const auto& c : aCases) {
      SCOPED_TRACE(testing::Message() << "kind " << c.eKind << " n " << c.n);
      int nSize = -1;
      ASSERT_EQ(0, st.GetSize(c.eKind, c.n, &nSize));
      EXPECT_EQ(nForm == 1 ? c.nGeneric : c.nVector, nSize);
    }
    int nSize = 12345;
    for (EKind eKind : {eOrder32f, eOrder16s, eBiQuad16s}) {
      EXPECT_EQ(-8, st.GetSize(eKind, 2, nullptr));
      EXPECT_EQ(-25, st.GetSize(eKind, -1, &nSize));
      // A state beyond 2^31 - 1 bytes is refused, not wrapped.
      EXPECT_EQ(-25, st.GetSize(eKind, INT32_MAX / 4, &nSize));
    }
    // Zero is a valid order, a plain gain, but not a valid number of sections.
    EXPECT_EQ(-25, st.GetSize(eBiQuad16s, 0, &nSize));
    EXPECT_EQ(0, st.GetSize(eOrder32f, 0, &nSize));
  });
}

TEST(IirStateTest, RegionsOfEveryKindFromAnyBufferAddress) {
  // Offsets from the record of taps, delay line, splat rows, look-ahead
  // rows, section rows, work and conversion buffers (0: none).
  const struct { EKind eKind; int n; int32_t aOff[7]; bool bVector; } aCases[] = {
      {eOrder32f, 2, {48, 80, 0, 0, 0, 0, 0}, false},
      {eOrder32f, 2, {48, 80, 96, 144, 0, 224, 0}, true},
      {eOrder16s, 2, {48, 80, 96, 144, 0, 224, 4320}, true},
      {eBiQuad16s, 1, {48, 80, 0, 0, 0, 0, 0}, false},
      {eBiQuad16s, 1, {48, 80, 96, 144, 224, 256, 4352}, true},
  };
  ForEachForm([&](int nForm) {
    for (const auto& c : aCases) {
      // The generic layout is expected in form 1 and the vector layout in the others, so each form
      // checks only its own rows.
      if (c.bVector != (nForm > 1)) continue;
      for (int nSkew : {0, 1, 8, 15}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.eKind << " skew " << nSkew);
        CIirState st;
        const std::vector<float> aTaps = c.eKind == eBiQuad16s ? StableBiQuads(c.n, 5) : StableTaps(c.n, 5);
        ASSERT_EQ(0, st.Init(c.eKind, aTaps, c.n, nullptr, nSkew));
        const uintptr_t nRecord = reinterpret_cast<uintptr_t>(st.Get());
        EXPECT_EQ(0u, nRecord % 16);
        const uintptr_t nBuf = reinterpret_cast<uintptr_t>(st.Buffer());
        // The number of bytes skipped to reach the boundary. An address ending in 1 skips 15; for
        // an aligned one the outer remainder turns 16 into 0.
        EXPECT_EQ((16 - nBuf % 16) % 16, nRecord - nBuf);
        const IIRState_32f& s = *st.Get();
        const int32_t aGot[7] = {s.taps, s.dlyLine, s.tapsSplat, s.blockCoeffs, s.bqRows, s.workBuf, s.convBuf};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(c.aOff[i], aGot[i]) << "region " << i;
        EXPECT_EQ(c.eKind == eBiQuad16s ? 2 * c.n : c.n, s.dlyLen);
        EXPECT_EQ(c.eKind == eBiQuad16s ? c.n : 0, s.numBq);
        EXPECT_EQ(0, s.ownsMemory);
        // Filtering stays inside the buffer (the sanitiser watches its end).
        std::vector<int16_t> aSig(2000, 1000);
        // aSig holds 16-bit samples, and the 16-bit call refuses a float state with -17, so only
        // the other two kinds are run here.
        if (c.eKind != eOrder32f) {
          EXPECT_EQ(0, ippsIIR32f_16s_ISfs(aSig.data(), 2000, st.Get(), 0));
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Taps and delay line
// ---------------------------------------------------------------------------

TEST(IirStateTest, TapsAreStoredDividedByA0) {
  ForEachForm([](int) {
    CIirState one, neg, bq;
    ASSERT_EQ(0, one.Init(eOrder32f, {3, 5, 1, -0.25f}, 1));
    EXPECT_TRUE(SameBits(std::vector<float>{3, 5, -0.25f}.data(), one.Taps(), 3));
    // The stored taps leave out a0, which is 1 after the division: 2N + 1 values for order N and
    // five per section for biquads. Here 3, 5 and 1 divided by -2 give -1.5, -2.5 and -0.5. The
    // inputs are chosen so that the quotients are exact and can be compared by bits.
    ASSERT_EQ(0, neg.Init(eOrder16s, {3, 5, -2, 1}, 1));
    EXPECT_TRUE(SameBits(std::vector<float>{-1.5f, -2.5f, -0.5f}.data(), neg.Taps(), 3));
    ASSERT_EQ(0, bq.Init(eBiQuad16s, {2, 4, 2, 2, 1, 0.5f, 1, 0, 0, 1, 0, 0}, 2));
    EXPECT_TRUE(SameBits(std::vector<float>{1, 2, 1, 0.5f, 0.25f, 1, 0, 0, 0, 0}.data(), bq.Taps(), 10));
  });
}

TEST(IirStateTest, ZeroOrNanDivisorIsRefused) {
  ForEachForm([](int) {
    for (float fBad : {0.0f, -0.0f, kNaN}) {
      SCOPED_TRACE(fBad);
      CIirState st;
      const float aDly[2] = {0.5f, 0.25f};
      EXPECT_EQ(-10, st.Init(eOrder32f, {1, 2, 3, fBad, 1, 1}, 2, aDly));
      // The state pointer and the delay line are already written.
      ASSERT_NE(nullptr, st.Get());
      EXPECT_TRUE(SameBits(aDly, st.Dly(), 2));
      CIirState good;
      ASSERT_EQ(0, good.Init(eOrder32f, {1, 0, 1, -0.5f}, 1));
      // a0 of a first-order filter is at index 2. In contrast to Init, a refused SetTaps must
      // leave the old taps in use.
      const std::vector<float> aBad = {7, 7, fBad, 7};
      EXPECT_EQ(-10, ippsIIRSetTaps_32f(aBad.data(), good.Get()));
      EXPECT_TRUE(SameBits(std::vector<float>{1, 0, -0.5f}.data(), good.Taps(), 3));
      // A biquad section with a zero a0 or b0: earlier sections already stored.
      for (int nField : {0, 3}) {
        std::vector<float> aTaps = {2, 4, 2, 2, 1, 0.5f, 1, 0, 0, 1, 0, 0};
        // The second section starts at index 6, so fields 0 and 3 are its b0 and a0. The first
        // section is valid, and its five quotients must be there after the failure.
        aTaps[6 + nField] = fBad;
        CIirState bq;
        EXPECT_EQ(-10, bq.Init(eBiQuad16s, aTaps, 2));
        EXPECT_TRUE(SameBits(std::vector<float>{1, 2, 1, 0.5f, 0.25f}.data(), bq.Taps(), 5));
      }
    }
  });
}

TEST(IirStateTest, DelayLineRoundTripsAndClears) {
  ForEachForm([](int) {
    // The negative zero shows that the values are copied bit for bit, since an ordinary comparison
    // would accept a positive zero in its place.
    const float aDly[4] = {1.5f, -2, 3, -0.0f};
    CIirState st, z, bq;
    ASSERT_EQ(0, st.Init(eOrder32f, StableTaps(4, 1), 4, aDly));
    // The fifth element is a guard: reading the delay line of an order-4 filter must write four
    // values and leave the 9 alone.
    float aOut[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(0, ippsIIRGetDlyLine_32f(st.Get(), aOut));
    EXPECT_TRUE(SameBits(aDly, aOut, 4));
    EXPECT_EQ(9.0f, aOut[4]);
    EXPECT_EQ(0u, Bits(st.Dly()[4]));  // the trailing value after d(N-1)
    ASSERT_EQ(0, ippsIIRSetDlyLine_32f(st.Get(), nullptr));
    ASSERT_EQ(0, ippsIIRGetDlyLine_32f(st.Get(), aOut));
    EXPECT_TRUE(SameBits(std::vector<float>(4, 0.0f).data(), aOut, 4));
    ASSERT_EQ(0, ippsIIRSetDlyLine_32f(st.Get(), aDly));
    ASSERT_EQ(0, ippsIIRGetDlyLine_32f(st.Get(), aOut));
    EXPECT_TRUE(SameBits(aDly, aOut, 4));
    // Order 0: nothing to copy, still success.
    ASSERT_EQ(0, z.Init(eOrder32f, {2, 4}, 0));
    EXPECT_EQ(0, ippsIIRSetDlyLine_32f(z.Get(), aDly));
    EXPECT_EQ(0, ippsIIRGetDlyLine_32f(z.Get(), aOut));
    // Biquad: 2K values, d0 d1 per section; null gives zeros.
    ASSERT_EQ(0, bq.Init(eBiQuad16s, StableBiQuads(2, 3), 2, aDly));
    ASSERT_EQ(0, ippsIIRGetDlyLine32f_16s(bq.Get(), aOut));
    EXPECT_TRUE(SameBits(aDly, aOut, 4));
    CIirState bq0;
    ASSERT_EQ(0, bq0.Init(eBiQuad16s, StableBiQuads(2, 3), 2));
    ASSERT_EQ(0, ippsIIRGetDlyLine32f_16s(bq0.Get(), aOut));
    EXPECT_TRUE(SameBits(std::vector<float>(4, 0.0f).data(), aOut, 4));
  });
}

TEST(IirStateTest, RefusedArgumentsAndKinds) {
  ForEachForm([](int) {
    CIirState f32, f16, bq;
    ASSERT_EQ(0, f32.Init(eOrder32f, StableTaps(2, 9), 2));
    ASSERT_EQ(0, f16.Init(eOrder16s, StableTaps(2, 9), 2));
    ASSERT_EQ(0, bq.Init(eBiQuad16s, StableBiQuads(1, 9), 1));
    const std::vector<float> aTaps = StableTaps(2, 9);
    float aF[4] = {1, 2, 3, 4}, fOut = 7;
    int16_t aS[4] = {1, 2, 3, 4};
    IIRState_32f* pOut = nullptr;
    uint8_t aBuf[256];

    EXPECT_EQ(-8, ippsIIRInit_32f(nullptr, aTaps.data(), 2, nullptr, aBuf));
    EXPECT_EQ(-8, ippsIIRInit32f_16s(&pOut, nullptr, 2, nullptr, aBuf));
    EXPECT_EQ(-8, ippsIIRInit32f_BiQuad_16s(&pOut, aTaps.data(), 1, nullptr, nullptr));
    EXPECT_EQ(-25, ippsIIRInit_32f(&pOut, aTaps.data(), -1, nullptr, aBuf));
    EXPECT_EQ(-25, ippsIIRInit32f_16s(&pOut, aTaps.data(), INT32_MAX, nullptr, aBuf));
    EXPECT_EQ(-25, ippsIIRInit32f_BiQuad_16s(&pOut, aTaps.data(), 0, nullptr, aBuf));
    // These refusals come before anything is written, so the state pointer stays null. A zero
    // divisor is found later, when the pointer has already been set.
    EXPECT_EQ(nullptr, pOut);

    EXPECT_EQ(-8, ippsIIR_32f_I(nullptr, 4, f32.Get()));
    EXPECT_EQ(-8, ippsIIR_32f_I(aF, 4, nullptr));
    EXPECT_EQ(-6, ippsIIR_32f_I(aF, 0, f16.Get()));  // length before kind
    EXPECT_EQ(-6, ippsIIR32f_16s_ISfs(aS, -3, f32.Get(), 0));
    EXPECT_EQ(-8, ippsIIROne_32f(1, nullptr, f32.Get()));
    EXPECT_EQ(-8, ippsIIRSetTaps_32f(nullptr, f32.Get()));
    EXPECT_EQ(-8, ippsIIRGetDlyLine_32f(f32.Get(), nullptr));
    EXPECT_EQ(-8, ippsIIRSetDlyLine_32f(nullptr, aF));
    EXPECT_EQ(-8, ippsIIRFree_32f(nullptr));
    EXPECT_EQ(-8, ippsIIRFree32f_16s(nullptr));

    // Order-N and biquad 16-bit states share one set of rules: the float functions answer -17 for
    // both, and the 16-bit Free accepts both.
    for (IIRState_32f* p16 : {f16.Get(), bq.Get()}) {
      EXPECT_EQ(-17, ippsIIR_32f_I(aF, 4, p16));
      EXPECT_EQ(-17, ippsIIROne_32f(1, &fOut, p16));
      EXPECT_EQ(-17, ippsIIRSetTaps_32f(aTaps.data(), p16));
      EXPECT_EQ(-17, ippsIIRSetDlyLine_32f(p16, aF));
      EXPECT_EQ(-17, ippsIIRGetDlyLine_32f(p16, aF));
      EXPECT_EQ(-17, ippsIIRFree_32f(p16));
      EXPECT_EQ(0, ippsIIRFree32f_16s(p16));
    }
    EXPECT_EQ(-17, ippsIIR32f_16s_ISfs(aS, 4, f32.Get(), 0));
    EXPECT_EQ(-17, ippsIIRGetDlyLine32f_16s(f32.Get(), aF));
    EXPECT_EQ(-17, ippsIIRFree32f_16s(f32.Get()));
    // Freeing a state that lives in a caller's buffer reports success but must leave the memory
    // alone. The delay line of f32 is read again below, and CIirState frees the heap block itself.
    EXPECT_EQ(0, ippsIIRFree_32f(f32.Get()));
    // Refused calls changed nothing.
    EXPECT_TRUE(SameBits(std::vector<float>{1, 2, 3, 4}.data(), aF, 4));
    EXPECT_EQ(7.0f, fOut);
    EXPECT_EQ(1, aS[0]);
    EXPECT_EQ(4, aS[3]);
    EXPECT_TRUE(SameBits(std::vector<float>{0, 0}.data(), f32.Dly(), 2));
  });
}

// ---------------------------------------------------------------------------
// Filtering float samples
// ---------------------------------------------------------------------------

TEST(IirFilterTest, FirstOrderImpulse) {
  ForEachForm([](int) {
    CIirState st;
    ASSERT_EQ(0, st.Init(eOrder32f, {1, 0, 1, -0.5f}, 1));
    float a[4] = {1, 0, 0, 0};
    ASSERT_EQ(0, ippsIIR_32f_I(a, 4, st.Get()));
    EXPECT_TRUE(SameBits(std::vector<float>{1, 0.5f, 0.25f, 0.125f}.data(), a, 4));
    // The delay line holds what the next zero input would put out, half of the last output: 0.5 *
    // 0.125 = 0.0625. The values are powers of two, so the comparisons can be exact.
    EXPECT_EQ(0.0625f, st.Dly()[0]);
    CIirState half;
    ASSERT_EQ(0, half.Init(eOrder32f, {2, 4}, 0));
    float b[5] = {1, -3, 8, 0.5f, 6};
    ASSERT_EQ(0, ippsIIR_32f_I(b, 5, half.Get()));
    EXPECT_TRUE(SameBits(std::vector<float>{0.5f, -1.5f, 4, 0.25f, 3}.data(), b, 5));
  });
}

// Impulse, step and noise through filters of several orders, in one call and
// split into blocks, against the double-precision reference. In the generic
// form every split gives the same bits; the vector forms agree within
// rounding. Lengths cross the 1024-sample pieces and the block threshold.
TEST(IirFilterTest, FloatOutputAgainstReferenceInAnyBlocks) {
  const int kLen = 2500;
  ForEachForm([&](int nForm) {
    for (int nOrder : {1, 2, 3, 4, 5, 7, 12}) {
      // Odd orders use an a0 of 1 and even ones -3, so both the trivial division and one with a
      // sign change are covered.
      const std::vector<float> aTaps = StableTaps(nOrder, 100 + nOrder, nOrder % 2 ? 1.0f : -3.0f);
      std::vector<float> aDly0(nOrder);
      CTestRandom rnd(nOrder);
      for (float& d : aDly0) d = rnd.Uniform(-1, 1);
      for (int nSignal = 0; nSignal < 3; ++nSignal) {
        SCOPED_TRACE(testing::Message() << "order " << nOrder << " signal " << nSignal);
        const std::vector<float> aX = Signal(nSignal, kLen);
        CReference ref(aTaps, nOrder, aDly0.data());
        std::vector<double> aRef(kLen);
        for (int i = 0; i < kLen; ++i) aRef[i] = ref.Step(aX[i]);
        std::vector<float> aFirst, aFirstDly(nOrder + 1);
        for (const std::vector<int>& aSplit : kSplits) {
          CIirState st;
          ASSERT_EQ(0, st.Init(eOrder32f, aTaps, nOrder, aDly0.data()));
          std::vector<float> aY = aX;
          InBlocks(aSplit, kLen, [&](int nPos, int nLen) {
            ASSERT_EQ(0, ippsIIR_32f_I(aY.data() + nPos, nLen, st.Get()));
          });
          EXPECT_TRUE(NearPeak(aRef, aY.data(), nForm == 1 ? 1e-6 : 2e-5));
          // One element more than the order, since the library writes N values and the reference's
          // trailing zero is left out of the comparison.
          std::vector<float> aDly(nOrder + 1, 5.0f);
          ASSERT_EQ(0, ippsIIRGetDlyLine_32f(st.Get(), aDly.data()));
          EXPECT_TRUE(NearPeak(std::vector<double>(ref.Dly().begin(), ref.Dly().end() - 1), aDly.data(),
                                    nForm == 1 ? 1e-6 : 2e-5));
          EXPECT_EQ(0u, Bits(st.Dly()[nOrder]));
          if (aFirst.empty()) {
            aFirst = aY;
            aFirstDly = aDly;
          } else if (nForm == 1) {
            EXPECT_TRUE(SameBits(aFirst.data(), aY.data(), kLen));
            EXPECT_TRUE(SameBits(aFirstDly.data(), aDly.data(), nOrder));
          }
        }
      }
    }
  });
}

TEST(IirFilterTest, SingleSamplesContinueTheBlocks) {
  ForEachForm([](int nForm) {
    const int nOrder = 5, kLen = 1500;
    const std::vector<float> aTaps = StableTaps(nOrder, 31);
    const std::vector<float> aX = Signal(2, kLen);
    CIirState whole, mixed;
    ASSERT_EQ(0, whole.Init(eOrder32f, aTaps, nOrder));
    ASSERT_EQ(0, mixed.Init(eOrder32f, aTaps, nOrder));
    std::vector<float> aWhole = aX, aMixed = aX;
    ASSERT_EQ(0, ippsIIR_32f_I(aWhole.data(), kLen, whole.Get()));
    for (int nPos = 0; nPos < kLen;) {
      // Mixes both entry points on one state. The positions start 0, 1, 202, 408, 409: a single
      // sample at 0, blocks of 201 and 206, then a single sample again because 408 is divisible by
      // 3.
      if (nPos % 3 == 0) {
        ASSERT_EQ(0, ippsIIROne_32f(aX[nPos], &aMixed[nPos], mixed.Get()));
        ++nPos;
      } else {
        const int nLen = std::min(kLen - nPos, 200 + nPos % 7);
        ASSERT_EQ(0, ippsIIR_32f_I(aMixed.data() + nPos, nLen, mixed.Get()));
        nPos += nLen;
      }
    }
    if (nForm == 1)
      EXPECT_TRUE(SameBits(aWhole.data(), aMixed.data(), kLen));
    else
      EXPECT_TRUE(NearPeak(std::vector<double>(aWhole.begin(), aWhole.end()), aMixed.data(), 1e-5));
  });
}

TEST(IirFilterTest, RunningSumIsExactOnEveryPath) {
  // b = 1, a = (1, -1): every look-ahead weight is 1, and sums of small whole
  // numbers are exact, so the block and sample paths agree bit for bit.
  ForEachForm([](int) {
    for (int nLen : {4, 5, 9, 1024, 1027}) {
      CIirState st;
      ASSERT_EQ(0, st.Init(eOrder32f, {1, 0, 1, -1}, 1));
      std::vector<float> a(nLen);
      float fSum = 0;
      std::vector<float> aExpect(nLen);
      // Fills the input and the expected running sum in one pass. The inputs cycle through -3 to 3
      // and cancel after seven samples, so the sum stays between -6 and 0 and no rounding can
      // occur.
      for (int i = 0; i < nLen; ++i) aExpect[i] = fSum += (a[i] = static_cast<float>(i % 7 - 3));
      ASSERT_EQ(0, ippsIIR_32f_I(a.data(), nLen, st.Get()));
      EXPECT_TRUE(SameBits(aExpect.data(), a.data(), nLen)) << nLen;
    }
  });
}

TEST(IirFilterTest, LongOrdersAndReplacedTaps) {
  // Order 200 over 2500 samples: pieces of 1024 and 1024 take the block
  // method, the last of 452 the sample path; order 300 always the sample
  // path.
  ForEachForm([](int nForm) {
    for (int nOrder : {200, 300}) {
      SCOPED_TRACE(nOrder);
      const std::vector<float> aTaps = CombTaps(nOrder, nOrder);
      CIirState st;
      ASSERT_EQ(0, st.Init(eOrder32f, aTaps, nOrder));
      const int kLen = 2500;
      const std::vector<float> aX = Signal(2, kLen);
      CReference ref(aTaps, nOrder);
      std::vector<double> aRef(kLen);
      for (int i = 0; i < kLen; ++i) aRef[i] = ref.Step(aX[i]);
      std::vector<float> aY = aX;
      ASSERT_EQ(0, ippsIIR_32f_I(aY.data(), kLen, st.Get()));
      EXPECT_TRUE(NearPeak(aRef, aY.data(), nForm == 1 ? 1e-6 : 1e-5));
      // New taps take over from the next sample on the old delay line.
      std::vector<float> aNew = aTaps;
      // Only b0 to bN change; a0 stays 1 and the feedback is kept, so the filter remains stable.
      for (int k = 0; k <= nOrder; ++k) aNew[k] *= -2.0f;
      ASSERT_EQ(0, ippsIIRSetTaps_32f(aNew.data(), st.Get()));
      std::vector<float> aDly(nOrder);
      ASSERT_EQ(0, ippsIIRGetDlyLine_32f(st.Get(), aDly.data()));
      // The second reference starts from the library's own delay line rather than from ref, so
      // rounding differences of the first run do not count against the second.
      CReference ref2(aNew, nOrder, aDly.data());
      std::vector<double> aRef2(1100);
      std::vector<float> aY2(aX.begin(), aX.begin() + 1100);
      for (int i = 0; i < 1100; ++i) aRef2[i] = ref2.Step(aY2[i]);
      ASSERT_EQ(0, ippsIIR_32f_I(aY2.data(), 1100, st.Get()));
      EXPECT_TRUE(NearPeak(aRef2, aY2.data(), nForm == 1 ? 1e-6 : 1e-5));
    }
  });
}

// ---------------------------------------------------------------------------
// Filtering 16-bit samples
// ---------------------------------------------------------------------------

TEST(IirFilterTest, SixteenBitRoundingAndSaturation) {
  // The output y of a one-tap filter (the tap times an input of 1), scaled
  // by 2^-sf: the generic form rounds halves away from zero, the vector
  // forms to even; both saturate.
  const struct { float fY; int nSf; int16_t nGeneric, nVector; } aCases[] = {
      {2.5f, 0, 3, 2},          {-2.5f, 0, -3, -2},         {3.5f, 0, 4, 4},
      {2.49f, 0, 2, 2},         {5, 1, 3, 2},               {-5, 1, -3, -2},
      {7, 1, 4, 4},             {3, -1, 6, 6},              {3000, -4, 32767, 32767},
      {-3000, -4, -32768, -32768}, {32767.5f, 0, 32767, 32767}, {-32768.5f, 0, -32768, -32768},
      {3e9f, 0, 32767, 32767},  {-3e9f, 0, -32768, -32768}, {kNaN, 0, -32768, -32768},
      {30000, 127, 0, 0},       {1, -127, 32767, 32767},    {-0.4f, 0, 0, 0},
  };
  ForEachForm([&](int nForm) {
    for (const auto& c : aCases) {
      SCOPED_TRACE(testing::Message() << c.fY << " sf " << c.nSf);
      const int16_t nExpect = nForm == 1 ? c.nGeneric : c.nVector;
      // Order 0, and a one-section biquad on both its paths (1 sample, 9).
      CIirState order0, bq;
      // With an input of 1 and a0 of 1 the tap itself is the unscaled output. For example a tap of
      // 5 with scale factor 1 becomes 2.5, which is 3 in the generic form and 2 in the vector
      // forms.
      ASSERT_EQ(0, order0.Init(eOrder16s, {c.fY, 1}, 0));
      const std::vector<float> aSec = {c.fY, 0, 0, 1, 0, 0};
      // A NaN b0 makes the biquad Init fail with -10, so NaN is tested with the order-0 filter
      // only.
      if (!std::isnan(c.fY)) {
        ASSERT_EQ(0, bq.Init(eBiQuad16s, aSec, 1));
      }
      // The section has no taps besides b0, so its delay line stays at zero and the second length
      // is not affected by the first.
      for (int nLen : {1, 9}) {
        std::vector<int16_t> a(nLen, 1);
        ASSERT_EQ(0, ippsIIR32f_16s_ISfs(a.data(), nLen, order0.Get(), c.nSf));
        for (int16_t v : a) EXPECT_EQ(nExpect, v);
        if (std::isnan(c.fY)) continue;
        std::vector<int16_t> b(nLen, 1);
        ASSERT_EQ(0, ippsIIR32f_16s_ISfs(b.data(), nLen, bq.Get(), c.nSf));
        for (int16_t v : b) EXPECT_EQ(nExpect, v);
      }
    }
    CIirState st;
    ASSERT_EQ(0, st.Init(eOrder16s, {1, 1}, 0));
    int16_t a[2] = {5, 6};
    // Scale factors of 127 and -127 are accepted in the table above; one step further either way
    // is refused and the samples keep their values.
    EXPECT_EQ(-13, ippsIIR32f_16s_ISfs(a, 2, st.Get(), 128));
    EXPECT_EQ(-13, ippsIIR32f_16s_ISfs(a, 2, st.Get(), -128));
    EXPECT_EQ(5, a[0]);
    EXPECT_EQ(6, a[1]);
  });
}

// 16-bit samples through order-N and biquad filters, in one call and in
// blocks, against the reference scaled, saturated and rounded; the delay
// line keeps the unscaled values.
TEST(IirFilterTest, SixteenBitOutputAgainstReferenceInAnyBlocks) {
  const int kLen = 3000;
  std::vector<int16_t> aX(kLen);
  CTestRandom rnd(5);
  for (int16_t& x : aX) x = static_cast<int16_t>(rnd.Sample() / 64);
  ForEachForm([&](int nForm) {
    const struct { EKind eKind; int n; int nSf; } aFilters[] = {
        {eOrder16s, 1, 0}, {eOrder16s, 2, 1}, {eOrder16s, 6, -1}, {eOrder16s, 300, -3},
        {eBiQuad16s, 1, 0}, {eBiQuad16s, 3, 2}, {eBiQuad16s, 300, 0},
    };
    for (const auto& f : aFilters) {
      SCOPED_TRACE(testing::Message() << "kind " << f.eKind << " n " << f.n);
      // Order 300 uses the comb taps, whose stability does not depend on the order, instead of a
      // product of 150 random sections.
      const std::vector<float> aTaps = f.eKind == eBiQuad16s ? StableBiQuads(f.n, 40 + f.n)
                                       : f.n > 100           ? CombTaps(f.n, 40)
                                                             : StableTaps(f.n, 40 + f.n);
      std::vector<double> aRef(kLen);
      double dPeak = 0;
      {
        // Both references are built for each filter but only the matching one is stepped. For
        // biquads the unused one gets order 2, which reads just the first six taps.
        CReference ref(aTaps, f.eKind == eBiQuad16s ? 2 : f.n);
        CBiQuadReference bqRef(aTaps);
        for (int i = 0; i < kLen; ++i) {
          // A positive scale factor divides and a negative one multiplies: 2 takes a quarter of y,
          // -1 doubles it. The reference is clamped like the output but not rounded.
          const double y = std::ldexp(f.eKind == eBiQuad16s ? bqRef.Step(aX[i]) : ref.Step(aX[i]), -f.nSf);
          aRef[i] = std::min(32767.0, std::max(-32768.0, y));
          dPeak = std::max(dPeak, std::fabs(aRef[i]));
        }
      }
      // Rounding to a whole number may cost 0.5; the rest allows for float arithmetic in
      // proportion to the peak. At a peak of 32767 the limit is about 0.53 for the generic form
      // and 1.16 for the vector forms.
      const double dTol = 0.5 + (nForm == 1 ? 1e-6 : 2e-5) * dPeak;
      std::vector<int16_t> aFirst;
      std::vector<float> aFirstDly;
      // The pattern {999, 2000} covers 2999 of the 3000 samples and so ends with a call for a
      // single sample.
      for (const std::vector<int>& aSplit : {std::vector<int>{}, {1}, {999, 2000}, {511, 512}}) {
        CIirState st;
        ASSERT_EQ(0, st.Init(f.eKind, aTaps, f.n));
        std::vector<int16_t> aY = aX;
        InBlocks(aSplit, kLen, [&](int nPos, int nLen) {
          ASSERT_EQ(0, ippsIIR32f_16s_ISfs(aY.data() + nPos, nLen, st.Get(), f.nSf));
        });
        for (int i = 0; i < kLen; ++i) ASSERT_LE(std::fabs(aY[i] - aRef[i]), dTol) << "sample " << i;
        // dlyLen is the order, or twice the number of sections, which is exactly how many values
        // the call writes.
        std::vector<float> aDly(st.Get()->dlyLen);
        ASSERT_EQ(0, ippsIIRGetDlyLine32f_16s(st.Get(), aDly.data()));
        if (aFirst.empty()) {
          aFirst = aY;
          aFirstDly = aDly;
        } else if (nForm == 1) {
          EXPECT_EQ(aFirst, aY);
          EXPECT_TRUE(SameBits(aFirstDly.data(), aDly.data(), aDly.size()));
        }
        // The zero after the last delay value is checked for order-N states only. In a biquad
        // state index n falls among the 2n values in use.
        if (f.eKind == eOrder16s) {
          EXPECT_EQ(0u, Bits(st.Dly()[f.n]));
        }
      }
    }
  });
}

}  // namespace
