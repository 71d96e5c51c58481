// Element-wise arithmetic and thresholds on single-precision vectors. Each
// result is the IEEE single-precision result of one operation, rounded to
// nearest.
//
// Statuses: -8 for a null pointer (first), -6 for a length below 1, -10 for
// a constant divisor that is 0 or NaN (nothing written in those cases); 6
// (a warning: everything written) when ippsDiv_32f met a zero or NaN
// divisor; else 0. Subtraction and division take the subtrahend and the
// divisor first.
#pragma once

int ippsAdd_32f_I(const float* pSrc, float* pSrcDst, int nLen);
// dst = src2 - src1.
int ippsSub_32f(const float* pSrc1, const float* pSrc2, float* pDst, int nLen);
int ippsMul_32f(const float* pSrc1, const float* pSrc2, float* pDst, int nLen);
int ippsMul_32f_I(const float* pSrc, float* pSrcDst, int nLen);
// dst = src2 / src1. A zero or NaN divisor gives +inf for a positive
// dividend, -inf for a negative or NaN one, a NaN (0xFFC00000) for zero,
// and the warning 6.
int ippsDiv_32f(const float* pSrc1, const float* pSrc2, float* pDst, int nLen);
// A constant of 0 (add) or 1 (multiply), or a NaN constant, copies the
// source; multiplying by 0 writes +0.0 without reading the source.
int ippsAddC_32f(const float* pSrc, float fVal, float* pDst, int nLen);
int ippsMulC_32f(const float* pSrc, float fVal, float* pDst, int nLen);
int ippsMulC_32f_I(float fVal, float* pSrcDst, int nLen);
// Multiplies by 1/k rounded to single precision (so the last bit can
// differ from a division).
int ippsDivC_32f_I(float fVal, float* pSrcDst, int nLen);
int ippsSqr_32f(const float* pSrc, float* pDst, int nLen);
int ippsSqr_32f_I(float* pSrcDst, int nLen);

// max(x, level), NaN elements becoming the level; min(x, level), NaN
// elements kept by the generic form and replaced by the vector forms.
int ippsThreshold_LT_32f_I(float* pSrcDst, int nLen, float fLevel);
int ippsThreshold_GT_32f_I(float* pSrcDst, int nLen, float fLevel);
// x < level (or NaN) becomes the value; x > level becomes the value.
int ippsThreshold_LTVal_32f_I(float* pSrcDst, int nLen, float fLevel, float fValue);
int ippsThreshold_GTVal_32f_I(float* pSrcDst, int nLen, float fLevel, float fValue);
