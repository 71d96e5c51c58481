// IIR filtering, forms 2-4 (SSE, single precision).
//
// A vector is filtered in pieces of at most 1024 samples. A piece no longer
// than four times the order goes through the one-sample recurrence; a longer
// one by the block method: the feed-forward sums of the whole piece four
// lanes at a time, the first N outputs through the one-sample recurrence,
// then the remaining outputs four at a time through the look-ahead rows, so
// that no output of a step waits for another of the same step; the delay
// line is rebuilt from the piece's last inputs and outputs and means what
// the recurrence would have left. A biquad cascade runs the block method
// section by section over the whole piece. Results agree with the generic
// form within single-precision rounding, not bit for bit.

#include <xmmintrin.h>

#include <algorithm>

#include "dsp/core/float_vector.h"
#include "dsp/filters/filters_internal.h"

namespace Zel::Dsp::Form2 {
namespace {

using Filters::kIirBlockMax;
using Filters::Region;

// An order-N filter as the block method sees it: a whole order-N state, or
// one section (N = 2) of a biquad cascade.
struct TSection {
  const Any32f* pTaps;   // b0' .. bN', a1' .. aN'
  Any32f* pDly;          // d0 .. d(N-1)
  const Any32f* pSplat;  // N + 1 rows: bi' four times
  const Any32f* pRows;   // N look-ahead rows, then T0, T1, T2
  int nOrder;
};

TSection OrderSection(IIRState_32f* pState) {
  return {Region(pState, pState->taps), Region(pState, pState->dlyLine),
          Region(pState, pState->tapsSplat), Region(pState, pState->blockCoeffs), pState->dlyLen};
}

TSection BiQuadSection(IIRState_32f* pState, int s) {
  return {Region(pState, pState->taps) + 5 * s, Region(pState, pState->dlyLine) + 2 * s,
          Region(pState, pState->tapsSplat) + 12 * s, Region(pState, pState->blockCoeffs) + 20 * s, 2};
}

// One sample through an order-N filter. The delay values are updated four
// at a time while four later ones exist (each group reads its successors
// before it overwrites its own), the rest one by one.
float StepOrder(float x, const Any32f* pTaps, Any32f* pDly, int nOrder) {
  if (nOrder == 0) return pTaps[0] * x;
  const float y = pTaps[0] * x + pDly[0];
  const __m128 vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
  int i = 0;
  for (; i + 4 < nOrder; i += 4) {
    const __m128 b = _mm_loadu_ps(pTaps + 1 + i), a = _mm_loadu_ps(pTaps + nOrder + 1 + i);
    const __m128 d = _mm_loadu_ps(pDly + i + 1);
    _mm_storeu_ps(pDly + i, _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b, vx), _mm_mul_ps(a, vy)), d));
  }
  for (; i < nOrder - 1; ++i) pDly[i] = (pTaps[1 + i] * x - pTaps[nOrder + 1 + i] * y) + pDly[i + 1];
  pDly[nOrder - 1] = pTaps[nOrder] * x - pTaps[2 * nOrder] * y;
  return y;
}

// One sample through K sections, each from its row b0' b1' b2' 0 g1 g2 0 0.
float StepBiQuad(float x, const Any32f* pRows, Any32f* pDly, int nNumBq) {
  float v = x;
  for (int s = 0; s < nNumBq; ++s, pRows += 8, pDly += 2) {
    const float y = pRows[0] * v + pDly[0];
    pDly[0] = (pDly[1] + pRows[1] * v) + pRows[4] * y;
    pDly[1] = pRows[2] * v + pRows[5] * y;
    v = y;
  }
  return v;
}

// w[k] = bN' x[k] + b(N-1)' x[k+1] + .. + b0' x[k+N] for k = 0 .. M-1, four
// sums per step; the tail sums alone in the same order, so every sum is the
// same whichever way it was computed. kOrder 0: the order is nOrder.
template <int kOrder>
void FeedForward(const Any32f* pX, Any32f* pW, int nCount, const Any32f* pSplat, int nOrder) {
  const int n = kOrder ? kOrder : nOrder;
  int k = 0;
  for (; k + 4 <= nCount; k += 4) {
    __m128 acc = _mm_mul_ps(_mm_load_ps(pSplat + 4 * n), _mm_loadu_ps(pX + k));
    for (int i = n - 1; i >= 0; --i)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(pSplat + 4 * i), _mm_loadu_ps(pX + k + n - i)));
    _mm_store_ps(pW + k, acc);
  }
  for (; k < nCount; ++k) {
    float s = pSplat[4 * n] * pX[k];
    for (int i = n - 1; i >= 0; --i) s = s + pSplat[4 * i] * pX[k + n - i];
    pW[k] = s;
  }
}

template <int kLane>
inline __m128 Broadcast(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

// y[N+k] = w[k] + g(1) y[N+k-1] + .. + g(N) y[k] for k = 0 .. M-1, with
// y[0 .. N-1] in place. Four outputs per step: the feed-forward sums through
// T0, T1, T2 and the lane mask, the outputs older than the step's previous
// four from memory, and the previous four (kept in a register) last; the
// tail one output at a time through column 0 (g) of the rows.
template <int kOrder>
void Recurse(const Any32f* pW, Any32f* pY, int nCount, const Any32f* pRows, int nOrder) {
  const int n = kOrder ? kOrder : nOrder;
  const Any32f* pT = pRows + 4 * n;
  const __m128 t0 = _mm_load_ps(pT), t1 = _mm_load_ps(pT + 4), t2 = _mm_load_ps(pT + 8);
  alignas(16) static const uint32_t kLastLane[4] = {0, 0, 0, 0xFFFFFFFFu};
  const __m128 lastLane = _mm_load_ps(reinterpret_cast<const Any32f*>(kLastLane));
  // y[N-4 .. N-1], zero where the block has no such output yet.
  alignas(16) float aPrev[4] = {0, 0, 0, 0};
  for (int l = std::max(0, 4 - n); l < 4; ++l) aPrev[l] = pY[n - 4 + l];
  __m128 prev = _mm_load_ps(aPrev);
  int k = 0;
  for (; k + 4 <= nCount; k += 4) {
    Any32f* pOut = pY + n + k;
    const __m128 w = _mm_load_ps(pW + k);
    __m128 acc = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Broadcast<0>(w), t0), _mm_mul_ps(Broadcast<1>(w), t1)),
                            _mm_add_ps(_mm_mul_ps(Broadcast<2>(w), t2), _mm_and_ps(w, lastLane)));
    for (int j = n; j > 4; --j)
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load1_ps(pOut - j), _mm_load_ps(pRows + 4 * (j - 1))));
    __m128 recent = _mm_mul_ps(Broadcast<3>(prev), _mm_load_ps(pRows));
    if (n >= 2) recent = _mm_add_ps(_mm_mul_ps(Broadcast<2>(prev), _mm_load_ps(pRows + 4)), recent);
    if (n >= 3) recent = _mm_add_ps(_mm_mul_ps(Broadcast<1>(prev), _mm_load_ps(pRows + 8)), recent);
    if (n >= 4) recent = _mm_add_ps(_mm_mul_ps(Broadcast<0>(prev), _mm_load_ps(pRows + 12)), recent);
    prev = _mm_add_ps(acc, recent);
    _mm_storeu_ps(pOut, prev);
  }
  for (; k < nCount; ++k) {
    Any32f* pOut = pY + n + k;
    float s = pW[k];
    for (int j = n; j >= 1; --j) s = s + pRows[4 * (j - 1)] * pOut[-j];
    *pOut = s;
  }
}

void FeedForwardAny(const Any32f* pX, Any32f* pW, int nCount, const Any32f* pSplat, int nOrder) {
  switch (nOrder) {
    case 1: return FeedForward<1>(pX, pW, nCount, pSplat, 1);
    case 2: return FeedForward<2>(pX, pW, nCount, pSplat, 2);
    case 3: return FeedForward<3>(pX, pW, nCount, pSplat, 3);
    default: return FeedForward<0>(pX, pW, nCount, pSplat, nOrder);
  }
}

void RecurseAny(const Any32f* pW, Any32f* pY, int nCount, const Any32f* pRows, int nOrder) {
  switch (nOrder) {
    case 1: return Recurse<1>(pW, pY, nCount, pRows, 1);
    case 2: return Recurse<2>(pW, pY, nCount, pRows, 2);
    case 3: return Recurse<3>(pW, pY, nCount, pRows, 3);
    case 4: return Recurse<4>(pW, pY, nCount, pRows, 4);
    default: return Recurse<0>(pW, pY, nCount, pRows, nOrder);
  }
}

// Filters L samples in place by the block method (N >= 1, 2N <= L <= 1024:
// the last N inputs must survive the first N outputs). pW: 1024 floats,
// 16-byte aligned.
void BlockOrder(const TSection& sec, Any32f* p, int nLen, Any32f* pW) {
  const int n = sec.nOrder, nCount = nLen - n;
  FeedForwardAny(p, pW, nCount, sec.pSplat, n);
  for (int m = 0; m < n; ++m) p[m] = StepOrder(p[m], sec.pTaps, sec.pDly, n);
  // The feed-forward half of the new delay line from the last N inputs,
  // oldest first: d(i) = bN' x[L-N+i] + .. + b(i+1)' x[L-1].
  for (int i = 0; i < n; ++i) {
    float d = 0.0f;
    for (int m = n - i; m >= 1; --m) d = d + sec.pTaps[i + m] * p[nLen - m];
    sec.pDly[i] = d;
  }
  RecurseAny(pW, p, nCount, sec.pRows, n);
  // The feedback half from the last N outputs, oldest first.
  for (int i = 0; i < n; ++i) {
    float d = sec.pDly[i];
    for (int m = n - i; m >= 1; --m) d = d - sec.pTaps[n + i + m] * p[nLen - m];
    sec.pDly[i] = d;
  }
}

// One piece of an order-N filter over floats, in place.
void FilterOrderPiece(const TSection& sec, Any32f* p, int nLen, Any32f* pW) {
  const int n = sec.nOrder;
  if (n > 0 && nLen > 4 * n) return BlockOrder(sec, p, nLen, pW);
  for (int i = 0; i < nLen; ++i) p[i] = StepOrder(p[i], sec.pTaps, sec.pDly, n);
}

// Saturates to -32768 .. 32767 (a NaN gives -32768) and rounds to nearest,
// ties to even (the processor's default mode, neither set nor saved).
inline int16_t RoundEven16s(float v) {
  const __m128 x = _mm_min_ss(_mm_max_ss(_mm_set_ss(v), _mm_set_ss(-32768.0f)), _mm_set_ss(32767.0f));
  return static_cast<int16_t>(_mm_cvtss_si32(x));
}

void Store16s(const Any32f* pY, Any16s* pDst, int nLen, float fScale) {
  for (int i = 0; i < nLen; ++i) pDst[i] = RoundEven16s(pY[i] * fScale);
}

}  // namespace

int ippsIIR_32f_I(Any32f* pSrcDst, int nLen, IIRState_32f* pState) {
  const int nStatus = Filters::CheckIirFilter(pSrcDst, nLen, pState, Filters::kIirKind32f);
  if (nStatus != eDspOk) return nStatus;
  const TSection sec = OrderSection(pState);
  if (sec.nOrder == 0) return ippsMulC_32f(pSrcDst, sec.pSplat[0], pSrcDst, nLen);
  Any32f* pW = Region(pState, pState->workBuf);
  for (int nDone = 0; nDone < nLen; nDone += kIirBlockMax)
    FilterOrderPiece(sec, pSrcDst + nDone, std::min(kIirBlockMax, nLen - nDone), pW);
  return eDspOk;
}

int ippsIIROne_32f(float fSrc, Any32f* pDstVal, IIRState_32f* pState) {
  if (!pState || !pDstVal) return eDspErrNullPtr;
  if (Filters::KindOf(pState) != Filters::kIirKind32f) return eDspErrContext;
  *pDstVal = StepOrder(fSrc, Region(pState, pState->taps), Region(pState, pState->dlyLine), pState->dlyLen);
  return eDspOk;
}

int ippsIIR32f_16s_ISfs(Any16s* pSrcDst, int nLen, IIRState32f_16s* pState, int nScaleFactor) {
  const int nStatus = Filters::CheckIirFilter16s(pSrcDst, nLen, pState, nScaleFactor);
  if (nStatus != eDspOk) return nStatus;
  const float fScale = Filters::ScaleMultiplier(nScaleFactor);
  Any32f* pW = Region(pState, pState->workBuf);
  Any32f* pConv = Region(pState, pState->convBuf);
  const int nNumBq = pState->numBq;
  for (int nDone = 0; nDone < nLen; nDone += kIirBlockMax) {
    Any16s* p = pSrcDst + nDone;
    const int nPiece = std::min(kIirBlockMax, nLen - nDone);
    if (nNumBq > 0 && nPiece <= 4 * nNumBq) {
      const Any32f* pRows = Region(pState, pState->bqRows);
      Any32f* pDly = Region(pState, pState->dlyLine);
      for (int i = 0; i < nPiece; ++i) p[i] = RoundEven16s(StepBiQuad(p[i], pRows, pDly, nNumBq) * fScale);
      continue;
    }
    for (int i = 0; i < nPiece; ++i) pConv[i] = p[i];
    if (nNumBq > 0) {
      for (int s = 0; s < nNumBq; ++s) BlockOrder(BiQuadSection(pState, s), pConv, nPiece, pW);
    } else {
      FilterOrderPiece(OrderSection(pState), pConv, nPiece, pW);
    }
    Store16s(pConv, p, nPiece, fScale);
  }
  return eDspOk;
}

}  // namespace Zel::Dsp::Form2
