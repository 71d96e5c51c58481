// Dispatcher entries of the IIR filters.

#include "dsp/filters/iir.h"

#include "dsp/filters/filters_internal.h"

namespace {
// Public IIR entry points: each forwards its arguments unchanged to the body selected through its
// own table entry and returns that body's status. Argument checks happen in the bodies. Sizing,
// Init and filtering must agree on the form, since the table-driven forms use regions that a
// generic state does not have.
DSP_TABLE(ippsIIRGetStateSize_32f);
DSP_TABLE(ippsIIRInit_32f);
DSP_TABLE(ippsIIRSetTaps_32f);
DSP_TABLE(ippsIIRSetDlyLine_32f);
DSP_TABLE(ippsIIRGetDlyLine_32f);
DSP_TABLE(ippsIIR_32f_I);
DSP_TABLE(ippsIIROne_32f);
DSP_TABLE(ippsIIRFree_32f);
DSP_TABLE(ippsIIRGetStateSize32f_16s);
DSP_TABLE(ippsIIRInit32f_16s);
DSP_TABLE(ippsIIRGetStateSize32f_BiQuad_16s);
DSP_TABLE(ippsIIRInit32f_BiQuad_16s);
DSP_TABLE(ippsIIR32f_16s_ISfs);
DSP_TABLE(ippsIIRGetDlyLine32f_16s);
DSP_TABLE(ippsIIRFree32f_16s);
}  // namespace

// The size depends on the form: order 2 takes 32 + 16 + 64 = 112 bytes in the generic form, but
// 4376 with tables and a work buffer.
int ippsIIRGetStateSize_32f(int nOrder, int* pBufferSize) {
  return DSP_DISPATCH(ippsIIRGetStateSize_32f)(nOrder, pBufferSize);
}
int ippsIIRInit_32f(IIRState_32f** ppState, const Any32f* pTaps, int nOrder, const Any32f* pDlyLine,
                    uint8_t* pBuf) {
  return DSP_DISPATCH(ippsIIRInit_32f)(ppState, pTaps, nOrder, pDlyLine, pBuf);
}
// Table-driven forms also rebuild their splat and look-ahead rows; a bad a0 returns before any tap
// is overwritten.
int ippsIIRSetTaps_32f(const Any32f* pTaps, IIRState_32f* pState) {
  return DSP_DISPATCH(ippsIIRSetTaps_32f)(pTaps, pState);
}
int ippsIIRSetDlyLine_32f(IIRState_32f* pState, const Any32f* pDlyLine) {
  return DSP_DISPATCH(ippsIIRSetDlyLine_32f)(pState, pDlyLine);
}
int ippsIIRGetDlyLine_32f(const IIRState_32f* pState, Any32f* pDlyLine) {
  return DSP_DISPATCH(ippsIIRGetDlyLine_32f)(pState, pDlyLine);
}
int ippsIIR_32f_I(Any32f* pSrcDst, int nLen, IIRState_32f* pState) {
  return DSP_DISPATCH(ippsIIR_32f_I)(pSrcDst, nLen, pState);
}
int ippsIIROne_32f(float fSrc, Any32f* pDstVal, IIRState_32f* pState) {
  return DSP_DISPATCH(ippsIIROne_32f)(fSrc, pDstVal, pState);
}
int ippsIIRFree_32f(IIRState_32f* pState) { return DSP_DISPATCH(ippsIIRFree_32f)(pState); }
int ippsIIRGetStateSize32f_16s(int nOrder, int* pBufferSize) {
  return DSP_DISPATCH(ippsIIRGetStateSize32f_16s)(nOrder, pBufferSize);
}
int ippsIIRInit32f_16s(IIRState32f_16s** ppState, const Any32f* pTaps, int nOrder,
                       const Any32f* pDlyLine, uint8_t* pBuf) {
  return DSP_DISPATCH(ippsIIRInit32f_16s)(ppState, pTaps, nOrder, pDlyLine, pBuf);
}
int ippsIIRGetStateSize32f_BiQuad_16s(int nNumBq, int* pBufferSize) {
  return DSP_DISPATCH(ippsIIRGetStateSize32f_BiQuad_16s)(nNumBq, pBufferSize);
}
// Sections are checked one by one, so a bad later section leaves earlier ones already written.
int ippsIIRInit32f_BiQuad_16s(IIRState32f_16s** ppState, const Any32f* pTaps, int nNumBq,
                              const Any32f* pDlyLine, uint8_t* pBuf) {
  return DSP_DISPATCH(ippsIIRInit32f_BiQuad_16s)(ppState, pTaps, nNumBq, pDlyLine, pBuf);
}
// With scale factor 1, an output of 5 becomes 2.5, stored as 3 by the generic form and 2 by the
// vector forms.
int ippsIIR32f_16s_ISfs(Any16s* pSrcDst, int nLen, IIRState32f_16s* pState, int nScaleFactor) {
  return DSP_DISPATCH(ippsIIR32f_16s_ISfs)(pSrcDst, nLen, pState, nScaleFactor);
}
// A biquad state writes 2 floats per section, an order-N state N.
int ippsIIRGetDlyLine32f_16s(const IIRState32f_16s* pState, Any32f* pDlyLine) {
  return DSP_DISPATCH(ippsIIRGetDlyLine32f_16s)(pState, pDlyLine);
}
int ippsIIRFree32f_16s(IIRState32f_16s* pState) { return DSP_DISPATCH(ippsIIRFree32f_16s)(pState); }
