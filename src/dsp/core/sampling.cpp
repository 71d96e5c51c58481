// Dispatcher entries of up- and down-sampling.

#include "dsp/core/sampling.h"

#include "dsp/core/sampling_forms.h"

namespace {
// Each operation needs its own table, since the entry of the same name below names it in
// DSP_DISPATCH and passes arguments and status through unchanged.
DSP_TABLE(ippsSampleUp_16s);
DSP_TABLE(ippsSampleDown_16s);
}  // namespace

int ippsSampleUp_16s(const int16_t* pSrc, int nLen, int16_t* pDst, int* pDstLen, int nFactor, int* pPhase) {
  return DSP_DISPATCH(ippsSampleUp_16s)(pSrc, nLen, pDst, pDstLen, nFactor, pPhase);
}
int ippsSampleDown_16s(const int16_t* pSrc, int nLen, int16_t* pDst, int* pDstLen, int nFactor, int* pPhase) {
  return DSP_DISPATCH(ippsSampleDown_16s)(pSrc, nLen, pDst, pDstLen, nFactor, pPhase);
}
