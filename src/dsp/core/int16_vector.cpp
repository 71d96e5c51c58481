// Dispatcher entries of the 16-bit vector operations.

#include "dsp/core/int16_vector.h"

#include "dsp/core/int16_forms.h"

namespace {
// Routes each public 16-bit operation to the body that DSP_DISPATCH selects from the table of the
// same name, and hands its status back untouched. Nothing is checked, scaled or saturated at this
// level. int16_forms.h declares these bodies for forms 1, 3 and 4, all from one macro list, so a
// new operation needs a line in that list, a table here and an entry below.
DSP_TABLE(ippsAdd_16s_ISfs);
DSP_TABLE(ippsAdd_16s_I);
DSP_TABLE(ippsSub_16s);
DSP_TABLE(ippsSub_16s_I);
DSP_TABLE(ippsAddC_16s_I);
DSP_TABLE(ippsMulC_16s_I);
DSP_TABLE(ippsAbs_16s_I);
DSP_TABLE(ippsLShiftC_16s);
DSP_TABLE(ippsLShiftC_16s_I);
DSP_TABLE(ippsRShiftC_16s);
DSP_TABLE(ippsRShiftC_16s_I);
DSP_TABLE(ippsSum_16s32s_Sfs);
DSP_TABLE(ippsDotProd_16s32s_Sfs);
DSP_TABLE(ippsMin_16s);
DSP_TABLE(ippsMax_16s);
DSP_TABLE(ippsMaxAbs_16s);
}  // namespace

int ippsAdd_16s_ISfs(const int16_t* pSrc, int16_t* pSrcDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsAdd_16s_ISfs)(pSrc, pSrcDst, nLen, nScaleFactor);
}
int ippsAdd_16s_I(const int16_t* pSrc, int16_t* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsAdd_16s_I)(pSrc, pSrcDst, nLen);
}
int ippsSub_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsSub_16s)(pSrc1, pSrc2, pDst, nLen);
}
// Has its own table instead of calling ippsSub_16s, so a form can supply a separate in-place body.
int ippsSub_16s_I(const int16_t* pSrc, int16_t* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsSub_16s_I)(pSrc, pSrcDst, nLen);
}
int ippsAddC_16s_I(int nVal, int16_t* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsAddC_16s_I)(nVal, pSrcDst, nLen);
}
int ippsMulC_16s_I(int nVal, int16_t* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsMulC_16s_I)(nVal, pSrcDst, nLen);
}
int ippsAbs_16s_I(int16_t* pSrcDst, int nLen) { return DSP_DISPATCH(ippsAbs_16s_I)(pSrcDst, nLen); }
int ippsLShiftC_16s(const int16_t* pSrc, int nShift, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsLShiftC_16s)(pSrc, nShift, pDst, nLen);
}
// The shift comes first here but second in the two-vector version; both orders match the bodies.
int ippsLShiftC_16s_I(int nShift, int16_t* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsLShiftC_16s_I)(nShift, pSrcDst, nLen);
}
int ippsRShiftC_16s(const int16_t* pSrc, int nShift, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsRShiftC_16s)(pSrc, nShift, pDst, nLen);
}
int ippsRShiftC_16s_I(int nShift, int16_t* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsRShiftC_16s_I)(nShift, pSrcDst, nLen);
}
// The scale factor goes through unclipped, as the bounds that apply differ between the sum and the
// dot product.
int ippsSum_16s32s_Sfs(const int16_t* pSrc, int nLen, int32_t* pSum, int nScaleFactor) {
  return DSP_DISPATCH(ippsSum_16s32s_Sfs)(pSrc, nLen, pSum, nScaleFactor);
}
int ippsDotProd_16s32s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDotProd,
                           int nScaleFactor) {
  return DSP_DISPATCH(ippsDotProd_16s32s_Sfs)(pSrc1, pSrc2, nLen, pDotProd, nScaleFactor);
}
// The minimum is returned through pMin; the return value is only the status.
int ippsMin_16s(const int16_t* pSrc, int nLen, int16_t* pMin) { return DSP_DISPATCH(ippsMin_16s)(pSrc, nLen, pMin); }
int ippsMax_16s(const int16_t* pSrc, int nLen, int16_t* pMax) { return DSP_DISPATCH(ippsMax_16s)(pSrc, nLen, pMax); }
int ippsMaxAbs_16s(const int16_t* pSrc, int nLen, int16_t* pMaxAbs) {
  return DSP_DISPATCH(ippsMaxAbs_16s)(pSrc, nLen, pMaxAbs);
}
