// Dispatcher entries of the statistics operations.

#include "dsp/core/statistics.h"

#include "dsp/core/statistics_forms.h"

namespace {
// Each table is named after its operation; the entry of that name below selects a body through it
// and returns that body's status unchanged.
DSP_TABLE(ippsMean_32f);
DSP_TABLE(ippsMean_64f);
DSP_TABLE(ippsStdDev_32f);
DSP_TABLE(ippsStdDev_64f);
DSP_TABLE(ippsMinMax_32f);
DSP_TABLE(ippsDotProd_32f);
// Unlike the operations above, which are declared in forms 1, 3 and 4, the sort is declared in
// form 1 alone.
DSP_TABLE(ippsSortAscend_32f_I);
}  // namespace

// The hint is forwarded to the selected body; form 1 leaves that parameter unnamed and ignores it.
int ippsMean_32f(const float* pSrc, int nLen, float* pMean, int nHint) {
  return DSP_DISPATCH(ippsMean_32f)(pSrc, nLen, pMean, nHint);
}
int ippsMean_64f(const double* pSrc, int nLen, double* pMean) {
  return DSP_DISPATCH(ippsMean_64f)(pSrc, nLen, pMean);
}
int ippsStdDev_32f(const float* pSrc, int nLen, float* pStdDev, int nHint) {
  return DSP_DISPATCH(ippsStdDev_32f)(pSrc, nLen, pStdDev, nHint);
}
int ippsStdDev_64f(const double* pSrc, int nLen, double* pStdDev) {
  return DSP_DISPATCH(ippsStdDev_64f)(pSrc, nLen, pStdDev);
}
int ippsMinMax_32f(const float* pSrc, int nLen, float* pMin, float* pMax) {
  return DSP_DISPATCH(ippsMinMax_32f)(pSrc, nLen, pMin, pMax);
}
int ippsDotProd_32f(const float* pSrc1, const float* pSrc2, int nLen, float* pDp) {
  return DSP_DISPATCH(ippsDotProd_32f)(pSrc1, pSrc2, nLen, pDp);
}
int ippsSortAscend_32f_I(float* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsSortAscend_32f_I)(pSrcDst, nLen);
}
