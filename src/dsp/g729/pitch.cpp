// Backward-filtered target, open-loop pitch searches and the adaptive
// codebook of G.729, Annex A and Annex D.

#include "dsp/g729/pitch.h"

#include <cstring>

#include "dsp/core/int16_vector.h"
#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

// The 223 input samples scaled into w (w[0] the frame's first sample):
// down by 3, copied, or up by 3 (low 16 bits).
void ScaleHistory(const int16_t* pSrc, int16_t* pW, int nShift) {
  for (int i = -143; i < 80; ++i) {
    if (nShift > 0)
      pW[i] = static_cast<int16_t>(pSrc[i] >> nShift);
    else if (nShift < 0)
      pW[i] = Low16(int32_t{pSrc[i]} * 8);
    else
      pW[i] = pSrc[i];
  }
}

// Twice the energy of 80 samples, 2^31 - 1 once the energy reaches 2^30.
int32_t DoubledEnergy(const int16_t* p) {
  int32_t e;
  ChosenForm::G729Energy(p, 80, 0, &e);
  return e >= 0x40000000 ? INT32_MAX : 2 * e;
}

// The even-sample energy plus one, unless it is already saturated.
int32_t EvenEnergy(const int16_t* p) {
  int32_t e;
  G729DotProductEven(p, p, 80, &e);
  return e == INT32_MAX ? e : e + 1;
}

// The integer-lag window of the closed-loop searches.
void LagWindow(int nOpenLoopDelay, int nSubframe, int* pLo, int* pHi) {
  const int nBelow = nSubframe == 0 ? 3 : 5, nSpan = nSubframe == 0 ? 6 : 9;
  int lo = nOpenLoopDelay - nBelow;
  if (lo < 20) lo = 20;
  int hi = lo + nSpan;
  if (hi > 143) {
    hi = 143;
    lo = 143 - nSpan;
  }
  *pLo = lo;
  *pHi = hi;
}

int CheckSearch(const void* pTarget, const void* pImpulse, const void* pExc, const void* pDelay, const void* pVector,
                int nOpenLoopDelay, int nSubframe) {
  if (!pTarget || !pImpulse || !pExc || !pDelay || !pVector) return eDspErrNullPtr;
  if (nOpenLoopDelay < 18 || nOpenLoopDelay > 145) return eDspErrRange;
  return (nSubframe < 0 || nSubframe > 1) ? eDspErrRange : eDspOk;
}

// The normalised correlation interpolated at L + j/3 (j = -2..2), from the
// correlations c[] indexed by lag.
int16_t InterpolateCorr(const int16_t* c, int nLag, int j) {
  int k = nLag, q = j;
  if (q < 0) {
    q += 3;
    k = nLag - 1;
  }
  int32_t s = 0;
  for (int i = 0; i < 4; ++i) s += kInterpCorr[q + 3 * i] * c[k - i] + kInterpCorr[3 - q + 3 * i] * c[k + 1 + i];
  return Low16((s + 0x4000) >> 15);
}

// The fraction among [jFirst, jLast] of largest interpolated correlation
// (the earlier on ties), mapped onto a delay pair.
void RefineFraction(const int16_t* c, int nLag, int jFirst, int jLast, int16_t* pDelay) {
  int16_t nBest = InterpolateCorr(c, nLag, jFirst);
  int jBest = jFirst;
  for (int j = jFirst + 1; j <= jLast; ++j) {
    const int16_t v = InterpolateCorr(c, nLag, j);
    if (v > nBest) {
      nBest = v;
      jBest = j;
    }
  }
  if (jBest == -2) {
    pDelay[0] = static_cast<int16_t>(nLag - 1);
    pDelay[1] = 1;
  } else if (jBest == 2) {
    pDelay[0] = static_cast<int16_t>(nLag + 1);
    pDelay[1] = -1;
  } else {
    pDelay[0] = static_cast<int16_t>(nLag);
    pDelay[1] = static_cast<int16_t>(jBest);
  }
}

// The integer lag of largest normalised correlation (the larger on ties);
// c receives the correlations of lo - 4 .. hi + 4 for the refinement.
int BestNormalisedLag(const int16_t* pExc, const int16_t* pTarget, const int16_t* pImpulse, int lo, int hi,
                      int16_t* c) {
  G729NormCorrKernel(pExc + 154, pTarget, pImpulse, lo - 4, hi + 4, c, 40);
  int nLag = lo;
  for (int t = lo + 1; t <= hi; ++t)
    if (c[t] >= c[nLag]) nLag = t;
  return nLag;
}

}  // namespace

int ippsCrossCorr_NormM_16s(const int16_t* pImpulse, const int16_t* pTarget, int nLen, int16_t* pDst) {
  if (!pImpulse || !pTarget || !pDst) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  ChosenForm::G729CrossCorrNormMKernel(pImpulse, pTarget, pDst, nLen);
  return eDspOk;
}

int ippsOpenLoopPitchSearch_G729_16s(const int16_t* pSrc, int16_t* pDelay) {
  if (!pSrc || !pDelay) return eDspErrNullPtr;
  int32_t nEnergy;
  ::ippsDotProd_16s32s_Sfs(pSrc - 143, pSrc - 143, 223, &nEnergy, 0);
  int16_t anW[223];
  int16_t* w = anW + 143;
  ScaleHistory(pSrc, w, nEnergy > 0x3FFFFFFF ? 3 : (nEnergy >= (1 << 19) ? 0 : -3));

  const int anLo[3] = {80, 40, 20}, anHi[3] = {143, 79, 39};
  int32_t anMax[3], anLag[3], anEnergy[3];
  for (int k = 0; k < 3; ++k) {
    ChosenForm::G729LagMax(w, 80, anLo[k], anHi[k], &anMax[k], &anLag[k]);
    anEnergy[k] = DoubledEnergy(w - anLag[k]);
  }
  ippsInvSqrt_32s_I(anEnergy, 3);
  int16_t m[3];
  G729OpenLoopPitchKernel(anMax, anEnergy, m, 3);
  // Shorter lags win when their normalised maximum beats 0.85 of the longer.
  int32_t nLag = anLag[0];
  int16_t t = Low16((int32_t{m[0]} * 27853) >> 15);
  if (t < m[1]) {
    nLag = anLag[1];
    t = Low16((int32_t{m[1]} * 27853) >> 15);
  }
  if (t < m[2]) nLag = anLag[2];
  *pDelay = static_cast<int16_t>(nLag);
  return eDspOk;
}

int ippsOpenLoopPitchSearch_G729A_16s(const int16_t* pSrc, int16_t* pDelay) {
  if (!pSrc || !pDelay) return eDspErrNullPtr;
  int32_t nEnergy;
  const int nStatus = G729DotProductEven(pSrc - 143, pSrc - 143, 223, &nEnergy);
  int16_t anW[223];
  int16_t* w = anW + 143;
  ScaleHistory(pSrc, w, nStatus == eDspWarnOverflow ? 3 : (nEnergy < (1 << 20) ? -3 : 0));

  // Section maxima over every second sample: lags 20..39, 40..79 and the
  // even lags 80..142.
  const int anLo[3] = {20, 40, 80}, anHi[3] = {39, 79, 142}, anStep[3] = {1, 1, 2};
  int32_t anMax[3], anLag[3];
  for (int k = 0; k < 3; ++k) {
    int32_t nBest;
    ChosenForm::G729EvenLagMaxKernel(w, anLo[k], anHi[k], anStep[k], &nBest, &anLag[k]);
    anMax[k] = nBest >= 0x40000000 ? INT32_MAX : (nBest < -0x40000000 ? INT32_MIN : 2 * nBest);
  }
  int32_t anEnergy[3] = {EvenEnergy(w - anLag[0]), EvenEnergy(w - anLag[1]), 0};
  // The third section's lag refined to its odd neighbours.
  const int t3 = anLag[2];
  int32_t c;
  G729DotProductEven(w, w - (t3 + 1), 80, &c);
  if (c > anMax[2]) {
    anMax[2] = c;
    anLag[2] = t3 + 1;
  }
  G729DotProductEven(w, w - (t3 - 1), 80, &c);
  if (c > anMax[2]) {
    anMax[2] = c;
    anLag[2] = t3 - 1;
  }
  anEnergy[2] = EvenEnergy(w - anLag[2]);
  ippsInvSqrt_32s_I(anEnergy, 3);
  int16_t m[3];
  G729OpenLoopPitchKernel(anMax, anEnergy, m, 3);

  // Favour sections whose lag is a multiple of a shorter section's.
  auto fnNear = [](int32_t a, int32_t b, int nLimit) { return (a - b < nLimit) && (b - a < nLimit); };
  if (fnNear(2 * anLag[1], anLag[2], 5) || fnNear(3 * anLag[1], anLag[2], 7))
    m[1] = Low16(int32_t{m[1]} + (m[2] >> 2));
  if (fnNear(2 * anLag[0], anLag[1], 5) || fnNear(3 * anLag[0], anLag[1], 7))
    m[0] = Low16(int32_t{m[0]} + ((int32_t{m[1]} * 6554) >> 15));
  int32_t nLag = anLag[0];
  if (m[0] < m[1]) {
    nLag = anLag[1];
    m[0] = m[1];
  }
  if (m[0] < m[2]) nLag = anLag[2];
  *pDelay = static_cast<int16_t>(nLag);
  return eDspOk;
}

int ippsDecodeAdaptiveVector_G729_16s_I(const int16_t* pDelay, int16_t* pExc) {
  if (!pExc || !pDelay) return eDspErrNullPtr;
  const int t = pDelay[0], f = pDelay[1];
  if (t < 18 || t > 144 || f < -1 || f > 1) return eDspErrIndex;
  int nStart = 154 - t, nPhase = -f;
  if (nPhase < 0) {
    nPhase += 3;
    nStart -= 1;
  }
  ChosenForm::G729AdaptiveVectorKernel(pExc, nStart, nPhase);
  return eDspOk;
}

int ippsAdaptiveCodebookContribution_G729_16s(int16_t nGain, const int16_t* pFiltered, const int16_t* pTarget,
                                              int16_t* pDst) {
  if (!pFiltered || !pTarget || !pDst) return eDspErrNullPtr;
  for (int n = 0; n < 40; ++n) pDst[n] = Low16(int32_t{pTarget[n]} - ((int32_t{pFiltered[n]} * nGain) >> 14));
  return eDspOk;
}

int ippsAdaptiveCodebookSearch_G729_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                        int16_t* pExc, int16_t* pDelay, int16_t* pVector, int16_t nSubframe) {
  if (int nStatus = CheckSearch(pTarget, pImpulse, pExc, pDelay, pVector, nOpenLoopDelay, nSubframe)) return nStatus;
  int lo, hi;
  LagWindow(nOpenLoopDelay, nSubframe, &lo, &hi);
  int16_t c[150];
  const int nLag = BestNormalisedLag(pExc, pTarget, pImpulse, lo, hi, c);
  int16_t anPair[2] = {static_cast<int16_t>(nLag), 0};
  if (nSubframe != 0 || nLag <= 84) RefineFraction(c, nLag, -2, 2, anPair);
  ippsDecodeAdaptiveVector_G729_16s_I(anPair, pExc);
  std::memcpy(pVector, pExc + 154, 40 * sizeof(int16_t));
  pDelay[0] = anPair[0];
  pDelay[1] = anPair[1];
  return eDspOk;
}

int ippsAdaptiveCodebookSearch_G729A_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                         int16_t* pExc, int16_t* pDelay, int16_t* pVector, int16_t nSubframe) {
  if (int nStatus = CheckSearch(pTarget, pImpulse, pExc, pDelay, pVector, nOpenLoopDelay, nSubframe)) return nStatus;
  int lo, hi;
  LagWindow(nOpenLoopDelay, nSubframe, &lo, &hi);
  int16_t d[40];
  ChosenForm::G729CrossCorrNormMKernel(pImpulse, pTarget, d, 40);
  int32_t nBest, nLag = lo;
  G729IntegerLagSearchKernel(d, pExc + 154, 40, lo, hi, &nBest, &nLag);
  int16_t anPair[2] = {static_cast<int16_t>(nLag), 0};
  ippsDecodeAdaptiveVector_G729_16s_I(anPair, pExc);
  int16_t nFraction = 0;
  if (nSubframe != 0 || nLag <= 84) {
    // The fractions -1 and +1 on the interpolated excitation itself; the
    // earlier of equal correlations (0, -1, +1) stays.
    int16_t anSaved[40];
    int32_t nCorr;
    G729DotProduct(d, pExc + 154, 40, &nCorr);
    std::memcpy(anSaved, pExc + 154, sizeof anSaved);
    anPair[1] = -1;
    ippsDecodeAdaptiveVector_G729_16s_I(anPair, pExc);
    int32_t c;
    G729DotProduct(d, pExc + 154, 40, &c);
    if (c > nCorr) {
      nCorr = c;
      nFraction = -1;
      std::memcpy(anSaved, pExc + 154, sizeof anSaved);
    }
    anPair[1] = 1;
    ippsDecodeAdaptiveVector_G729_16s_I(anPair, pExc);
    G729DotProduct(d, pExc + 154, 40, &c);
    if (c > nCorr)
      nFraction = 1;
    else
      std::memcpy(pExc + 154, anSaved, sizeof anSaved);
  }
  std::memcpy(pVector, pExc + 154, 40 * sizeof(int16_t));
  pDelay[0] = static_cast<int16_t>(nLag);
  pDelay[1] = nFraction;
  return eDspOk;
}

int ippsAdaptiveCodebookSearch_G729D_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                         const int16_t* pExc, int16_t nSubframe, int16_t* pDelay) {
  if (int nStatus = CheckSearch(pTarget, pImpulse, pExc, pDelay, pDelay, nOpenLoopDelay, nSubframe)) return nStatus;
  int lo, hi;
  LagWindow(nOpenLoopDelay, nSubframe, &lo, &hi);
  int16_t c[150];
  const int nLag = BestNormalisedLag(pExc, pTarget, pImpulse, lo, hi, c);
  int16_t anPair[2] = {static_cast<int16_t>(nLag), 0};
  if (nSubframe == 0) {
    if (nLag <= 84) RefineFraction(c, nLag, -2, 2, anPair);
  } else {
    // The 4-bit relative code reaches lags m - 2 .. m + 1 around m = hi - 4
    // with fractions that stay inside its range.
    const int e = nLag - (hi - 4);
    if (e == -1 || e == 0)
      RefineFraction(c, nLag, -2, 2, anPair);
    else if (e == -2)
      RefineFraction(c, nLag, 0, 2, anPair);
    else if (e == 1)
      RefineFraction(c, nLag, -2, 0, anPair);
  }
  pDelay[0] = anPair[0];
  pDelay[1] = anPair[1];
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(ippsCrossCorr_NormM_16s);
DSP_TABLE(ippsOpenLoopPitchSearch_G729_16s);
DSP_TABLE(ippsOpenLoopPitchSearch_G729A_16s);
DSP_TABLE(ippsDecodeAdaptiveVector_G729_16s_I);
DSP_TABLE(ippsAdaptiveCodebookContribution_G729_16s);
DSP_TABLE(ippsAdaptiveCodebookSearch_G729_16s);
DSP_TABLE(ippsAdaptiveCodebookSearch_G729A_16s);
DSP_TABLE(ippsAdaptiveCodebookSearch_G729D_16s);
}  // namespace

int ippsCrossCorr_NormM_16s(const int16_t* pImpulse, const int16_t* pTarget, int nLen, int16_t* pDst) {
  return DSP_DISPATCH(ippsCrossCorr_NormM_16s)(pImpulse, pTarget, nLen, pDst);
}
int ippsOpenLoopPitchSearch_G729_16s(const int16_t* pSrc, int16_t* pDelay) {
  return DSP_DISPATCH(ippsOpenLoopPitchSearch_G729_16s)(pSrc, pDelay);
}
int ippsOpenLoopPitchSearch_G729A_16s(const int16_t* pSrc, int16_t* pDelay) {
  return DSP_DISPATCH(ippsOpenLoopPitchSearch_G729A_16s)(pSrc, pDelay);
}
int ippsDecodeAdaptiveVector_G729_16s_I(const int16_t* pDelay, int16_t* pExc) {
  return DSP_DISPATCH(ippsDecodeAdaptiveVector_G729_16s_I)(pDelay, pExc);
}
int ippsAdaptiveCodebookContribution_G729_16s(int16_t nGain, const int16_t* pFiltered, const int16_t* pTarget,
                                              int16_t* pDst) {
  return DSP_DISPATCH(ippsAdaptiveCodebookContribution_G729_16s)(nGain, pFiltered, pTarget, pDst);
}
int ippsAdaptiveCodebookSearch_G729_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                        int16_t* pExc, int16_t* pDelay, int16_t* pVector, int16_t nSubframe) {
  return DSP_DISPATCH(ippsAdaptiveCodebookSearch_G729_16s)(nOpenLoopDelay, pTarget, pImpulse, pExc, pDelay, pVector,
                                                            nSubframe);
}
int ippsAdaptiveCodebookSearch_G729A_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                         int16_t* pExc, int16_t* pDelay, int16_t* pVector, int16_t nSubframe) {
  return DSP_DISPATCH(ippsAdaptiveCodebookSearch_G729A_16s)(nOpenLoopDelay, pTarget, pImpulse, pExc, pDelay,
                                                             pVector, nSubframe);
}
int ippsAdaptiveCodebookSearch_G729D_16s(int16_t nOpenLoopDelay, const int16_t* pTarget, const int16_t* pImpulse,
                                         const int16_t* pExc, int16_t nSubframe, int16_t* pDelay) {
  return DSP_DISPATCH(ippsAdaptiveCodebookSearch_G729D_16s)(nOpenLoopDelay, pTarget, pImpulse, pExc, nSubframe,
                                                             pDelay);
}
