// Dispatcher entries of the 16-bit / float conversions.

#include "dsp/core/conversion.h"

#include "dsp/core/conversion_forms.h"

namespace {
// Passes the 16-bit and float conversions to the body that DSP_DISPATCH picks and returns its
// status. The rounding mode and scale factor go through unread, so limiting the one and
// interpreting the other is left to the bodies.
DSP_TABLE(ippsConvert_16s32f);
DSP_TABLE(ippsConvert_16s32f_Sfs);
DSP_TABLE(ippsConvert_32f16s_Sfs);
}  // namespace

int ippsConvert_16s32f(const int16_t* pSrc, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsConvert_16s32f)(pSrc, pDst, nLen);
}
int ippsConvert_16s32f_Sfs(const int16_t* pSrc, float* pDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsConvert_16s32f_Sfs)(pSrc, pDst, nLen, nScaleFactor);
}
int ippsConvert_32f16s_Sfs(const float* pSrc, int16_t* pDst, int nLen, int nRoundMode, int nScaleFactor) {
  return DSP_DISPATCH(ippsConvert_32f16s_Sfs)(pSrc, pDst, nLen, nRoundMode, nScaleFactor);
}
