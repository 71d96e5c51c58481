// The bodies of the 16-bit vector operations in each form (int16_vector.h
// says what they do; the internal routines are declared in dsp_internal.h).
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_INT16_FORMS                                                                              \
  int ippsAdd_16s_ISfs(const Any16s* pSrc, Any16s* pSrcDst, int nLen, int nScaleFactor);           \
  int ippsAdd_16s_I(const Any16s* pSrc, Any16s* pSrcDst, int nLen);                                \
  int ippsSub_16s(const Any16s* pSrc1, const Any16s* pSrc2, Any16s* pDst, int nLen);              \
  int ippsSub_16s_I(const Any16s* pSrc, Any16s* pSrcDst, int nLen);                                \
  int ippsAddC_16s_I(int nVal, Any16s* pSrcDst, int nLen);                                          \
  int ippsMulC_16s_I(int nVal, Any16s* pSrcDst, int nLen);                                          \
  int ippsAbs_16s_I(Any16s* pSrcDst, int nLen);                                                     \
  int ippsLShiftC_16s(const Any16s* pSrc, int nShift, Any16s* pDst, int nLen);                     \
  int ippsLShiftC_16s_I(int nShift, Any16s* pSrcDst, int nLen);                                     \
  int ippsRShiftC_16s(const Any16s* pSrc, int nShift, Any16s* pDst, int nLen);                     \
  int ippsRShiftC_16s_I(int nShift, Any16s* pSrcDst, int nLen);                                     \
  int ippsSum_16s32s_Sfs(const Any16s* pSrc, int nLen, Any32s* pSum, int nScaleFactor);            \
  int ippsDotProd_16s32s_Sfs(const Any16s* pSrc1, const Any16s* pSrc2, int nLen, Any32s* pDotProd, \
                             int nScaleFactor);                                                      \
  int ippsMin_16s(const Any16s* pSrc, int nLen, Any16s* pMin);                                     \
  int ippsMax_16s(const Any16s* pSrc, int nLen, Any16s* pMax);                                     \
  int ippsMaxAbs_16s(const Any16s* pSrc, int nLen, Any16s* pMaxAbs);

namespace Zel::Dsp::Form1 {
DSP_INT16_FORMS
// An exact 64-bit sum scaled by 2^-s (rounded to nearest, ties to even),
// saturated to 32 bits. Dot products clip s to -31..31 first.
int32_t ScaleSum64(int64_t nTotal, int nScaleFactor);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_INT16_FORMS }
namespace Zel::Dsp::Form4 { DSP_INT16_FORMS }

#undef DSP_INT16_FORMS
