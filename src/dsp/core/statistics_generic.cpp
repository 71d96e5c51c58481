// Statistics and sorting, form 1: sums in double precision.

#include <cmath>

#include "dsp/core/statistics_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

// The sum of the elements in two interleaved partial sums.
template <typename T>
double Sum(const T* p, int n) {
  double s0 = 0, s1 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += LoadAny(p, i);
    s1 += LoadAny(p, i + 1);
    s0 += LoadAny(p, i + 2);
    s1 += LoadAny(p, i + 3);
  }
  for (; i < n; ++i) s0 += LoadAny(p, i);
  return s0 + s1;
}

// The numerator n Q - S^2 of the variance, S and Q summed in one pass.
template <typename T>
double VarianceNumerator(const T* p, int n) {
  double s0 = 0, s1 = 0, q0 = 0, q1 = 0;
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const double a = LoadAny(p, i), b = LoadAny(p, i + 1);
    s0 += a;
    q0 += a * a;
    s1 += b;
    q1 += b * b;
  }
  if (i < n) {
    const double a = LoadAny(p, i);
    s0 += a;
    q0 += a * a;
  }
  const double s = s0 + s1, q = q0 + q1;
  return n * q - s * s;
}

template <typename T>
double StdDev(const T* p, int n) {
  const double d = VarianceNumerator(p, n);
  const double dn = n;
  return d > 0 ? std::sqrt(d / (dn * (dn - 1))) : 0.0;
}

}  // namespace

int CheckStdDev(const void* pSrc, int nLen, const void* pStdDev) {
  if (!pSrc || !pStdDev) return eDspErrNullPtr;
  return nLen >= 2 ? eDspOk : eDspErrLength;
}

int ippsMean_32f(const Any32f* pSrc, int nLen, Any32f* pMean, int) {
  if (int nStatus = CheckVectors(pSrc, pMean, nLen)) return nStatus;
  *pMean = static_cast<float>(Sum(pSrc, nLen) / nLen);
  return eDspOk;
}

int ippsMean_64f(const Any64f* pSrc, int nLen, Any64f* pMean) {
  if (int nStatus = CheckVectors(pSrc, pMean, nLen)) return nStatus;
  *pMean = Sum(pSrc, nLen) / nLen;
  return eDspOk;
}

int ippsStdDev_32f(const Any32f* pSrc, int nLen, Any32f* pStdDev, int) {
  if (int nStatus = CheckStdDev(pSrc, nLen, pStdDev)) return nStatus;
  *pStdDev = static_cast<float>(StdDev(pSrc, nLen));
  return eDspOk;
}

int ippsStdDev_64f(const Any64f* pSrc, int nLen, Any64f* pStdDev) {
  if (int nStatus = CheckStdDev(pSrc, nLen, pStdDev)) return nStatus;
  *pStdDev = StdDev(pSrc, nLen);
  return eDspOk;
}

int ippsMinMax_32f(const Any32f* pSrc, int nLen, Any32f* pMin, Any32f* pMax) {
  if (int nStatus = CheckVectors(pSrc, pMin, pMax, nLen)) return nStatus;
  float fMin = pSrc[0], fMax = pSrc[0];
  for (int i = 1; i < nLen; ++i) {
    if (pSrc[i] < fMin) fMin = pSrc[i];
    if (pSrc[i] > fMax) fMax = pSrc[i];
  }
  *pMin = fMin;
  *pMax = fMax;
  return eDspOk;
}

int ippsDotProd_32f(const Any32f* pSrc1, const Any32f* pSrc2, int nLen, Any32f* pDp) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDp, nLen)) return nStatus;
  double d = 0;
  for (int i = 0; i < nLen; ++i) d += static_cast<double>(pSrc1[i]) * pSrc2[i];
  *pDp = static_cast<float>(d);
  return eDspOk;
}

namespace {

inline void Swap(Any32f& a, Any32f& b) {
  const float t = a;
  a = b;
  b = t;
}

// Ranges of fewer than this many elements are sorted by selection.
constexpr int kSelectionBelow = 10;

// Moves the largest element (the first of equals) to the end, repeatedly.
void SelectionSort(Any32f* p, int lo, int hi) {
  for (; lo < hi; --hi) {
    int nMax = lo;
    for (int k = lo + 1; k <= hi; ++k)
      if (p[k] > p[nMax]) nMax = k;
    Swap(p[nMax], p[hi]);
  }
}

// Partitions [lo, hi] (at least kSelectionBelow elements) around a median
// of three; returns the start of the right part and writes the end of the
// left part, which stops before the elements equal to the pivot that
// already sit in their final places.
int Partition(Any32f* p, int lo, int hi, int& nLeftEnd) {
  const int c = hi - lo + 1;
  Any32f* a = p + lo;
  if (a[0] < a[1]) Swap(a[0], a[1]);
  // a[0], a[c / 2], a[c - 1] become the smallest, middle and largest.
  if (a[c / 2] < a[0]) Swap(a[c / 2], a[0]);
  if (a[c - 1] < a[c / 2]) Swap(a[c - 1], a[c / 2]);
  if (a[c / 2] < a[0]) Swap(a[c / 2], a[0]);
  const float fPivot = a[c / 2];
  int i = lo + 1, j = hi;
  for (;;) {
    while (i < j && !(p[i] > fPivot)) ++i;
    while (j > i && p[j] > fPivot) --j;
    if (i == j) break;
    Swap(p[i], p[j]);
  }
  int nEnd = i - 1;
  while (nEnd > lo && p[nEnd] == fPivot) --nEnd;
  nLeftEnd = nEnd;
  return i;
}

}  // namespace

int ippsSortAscend_32f_I(Any32f* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  struct TRange { int lo, hi; };
  TRange aStack[31];
  int nDepth = 0;
  int lo = 0, hi = nLen - 1;
  for (;;) {
    if (hi - lo + 1 < kSelectionBelow) {
      SelectionSort(pSrcDst, lo, hi);
      if (nDepth == 0) break;
      --nDepth;
      lo = aStack[nDepth].lo;
      hi = aStack[nDepth].hi;
      continue;
    }
    int nLeftEnd;
    const int nRight = Partition(pSrcDst, lo, hi, nLeftEnd);
    const TRange left = {lo, nLeftEnd}, right = {nRight, hi};
    const bool bLeftSmaller = left.hi - left.lo < right.hi - right.lo;
    const TRange smaller = bLeftSmaller ? left : right, larger = bLeftSmaller ? right : left;
    if (smaller.hi == smaller.lo) {
      lo = larger.lo;  // a single element is in place already
      hi = larger.hi;
    } else {
      aStack[nDepth++] = larger;
      lo = smaller.lo;
      hi = smaller.hi;
    }
  }
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
