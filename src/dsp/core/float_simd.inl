// Single-precision vector arithmetic and thresholds of forms 3 and 4, four
// floats per vector. Included by float_sse2.cpp (form 3) and
// float_sse3.cpp (form 4) inside their form's namespace after they define,
// in an unnamed namespace,
//   __m128 LoadU(const Any32f* p)   unaligned load of four floats
// and the alias Self for their form's namespace.
// Elements left over after the whole vectors go to the generic form. The
// results are the generic ones bit for bit, except NaN elements in the
// greater-than threshold, which become the level here.

namespace {

inline void StoreU(Any32f* p, __m128 v) { _mm_storeu_ps(p, v); }

// Runs op over whole vectors (eight floats per step while it can) and
// returns how many elements it did; loads come before stores, so the
// destination may be one of the sources.
template <typename TOp>
int Map2(const Any32f* pA, const Any32f* pB, Any32f* pD, int n, TOp op) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 x = op(LoadU(pA + i), LoadU(pB + i));
    const __m128 y = op(LoadU(pA + i + 4), LoadU(pB + i + 4));
    StoreU(pD + i, x);
    StoreU(pD + i + 4, y);
  }
  if (i + 4 <= n) {
    StoreU(pD + i, op(LoadU(pA + i), LoadU(pB + i)));
    i += 4;
  }
  return i;
}

template <typename TOp>
int Map1(const Any32f* pA, Any32f* pD, int n, TOp op) {
  return Map2(pA, pA, pD, n, [op](__m128 a, __m128) { return op(a); });
}

// Chooses b where the mask is set, a elsewhere.
inline __m128 Select(__m128 vMask, __m128 b, __m128 a) {
  return _mm_or_ps(_mm_and_ps(vMask, b), _mm_andnot_ps(vMask, a));
}

}  // namespace

int ippsDiv_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  bool bWarn = false;
  int i = 0;
  for (; i + 4 <= nLen; i += 4) {
    const __m128 a = LoadU(pSrc1 + i), b = LoadU(pSrc2 + i);
    const __m128 vBad = _mm_or_ps(_mm_cmpeq_ps(a, _mm_setzero_ps()), _mm_cmpunord_ps(a, a));
    if (_mm_movemask_ps(vBad) == 0) {
      StoreU(pDst + i, _mm_div_ps(b, a));
    } else {
      // A block with a zero or NaN divisor goes element by element.
      for (int k = i; k < i + 4; ++k) pDst[k] = Form1::DivideOne(pSrc1[k], pSrc2[k], bWarn);
    }
  }
  for (; i < nLen; ++i) pDst[i] = Form1::DivideOne(pSrc1[i], pSrc2[i], bWarn);
  return bWarn ? eDspWarnDivByZero : eDspOk;
}

int ippsAddC_32f(const Any32f* pSrc, float fVal, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  if (fVal == 0.f || fVal != fVal) return ippsCopy_32f(pSrc, pDst, nLen);
  const __m128 vK = _mm_set1_ps(fVal);
  const int i = Map1(pSrc, pDst, nLen, [vK](__m128 a) { return _mm_add_ps(a, vK); });
  return i < nLen ? Form1::ippsAddC_32f(pSrc + i, fVal, pDst + i, nLen - i) : eDspOk;
}

int ippsMulC_32f(const Any32f* pSrc, float fVal, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  if (fVal == 1.f || fVal != fVal) return ippsCopy_32f(pSrc, pDst, nLen);
  if (fVal == 0.f) return ippsZero_32f(pDst, nLen);
  const __m128 vK = _mm_set1_ps(fVal);
  const int i = Map1(pSrc, pDst, nLen, [vK](__m128 a) { return _mm_mul_ps(a, vK); });
  return i < nLen ? Form1::ippsMulC_32f(pSrc + i, fVal, pDst + i, nLen - i) : eDspOk;
}

int ippsMulC_32f_I(float fVal, Any32f* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  if (fVal == 1.f || fVal != fVal) return eDspOk;
  return ippsMulC_32f(pSrcDst, fVal, pSrcDst, nLen);
}

int ippsDivC_32f_I(float fVal, Any32f* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  if (fVal == 0.f || fVal != fVal) return eDspErrDivisor;
  return ippsMulC_32f(pSrcDst, 1.f / fVal, pSrcDst, nLen);
}

int ippsSqr_32f(const Any32f* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const int i = Map1(pSrc, pDst, nLen, [](__m128 a) { return _mm_mul_ps(a, a); });
  return i < nLen ? Form1::ippsSqr_32f(pSrc + i, pDst + i, nLen - i) : eDspOk;
}

int ippsSqr_32f_I(Any32f* pSrcDst, int nLen) { return ippsSqr_32f(pSrcDst, pSrcDst, nLen); }

int ippsThreshold_LT_32f_I(Any32f* pSrcDst, int nLen, float fLevel) {
  return Self::ThresholdRel_32f_I(pSrcDst, nLen, fLevel, 0);
}
int ippsThreshold_GT_32f_I(Any32f* pSrcDst, int nLen, float fLevel) {
  return Self::ThresholdRel_32f_I(pSrcDst, nLen, fLevel, 4);
}

int ippsThreshold_LTVal_32f_I(Any32f* pSrcDst, int nLen, float fLevel, float fValue) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  const __m128 vLevel = _mm_set1_ps(fLevel), vValue = _mm_set1_ps(fValue);
  const int i = Map1(pSrcDst, pSrcDst, nLen, [=](__m128 v) {
    return Select(_mm_cmpnge_ps(v, vLevel), vValue, v);  // below the level, or NaN
  });
  return i < nLen ? Form1::ippsThreshold_LTVal_32f_I(pSrcDst + i, nLen - i, fLevel, fValue) : eDspOk;
}

int ippsThreshold_GTVal_32f_I(Any32f* pSrcDst, int nLen, float fLevel, float fValue) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  const __m128 vLevel = _mm_set1_ps(fLevel), vValue = _mm_set1_ps(fValue);
  const int i = Map1(pSrcDst, pSrcDst, nLen, [=](__m128 v) { return Select(_mm_cmpgt_ps(v, vLevel), vValue, v); });
  return i < nLen ? Form1::ippsThreshold_GTVal_32f_I(pSrcDst + i, nLen - i, fLevel, fValue) : eDspOk;
}
