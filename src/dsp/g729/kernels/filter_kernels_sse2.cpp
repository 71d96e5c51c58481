// Filter and correlation kernels of the speech path, form 3 (SSE2): the
// order-10 residual filter, the energy of a signal and the lag search of
// largest correlation, eight samples at a time, and the order-10 synthesis
// recurrence with its eight oldest taps in one register. Their sums wrap
// modulo 2^32 (or are taken exactly) as in the plain bodies; pmaddwd wraps
// its one overflowing case (two products of -32768 squared) the same way.

#include <cstdint>

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/kernels/sse2_support.h"

namespace Zel::Dsp::Form3 {

void G729ResidualKernel(const int16_t* pCoef, int p, const int16_t* pSrc, int16_t* pDst, int nLen) {
  // The plain loop reads what it wrote where the output overlaps the
  // input's span: only disjoint order-10 calls go eight at a time.
  const uintptr_t nSrcLo = reinterpret_cast<uintptr_t>(pSrc - 10), nSrcHi = reinterpret_cast<uintptr_t>(pSrc + nLen);
  const uintptr_t nDstLo = reinterpret_cast<uintptr_t>(pDst), nDstHi = reinterpret_cast<uintptr_t>(pDst + nLen);
  if (p != 10 || (nDstLo < nSrcHi && nSrcLo < nDstHi)) {
    Form1::G729ResidualKernel(pCoef, p, pSrc, pDst, nLen);
    return;
  }
  // Taps j and j + 1 paired: x[n - j] with x[n - j - 1]; the last tap alone.
  __m128i anPair[6];
  for (int j = 0; j < 10; j += 2) anPair[j / 2] = PairOf(pCoef[j], pCoef[j + 1]);
  anPair[5] = PairOf(pCoef[10], 0);
  const __m128i nHalf = _mm_set1_epi32(2048);
  int n = 0;
  for (; n + 8 <= nLen; n += 8) {
    __m128i lo = nHalf, hi = nHalf;
    for (int j = 0; j < 10; j += 2) {
      const __m128i x1 = LoadU(pSrc + n - j), x2 = LoadU(pSrc + n - j - 1);
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(x1, x2), anPair[j / 2]));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(x1, x2), anPair[j / 2]));
    }
    const __m128i x = LoadU(pSrc + n - 10);
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(x, x), anPair[5]));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(x, x), anPair[5]));
    // >> 12, the low 16 bits kept.
    lo = _mm_srai_epi32(_mm_slli_epi32(_mm_srai_epi32(lo, 12), 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(_mm_srai_epi32(hi, 12), 16), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + n), _mm_packs_epi32(lo, hi));
  }
  if (n < nLen) Form1::G729ResidualKernel(pCoef, p, pSrc + n, pDst + n, nLen - n);
}

int G729Energy(const int16_t* pSrc, int nLen, int nShift, int32_t* pEnergy) {
  // Each pair of squares is at most 2^31, so it is exact read as unsigned;
  // the pairs are summed in 64 bits.
  const __m128i nCount = _mm_cvtsi32_si128(nShift > 15 ? 15 : nShift);
  const __m128i nZero = _mm_setzero_si128();
  __m128i nSum = nZero;
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    const __m128i x = _mm_sra_epi16(LoadU(pSrc + i), nCount);
    const __m128i s = _mm_madd_epi16(x, x);
    nSum = _mm_add_epi64(nSum, _mm_add_epi64(_mm_unpacklo_epi32(s, nZero), _mm_unpackhi_epi32(s, nZero)));
  }
  alignas(16) uint64_t anSum[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(anSum), nSum);
  int64_t nTotal = static_cast<int64_t>(anSum[0] + anSum[1]);
  for (; i < nLen; ++i) {
    const int32_t x = pSrc[i] >> nShift;
    nTotal += x * x;
  }
  if (nTotal > INT32_MAX) {
    *pEnergy = INT32_MAX;
    return eDspWarnOverflow;
  }
  *pEnergy = static_cast<int32_t>(nTotal);
  return eDspOk;
}

int G729LagMax(const int16_t* pSrc, int nLen, int nLagMin, int nLagMax, int32_t* pMax, int32_t* pLag) {
  if (!pSrc || !pMax || !pLag || nLen <= 0 || nLen % 8 != 0)
    return Form1::G729LagMax(pSrc, nLen, nLagMin, nLagMax, pMax, pLag);
  int32_t nBest = INT32_MIN, nLag = 0;
  for (int t = nLagMin; t <= nLagMax; ++t) {
    __m128i s = _mm_setzero_si128();
    for (int j = 0; j < nLen; j += 8) s = _mm_add_epi32(s, _mm_madd_epi16(LoadU(pSrc + j), LoadU(pSrc + j - t)));
    const int32_t c = HorizontalSum(s);
    if (c > nBest) {
      nBest = c;
      nLag = t;
    }
  }
  *pMax = nBest >= 0x40000000 ? INT32_MAX : (nBest < -0x40000000 ? INT32_MIN : 2 * nBest);
  *pLag = nLag;
  return eDspOk;
}

int G729Synthesis10Kernel(const int16_t* pCoef, const int16_t* pSrc, const int16_t* pMem, int16_t* pDst, int nLen,
                          int nScaleFactor, bool bSaturate) {
  // The eight oldest taps (y[n-3] .. y[n-10]) ride in one vector register
  // and are summed by one pmaddwd: they wait only for outputs two steps
  // old, so their sum is ready before the two newest products are.
  const int32_t c0 = pCoef[0], c1 = pCoef[1], c2 = pCoef[2];
  const __m128i nCoef = _mm_set_epi16(pCoef[3], pCoef[4], pCoef[5], pCoef[6], pCoef[7], pCoef[8], pCoef[9], pCoef[10]);
  __m128i nHistory = LoadU(pMem);  // y[n-10] .. y[n-3], the oldest in lane 0
  int32_t y1 = pMem[9], y2 = pMem[8];
  const uint32_t nHalf = 1u << (nScaleFactor - 1);
  int bClipped = 0;
  for (int n = 0; n < nLen; ++n) {
    __m128i p = _mm_madd_epi16(nHistory, nCoef);
    p = _mm_add_epi32(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 3, 2)));
    p = _mm_add_epi32(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 3, 0, 1)));
    uint32_t nAcc = static_cast<uint32_t>(c0 * pSrc[n]) + nHalf;
    nAcc -= static_cast<uint32_t>(_mm_cvtsi128_si32(p)) + static_cast<uint32_t>(c2 * y2);
    nAcc -= static_cast<uint32_t>(c1 * y1);
    const int32_t v = static_cast<int32_t>(nAcc) >> nScaleFactor;
    const int16_t out = bSaturate ? G729::Sat16(v) : G729::Low16(v);
    bClipped |= out != v;
    pDst[n] = out;
    nHistory = _mm_insert_epi16(_mm_srli_si128(nHistory, 2), y2, 7);
    y2 = y1;
    y1 = out;
  }
  return bClipped;
}

}  // namespace Zel::Dsp::Form3
