// Dispatcher entries of the complex-vector operations.

#include "dsp/core/complex_vector.h"

#include "dsp/core/complex_forms.h"

namespace {
// Gives callers the global entry points of the complex-vector operations and hands each call to
// the body that DSP_DISPATCH picks. The entries take plain TComplex32f and float pointers, while
// the bodies are declared on Any32fc and Any32f; the pointers convert without a cast. Nothing is
// checked or altered on the way, so null pointers and bad lengths reach the body, and its status
// is returned as it stands.
DSP_TABLE(ippsConj_32fc);
DSP_TABLE(ippsConj_32fc_I);
DSP_TABLE(ippsConjFlip_32fc);
DSP_TABLE(ippsMul_32fc);
DSP_TABLE(ippsMul_32fc_I);
DSP_TABLE(ippsMagnitude_32fc);
DSP_TABLE(ippsPowerSpectr_32fc);
DSP_TABLE(ippsCartToPolar_32fc);
DSP_TABLE(ippsPolarToCart_32fc);
DSP_TABLE(ippsRealToCplx_32f);
DSP_TABLE(ippsGoertzTwo_32fc);
}  // namespace

int ippsConj_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  return DSP_DISPATCH(ippsConj_32fc)(pSrc, pDst, nLen);
}
int ippsConj_32fc_I(TComplex32f* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsConj_32fc_I)(pSrcDst, nLen);
}
int ippsConjFlip_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  return DSP_DISPATCH(ippsConjFlip_32fc)(pSrc, pDst, nLen);
}
int ippsMul_32fc(const TComplex32f* pSrc1, const TComplex32f* pSrc2, TComplex32f* pDst, int nLen) {
  return DSP_DISPATCH(ippsMul_32fc)(pSrc1, pSrc2, pDst, nLen);
}
int ippsMul_32fc_I(const TComplex32f* pSrc, TComplex32f* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsMul_32fc_I)(pSrc, pSrcDst, nLen);
}
int ippsMagnitude_32fc(const TComplex32f* pSrc, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsMagnitude_32fc)(pSrc, pDst, nLen);
}
int ippsPowerSpectr_32fc(const TComplex32f* pSrc, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsPowerSpectr_32fc)(pSrc, pDst, nLen);
}
int ippsCartToPolar_32fc(const TComplex32f* pSrc, float* pDstMagn, float* pDstPhase, int nLen) {
  return DSP_DISPATCH(ippsCartToPolar_32fc)(pSrc, pDstMagn, pDstPhase, nLen);
}
int ippsPolarToCart_32fc(const float* pSrcMagn, const float* pSrcPhase, TComplex32f* pDst, int nLen) {
  return DSP_DISPATCH(ippsPolarToCart_32fc)(pSrcMagn, pSrcPhase, pDst, nLen);
}
int ippsRealToCplx_32f(const float* pSrcRe, const float* pSrcIm, TComplex32f* pDst, int nLen) {
  return DSP_DISPATCH(ippsRealToCplx_32f)(pSrcRe, pSrcIm, pDst, nLen);
}
// The length comes second here, while the other entries take it last. Both array parameters are
// really pointers, so the compiler does not enforce the two elements each must have.
int ippsGoertzTwo_32fc(const TComplex32f* pSrc, int nLen, TComplex32f aResult[2], const float rFreq[2]) {
  return DSP_DISPATCH(ippsGoertzTwo_32fc)(pSrc, nLen, aResult, rFreq);
}
