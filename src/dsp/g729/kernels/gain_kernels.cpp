// Inner routines of the G.729 gains: logarithm and power of two, the
// moving-average energy prediction and its memory, the pitch gain with the
// correlations the quantiser reuses, and the gain-codebook search.

#include "dsp/core/int16_vector.h"
#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"

namespace Zel::Dsp::Form1 {

using namespace ::Zel::Dsp::G729;

void G729Log2(int32_t nValue, int16_t* pExponent, int16_t* pFraction) {
  if (nValue <= 0) {
    *pExponent = *pFraction = 0;
    return;
  }
  const int n = Norm32(nValue);
  const int32_t x = Shl32(nValue, n);
  *pExponent = static_cast<int16_t>(30 - n);
  const int i = (x >> 25) - 32;
  const int32_t a = (x >> 10) & 0x7FFF;
  const int32_t d = Low16(int32_t{kLog2Table[i]} - kLog2Table[i + 1]);
  *pFraction = static_cast<int16_t>((int64_t{kLog2Table[i]} * 32768 - int64_t{d} * a) >> 15);
}

int32_t G729Pow2(int16_t nExponent, int16_t nFraction) {
  const int i = nFraction >> 10;
  const int32_t a = (int32_t{nFraction} * 32) & 0x7FFF;
  const int32_t d = Low16(int32_t{kPow2Table[i]} - kPow2Table[i + 1]);
  const int32_t x = Wrap32(int64_t{kPow2Table[i]} * 65536 - 2 * int64_t{a} * d);
  const int c = 30 - nExponent;
  if (c <= 0) return x;
  return (x >> c) + ((x >> (c - 1)) & 1);
}

void G729GainUpdate(int16_t* pPastEnergy, int32_t nCorrection) {
  pPastEnergy[3] = pPastEnergy[2];
  pPastEnergy[2] = pPastEnergy[1];
  pPastEnergy[1] = pPastEnergy[0];
  int16_t e, f;
  G729Log2(nCorrection, &e, &f);
  // log2(L / 2^13) in Q16, then 20 log10 in Q10.
  const int64_t v = int64_t{Low16(e - 13)} * 65536 + 2 * f;
  const int32_t w = Sat32(v * 8192);
  pPastEnergy[0] = static_cast<int16_t>(((w >> 16) * 24660) >> 15);
}

void G729GainUpdateErasure(int16_t* pPastEnergy) {
  const int32_t s = int32_t{pPastEnergy[0]} + pPastEnergy[1] + pPastEnergy[2] + pPastEnergy[3];
  int16_t m = Sat16(int32_t{Low16(s >> 2)} - 4096);
  if (m < -14336) m = -14336;
  pPastEnergy[3] = pPastEnergy[2];
  pPastEnergy[2] = pPastEnergy[1];
  pPastEnergy[1] = pPastEnergy[0];
  pPastEnergy[0] = m;
}

void G729GainPredict(const int16_t* pPastEnergy, int32_t nCodeEnergy, int16_t* pGain, int16_t* pExponent) {
  int16_t e, f;
  G729Log2(Wrap32(2 * int64_t{nCodeEnergy}), &e, &f);
  const int64_t t = (int64_t{-24660} * e + ((int64_t{-24660} * f) >> 15) + 1042816) * 1024 +
                    int64_t{5571} * pPastEnergy[0] + int64_t{4751} * pPastEnergy[1] +
                    int64_t{2785} * pPastEnergy[2] + int64_t{1556} * pPastEnergy[3];
  const int32_t g = Sat16(Wrap32(t) >> 15);  // predicted gain in dB, Q8
  const int32_t m = 5439 * g;
  const int16_t ex = static_cast<int16_t>(m >> 23);
  const int16_t fr = static_cast<int16_t>((m >> 8) & 0x7FFF);
  *pGain = static_cast<int16_t>(G729Pow2(14, fr));
  *pExponent = static_cast<int16_t>(14 - ex);
}

void G729PitchGain(int32_t nInitial, const int16_t* pFiltered, const int16_t* pTarget, int16_t* pCorr,
                   int16_t* pGain) {
  int32_t nEnergy;
  ::ippsDotProd_16s32s_Sfs(pFiltered, pFiltered, 40, &nEnergy, 0);
  int nScaleY = 0;
  if (nEnergy >= 0x3FFFFFFF) {
    ChosenForm::G729Energy(pFiltered, 40, 2, &nEnergy);
    nScaleY = -4;
  }
  int32_t v = nEnergy > 0x3FFFFFFE ? INT32_MAX : 2 * nEnergy + 1;
  int n = Norm32(v);
  const int16_t yy = RoundHi(Shl32(v, n));
  const int eyy = n + nScaleY;

  int32_t nCross;
  G729DotProduct(pFiltered, pTarget, 40, &nCross);
  int nScaleX = 0;
  if (nCross >= 0x3FFFFFFF || nCross <= -0x40000000) {
    int16_t anScaled[40];
    for (int i = 0; i < 40; ++i) anScaled[i] = static_cast<int16_t>(pFiltered[i] >> 2);
    G729DotProduct(pTarget, anScaled, 40, &nCross);
    nScaleX = -2;
  }
  v = Wrap32(2 * int64_t{nCross} + nInitial);
  n = Norm32(v);
  const int16_t xy = RoundHi(Shl32(v, n));
  const int exy = n + nScaleX;

  pCorr[0] = yy;
  pCorr[1] = static_cast<int16_t>(15 - eyy);
  pCorr[2] = xy;
  pCorr[3] = static_cast<int16_t>(15 - exy);

  if (xy < 4) {
    *pGain = 0;
    return;
  }
  int32_t q = yy <= 0 ? 32767 : ((xy >> 1) * 32768) / yy;
  const int d = exy - eyy;
  if (d >= 0)
    q = d >= 15 ? 0 : q >> d;
  else
    q = ShiftSat16(q, -d);
  *pGain = static_cast<int16_t>(q > 19661 ? 19661 : q);
}

namespace {

// The weighted error of one candidate pair (gp Q14, gc from the rows).
template <typename TPart>
int32_t GainError(int32_t gp, int32_t gc, const TPart* pHigh, const TPart* pLow) {
  const int32_t t[5] = {Low16((gp * gp) >> 15), gp, Low16((gc * gc) >> 15), gc, Low16((gp * gc) >> 15)};
  uint32_t nErr = 0;
  for (int k = 0; k < 5; ++k)
    nErr += static_cast<uint32_t>(int64_t{pHigh[k]} * t[k] + ((int64_t{pLow[k]} * t[k]) >> 15));
  return static_cast<int32_t>(nErr);
}

template <typename TPart>
void SearchRows(const int16_t (*pCb1)[2], const int16_t (*pCb2)[2], int nRows1, int nRows2, int16_t nGain,
                int nCand1, int nCand2, const TPart* pHigh, const TPart* pLow, int16_t* pRow1, int16_t* pRow2,
                int nTaming) {
  int32_t nBest = INT32_MAX;
  for (int i = 0; i < nRows1; ++i) {
    for (int j = 0; j < nRows2; ++j) {
      const int a = nCand1 + i, b = nCand2 + j;
      const int32_t gp = pCb1[a][0] + pCb2[b][0];
      if (nTaming && gp >= 16383) continue;
      const int32_t gc = Low16((((pCb1[a][1] + pCb2[b][1]) >> 1) * int32_t{nGain}) >> 15);
      const int32_t nErr = GainError(gp, gc, pHigh, pLow);
      if (nErr < nBest) {
        nBest = nErr;
        *pRow1 = static_cast<int16_t>(a);
        *pRow2 = static_cast<int16_t>(b);
      }
    }
  }
}

}  // namespace

void G729GainSearch(int16_t nGain, int nCand1, int nCand2, const int16_t* pHigh, const int16_t* pLow, int16_t* pRow1,
                    int16_t* pRow2, int nTaming) {
  SearchRows(kGainCb1, kGainCb2, 4, 8, nGain, nCand1, nCand2, pHigh, pLow, pRow1, pRow2, nTaming);
}

void G729GainSearchD(int16_t nGain, int nCand1, int nCand2, const int32_t* pHigh, const int32_t* pLow,
                     int16_t* pRow1, int16_t* pRow2, int nTaming) {
  SearchRows(kGainCb1D, kGainCb2D, 6, 6, nGain, nCand1, nCand2, pHigh, pLow, pRow1, pRow2, nTaming);
}

int G729Convolve(const int16_t* pSrc, const int16_t* pImpulse, int16_t* pDst, int nLen, int nScale) {
  if (!pSrc || !pImpulse || !pDst) return eDspErrNullPtr;
  if (nScale < 0) return -5;
  if (nLen < 1) return eDspErrLength;
  for (int n = 0; n < nLen; ++n) {
    uint32_t nSum = 0;
    for (int k = 0; k <= n; ++k) nSum += static_cast<uint32_t>(int32_t{pSrc[k]} * pImpulse[n - k]);
    pDst[n] = Low16(Shr32(static_cast<int32_t>(nSum), nScale));
  }
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
