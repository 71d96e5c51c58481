// FIR kernels, forms 2-4 (SSE, single precision).
//
// The block kernel computes sixteen, then four outputs at a time, one per
// lane, each lane summing its output's products from the oldest sample on;
// single outputs sum in the same order, so every output is the plain
// single-precision sum whichever way it was computed. The one-sample kernel
// sums short filters term by term and longer ones in four lane sums.

#include <xmmintrin.h>

#include "dsp/filters/fir_fft.h"

namespace Zel::Dsp::Form2 {
namespace {

// Fewer taps than this are summed term by term by the one-sample kernel.
constexpr int kDotLanesFrom = 12;

// Lane j sums the products i with i mod 4 = j: eight products per step (the
// two of a lane added to each other first), then four, two and one; the
// result is (L0 + L2) + (L1 + L3). pTaps is 16-byte aligned.
float Dot(const Any32f* pTaps, const Any32f* pWindow, int nLen) {
  if (nLen < kDotLanesFrom) {
    float s = 0.0f;
    for (int i = 0; i < nLen; ++i) s = s + pTaps[i] * pWindow[i];
    return s;
  }
  __m128 acc = _mm_setzero_ps();
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    const __m128 p1 = _mm_mul_ps(_mm_load_ps(pTaps + i), _mm_loadu_ps(pWindow + i));
    const __m128 p2 = _mm_mul_ps(_mm_load_ps(pTaps + i + 4), _mm_loadu_ps(pWindow + i + 4));
    acc = _mm_add_ps(acc, _mm_add_ps(p1, p2));
  }
  if (nLen & 4) {
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(pTaps + i), _mm_loadu_ps(pWindow + i)));
    i += 4;
  }
  if (nLen & 2) {
    const __m128 t = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(pTaps + i));
    const __m128 w = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(pWindow + i));
    acc = _mm_add_ps(acc, _mm_mul_ps(t, w));
    i += 2;
  }
  if (nLen & 1) acc = _mm_add_ss(acc, _mm_mul_ss(_mm_load_ss(pTaps + i), _mm_load_ss(pWindow + i)));
  const __m128 half = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
  return _mm_cvtss_f32(_mm_add_ss(half, _mm_shuffle_ps(half, half, _MM_SHUFFLE(1, 1, 1, 1))));
}

// kGroups vectors of four outputs from y[0]: tap i (reversed order) is the
// splat row L-1-i.
template <int kGroups>
inline void DirectGroups(const Any32f* pSplat, int nLen, const Any32f* pV, Any32f* pY) {
  __m128 acc[kGroups];
  for (int g = 0; g < kGroups; ++g) acc[g] = _mm_setzero_ps();
  for (int i = 0; i < nLen; ++i) {
    const __m128 t = _mm_load_ps(pSplat + 4 * (nLen - 1 - i));
    for (int g = 0; g < kGroups; ++g) acc[g] = _mm_add_ps(acc[g], _mm_mul_ps(t, _mm_loadu_ps(pV + 4 * g + i)));
  }
  for (int g = 0; g < kGroups; ++g) _mm_storeu_ps(pY + 4 * g, acc[g]);
}

void Direct(const FIRState_32f& st, const Any32f* pV, Any32f* pY, int n) {
  const int nLen = st.tapsLen;
  int j = 0;
  for (; j + 16 <= n; j += 16) DirectGroups<4>(st.tapsSplat, nLen, pV + j, pY + j);
  for (; j + 4 <= n; j += 4) DirectGroups<1>(st.tapsSplat, nLen, pV + j, pY + j);
  for (; j < n; ++j) {
    float s = 0.0f;
    for (int i = 0; i < nLen; ++i) s = s + st.taps[i] * pV[j + i];
    pY[j] = s;
  }
}

// The kernels of forms 2, 3 and 4; the form number picks the transforms.
template <int kForm>
constexpr Filters::TFirForm kQuadForm = {kForm, true, Direct, Dot};

}  // namespace

// The spectrum kernels of the FFT form, every operation rounded to a float;
// single values take the same steps as the lanes.
namespace {

alignas(16) const uint32_t kEvenSigns[4] = {0x80000000u, 0, 0x80000000u, 0};

// (c + id)(a + ib) for two complex values per vector: (ca - db, cb + da).
inline __m128 MulPairs(__m128 s, __m128 a) {
  const __m128 cc = _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128 dd = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128 aSwap = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
  const __m128 signs = _mm_load_ps(reinterpret_cast<const Any32f*>(kEvenSigns));
  return _mm_add_ps(_mm_mul_ps(cc, a), _mm_xor_ps(_mm_mul_ps(dd, aSwap), signs));
}

}  // namespace

void MulComplexKernel_32fc(const Any32f* pSrc, Any32f* pDst, int nCount) {
  int k = 0;
  for (; k + 4 <= nCount; k += 4) {
    const __m128 lo = MulPairs(_mm_loadu_ps(pSrc + 2 * k), _mm_loadu_ps(pDst + 2 * k));
    const __m128 hi = MulPairs(_mm_loadu_ps(pSrc + 2 * k + 4), _mm_loadu_ps(pDst + 2 * k + 4));
    _mm_storeu_ps(pDst + 2 * k, lo);
    _mm_storeu_ps(pDst + 2 * k + 4, hi);
  }
  for (; k < nCount; ++k) {
    const float c = pSrc[2 * k], d = pSrc[2 * k + 1], a = pDst[2 * k], b = pDst[2 * k + 1];
    pDst[2 * k] = c * a - d * b;
    pDst[2 * k + 1] = c * b + d * a;
  }
}

int ippsFIRInitAlloc_32f(FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen, const Any32f* pDlyLine) {
  return Filters::FirInitAlloc(kQuadForm<2>, ppState, pTaps, nTapsLen, pDlyLine);
}
int ippsFIR_32f(const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState) {
  return Filters::FirFilter(kQuadForm<2>, pSrc, pDst, nIters, pState);
}
int ippsFIROne_32f(float fSrc, Any32f* pDstVal, FIRState_32f* pState) {
  return Filters::FirOne(kQuadForm<2>, fSrc, pDstVal, pState);
}
int ippsFIRSetTaps_32f(const Any32f* pTaps, FIRState_32f* pState) {
  return Filters::FirSetTaps(kQuadForm<2>, pTaps, pState);
}

}  // namespace Zel::Dsp::Form2

#define DSP_FIR_TRANSFORM_BODIES(nForm)                                                                 \
  int ippsFIRInitAlloc_32f(FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen,                   \
                           const Any32f* pDlyLine) {                                                    \
    return Filters::FirInitAlloc(Form2::kQuadForm<nForm>, ppState, pTaps, nTapsLen, pDlyLine);        \
  }                                                                                                     \
  int ippsFIR_32f(const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState) {                   \
    return Filters::FirFilter(Form2::kQuadForm<nForm>, pSrc, pDst, nIters, pState);                    \
  }                                                                                                     \
  int ippsFIRSetTaps_32f(const Any32f* pTaps, FIRState_32f* pState) {                                    \
    return Filters::FirSetTaps(Form2::kQuadForm<nForm>, pTaps, pState);                                \
  }
namespace Zel::Dsp::Form3 { DSP_FIR_TRANSFORM_BODIES(3) }
namespace Zel::Dsp::Form4 { DSP_FIR_TRANSFORM_BODIES(4) }
#undef DSP_FIR_TRANSFORM_BODIES
