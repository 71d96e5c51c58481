// The bodies of the complex-vector operations in each form (see
// complex_vector.h for what they do).
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_COMPLEX_FORMS                                                                        \
  int ippsConj_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen);                       \
  int ippsConj_32fc_I(Any32fc* pSrcDst, int nLen);                                           \
  int ippsConjFlip_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen);                   \
  int ippsMul_32fc(const Any32fc* pSrc1, const Any32fc* pSrc2, Any32fc* pDst,        \
                   int nLen);                                                                    \
  int ippsMul_32fc_I(const Any32fc* pSrc, Any32fc* pSrcDst, int nLen);                   \
  int ippsMagnitude_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen);                        \
  int ippsPowerSpectr_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen);                      \
  int ippsCartToPolar_32fc(const Any32fc* pSrc, Any32f* pDstMagn, Any32f* pDstPhase,           \
                           int nLen);                                                            \
  int ippsPolarToCart_32fc(const Any32f* pSrcMagn, const Any32f* pSrcPhase, Any32fc* pDst,     \
                           int nLen);                                                            \
  int ippsRealToCplx_32f(const Any32f* pSrcRe, const Any32f* pSrcIm, Any32fc* pDst, int nLen); \
  int ippsGoertzTwo_32fc(const Any32fc* pSrc, int nLen, TComplex32f aResult[2],              \
                         const float rFreq[2]);

namespace Zel::Dsp::Form1 {
DSP_COMPLEX_FORMS
// atan2(im, re) of each element rounded to float; checks included.
int Phase_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen);
// One element of ippsPolarToCart_32fc through the C library's cos and sin
// (a lone element: length 1, or the last of an odd length).
TComplex32f PolarToCartLibm(float fMagn, float fPhase);
// The DFT checks of ippsGoertzTwo_32fc, and w = 2 pi f with its cosine and
// sine for one frequency.
int CheckGoertzTwo(const Any32fc* pSrc, int nLen, const Any32fc* pResult,
                   const Any32f* pFreq);
void GoertzCoefficients(float fFreq, double& dCos, double& dSin);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_COMPLEX_FORMS }
namespace Zel::Dsp::Form4 { DSP_COMPLEX_FORMS }

#undef DSP_COMPLEX_FORMS
