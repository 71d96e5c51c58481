// Up- and down-sampling, form 1: sample by sample.

#include "dsp/core/sampling_forms.h"

namespace Zel::Dsp::Form1 {

int CheckSampling(const Any16s* pSrc, int nLen, const Any16s* pDst, const int* pDstLen, int nFactor,
                  const int* pPhase, bool bUp) {
  // The null test must come first, because the phase test below reads *pPhase.
  if (!pSrc || !pDst || !pDstLen || !pPhase) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  if (nFactor <= 0) return eDspErrSampleFactor;
  if (*pPhase < 0 || *pPhase >= nFactor) return eDspErrSamplePhase;
  // Dividing avoids overflowing the product under test: a factor of 715827883 allows a length of
  // 2, so a length of 3 is refused. The factor is already known to be positive.
  if (bUp && nLen > INT32_MAX / nFactor) return eDspErrRange;
  return eDspOk;
}

int ippsSampleUp_16s(const Any16s* pSrc, int nLen, Any16s* pDst, int* pDstLen, int nFactor, int* pPhase) {
  if (int nStatus = CheckSampling(pSrc, nLen, pDst, pDstLen, nFactor, pPhase, true)) return nStatus;
  *pDstLen = nLen * nFactor;
  if (nFactor == 1) return ippsCopy_16s(pSrc, pDst, nLen);
  ippsZero_16s(pDst, nLen * nFactor);
  Any16s* pOut = pDst + *pPhase;
  for (int k = 0; k < nLen; ++k, pOut += nFactor) *pOut = pSrc[k];
  return eDspOk;
}

int ippsSampleDown_16s(const Any16s* pSrc, int nLen, Any16s* pDst, int* pDstLen, int nFactor, int* pPhase) {
  if (int nStatus = CheckSampling(pSrc, nLen, pDst, pDstLen, nFactor, pPhase, false)) return nStatus;
  // A factor of 1 admits only phase 0, which stays 0, so *pPhase needs no update.
  if (nFactor == 1) {
    *pDstLen = nLen;
    return ippsCopy_16s(pSrc, pDst, nLen);
  }
  int nOut = 0;
  int64_t i = *pPhase;  // 64 bits: i + nFactor may pass INT32_MAX
  // With 10 samples, factor 4 and phase 1 this keeps 1, 5 and 9 and stops at i = 13, giving phase
  // 3 for the next block.
  for (; i < nLen; i += nFactor) pDst[nOut++] = pSrc[i];
  *pDstLen = nOut;
  *pPhase = static_cast<int>(i - nLen);
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
