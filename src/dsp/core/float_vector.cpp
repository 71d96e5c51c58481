// Dispatcher entries of the single-precision vector operations.

#include "dsp/core/float_vector.h"

#include "dsp/core/float_forms.h"

namespace {
// The tables are compile-time constants, so a call made during static initialisation already finds
// them filled. Each has five slots, so ProcessorVariant must stay within 0..4. Form 4 declares no
// body of its own for this and the next three operations, so its slot resolves to form 3's.
DSP_TABLE(ippsAdd_32f_I);
DSP_TABLE(ippsSub_32f);
DSP_TABLE(ippsMul_32f);
DSP_TABLE(ippsMul_32f_I);
DSP_TABLE(ippsDiv_32f);
DSP_TABLE(ippsAddC_32f);
// These bodies are declared in dsp_internal.h, not float_forms.h, because other families call them
// too.
DSP_TABLE(ippsMulC_32f);
DSP_TABLE(ippsMulC_32f_I);
DSP_TABLE(ippsDivC_32f_I);
DSP_TABLE(ippsSqr_32f);
DSP_TABLE(ippsSqr_32f_I);
DSP_TABLE(ippsThreshold_LT_32f_I);
DSP_TABLE(ippsThreshold_GT_32f_I);
DSP_TABLE(ippsThreshold_LTVal_32f_I);
DSP_TABLE(ippsThreshold_GTVal_32f_I);
}  // namespace

// Like the entries below, this checks nothing itself: null pointers and bad lengths are reported
// by the body it jumps to.
int ippsAdd_32f_I(const float* pSrc, float* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsAdd_32f_I)(pSrc, pSrcDst, nLen);
}
int ippsSub_32f(const float* pSrc1, const float* pSrc2, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsSub_32f)(pSrc1, pSrc2, pDst, nLen);
}
int ippsMul_32f(const float* pSrc1, const float* pSrc2, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsMul_32f)(pSrc1, pSrc2, pDst, nLen);
}
int ippsMul_32f_I(const float* pSrc, float* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsMul_32f_I)(pSrc, pSrcDst, nLen);
}
// pSrc1 is the divisor and pSrc2 the dividend; a positive status still means the destination was
// written.
int ippsDiv_32f(const float* pSrc1, const float* pSrc2, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsDiv_32f)(pSrc1, pSrc2, pDst, nLen);
}
int ippsAddC_32f(const float* pSrc, float fVal, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsAddC_32f)(pSrc, fVal, pDst, nLen);
}
int ippsMulC_32f(const float* pSrc, float fVal, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsMulC_32f)(pSrc, fVal, pDst, nLen);
}
int ippsMulC_32f_I(float fVal, float* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsMulC_32f_I)(fVal, pSrcDst, nLen);
}
// A zero or NaN fVal is refused with -10 by the generic body, unlike ippsDiv_32f, which warns and
// writes.
int ippsDivC_32f_I(float fVal, float* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsDivC_32f_I)(fVal, pSrcDst, nLen);
}
int ippsSqr_32f(const float* pSrc, float* pDst, int nLen) { return DSP_DISPATCH(ippsSqr_32f)(pSrc, pDst, nLen); }
int ippsSqr_32f_I(float* pSrcDst, int nLen) { return DSP_DISPATCH(ippsSqr_32f_I)(pSrcDst, nLen); }
int ippsThreshold_LT_32f_I(float* pSrcDst, int nLen, float fLevel) {
  return DSP_DISPATCH(ippsThreshold_LT_32f_I)(pSrcDst, nLen, fLevel);
}
// Results for NaN elements depend on the chosen form, so they can differ between processors.
int ippsThreshold_GT_32f_I(float* pSrcDst, int nLen, float fLevel) {
  return DSP_DISPATCH(ippsThreshold_GT_32f_I)(pSrcDst, nLen, fLevel);
}
int ippsThreshold_LTVal_32f_I(float* pSrcDst, int nLen, float fLevel, float fValue) {
  return DSP_DISPATCH(ippsThreshold_LTVal_32f_I)(pSrcDst, nLen, fLevel, fValue);
}
// fLevel is compared against and fValue is stored; swapping the two still compiles.
int ippsThreshold_GTVal_32f_I(float* pSrcDst, int nLen, float fLevel, float fValue) {
  return DSP_DISPATCH(ippsThreshold_GTVal_32f_I)(pSrcDst, nLen, fLevel, fValue);
}
