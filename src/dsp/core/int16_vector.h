// Element-wise arithmetic and reductions on vectors of signed 16-bit
// samples. Results saturate to -32768..32767 (the left shifts excepted,
// which drop the bits shifted out). A scale factor s multiplies the exact
// result by 2^-s: a positive s divides with rounding to nearest, ties to
// even; a negative s multiplies with saturation.
//
// Statuses, first failing check wins, nothing written: -8 for a null
// pointer, -6 for a length below 1, -32 for a negative shift; else 0.
// Subtraction takes the subtrahend first.
#pragma once

#include <cstdint>

int ippsAdd_16s_ISfs(const int16_t* pSrc, int16_t* pSrcDst, int nLen, int nScaleFactor);
int ippsAdd_16s_I(const int16_t* pSrc, int16_t* pSrcDst, int nLen);
// dst = src2 - src1; in place: srcDst = srcDst - src.
int ippsSub_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen);
int ippsSub_16s_I(const int16_t* pSrc, int16_t* pSrcDst, int nLen);
// The constant is the low 16 bits of nVal. 0 (add) and 1 (multiply) write
// nothing; multiplying by 0 zeroes the vector.
int ippsAddC_16s_I(int nVal, int16_t* pSrcDst, int nLen);
int ippsMulC_16s_I(int nVal, int16_t* pSrcDst, int nLen);
// |x|, with -32768 giving 32767.
int ippsAbs_16s_I(int16_t* pSrcDst, int nLen);
// Low 16 bits of x << shift (all zeros from 16 on); x >> shift
// arithmetically (the sign from 16 on).
int ippsLShiftC_16s(const int16_t* pSrc, int nShift, int16_t* pDst, int nLen);
int ippsLShiftC_16s_I(int nShift, int16_t* pSrcDst, int nLen);
int ippsRShiftC_16s(const int16_t* pSrc, int nShift, int16_t* pDst, int nLen);
int ippsRShiftC_16s_I(int nShift, int16_t* pSrcDst, int nLen);

// Sum and dot product, accumulated exactly, scaled, saturated to 32 bits.
int ippsSum_16s32s_Sfs(const int16_t* pSrc, int nLen, int32_t* pSum, int nScaleFactor);
int ippsDotProd_16s32s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDotProd,
                           int nScaleFactor);
int ippsMin_16s(const int16_t* pSrc, int nLen, int16_t* pMin);
int ippsMax_16s(const int16_t* pSrc, int nLen, int16_t* pMax);
// The largest |x|, saturated to 32767.
int ippsMaxAbs_16s(const int16_t* pSrc, int nLen, int16_t* pMaxAbs);
