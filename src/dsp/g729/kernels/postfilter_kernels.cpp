// Inner loops of the Annex A postfilter and of the pre-emphasis.

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"

namespace Zel::Dsp::Form1 {

using namespace ::Zel::Dsp::G729;

void G729AGainControlKernel(int16_t* pSig, int16_t nIncrement, int16_t* pGain) {
  int32_t g = *pGain;
  int n = 0;
  for (; n < 40; ++n) {
    const int32_t nNext = Low16(nIncrement + ((g * 29491) >> 15));
    // Once the gain maps onto itself it stays: the rest of the subframe
    // takes one gain, in a loop without the recursion.
    if (nNext == g) break;
    g = nNext;
    // A gain above 1.0 on a loud sample clips rather than wraps.
    pSig[n] = Sat16((g * pSig[n]) >> 12);
  }
  for (; n < 40; ++n) pSig[n] = Sat16((g * pSig[n]) >> 12);
  *pGain = static_cast<int16_t>(g);
}

void G729ALongTermFilterKernel(int16_t g0, int16_t g1, int nDelay, const int16_t* pSrc, int16_t* pDst) {
  for (int n = 0; n < 40; ++n)
    pDst[n] = Sat16(((int32_t{g0} * pSrc[n]) >> 15) + ((int32_t{g1} * pSrc[n - nDelay]) >> 15));
}

void G729TiltPreemphasisKernel(int16_t* pSig, int16_t nGain, int nLen, int16_t* pMem) {
  const int16_t nLast = pSig[nLen - 1];
  for (int n = nLen - 1; n >= 1; --n) pSig[n] = Sat16(pSig[n] - ((int32_t{nGain} * pSig[n - 1]) >> 15));
  pSig[0] = Sat16(pSig[0] - ((int32_t{nGain} * *pMem) >> 15));
  *pMem = nLast;
}

void G729APreemphasisKernel(const int16_t* pSrc, int16_t* pDst, int16_t nGain, int nLen, int16_t* pMem) {
  const int16_t nLast = pSrc[nLen - 1];
  for (int n = nLen - 1; n >= 1; --n) pDst[n] = Low16(pSrc[n] - ((int32_t{nGain} * pSrc[n - 1]) >> 15));
  pDst[0] = Low16(pSrc[0] - ((int32_t{nGain} * *pMem) >> 15));
  *pMem = nLast;
}

}  // namespace Zel::Dsp::Form1
