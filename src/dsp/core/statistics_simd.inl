// Statistics of forms 3 and 4. Included by statistics_sse2.cpp and
// statistics_sse3.cpp inside their form's namespace after they define, in
// an unnamed namespace,
//   __m128 LoadU(const Any32f* p)             unaligned load of four floats
//   __m128d LoadUPd(const Any64f* p)          unaligned load of two doubles
//   double HorizontalSum(__m128d v)           v[0] + v[1]
//   float HorizontalSum(__m128 v)             the four lanes added
// Means and deviations sum in double precision in four vector partial
// sums; the dot product in single precision, sixteen products per step.

namespace {

// Sum and sum of squares of floats in double-precision lanes.
void SumsOfFloats(const Any32f* p, int n, double& dSum, double& dSquares, bool bSquares) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0, q0 = s0, q1 = s0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = LoadU(p + i);
    const __m128d lo = _mm_cvtps_pd(v), hi = _mm_cvtps_pd(_mm_movehl_ps(v, v));
    s0 = _mm_add_pd(s0, lo);
    s1 = _mm_add_pd(s1, hi);
    if (bSquares) {
      q0 = _mm_add_pd(q0, _mm_mul_pd(lo, lo));
      q1 = _mm_add_pd(q1, _mm_mul_pd(hi, hi));
    }
  }
  dSum = HorizontalSum(_mm_add_pd(s0, s1));
  dSquares = HorizontalSum(_mm_add_pd(q0, q1));
  for (; i < n; ++i) {
    const double d = p[i];
    dSum += d;
    dSquares += d * d;
  }
}

void SumsOfDoubles(const Any64f* p, int n, double& dSum, double& dSquares) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0, q0 = s0, q1 = s0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a = LoadUPd(p + i), b = LoadUPd(p + i + 2);
    s0 = _mm_add_pd(s0, a);
    s1 = _mm_add_pd(s1, b);
    q0 = _mm_add_pd(q0, _mm_mul_pd(a, a));
    q1 = _mm_add_pd(q1, _mm_mul_pd(b, b));
  }
  dSum = HorizontalSum(_mm_add_pd(s0, s1));
  dSquares = HorizontalSum(_mm_add_pd(q0, q1));
  for (; i < n; ++i) {
    dSum += p[i];
    dSquares += p[i] * p[i];
  }
}

}  // namespace

int ippsMean_32f(const Any32f* pSrc, int nLen, Any32f* pMean, int) {
  if (int nStatus = CheckVectors(pSrc, pMean, nLen)) return nStatus;
  double dSum, dSquares;
  SumsOfFloats(pSrc, nLen, dSum, dSquares, false);
  *pMean = static_cast<float>(dSum / nLen);
  return eDspOk;
}

int ippsMean_64f(const Any64f* pSrc, int nLen, Any64f* pMean) {
  if (int nStatus = CheckVectors(pSrc, pMean, nLen)) return nStatus;
  __m128d s0 = _mm_setzero_pd(), s1 = s0;
  int i = 0;
  for (; i + 4 <= nLen; i += 4) {
    s0 = _mm_add_pd(s0, LoadUPd(pSrc + i));
    s1 = _mm_add_pd(s1, LoadUPd(pSrc + i + 2));
  }
  double dSum = HorizontalSum(_mm_add_pd(s0, s1));
  for (; i < nLen; ++i) dSum += pSrc[i];
  *pMean = dSum / nLen;
  return eDspOk;
}

// (n Q - S^2) / (n (n - 1)); a result with its sign bit set gives 0.
int ippsStdDev_32f(const Any32f* pSrc, int nLen, Any32f* pStdDev, int) {
  if (int nStatus = Form1::CheckStdDev(pSrc, nLen, pStdDev)) return nStatus;
  double dSum, dSquares;
  SumsOfFloats(pSrc, nLen, dSum, dSquares, true);
  const double n = nLen;
  const __m128d v = _mm_set_sd((n * dSquares - dSum * dSum) / (n * (n - 1)));
  *pStdDev = _mm_movemask_pd(v) & 1 ? 0.f : static_cast<float>(_mm_cvtsd_f64(_mm_sqrt_sd(v, v)));
  return eDspOk;
}

// n Q - S^2 limited below by 0.
int ippsStdDev_64f(const Any64f* pSrc, int nLen, Any64f* pStdDev) {
  if (int nStatus = Form1::CheckStdDev(pSrc, nLen, pStdDev)) return nStatus;
  double dSum, dSquares;
  SumsOfDoubles(pSrc, nLen, dSum, dSquares);
  const double n = nLen;
  const __m128d d = _mm_max_sd(_mm_set_sd(n * dSquares - dSum * dSum), _mm_setzero_pd());
  const __m128d v = _mm_div_sd(d, _mm_set_sd(n * (n - 1)));
  *pStdDev = _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
  return eDspOk;
}

int ippsMinMax_32f(const Any32f* pSrc, int nLen, Any32f* pMin, Any32f* pMax) {
  if (int nStatus = CheckVectors(pSrc, pMin, pMax, nLen)) return nStatus;
  __m128 vMin = _mm_set1_ps(pSrc[0]), vMax = vMin;
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    const __m128 a = LoadU(pSrc + i), b = LoadU(pSrc + i + 4);
    vMin = _mm_min_ps(vMin, _mm_min_ps(a, b));
    vMax = _mm_max_ps(vMax, _mm_max_ps(a, b));
  }
  vMin = _mm_min_ps(vMin, _mm_movehl_ps(vMin, vMin));
  vMin = _mm_min_ss(vMin, _mm_shuffle_ps(vMin, vMin, 1));
  vMax = _mm_max_ps(vMax, _mm_movehl_ps(vMax, vMax));
  vMax = _mm_max_ss(vMax, _mm_shuffle_ps(vMax, vMax, 1));
  float fMin = _mm_cvtss_f32(vMin), fMax = _mm_cvtss_f32(vMax);
  for (; i < nLen; ++i) {
    if (pSrc[i] < fMin) fMin = pSrc[i];
    if (pSrc[i] > fMax) fMax = pSrc[i];
  }
  *pMin = fMin;
  *pMax = fMax;
  return eDspOk;
}

int ippsDotProd_32f(const Any32f* pSrc1, const Any32f* pSrc2, int nLen, Any32f* pDp) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDp, nLen)) return nStatus;
  __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
  int i = 0;
  for (; i + 16 <= nLen; i += 16) {
    a0 = _mm_add_ps(a0, _mm_mul_ps(LoadU(pSrc1 + i), LoadU(pSrc2 + i)));
    a1 = _mm_add_ps(a1, _mm_mul_ps(LoadU(pSrc1 + i + 4), LoadU(pSrc2 + i + 4)));
    a2 = _mm_add_ps(a2, _mm_mul_ps(LoadU(pSrc1 + i + 8), LoadU(pSrc2 + i + 8)));
    a3 = _mm_add_ps(a3, _mm_mul_ps(LoadU(pSrc1 + i + 12), LoadU(pSrc2 + i + 12)));
  }
  for (; i + 4 <= nLen; i += 4) a0 = _mm_add_ps(a0, _mm_mul_ps(LoadU(pSrc1 + i), LoadU(pSrc2 + i)));
  float fSum = HorizontalSum(_mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3)));
  for (; i < nLen; ++i) fSum += pSrc1[i] * pSrc2[i];
  *pDp = fSum;
  return eDspOk;
}
