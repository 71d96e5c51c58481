// The bodies of up- and down-sampling in each form.
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_SAMPLING_FORMS                                                                               \
  int ippsSampleUp_16s(const Any16s* pSrc, int nLen, Any16s* pDst, int* pDstLen, int nFactor, int* pPhase); \
  int ippsSampleDown_16s(const Any16s* pSrc, int nLen, Any16s* pDst, int* pDstLen, int nFactor, int* pPhase);

namespace Zel::Dsp::Form1 {
DSP_SAMPLING_FORMS
// The checks both operations make (up-sampling also the output length).
int CheckSampling(const Any16s* pSrc, int nLen, const Any16s* pDst, const int* pDstLen, int nFactor,
                  const int* pPhase, bool bUp);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_SAMPLING_FORMS }
namespace Zel::Dsp::Form4 { DSP_SAMPLING_FORMS }

#undef DSP_SAMPLING_FORMS
