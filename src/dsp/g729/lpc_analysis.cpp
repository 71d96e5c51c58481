// Normalised autocorrelations and the Levinson-Durbin recursions of G.729.

#include "dsp/g729/lpc_analysis.h"

#include "dsp/core/int16_vector.h"
#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

// v << n saturated to 32 bits, for an exact 64-bit v and 0 <= n.
int32_t ShlSat64(int64_t v, int n) {
  if (v == 0) return 0;
  if (n >= 32 || v > (int64_t{INT32_MAX} >> n)) return v > 0 ? INT32_MAX : INT32_MIN;
  if (v < (int64_t{INT32_MIN} >> n)) return INT32_MIN;
  return static_cast<int32_t>(v * (int64_t{1} << n));
}

int CheckAutoCorr(const void* pSrc, int nLen, const void* pDst, int nLenDst, const int* pNorm) {
  if (!pSrc || !pDst || !pNorm) return eDspErrNullPtr;
  return (nLen < 1 || nLenDst < 1) ? eDspErrLength : eDspOk;
}

}  // namespace

int ippsAutoCorr_NormE_16s32s(const int16_t* pSrc, int nLen, int32_t* pDst, int nLenDst, int* pNorm) {
  if (int nStatus = CheckAutoCorr(pSrc, nLen, pDst, nLenDst, pNorm)) return nStatus;
  int32_t nEnergy;
  ::ippsDotProd_16s32s_Sfs(pSrc, pSrc, nLen, &nEnergy, 0);
  if (nEnergy > 0x3FFFFFFF) return eDspWarnOverflow;
  const int32_t r0 = 2 * nEnergy + 1;
  const int e = Norm32(r0);
  pDst[0] = Shl32(r0, e);
  *pNorm = e;
  if (nLenDst > 1) G729AutoCorrLagsKernel(pSrc, nLen, pDst + 1, nLenDst - 1, e + 1, 1);
  return eDspOk;
}

int ippsAutoCorr_NormE_NR_16s(const int16_t* pSrc, int nLen, int16_t* pDst, int nLenDst, int* pNorm) {
  if (int nStatus = CheckAutoCorr(pSrc, nLen, pDst, nLenDst, pNorm)) return nStatus;
  int32_t nEnergy;
  ChosenForm::G729Energy(pSrc, nLen, 0, &nEnergy);
  const int32_t r = nEnergy > 0x3FFFFFFF ? INT32_MAX : 2 * nEnergy;
  const int e = Norm32(r);
  pDst[0] = RoundHi(Shl32(r, e));
  *pNorm = e;
  for (int k = 1; k < nLenDst; ++k) {
    int64_t c = 0;
    for (int n = 0; n + k < nLen; ++n) c += int64_t{pSrc[n + k]} * pSrc[n];
    pDst[k] = RoundHi(ShlSat64(c, e + 1));
  }
  return eDspOk;
}

int ippsLevinsonDurbin_G729_32s16s(const int32_t* pSrcAutoCorr, int nOrder, int16_t* pDstLpc, int16_t* pDstRc,
                                   int16_t* pResultResidualEnergy) {
  if (!pSrcAutoCorr || !pDstLpc || !pDstRc || !pResultResidualEnergy) return eDspErrNullPtr;
  if (nOrder < 1 || nOrder > 30) return eDspErrRange;
  return G729LevinsonKernel(pSrcAutoCorr, pDstLpc, pDstRc, pResultResidualEnergy, nOrder);
}

int ippsLevinsonDurbin_G729B(const int32_t* pSrcAutoCorr, int16_t* pDstLpc, int16_t* pDstRc,
                             int16_t* pResultResidualEnergy) {
  if (!pDstRc) return eDspErrNullPtr;
  int16_t anRc[10];
  const int nStatus =
      ippsLevinsonDurbin_G729_32s16s(pSrcAutoCorr, 10, pDstLpc, anRc, pResultResidualEnergy);
  if (nStatus == eDspOk) {
    pDstRc[0] = anRc[0];
    pDstRc[1] = anRc[1];
  }
  return nStatus;
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(ippsAutoCorr_NormE_16s32s);
DSP_TABLE(ippsAutoCorr_NormE_NR_16s);
DSP_TABLE(ippsLevinsonDurbin_G729_32s16s);
DSP_TABLE(ippsLevinsonDurbin_G729B);
}  // namespace

int ippsAutoCorr_NormE_16s32s(const int16_t* pSrc, int nLen, int32_t* pDst, int nLenDst, int* pNorm) {
  return DSP_DISPATCH(ippsAutoCorr_NormE_16s32s)(pSrc, nLen, pDst, nLenDst, pNorm);
}
int ippsAutoCorr_NormE_NR_16s(const int16_t* pSrc, int nLen, int16_t* pDst, int nLenDst, int* pNorm) {
  return DSP_DISPATCH(ippsAutoCorr_NormE_NR_16s)(pSrc, nLen, pDst, nLenDst, pNorm);
}
int ippsLevinsonDurbin_G729_32s16s(const int32_t* pSrcAutoCorr, int nOrder, int16_t* pDstLpc, int16_t* pDstRc,
                                   int16_t* pResultResidualEnergy) {
  return DSP_DISPATCH(ippsLevinsonDurbin_G729_32s16s)(pSrcAutoCorr, nOrder, pDstLpc, pDstRc,
                                                       pResultResidualEnergy);
}
int ippsLevinsonDurbin_G729B(const int32_t* pSrcAutoCorr, int16_t* pDstLpc, int16_t* pDstRc,
                             int16_t* pResultResidualEnergy) {
  return DSP_DISPATCH(ippsLevinsonDurbin_G729B)(pSrcAutoCorr, pDstLpc, pDstRc, pResultResidualEnergy);
}
