// The bodies of the 16-bit / float conversions in each form.
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_CONVERSION_FORMS                                                              \
  int ippsConvert_16s32f(const Any16s* pSrc, Any32f* pDst, int nLen);                     \
  int ippsConvert_16s32f_Sfs(const Any16s* pSrc, Any32f* pDst, int nLen, int nScaleFactor); \
  int ippsConvert_32f16s_Sfs(const Any32f* pSrc, Any16s* pDst, int nLen, int nRoundMode,  \
                             int nScaleFactor);

namespace Zel::Dsp::Form1 {
DSP_CONVERSION_FORMS
// 2^-s as a float for s limited to -112..126 (the widening scale).
float WideningFactor(int nScaleFactor);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_CONVERSION_FORMS }
namespace Zel::Dsp::Form4 { DSP_CONVERSION_FORMS }

#undef DSP_CONVERSION_FORMS
