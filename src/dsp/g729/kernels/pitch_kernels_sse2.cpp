// The pitch analysis kernels, form 3 (SSE2): the excitation interpolation of
// the adaptive codebook, the even-sample lag search of the open-loop pitch
// and the backward-filtered target. Every sum here is one the plain bodies
// form modulo 2^32 or one that provably stays within 32 bits, so pmaddwd,
// which wraps its one overflowing case (two products of -32768 squared) the
// same way, gives the same bits.

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/kernels/sse2_support.h"

namespace Zel::Dsp::Form3 {
namespace {

// Beyond this magnitude a partial sum of the standard's accumulation can
// pass -2^31 and be clamped: the taps of a phase add up to at most 59398,
// and 18078 times that, doubled, passes 2^31.
constexpr int16_t kQuietLimit = 18077;

}  // namespace

void G729AdaptiveVectorKernel(int16_t* pExc, int nStart, int nPhase) {
  int16_t b1[10], b2[10];
  Form1::G729AdaptiveVectorTaps(nPhase, b1, b2);
  // Each tap pairs the backward sample with the forward one, so one pmaddwd
  // forms both products of four outputs.
  __m128i anTap[10];
  for (int i = 0; i < 10; ++i)
    anTap[i] = PairOf(b1[i], b2[i]);
  const __m128i nLimit = _mm_set1_epi16(kQuietLimit), nLimitNeg = _mm_set1_epi16(-kQuietLimit);
  const __m128i nRound = _mm_set1_epi32(0x4000);
  // Eight outputs at a time. An output reads samples at most 8 + 9 places
  // past its block's start minus the lag, and lags are at least 18, so a
  // block never reads what it writes.
  for (int n = 0; n < 40; n += 8) {
    const int a = nStart + n;
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    __m128i nMax = _mm_set1_epi16(-32768), nMin = _mm_set1_epi16(32767);
    for (int i = 0; i < 10; ++i) {
      const __m128i x1 = LoadU(pExc + a - i), x2 = LoadU(pExc + a + 1 + i);
      nMax = _mm_max_epi16(nMax, _mm_max_epi16(x1, x2));
      nMin = _mm_min_epi16(nMin, _mm_min_epi16(x1, x2));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(x1, x2), anTap[i]));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(x1, x2), anTap[i]));
    }
    const __m128i nLoud = _mm_or_si128(_mm_cmpgt_epi16(nMax, nLimit), _mm_cmplt_epi16(nMin, nLimitNeg));
    if (_mm_movemask_epi8(nLoud)) {
      // Loud samples nearby: the plain rule, sample by sample.
      for (int k = 0; k < 8; ++k) pExc[154 + n + k] = Form1::G729AdaptiveVectorSample(pExc, a + k, b1, b2);
      continue;
    }
    // (2 sum + 2^15) >> 16 is (sum + 2^14) >> 15; the low 16 bits kept.
    lo = _mm_srai_epi32(_mm_add_epi32(lo, nRound), 15);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, nRound), 15);
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pExc + 154 + n), _mm_packs_epi32(lo, hi));
  }
}

void G729EvenLagMaxKernel(const int16_t* pW, int nLo, int nHi, int nStep, int32_t* pBest, int32_t* pLag) {
  // The even samples with the odd ones zeroed: every pair product then
  // holds one term.
  const __m128i nEven = _mm_set1_epi32(0xFFFF);
  __m128i anEven[10];
  for (int v = 0; v < 10; ++v) anEven[v] = _mm_and_si128(LoadU(pW + 8 * v), nEven);
  int32_t nBest = INT32_MIN, nLag = 0;
  for (int t = nLo; t <= nHi; t += nStep) {
    const int16_t* p = pW - t;
    __m128i s = _mm_madd_epi16(anEven[0], LoadU(p));
    for (int v = 1; v < 10; ++v) s = _mm_add_epi32(s, _mm_madd_epi16(anEven[v], LoadU(p + 8 * v)));
    const int32_t c = HorizontalSum(s);
    if (c > nBest) {
      nBest = c;
      nLag = t;
    }
  }
  *pBest = nBest;
  *pLag = nLag;
}

void G729CrossCorrNormMKernel(const int16_t* pImpulse, const int16_t* pTarget, int16_t* pDst, int nLen) {
  constexpr int kMax = 64;
  if (nLen > kMax) {
    Form1::G729CrossCorrNormMKernel(pImpulse, pTarget, pDst, nLen);
    return;
  }
  // Eight sums at a time, over the taps two at a time: both vectors padded
  // with zeros, so that every loop runs whole and the terms past the end add
  // nothing.
  // Copied in whole vectors where they can be: a vector read soon after
  // narrower writes to the same place waits for them to reach the cache.
  alignas(16) int16_t h[kMax + 8], x[2 * kMax + 16];
  const __m128i nZero = _mm_setzero_si128();
  for (int j = 0; j < kMax + 8; j += 8) _mm_store_si128(reinterpret_cast<__m128i*>(h + j), nZero);
  for (int j = 0; j < 2 * kMax + 16; j += 8) _mm_store_si128(reinterpret_cast<__m128i*>(x + j), nZero);
  int j = 0;
  for (; j + 8 <= nLen; j += 8) {
    _mm_store_si128(reinterpret_cast<__m128i*>(h + j), LoadU(pImpulse + j));
    _mm_store_si128(reinterpret_cast<__m128i*>(x + j), LoadU(pTarget + j));
  }
  for (; j < nLen; ++j) {
    h[j] = pImpulse[j];
    x[j] = pTarget[j];
  }
  const int nPairs = (nLen + 1) / 2;
  __m128i anPair[kMax / 2];
  for (int k = 0; k < nPairs; ++k)
    anPair[k] = PairOf(h[2 * k], h[2 * k + 1]);
  alignas(16) int32_t anSum[kMax];
  // The largest magnitude as the plain body finds it: -2^31 has none. The
  // sums past the end are 0, as x is zero there.
  __m128i nMax = _mm_setzero_si128();
  auto fnKeepMax = [&nMax](__m128i c) {
    const __m128i nSign = _mm_srai_epi32(c, 31);
    const __m128i a = _mm_sub_epi32(_mm_xor_si128(c, nSign), nSign);
    const __m128i nGreater = _mm_cmpgt_epi32(a, nMax);
    nMax = _mm_or_si128(_mm_and_si128(nGreater, a), _mm_andnot_si128(nGreater, nMax));
  };
  for (int i = 0; i < nLen; i += 8) {
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    for (int k = 0; k < nPairs; ++k) {
      const __m128i x1 = LoadU(x + i + 2 * k), x2 = LoadU(x + i + 2 * k + 1);
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(x1, x2), anPair[k]));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(x1, x2), anPair[k]));
    }
    // Doubled, wrapping.
    lo = _mm_add_epi32(lo, lo);
    hi = _mm_add_epi32(hi, hi);
    fnKeepMax(lo);
    fnKeepMax(hi);
    _mm_store_si128(reinterpret_cast<__m128i*>(anSum + i), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(anSum + i + 4), hi);
  }
  alignas(16) int32_t anMax[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(anMax), nMax);
  int32_t nLargest = 0;
  for (int32_t a : anMax)
    if (a > nLargest) nLargest = a;
  const int k = G729::Norm32(nLargest) > 16 ? 16 : G729::Norm32(nLargest);
  const __m128i nShift = _mm_cvtsi32_si128(18 - k);
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    __m128i lo = _mm_sra_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(anSum + i)), nShift);
    __m128i hi = _mm_sra_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(anSum + i + 4)), nShift);
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), _mm_packs_epi32(lo, hi));
  }
  for (; i < nLen; ++i) pDst[i] = G729::Low16(anSum[i] >> (18 - k));
}

}  // namespace Zel::Dsp::Form3
