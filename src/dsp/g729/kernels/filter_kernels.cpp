// Inner loops of the G.729 filters: the high-pass recursion, the residual
// filter and the all-pole synthesis recurrence.

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"

namespace Zel::Dsp::Form1 {

using namespace ::Zel::Dsp::G729;

void G729HighPassKernel(int16_t* pData, int n, int s, TG729HighPass& state) {
  const int32_t a1 = state.coef[1], a2 = state.coef[2];
  const int32_t b0 = state.coef[3], b1 = state.coef[4], b2 = state.coef[5];
  int32_t y1 = state.y1, y2 = state.y2;
  int32_t x1 = state.x1, x2 = state.x2;
  for (int k = 0; k < n; ++k) {
    const int32_t x0 = pData[k];
    // The sum at half scale, the feedback taking y1 and y2 in double
    // precision; exact, so it never wraps.
    // The terms that do not wait for the newest output come first.
    const int64_t nRest = int64_t{a2} * Hi(y2) + ((int64_t{a2} * Lo(y2)) >> 15) + int64_t{b0} * x0 +
                          int64_t{b1} * x1 + int64_t{b2} * x2;
    const int64_t d = nRest + int64_t{a1} * Hi(y1) + ((int64_t{a1} * Lo(y1)) >> 15);
    const int32_t y0 = Sat32(d * (int64_t{1} << (s + 1)));
    const int32_t v = s == 3 ? y0 : Sat32(2 * int64_t{y0});
    pData[k] = static_cast<int16_t>(Sat32(int64_t{v} + 32768) >> 16);
    y2 = y1;
    y1 = y0;
    x2 = x1;
    x1 = x0;
  }
  state.y1 = y1;
  state.y2 = y2;
  state.x1 = static_cast<int16_t>(x1);
  state.x2 = static_cast<int16_t>(x2);
}

namespace {

// The order-10 filters of the codec, with the coefficients held in
// registers; the same wrapping sums as the general loops below.
void Residual10(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen) {
  int32_t c[11];
  for (int j = 0; j <= 10; ++j) c[j] = pCoef[j];
  for (int n = 0; n < nLen; ++n) {
    const int16_t* x = pSrc + n;
    uint32_t nSum = 2048u;
    for (int j = 0; j <= 10; ++j) nSum += static_cast<uint32_t>(c[j] * x[-j]);
    pDst[n] = Low16(static_cast<int32_t>(nSum) >> 12);
  }
}

// The last ten outputs ride in registers, and the sum of the taps that do
// not depend on the newest output is formed first, so that each step waits
// only for one product. Returns whether an output left 16 bits.
template <bool bSaturate>
int Synthesis10(const int16_t* pCoef, const int16_t* pSrc, const int16_t* pMem, int16_t* pDst, int nLen,
                int nScaleFactor) {
  const int32_t c0 = pCoef[0], c1 = pCoef[1], c2 = pCoef[2], c3 = pCoef[3], c4 = pCoef[4], c5 = pCoef[5];
  const int32_t c6 = pCoef[6], c7 = pCoef[7], c8 = pCoef[8], c9 = pCoef[9], c10 = pCoef[10];
  int32_t y1 = pMem[9], y2 = pMem[8], y3 = pMem[7], y4 = pMem[6], y5 = pMem[5];
  int32_t y6 = pMem[4], y7 = pMem[3], y8 = pMem[2], y9 = pMem[1], y10 = pMem[0];
  const uint32_t nHalf = 1u << (nScaleFactor - 1);
  int bClipped = 0;
  for (int n = 0; n < nLen; ++n) {
    uint32_t nAcc = static_cast<uint32_t>(c0 * pSrc[n]) + nHalf;
    nAcc -= static_cast<uint32_t>(c2 * y2) + static_cast<uint32_t>(c3 * y3) + static_cast<uint32_t>(c4 * y4) +
            static_cast<uint32_t>(c5 * y5) + static_cast<uint32_t>(c6 * y6) + static_cast<uint32_t>(c7 * y7) +
            static_cast<uint32_t>(c8 * y8) + static_cast<uint32_t>(c9 * y9) + static_cast<uint32_t>(c10 * y10);
    nAcc -= static_cast<uint32_t>(c1 * y1);
    const int32_t v = static_cast<int32_t>(nAcc) >> nScaleFactor;
    int16_t out;
    if (bSaturate) {
      out = Sat16(v);
    } else {
      out = Low16(v);
    }
    bClipped |= out != v;
    pDst[n] = out;
    y10 = y9;
    y9 = y8;
    y8 = y7;
    y7 = y6;
    y6 = y5;
    y5 = y4;
    y4 = y3;
    y3 = y2;
    y2 = y1;
    y1 = out;
  }
  return bClipped;
}

}  // namespace

int G729Synthesis10Kernel(const int16_t* pCoef, const int16_t* pSrc, const int16_t* pMem, int16_t* pDst, int nLen,
                          int nScaleFactor, bool bSaturate) {
  return bSaturate ? Synthesis10<true>(pCoef, pSrc, pMem, pDst, nLen, nScaleFactor)
                   : Synthesis10<false>(pCoef, pSrc, pMem, pDst, nLen, nScaleFactor);
}

void G729ResidualKernel(const int16_t* pCoef, int p, const int16_t* pSrc, int16_t* pDst, int nLen) {
  if (p == 10) {
    Residual10(pCoef, pSrc, pDst, nLen);
    return;
  }
  for (int n = 0; n < nLen; ++n) {
    uint32_t nSum = 0;
    for (int j = 0; j <= p; ++j) nSum += static_cast<uint32_t>(int32_t{pCoef[j]} * pSrc[n - j]);
    pDst[n] = Low16((static_cast<int32_t>(nSum + 2048u)) >> 12);
  }
}

int G729SynthesisRecurrence(const int16_t* pCoef, int p, const int16_t* pSrc, int16_t* pDst, int nLen,
                            int nScaleFactor, const int16_t* pMem, bool bSaturate) {
  const uint32_t nHalf = 1u << (nScaleFactor - 1);
  int bClipped = 0;
  // Subframe-sized calls run over one window that holds the memory (or
  // zeros) followed by the outputs, so that no tap has to ask where its
  // sample lies.
  constexpr int kWindow = 256;
  if (p <= 32 && nLen <= kWindow - 32) {
    int16_t w[kWindow];
    int16_t* y = w + p;
    for (int k = 0; k < p; ++k) w[k] = pMem ? pMem[k] : 0;
    if (p == 10) {
      if (!bSaturate) {
        ChosenForm::G729Synthesis10Kernel(pCoef, pSrc, w, pDst, nLen, nScaleFactor, false);
        return 0;
      }
      // Outputs rarely leave 16 bits: run the shorter wrapping loop, and
      // only when it wrapped run the saturating one again from the start
      // (possible while the source is not the destination).
      const bool bApart = pSrc + nLen <= pDst || pDst + nLen <= pSrc;
      if (bApart && !ChosenForm::G729Synthesis10Kernel(pCoef, pSrc, w, pDst, nLen, nScaleFactor, false)) return 0;
      return ChosenForm::G729Synthesis10Kernel(pCoef, pSrc, w, pDst, nLen, nScaleFactor, true);
    }
    for (int n = 0; n < nLen; ++n) {
      uint32_t nAcc = static_cast<uint32_t>(int32_t{pCoef[0]} * pSrc[n]);
      for (int k = 1; k <= p; ++k) nAcc -= static_cast<uint32_t>(int32_t{pCoef[k]} * y[n - k]);
      const int32_t v = static_cast<int32_t>(nAcc + nHalf) >> nScaleFactor;
      if (bSaturate) {
        const int16_t c = Sat16(v);
        bClipped |= c != v;
        y[n] = c;
      } else {
        y[n] = Low16(v);
      }
      pDst[n] = y[n];
    }
    return bClipped;
  }
  for (int n = 0; n < nLen; ++n) {
    uint32_t nAcc = static_cast<uint32_t>(int32_t{pCoef[0]} * pSrc[n]);
    for (int k = 1; k <= p; ++k) {
      const int m = n - k;
      const int32_t y = m >= 0 ? pDst[m] : (pMem ? pMem[p + m] : 0);
      nAcc -= static_cast<uint32_t>(int32_t{pCoef[k]} * y);
    }
    const int32_t v = static_cast<int32_t>(nAcc + nHalf) >> nScaleFactor;
    if (bSaturate) {
      const int16_t c = Sat16(v);
      bClipped |= c != v;
      pDst[n] = c;
    } else {
      pDst[n] = Low16(v);
    }
  }
  return bClipped;
}

void G729SynthesisFilterKernel(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen, int nScaleFactor) {
  G729SynthesisRecurrence(pCoef, 10, pSrc, pDst, nLen, nScaleFactor == 12 ? 12 : 13, nullptr, false);
}

int G729SynthesisFilterMemKernel(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen,
                                 int nScaleFactor, const int16_t* pMem) {
  return G729SynthesisRecurrence(pCoef, 10, pSrc, pDst, nLen, nScaleFactor == 12 ? 12 : 13, pMem, true);
}

void G729SynthesisFilterLowKernel(const int16_t* pCoef, const int16_t* pSrc, int16_t* pDst, int nLen,
                                  int nScaleFactor, const int16_t* pMem) {
  G729SynthesisRecurrence(pCoef, 10, pSrc, pDst, nLen, nScaleFactor == 12 ? 12 : 13, pMem, false);
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(G729ResidualKernel);
DSP_TABLE(G729Synthesis10Kernel);
}  // namespace

namespace Zel::Dsp::ChosenForm {
void G729ResidualKernel(const int16_t* pCoef, int p, const int16_t* pSrc, int16_t* pDst, int nLen) {
  DSP_DISPATCH(G729ResidualKernel)(pCoef, p, pSrc, pDst, nLen);
}
int G729Synthesis10Kernel(const int16_t* pCoef, const int16_t* pSrc, const int16_t* pMem, int16_t* pDst, int nLen,
                          int nScaleFactor, bool bSaturate) {
  return DSP_DISPATCH(G729Synthesis10Kernel)(pCoef, pSrc, pMem, pDst, nLen, nScaleFactor, bSaturate);
}
}  // namespace Zel::Dsp::ChosenForm
