// The high-pass, residual and weighting filters of the G.729 speech path.

#include "dsp/g729/speech_filters.h"

#include <cstring>

#include "dsp/g729/g729_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

// The state as it lies in the caller's 24 bytes: y1, y2, x1, x2, the six
// coefficients. The memory need not be aligned, so it is copied.
static_assert(sizeof(TG729HighPass) == 24, "the high-pass state takes 24 bytes");

TG729HighPass LoadHighPass(const G729HighPassState* pState) {
  TG729HighPass st;
  std::memcpy(&st, pState, sizeof st);
  return st;
}
void StoreHighPass(const TG729HighPass& st, G729HighPassState* pState) { std::memcpy(pState, &st, sizeof st); }

}  // namespace

int ippsHighPassFilterSize_G729(int* pSize) {
  if (!pSize) return eDspErrNullPtr;
  *pSize = static_cast<int>(sizeof(TG729HighPass));
  return eDspOk;
}

int ippsHighPassFilterInit_G729(const int16_t* pCoef, G729HighPassState* pState) {
  if (!pCoef || !pState) return eDspErrNullPtr;
  TG729HighPass st{};
  std::memcpy(st.coef, pCoef, sizeof st.coef);
  StoreHighPass(st, pState);
  return eDspOk;
}

int ippsHighPassFilter_G729_16s_ISfs(int16_t* pSrcDst, int nLen, int nScaleFactor, G729HighPassState* pState) {
  if (!pSrcDst || !pState) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  if (nScaleFactor < 12 || nScaleFactor > 13) return eDspErrScale;
  TG729HighPass st = LoadHighPass(pState);
  G729HighPassKernel(pSrcDst, nLen, 15 - nScaleFactor, st);
  StoreHighPass(st, pState);
  return eDspOk;
}

int ippsResidualFilter_G729_16s(const int16_t* pSrc, const int16_t* pCoef, int16_t* pDst) {
  if (!pSrc || !pCoef || !pDst) return eDspErrNullPtr;
  ChosenForm::G729ResidualKernel(pCoef, 10, pSrc, pDst, 40);
  return eDspOk;
}

int ippsResidualFilter_G729E_16s(const int16_t* pCoef, int nOrder, const int16_t* pSrc, int16_t* pDst, int nLen) {
  if (!pCoef || !pSrc || !pDst) return eDspErrNullPtr;
  const int p = static_cast<int16_t>(nOrder);
  if (p <= 0 || nLen <= 0 || nLen < p) return eDspErrLength;
  ChosenForm::G729ResidualKernel(pCoef, p, pSrc, pDst, nLen);
  return eDspOk;
}

int ippsIIR16sLow_G729_16s(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int16_t* pMem) {
  if (!pCoef || !pSrc || !pDst || !pMem) return eDspErrNullPtr;
  int16_t anResidual[40];
  ChosenForm::G729ResidualKernel(pCoef, 10, pSrc + 10, anResidual, 40);
  G729SynthesisFilterLowKernel(pCoef + 11, anResidual, pDst, 40, 12, pMem);
  std::memcpy(pMem, pDst + 30, 10 * sizeof(int16_t));
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(ippsHighPassFilterSize_G729);
DSP_TABLE(ippsHighPassFilterInit_G729);
DSP_TABLE(ippsHighPassFilter_G729_16s_ISfs);
DSP_TABLE(ippsResidualFilter_G729_16s);
DSP_TABLE(ippsResidualFilter_G729E_16s);
DSP_TABLE(ippsIIR16sLow_G729_16s);
}  // namespace

int ippsHighPassFilterSize_G729(int* pSize) { return DSP_DISPATCH(ippsHighPassFilterSize_G729)(pSize); }
int ippsHighPassFilterInit_G729(const int16_t* pCoef, G729HighPassState* pState) {
  return DSP_DISPATCH(ippsHighPassFilterInit_G729)(pCoef, pState);
}
int ippsHighPassFilter_G729_16s_ISfs(int16_t* pSrcDst, int nLen, int nScaleFactor, G729HighPassState* pState) {
  return DSP_DISPATCH(ippsHighPassFilter_G729_16s_ISfs)(pSrcDst, nLen, nScaleFactor, pState);
}
int ippsResidualFilter_G729_16s(const int16_t* pSrc, const int16_t* pCoef, int16_t* pDst) {
  return DSP_DISPATCH(ippsResidualFilter_G729_16s)(pSrc, pCoef, pDst);
}
int ippsResidualFilter_G729E_16s(const int16_t* pCoef, int nOrder, const int16_t* pSrc, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsResidualFilter_G729E_16s)(pCoef, nOrder, pSrc, pDst, nLen);
}
int ippsIIR16sLow_G729_16s(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int16_t* pMem) {
  return DSP_DISPATCH(ippsIIR16sLow_G729_16s)(pCoef, pSrc, pDst, pMem);
}
