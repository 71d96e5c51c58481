// The bodies of the statistics operations in each form.
#pragma once

#include "dsp/core/dsp_internal.h"

#define DSP_STATISTICS_FORMS                                                     \
  int ippsMean_32f(const Any32f* pSrc, int nLen, Any32f* pMean, int nHint);        \
  int ippsMean_64f(const Any64f* pSrc, int nLen, Any64f* pMean);                 \
  int ippsStdDev_32f(const Any32f* pSrc, int nLen, Any32f* pStdDev, int nHint);    \
  int ippsStdDev_64f(const Any64f* pSrc, int nLen, Any64f* pStdDev);             \
  int ippsMinMax_32f(const Any32f* pSrc, int nLen, Any32f* pMin, Any32f* pMax);     \
  int ippsDotProd_32f(const Any32f* pSrc1, const Any32f* pSrc2, int nLen, Any32f* pDp);

namespace Zel::Dsp::Form1 {
DSP_STATISTICS_FORMS
// One body serves every form.
int ippsSortAscend_32f_I(Any32f* pSrcDst, int nLen);
// The checks of the standard deviations.
int CheckStdDev(const void* pSrc, int nLen, const void* pStdDev);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_STATISTICS_FORMS }
namespace Zel::Dsp::Form4 { DSP_STATISTICS_FORMS }

#undef DSP_STATISTICS_FORMS
