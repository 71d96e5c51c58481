// The bodies of the statistics operations in each form.
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_STATISTICS_FORMS                                                     \
  int ippsMean_32f(const float* pSrc, int nLen, float* pMean, int nHint);        \
  int ippsMean_64f(const double* pSrc, int nLen, double* pMean);                 \
  int ippsStdDev_32f(const float* pSrc, int nLen, float* pStdDev, int nHint);    \
  int ippsStdDev_64f(const double* pSrc, int nLen, double* pStdDev);             \
  int ippsMinMax_32f(const float* pSrc, int nLen, float* pMin, float* pMax);     \
  int ippsDotProd_32f(const float* pSrc1, const float* pSrc2, int nLen, float* pDp);

namespace Zel::Dsp::Form1 {
DSP_STATISTICS_FORMS
// One body serves every form.
int ippsSortAscend_32f_I(float* pSrcDst, int nLen);
// The checks of the standard deviations.
int CheckStdDev(const void* pSrc, int nLen, const void* pStdDev);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_STATISTICS_FORMS }
namespace Zel::Dsp::Form4 { DSP_STATISTICS_FORMS }

#undef DSP_STATISTICS_FORMS
