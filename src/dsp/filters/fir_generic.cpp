// FIR kernels, form 1: every output summed in double precision from the
// oldest sample on and rounded once, so a block, single samples and any
// split of a signal give the same bits.

#include "dsp/filters/fir_fft.h"

namespace Zel::Dsp::Form1 {
namespace {

// taps[0] w[0] + .. + taps[L-1] w[L-1].
float Dot(const Any32f* pTaps, const Any32f* pWindow, int nLen) {
  double s = 0.0;
  for (int i = 0; i < nLen; ++i) s += static_cast<double>(pTaps[i]) * pWindow[i];
  return static_cast<float>(s);
}

// Four outputs at a time (four separate sums, each in the order above),
// then one by one.
void Direct(const FIRState_32f& st, const Any32f* pV, Any32f* pY, int n) {
  const Any32f* pTaps = st.taps;
  const int nLen = st.tapsLen;
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int i = 0; i < nLen; ++i) {
      const double t = pTaps[i];
      s0 += t * pV[j + i];
      s1 += t * pV[j + 1 + i];
      s2 += t * pV[j + 2 + i];
      s3 += t * pV[j + 3 + i];
    }
    pY[j] = static_cast<float>(s0);
    pY[j + 1] = static_cast<float>(s1);
    pY[j + 2] = static_cast<float>(s2);
    pY[j + 3] = static_cast<float>(s3);
  }
  for (; j < n; ++j) pY[j] = Dot(pTaps, pV + j, nLen);
}

constexpr Filters::TFirForm kForm = {1, false, Direct, Dot};

}  // namespace

int ippsFIRInitAlloc_32f(FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen, const Any32f* pDlyLine) {
  return Filters::FirInitAlloc(kForm, ppState, pTaps, nTapsLen, pDlyLine);
}
int ippsFIR_32f(const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState) {
  return Filters::FirFilter(kForm, pSrc, pDst, nIters, pState);
}
int ippsFIROne_32f(float fSrc, Any32f* pDstVal, FIRState_32f* pState) {
  return Filters::FirOne(kForm, fSrc, pDstVal, pState);
}
int ippsFIRSetTaps_32f(const Any32f* pTaps, FIRState_32f* pState) {
  return Filters::FirSetTaps(kForm, pTaps, pState);
}

// The spectrum kernels of the FFT form: each output evaluated in double
// precision and rounded once.
void MulComplexKernel_32fc(const Any32f* pSrc, Any32f* pDst, int nCount) {
  for (int k = 0; k < nCount; ++k) {
    const double c = pSrc[2 * k], d = pSrc[2 * k + 1], a = pDst[2 * k], b = pDst[2 * k + 1];
    pDst[2 * k] = static_cast<float>(c * a - d * b);
    pDst[2 * k + 1] = static_cast<float>(c * b + d * a);
  }
}

}  // namespace Zel::Dsp::Form1
