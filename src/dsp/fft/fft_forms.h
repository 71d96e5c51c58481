// The bodies of the public FFT functions in each processor form. Forms
// without a body of their own for a function run the next lower form's.
#pragma once

#include <cstdint>

#include "dsp/core/dsp_internal.h"
#include "dsp/fft/fft.h"

#define FFT_TRANSFORM_FORMS                                                            \
  int ippsFFTInitAlloc_C_32fc(FFTSpec_C_32fc** ppSpec, int nOrder, int nFlag, int nHint); \
  int ippsFFTInitAlloc_R_32f(FFTSpec_R_32f** ppSpec, int nOrder, int nFlag, int nHint);   \
  int ippsFFTFwd_RToCCS_32f(const Any32f* pSrc, Any32f* pDst, const FFTSpec_R_32f* pSpec,   \
                            uint8_t* pBuffer);                                            \
  int ippsFFTInv_CCSToR_32f(const Any32f* pSrc, Any32f* pDst, const FFTSpec_R_32f* pSpec,   \
                            uint8_t* pBuffer);                                            \
  int ippsFFTInv_CToC_32fc(const TComplex32f* pSrc, TComplex32f* pDst,                    \
                           const FFTSpec_C_32fc* pSpec, uint8_t* pBuffer);

namespace Zel::Dsp::Form1 {
FFT_TRANSFORM_FORMS
// One body of these serves every form.
int ippsFFTGetBufSize_C_32fc(const FFTSpec_C_32fc* pSpec, int* pSize);
int ippsFFTGetBufSize_R_32f(const FFTSpec_R_32f* pSpec, int* pSize);
int ippsFFTFree_C_32fc(FFTSpec_C_32fc* pSpec);
int ippsFFTFree_R_32f(FFTSpec_R_32f* pSpec);
int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
int ippsReal_32fc(const TComplex32f* pSrc, Any32f* pDst, int nLen);
}  // namespace Zel::Dsp::Form1

namespace Zel::Dsp::Form2 {
FFT_TRANSFORM_FORMS
// Conjugates by subtracting from zero: an imaginary +0 stays +0.
int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
}  // namespace Zel::Dsp::Form2

namespace Zel::Dsp::Form3 {
FFT_TRANSFORM_FORMS
int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
int ippsReal_32fc(const TComplex32f* pSrc, Any32f* pDst, int nLen);
}  // namespace Zel::Dsp::Form3

namespace Zel::Dsp::Form4 {
FFT_TRANSFORM_FORMS
int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
}  // namespace Zel::Dsp::Form4

#undef FFT_TRANSFORM_FORMS
