// IIR filtering, form 1: one sample at a time, every intermediate value of a
// sample in double precision; only the delay values (and the outputs) are
// rounded to floats. Since a sample's work never depends on where a block
// starts, a signal filtered in blocks of any lengths gives bit for bit the
// output of one long block.

#include <cmath>

#include "dsp/filters/filters_internal.h"

namespace Zel::Dsp::Form1 {
namespace {

using Filters::Region;

// One sample through an order-N filter (N >= 1): y = b0 x + d0, then
// d(i) = b(i+1) x - a(i+1) y + d(i+1) with the trailing d(N) = 0.
double StepOrder(double x, const Any32f* pTaps, Any32f* pDly, int nOrder) {
  const double y = pTaps[0] * x + pDly[0];
  for (int i = 0; i < nOrder; ++i)
    pDly[i] = static_cast<float>(pTaps[i + 1] * x - pTaps[nOrder + 1 + i] * y + pDly[i + 1]);
  return y;
}

// One sample through K sections; a section's output goes to the next one
// unrounded.
double StepBiQuad(double x, const Any32f* pTaps, Any32f* pDly, int nNumBq) {
  double v = x;
  for (int s = 0; s < nNumBq; ++s, pTaps += 5, pDly += 2) {
    const double y = pTaps[0] * v + pDly[0];
    pDly[0] = static_cast<float>(pDly[1] + pTaps[1] * v - pTaps[3] * y);
    pDly[1] = static_cast<float>(pTaps[2] * v - pTaps[4] * y);
    v = y;
  }
  return v;
}

// Saturates to -32768 .. 32767 (a NaN gives -32768) and rounds halves away
// from zero.
int16_t RoundAway16s(double v) {
  if (v > 32767.0) return 32767;
  if (!(v >= -32768.0)) return -32768;
  return static_cast<int16_t>(std::round(v));
}

}  // namespace

int ippsIIR_32f_I(Any32f* pSrcDst, int nLen, IIRState_32f* pState) {
  const int nStatus = Filters::CheckIirFilter(pSrcDst, nLen, pState, Filters::kIirKind32f);
  if (nStatus != eDspOk) return nStatus;
  const Any32f* pTaps = Region(pState, pState->taps);
  Any32f* pDly = Region(pState, pState->dlyLine);
  const int nOrder = pState->dlyLen;
  for (int n = 0; n < nLen; ++n) {
    const double x = pSrcDst[n];
    pSrcDst[n] = static_cast<float>(nOrder ? StepOrder(x, pTaps, pDly, nOrder) : pTaps[0] * x);
  }
  return eDspOk;
}

int ippsIIROne_32f(float fSrc, Any32f* pDstVal, IIRState_32f* pState) {
  if (!pState || !pDstVal) return eDspErrNullPtr;
  if (Filters::KindOf(pState) != Filters::kIirKind32f) return eDspErrContext;
  const Any32f* pTaps = Region(pState, pState->taps);
  const int nOrder = pState->dlyLen;
  const double x = fSrc;
  *pDstVal = static_cast<float>(
      nOrder ? StepOrder(x, pTaps, Region(pState, pState->dlyLine), nOrder) : pTaps[0] * x);
  return eDspOk;
}

int ippsIIR32f_16s_ISfs(Any16s* pSrcDst, int nLen, IIRState32f_16s* pState, int nScaleFactor) {
  const int nStatus = Filters::CheckIirFilter16s(pSrcDst, nLen, pState, nScaleFactor);
  if (nStatus != eDspOk) return nStatus;
  const double dScale = Filters::ScaleMultiplier(nScaleFactor);
  const Any32f* pTaps = Region(pState, pState->taps);
  Any32f* pDly = Region(pState, pState->dlyLine);
  const int nOrder = pState->dlyLen;
  const bool bBiQuad = pState->numBq > 0;
  for (int n = 0; n < nLen; ++n) {
    const double x = pSrcDst[n];
    const double y = bBiQuad  ? StepBiQuad(x, pTaps, pDly, pState->numBq)
                     : nOrder ? StepOrder(x, pTaps, pDly, nOrder)
                              : pTaps[0] * x;
    pSrcDst[n] = RoundAway16s(y * dScale);
  }
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
