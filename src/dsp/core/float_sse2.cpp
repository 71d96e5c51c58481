// Single-precision vector arithmetic and thresholds, form 3 (SSE). The
// plain two-vector operations and the threshold kernel serve form 4 too.

#include <emmintrin.h>

#include "dsp/core/float_forms.h"

namespace Zel::Dsp::Form3 {
namespace Self = Zel::Dsp::Form3;
namespace {
inline __m128 LoadU(const Any32f* p) { return _mm_loadu_ps(p); }
}  // namespace
#include "dsp/core/float_simd.inl"

int ippsAdd_32f_I(const Any32f* pSrc, Any32f* pSrcDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pSrcDst, nLen)) return nStatus;
  const int i = Map2(pSrc, pSrcDst, pSrcDst, nLen, [](__m128 a, __m128 d) { return _mm_add_ps(a, d); });
  return i < nLen ? Form1::ippsAdd_32f_I(pSrc + i, pSrcDst + i, nLen - i) : eDspOk;
}

int ippsSub_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  const int i = Map2(pSrc1, pSrc2, pDst, nLen, [](__m128 a, __m128 b) { return _mm_sub_ps(b, a); });
  return i < nLen ? Form1::ippsSub_32f(pSrc1 + i, pSrc2 + i, pDst + i, nLen - i) : eDspOk;
}

int ippsMul_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  const int i = Map2(pSrc1, pSrc2, pDst, nLen, [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); });
  return i < nLen ? Form1::ippsMul_32f(pSrc1 + i, pSrc2 + i, pDst + i, nLen - i) : eDspOk;
}

int ippsMul_32f_I(const Any32f* pSrc, Any32f* pSrcDst, int nLen) { return ippsMul_32f(pSrc, pSrcDst, pSrcDst, nLen); }

int ThresholdRel_32f_I(Any32f* pSrcDst, int nLen, float fLevel, int nSelector) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  ThresholdRelKernel_32f(fLevel, pSrcDst, nLen, nSelector == 4 ? 1 : 0);
  return eDspOk;
}

// The vector unit's minimum or maximum with the element as first operand:
// where either is NaN the level (second operand) is the result.
void ThresholdRelKernel_32f(float fLevel, Any32f* pSrcDst, int nLen, int bGreater) {
  const __m128 vLevel = _mm_set1_ps(fLevel);
  int i;
  if (bGreater) {
    i = Map1(pSrcDst, pSrcDst, nLen, [vLevel](__m128 v) { return _mm_min_ps(v, vLevel); });
    for (; i < nLen; ++i) StoreSs(pSrcDst + i, _mm_min_ss(LoadSs(pSrcDst + i), vLevel));
  } else {
    i = Map1(pSrcDst, pSrcDst, nLen, [vLevel](__m128 v) { return _mm_max_ps(v, vLevel); });
    for (; i < nLen; ++i) StoreSs(pSrcDst + i, _mm_max_ss(LoadSs(pSrcDst + i), vLevel));
  }
}
}  // namespace Zel::Dsp::Form3
