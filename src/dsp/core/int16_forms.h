// The bodies of the 16-bit vector operations in each form (int16_vector.h
// says what they do; the internal routines are declared in dsp_internal.h).
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_INT16_FORMS                                                                              \
  int ippsAdd_16s_ISfs(const int16_t* pSrc, int16_t* pSrcDst, int nLen, int nScaleFactor);           \
  int ippsAdd_16s_I(const int16_t* pSrc, int16_t* pSrcDst, int nLen);                                \
  int ippsSub_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen);              \
  int ippsSub_16s_I(const int16_t* pSrc, int16_t* pSrcDst, int nLen);                                \
  int ippsAddC_16s_I(int nVal, int16_t* pSrcDst, int nLen);                                          \
  int ippsMulC_16s_I(int nVal, int16_t* pSrcDst, int nLen);                                          \
  int ippsAbs_16s_I(int16_t* pSrcDst, int nLen);                                                     \
  int ippsLShiftC_16s(const int16_t* pSrc, int nShift, int16_t* pDst, int nLen);                     \
  int ippsLShiftC_16s_I(int nShift, int16_t* pSrcDst, int nLen);                                     \
  int ippsRShiftC_16s(const int16_t* pSrc, int nShift, int16_t* pDst, int nLen);                     \
  int ippsRShiftC_16s_I(int nShift, int16_t* pSrcDst, int nLen);                                     \
  int ippsSum_16s32s_Sfs(const int16_t* pSrc, int nLen, int32_t* pSum, int nScaleFactor);            \
  int ippsDotProd_16s32s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDotProd, \
                             int nScaleFactor);                                                      \
  int ippsMin_16s(const int16_t* pSrc, int nLen, int16_t* pMin);                                     \
  int ippsMax_16s(const int16_t* pSrc, int nLen, int16_t* pMax);                                     \
  int ippsMaxAbs_16s(const int16_t* pSrc, int nLen, int16_t* pMaxAbs);

namespace Zel::Dsp::Form1 {
DSP_INT16_FORMS
// An exact 64-bit sum scaled by 2^-s (rounded to nearest, ties to even),
// saturated to 32 bits. Dot products clip s to -31..31 first.
int32_t ScaleSum64(int64_t nTotal, int nScaleFactor);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_INT16_FORMS }
namespace Zel::Dsp::Form4 { DSP_INT16_FORMS }

#undef DSP_INT16_FORMS
