// Statistics of float and double vectors, and an in-place ascending sort.
//
// Statuses: -8 for a null pointer (result pointers included), -6 for a
// length below 1 (below 2 for the standard deviations), else 0; nothing is
// written on an error. The hint of ippsMean_32f and ippsStdDev_32f (1 for
// the fast path) may be ignored.
#pragma once

int ippsMean_32f(const float* pSrc, int nLen, float* pMean, int nHint);
int ippsMean_64f(const double* pSrc, int nLen, double* pMean);
// The sample standard deviation sqrt((n Q - S^2) / (n (n - 1))) of the
// one-pass sums S and Q; 0 when rounding makes n Q - S^2 negative.
int ippsStdDev_32f(const float* pSrc, int nLen, float* pStdDev, int nHint);
int ippsStdDev_64f(const double* pSrc, int nLen, double* pStdDev);
int ippsMinMax_32f(const float* pSrc, int nLen, float* pMin, float* pMax);
// The generic form adds the exact products in double precision; the
// vector forms in single-precision partial sums (the low bits can differ).
int ippsDotProd_32f(const float* pSrc1, const float* pSrc2, int nLen, float* pDp);
// Quicksort with a fixed stack; not stable (-0.0 and +0.0 compare equal).
int ippsSortAscend_32f_I(float* pSrcDst, int nLen);
