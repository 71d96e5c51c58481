// Dispatcher entries of the FIR filter.

#include "dsp/filters/fir.h"

#include "dsp/filters/filters_internal.h"

namespace {
// The tables and the functions below pair up by name: each function passes its own name to
// DSP_DISPATCH, so a new entry point needs both its DSP_TABLE line here and its forwarding
// function.
DSP_TABLE(ippsFIRInitAlloc_32f);
DSP_TABLE(ippsFIRFree_32f);
DSP_TABLE(ippsFIR_32f);
DSP_TABLE(ippsFIROne_32f);
DSP_TABLE(ippsFIRGetTaps_32f);
DSP_TABLE(ippsFIRSetTaps_32f);
DSP_TABLE(ippsFIRGetDlyLine_32f);
DSP_TABLE(ippsFIRSetDlyLine_32f);
}  // namespace

int ippsFIRInitAlloc_32f(FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen, const Any32f* pDlyLine) {
  return DSP_DISPATCH(ippsFIRInitAlloc_32f)(ppState, pTaps, nTapsLen, pDlyLine);
}
int ippsFIRFree_32f(FIRState_32f* pState) { return DSP_DISPATCH(ippsFIRFree_32f)(pState); }
// A state filtered here must come from a matching form: form 1 leaves tapsSplat null, while the
// block kernel of forms 2-4 reads its taps from there.
int ippsFIR_32f(const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState) {
  return DSP_DISPATCH(ippsFIR_32f)(pSrc, pDst, nIters, pState);
}
int ippsFIROne_32f(float fSrc, Any32f* pDstVal, FIRState_32f* pState) {
  return DSP_DISPATCH(ippsFIROne_32f)(fSrc, pDstVal, pState);
}
int ippsFIRGetTaps_32f(const FIRState_32f* pState, Any32f* pTaps) {
  return DSP_DISPATCH(ippsFIRGetTaps_32f)(pState, pTaps);
}
// Also recomputes the taps' spectrum when the state has a transform, so changing taps on a long
// filter costs a forward FFT.
int ippsFIRSetTaps_32f(const Any32f* pTaps, FIRState_32f* pState) {
  return DSP_DISPATCH(ippsFIRSetTaps_32f)(pTaps, pState);
}
int ippsFIRGetDlyLine_32f(const FIRState_32f* pState, Any32f* pDlyLine) {
  return DSP_DISPATCH(ippsFIRGetDlyLine_32f)(pState, pDlyLine);
}
int ippsFIRSetDlyLine_32f(FIRState_32f* pState, const Any32f* pDlyLine) {
  return DSP_DISPATCH(ippsFIRSetDlyLine_32f)(pState, pDlyLine);
}
