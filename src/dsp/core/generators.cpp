// Dispatcher entries of the signal generators.

#include "dsp/core/generators_forms.h"

namespace {
// Forwards each public generator call, arguments unchanged, to the body that DSP_DISPATCH selects
// for the same name, and returns that body's status as it is. Argument checks and generator state
// live in the bodies, so a new check belongs there.
DSP_TABLE(ippsTone_Direct_32f);
DSP_TABLE(ippsRandUniformInitAlloc_32f);
DSP_TABLE(ippsRandUniform_32f);
DSP_TABLE(ippsRandUniformFree_32f);
}  // namespace

int ippsTone_Direct_32f(float* pDst, int nLen, float fMagn, float rFreq, float* pPhase, int nHint) {
  return DSP_DISPATCH(ippsTone_Direct_32f)(pDst, nLen, fMagn, rFreq, pPhase, nHint);
}
int ippsRandUniformInitAlloc_32f(RandUniformState_32f** ppState, float fLow, float fHigh, unsigned int nSeed) {
  return DSP_DISPATCH(ippsRandUniformInitAlloc_32f)(ppState, fLow, fHigh, nSeed);
}
int ippsRandUniform_32f(float* pDst, int nLen, RandUniformState_32f* pState) {
  return DSP_DISPATCH(ippsRandUniform_32f)(pDst, nLen, pState);
}
int ippsRandUniformFree_32f(RandUniformState_32f* pState) {
  return DSP_DISPATCH(ippsRandUniformFree_32f)(pState);
}
