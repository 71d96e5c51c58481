// The public entry points: each runs the body of the processor form chosen
// at start-up.
#include "dsp/fft/fft_forms.h"

namespace {
// Built at compile time. The entry type is taken from Form1, so Form1 must declare each name
// listed here, without overloads, and a higher form that declares it again must keep the same
// signature.
DSP_TABLE(ippsFFTInitAlloc_C_32fc);
DSP_TABLE(ippsFFTInitAlloc_R_32f);
DSP_TABLE(ippsFFTGetBufSize_C_32fc);
DSP_TABLE(ippsFFTGetBufSize_R_32f);
DSP_TABLE(ippsFFTFree_C_32fc);
DSP_TABLE(ippsFFTFree_R_32f);
DSP_TABLE(ippsFFTFwd_RToCCS_32f);
DSP_TABLE(ippsFFTInv_CCSToR_32f);
DSP_TABLE(ippsFFTInv_CToC_32fc);
DSP_TABLE(ippsConjCcs_32fc);
DSP_TABLE(ippsReal_32fc);
}  // namespace

// The form is chosen again at each call and the record is passed on as it is. Since a core expects
// tables made by its own form, ProcessorVariant must not change between making a record and its
// last use.
int ippsFFTInitAlloc_C_32fc(FFTSpec_C_32fc** ppSpec, int nOrder, int nFlag, int nHint) {
  return DSP_DISPATCH(ippsFFTInitAlloc_C_32fc)(ppSpec, nOrder, nFlag, nHint);
}
int ippsFFTInitAlloc_R_32f(FFTSpec_R_32f** ppSpec, int nOrder, int nFlag, int nHint) {
  return DSP_DISPATCH(ippsFFTInitAlloc_R_32f)(ppSpec, nOrder, nFlag, nHint);
}
int ippsFFTGetBufSize_C_32fc(const FFTSpec_C_32fc* pSpec, int* pSize) {
  return DSP_DISPATCH(ippsFFTGetBufSize_C_32fc)(pSpec, pSize);
}
int ippsFFTGetBufSize_R_32f(const FFTSpec_R_32f* pSpec, int* pSize) {
  return DSP_DISPATCH(ippsFFTGetBufSize_R_32f)(pSpec, pSize);
}
// Goes through the table like the initialiser, so with an unchanged variant a record is released
// by the form that made it.
int ippsFFTFree_C_32fc(FFTSpec_C_32fc* pSpec) { return DSP_DISPATCH(ippsFFTFree_C_32fc)(pSpec); }
int ippsFFTFree_R_32f(FFTSpec_R_32f* pSpec) { return DSP_DISPATCH(ippsFFTFree_R_32f)(pSpec); }
int ippsFFTFwd_RToCCS_32f(const float* pSrc, float* pDst, const FFTSpec_R_32f* pSpec,
                          uint8_t* pBuffer) {
  return DSP_DISPATCH(ippsFFTFwd_RToCCS_32f)(pSrc, pDst, pSpec, pBuffer);
}
// With ProcessorVariant 2 this runs what Form2::ippsFFTInv_CCSToR_32f names: Form2's own body if
// it declares one, else Form1's. The status comes back unchanged, and argument checks are left to
// that body.
int ippsFFTInv_CCSToR_32f(const float* pSrc, float* pDst, const FFTSpec_R_32f* pSpec,
                          uint8_t* pBuffer) {
  return DSP_DISPATCH(ippsFFTInv_CCSToR_32f)(pSrc, pDst, pSpec, pBuffer);
}
int ippsFFTInv_CToC_32fc(const TComplex32f* pSrc, TComplex32f* pDst, const FFTSpec_C_32fc* pSpec,
                         uint8_t* pBuffer) {
  return DSP_DISPATCH(ippsFFTInv_CToC_32fc)(pSrc, pDst, pSpec, pBuffer);
}
// Takes no record, so unlike the transforms it is not tied to the form that made one.
int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  return DSP_DISPATCH(ippsConjCcs_32fc)(pSrc, pDst, nLen);
}
int ippsReal_32fc(const TComplex32f* pSrc, float* pDst, int nLen) {
  return DSP_DISPATCH(ippsReal_32fc)(pSrc, pDst, nLen);
}
