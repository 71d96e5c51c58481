// Inner routines of the G.729 pitch analysis: the excitation interpolation
// of the adaptive codebook, the lag searches, the normalisation of
// correlation maxima and the normalised and backward-filtered
// correlations.

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"

namespace Zel::Dsp::Form1 {

using namespace ::Zel::Dsp::G729;

int16_t G729AdaptiveVectorSample(const int16_t* pExc, int a, const int16_t* b1, const int16_t* b2) {
  const int32_t s = int32_t{pExc[a]} + pExc[a + 1];
  int64_t nAcc = 0;
  if (s <= 9655 && s >= -9655) {
    int32_t nSum = 0;
    for (int i = 0; i < 10; ++i) nSum += pExc[a - i] * b1[i] + pExc[a + 1 + i] * b2[i];
    nAcc = 2 * int64_t{nSum};
  } else {
    // Loud centre samples: the standard's accumulation, whose only clamp
    // is the lower one after each backward tap.
    for (int i = 0; i < 10; ++i) {
      nAcc += 2 * int64_t{pExc[a - i]} * b1[i];
      if (nAcc < INT32_MIN) nAcc = INT32_MIN;
      nAcc += 2 * int64_t{pExc[a + 1 + i]} * b2[i];
    }
  }
  return Low16((nAcc + 0x8000) >> 16);
}

void G729AdaptiveVectorTaps(int nPhase, int16_t* b1, int16_t* b2) {
  for (int i = 0; i < 10; ++i) {
    b1[i] = kInterpExc[nPhase + 3 * i];
    b2[i] = kInterpExc[3 - nPhase + 3 * i];
  }
}

void G729AdaptiveVectorKernel(int16_t* pExc, int nStart, int nPhase) {
  // The taps of this phase, backward (b1) and forward (b2). Their
  // magnitudes add up to at most 59398, so a sum of twenty products of
  // 16-bit samples stays within 32 bits.
  int16_t b1[10], b2[10];
  G729AdaptiveVectorTaps(nPhase, b1, b2);
  for (int n = 0; n < 40; ++n) pExc[154 + n] = G729AdaptiveVectorSample(pExc, nStart + n, b1, b2);
}

void G729EvenLagMaxKernel(const int16_t* pW, int nLo, int nHi, int nStep, int32_t* pBest, int32_t* pLag) {
  int32_t nBest = INT32_MIN, nLag = 0;
  for (int t = nLo; t <= nHi; t += nStep) {
    uint32_t c = 0;
    for (int j = 0; j < 80; j += 2) c += static_cast<uint32_t>(int32_t{pW[j]} * pW[j - t]);
    if (static_cast<int32_t>(c) > nBest) {
      nBest = static_cast<int32_t>(c);
      nLag = t;
    }
  }
  *pBest = nBest;
  *pLag = nLag;
}

void G729IntegerLagSearchKernel(const int16_t* pD, const int16_t* pE0, int nLen, int nLo, int nHi, int32_t* pBest,
                                int32_t* pLag) {
  if (nLo > nHi) return;
  int32_t nBest = INT32_MIN, nLag = nLo;
  for (int t = nLo; t <= nHi; ++t) {
    int64_t nSum = 0;
    for (int k = 0; k < nLen; ++k) nSum += int64_t{pD[k]} * pE0[k - t];
    const int32_t c = Sat32(2 * nSum);
    if (c > nBest) {
      nBest = c;
      nLag = t;
    }
  }
  *pBest = nBest;
  *pLag = nLag;
}

int G729LagMax(const int16_t* pSrc, int nLen, int nLagMin, int nLagMax, int32_t* pMax, int32_t* pLag) {
  if (!pSrc || !pMax || !pLag) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  int32_t nBest = INT32_MIN, nLag = 0;
  for (int t = nLagMin; t <= nLagMax; ++t) {
    uint32_t nSum = 0;
    for (int j = 0; j < nLen; ++j) nSum += static_cast<uint32_t>(int32_t{pSrc[j]} * pSrc[j - t]);
    if (static_cast<int32_t>(nSum) > nBest) {
      nBest = static_cast<int32_t>(nSum);
      nLag = t;
    }
  }
  *pMax = nBest >= 0x40000000 ? INT32_MAX : (nBest < -0x40000000 ? INT32_MIN : 2 * nBest);
  *pLag = nLag;
  return eDspOk;
}

void G729OpenLoopPitchKernel(const int32_t* pMax, const int32_t* pInvSqrt, int16_t* pDst, int nCount) {
  for (int i = 0; i < nCount; ++i) {
    const int32_t mh = Low16(pMax[i] >> 16), ml = Lo(pMax[i]);
    const int32_t rh = Low16(pInvSqrt[i] >> 16), rl = Lo(pInvSqrt[i]);
    pDst[i] = Low16(2 * (int64_t{mh} * rh + ((mh * rl) >> 15) + ((ml * rh) >> 15)));
  }
}

void G729NormCorrKernel(const int16_t* pE0, const int16_t* pTarget, const int16_t* pImpulse, int nMin, int nMax,
                        int16_t* pCorr, int nLen) {
  int16_t y[64] = {};  // the convolution fills it; zeroed only because the compiler cannot see that
  G729Convolve(pE0 - nMin, pImpulse, y, nLen, 12);
  int32_t nEnergy;
  ChosenForm::G729Energy(y, nLen, 0, &nEnergy);
  int nUpdateShift = 12, nFirstShift = 0;
  if (nEnergy > (1 << 25)) {
    for (int j = 0; j < nLen; ++j) y[j] = static_cast<int16_t>(y[j] >> 2);
    nUpdateShift = 14;
    nFirstShift = 2;
  }
  for (int t = nMin; t <= nMax; ++t) {
    ChosenForm::G729Energy(y, nLen, 0, &nEnergy);
    int32_t r = nEnergy >= 0x40000000 ? INT32_MAX : 2 * nEnergy;
    r = G729InvSqrt(r);
    int32_t c;
    G729DotProduct(pTarget, y, nLen, &c);
    const int32_t ch = Low16(c >> 15), cl = c & 0x7FFF;
    const int32_t rh = Low16(r >> 16), rl = Lo(r);
    pCorr[t] = Low16(2 * (((cl * rh) >> 15) + ((rl * ch) >> 15) + int64_t{rh} * ch));
    if (t == nMax) break;
    // The filtered excitation one lag further back, by the recursion.
    const int32_t v = pE0[-(t + 1)];
    for (int j = nLen - 1; j >= 1; --j) y[j] = Low16(y[j - 1] + ((v * pImpulse[j]) >> nUpdateShift));
    y[0] = static_cast<int16_t>(v >> nFirstShift);
  }
}

void G729CrossCorrNormMKernel(const int16_t* pImpulse, const int16_t* pTarget, int16_t* pDst, int nLen) {
  // Two passes over the doubled sums, one for the largest magnitude (which
  // fixes the common shift) and one for the results, so that any length
  // needs no work array.
  auto fnSum = [&](int i) {
    uint32_t s = 0;
    for (int j = 0; j < nLen - i; ++j) s += static_cast<uint32_t>(int32_t{pImpulse[j]} * pTarget[i + j]);
    return static_cast<int32_t>(2 * s);
  };
  // Subframe lengths keep their sums for the second pass.
  constexpr int kKept = 64;
  int32_t anSum[kKept];
  const bool bKeep = nLen <= kKept;
  int32_t nMax = 0;
  for (int i = 0; i < nLen; ++i) {
    const int32_t c = fnSum(i);
    if (bKeep) anSum[i] = c;
    const int32_t a = c < 0 ? (c == INT32_MIN ? INT32_MIN : -c) : c;
    if (a > nMax) nMax = a;
  }
  const int k = Norm32(nMax) > 16 ? 16 : Norm32(nMax);
  for (int i = 0; i < nLen; ++i) pDst[i] = Low16((bKeep ? anSum[i] : fnSum(i)) >> (18 - k));
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(G729AdaptiveVectorKernel);
DSP_TABLE(G729EvenLagMaxKernel);
DSP_TABLE(G729CrossCorrNormMKernel);
DSP_TABLE(G729LagMax);
}  // namespace

namespace Zel::Dsp::ChosenForm {
void G729AdaptiveVectorKernel(int16_t* pExc, int nStart, int nPhase) {
  DSP_DISPATCH(G729AdaptiveVectorKernel)(pExc, nStart, nPhase);
}
void G729EvenLagMaxKernel(const int16_t* pW, int nLo, int nHi, int nStep, int32_t* pBest, int32_t* pLag) {
  DSP_DISPATCH(G729EvenLagMaxKernel)(pW, nLo, nHi, nStep, pBest, pLag);
}
void G729CrossCorrNormMKernel(const int16_t* pImpulse, const int16_t* pTarget, int16_t* pDst, int nLen) {
  DSP_DISPATCH(G729CrossCorrNormMKernel)(pImpulse, pTarget, pDst, nLen);
}
int G729LagMax(const int16_t* pSrc, int nLen, int nLagMin, int nLagMax, int32_t* pMax, int32_t* pLag) {
  return DSP_DISPATCH(G729LagMax)(pSrc, nLen, nLagMin, nLagMax, pMax, pLag);
}
}  // namespace Zel::Dsp::ChosenForm
