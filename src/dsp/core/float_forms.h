// The bodies of the single-precision vector operations in each form
// (float_vector.h says what they do; the threshold kernel and the constant
// multiplication are declared in dsp_internal.h).
#pragma once

#include "dsp/core/dsp_internal.h"

// Forms 3 and 4 share one body for these four.
#define DSP_FLOAT_SHARED_FORMS                                                \
  int ippsAdd_32f_I(const Any32f* pSrc, Any32f* pSrcDst, int nLen);             \
  int ippsSub_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen); \
  int ippsMul_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen); \
  int ippsMul_32f_I(const Any32f* pSrc, Any32f* pSrcDst, int nLen);

#define DSP_FLOAT_FORMS                                                             \
  int ippsDiv_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen);   \
  int ippsAddC_32f(const Any32f* pSrc, float fVal, Any32f* pDst, int nLen);           \
  int ippsMulC_32f_I(float fVal, Any32f* pSrcDst, int nLen);                         \
  int ippsDivC_32f_I(float fVal, Any32f* pSrcDst, int nLen);                         \
  int ippsSqr_32f(const Any32f* pSrc, Any32f* pDst, int nLen);                        \
  int ippsSqr_32f_I(Any32f* pSrcDst, int nLen);                                      \
  int ippsThreshold_LT_32f_I(Any32f* pSrcDst, int nLen, float fLevel);               \
  int ippsThreshold_GT_32f_I(Any32f* pSrcDst, int nLen, float fLevel);               \
  int ippsThreshold_LTVal_32f_I(Any32f* pSrcDst, int nLen, float fLevel, float fValue); \
  int ippsThreshold_GTVal_32f_I(Any32f* pSrcDst, int nLen, float fLevel, float fValue);

namespace Zel::Dsp::Form1 {
DSP_FLOAT_SHARED_FORMS
DSP_FLOAT_FORMS
// One element of ippsDiv_32f by the generic rules; sets bWarn for a zero or
// NaN divisor.
float DivideOne(float fDivisor, float fDividend, bool& bWarn);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 {
DSP_FLOAT_SHARED_FORMS
DSP_FLOAT_FORMS
}  // namespace Zel::Dsp::Form3
namespace Zel::Dsp::Form4 { DSP_FLOAT_FORMS }

#undef DSP_FLOAT_SHARED_FORMS
#undef DSP_FLOAT_FORMS
