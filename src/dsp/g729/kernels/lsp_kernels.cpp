// Inner routines of the LSP conversions (polynomials and their Chebyshev
// evaluation) and of the LSF quantiser and decoder (reconstruction,
// prediction, stability, weights, searches and distortion).

#include <cstring>

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"

namespace Zel::Dsp::Form1 {

using namespace ::Zel::Dsp::G729;

int G729LspPolynomials(const int16_t* pLpc, int16_t* pF1, int16_t* pF2) {
  // Q11 first; Q10 (with saturation) when a coefficient leaves 16 bits.
  int32_t f1 = 2048, f2 = 2048;
  pF1[0] = pF2[0] = 2048;
  bool bFits = true;
  for (int i = 0; i < 5 && bFits; ++i) {
    f1 = ((pLpc[i + 1] + pLpc[10 - i]) >> 1) - f1;
    f2 = ((pLpc[i + 1] - pLpc[10 - i]) >> 1) + f2;
    bFits = f1 >= -32768 && f1 <= 32767 && f2 >= -32768 && f2 <= 32767;
    pF1[i + 1] = static_cast<int16_t>(f1);
    pF2[i + 1] = static_cast<int16_t>(f2);
  }
  if (bFits) return 8;
  pF1[0] = pF2[0] = 1024;
  for (int i = 0; i < 5; ++i) {
    pF1[i + 1] = Sat16(((pLpc[i + 1] + pLpc[10 - i]) >> 2) - pF1[i]);
    pF2[i + 1] = Sat16(((pLpc[i + 1] - pLpc[10 - i]) >> 2) + pF2[i]);
  }
  return 7;
}

int16_t G729ChebyshevEval(int16_t x, const int16_t* pF, int s) {
  // Clenshaw's recursion with 1.0 = 2^(s+15), each b kept as a 16-bit high
  // part and a 15-bit low part.
  int32_t b2 = 1 << (s + 15);
  int32_t b1 = Wrap32(int64_t{2} * x * (1 << s) + int64_t{pF[1]} * 4096);
  for (int i = 2; i <= 4; ++i) {
    const int32_t hi = Low16(b1 >> 15), lo = b1 & 32767;
    const int32_t b0 = Wrap32(int64_t{2} * x * hi + 2 * ((int64_t{x} * lo) >> 15) - b2 + int64_t{pF[i]} * 4096);
    b2 = hi * 32768 + lo;
    b1 = b0;
  }
  const int32_t hi = Low16(b1 >> 15), lo = b1 & 32767;
  const int32_t t = Wrap32(int64_t{x} * hi + ((int64_t{x} * lo) >> 15) - b2 + int64_t{pF[5]} * 2048);
  return Sat16(t >> (s + 1));
}

void G729LspProductPolynomials(const int16_t* pLsp, int32_t* pF1, int32_t* pF2) {
  for (int nPoly = 0; nPoly < 2; ++nPoly) {
    int32_t* f = nPoly == 0 ? pF1 : pF2;
    const int16_t* q = pLsp + nPoly;  // every second LSP
    f[0] = 16777216;
    f[1] = -int32_t{q[0]} * 1024;
    for (int i = 2; i <= 5; ++i) {
      const int32_t c = q[2 * (i - 1)];
      f[i] = f[i - 2];
      for (int k = i; k >= 2; --k) {
        const int64_t t = 4 * (int64_t{Hi(f[k - 1])} * c + ((int64_t{Lo(f[k - 1])} * c) >> 15));
        f[k] = Wrap32(int64_t{f[k]} - t + f[k - 2]);
      }
      f[1] = Wrap32(int64_t{f[1]} - c * 1024);
    }
  }
  for (int i = 5; i >= 1; --i) {
    pF1[i] = Wrap32(int64_t{pF1[i]} + pF1[i - 1]);
    pF2[i] = Wrap32(int64_t{pF2[i]} - pF2[i - 1]);
  }
}

void G729LpcFromPolynomials(const int32_t* pF1, const int32_t* pF2, int16_t* pLpc) {
  pLpc[0] = 4096;
  for (int i = 1; i <= 5; ++i) {
    pLpc[i] = Sat16((int64_t{pF1[i]} + pF2[i] + 4096) >> 13);
    pLpc[11 - i] = Sat16((int64_t{pF1[i]} - pF2[i] + 4096) >> 13);
  }
}

void G729LspExpand(int16_t* pBuf, int nGap) {
  for (int j = 1; j < 10; ++j) {
    const int16_t t = Low16((int32_t{pBuf[j - 1]} - pBuf[j] + nGap) >> 1);
    if (t > 0) {
      pBuf[j - 1] = Low16(int32_t{pBuf[j - 1]} - t);
      pBuf[j] = Low16(int32_t{pBuf[j]} + t);
    }
  }
}

void G729LspReconstruct(const int16_t* pFirst, const int16_t* pLower, const int16_t* pUpper, const int* pGaps,
                        int nGaps, int16_t* pBuf) {
  for (int i = 0; i < 5; ++i) pBuf[i] = Low16(int32_t{pFirst[i]} + pLower[i]);
  for (int i = 5; i < 10; ++i) pBuf[i] = Low16(int32_t{pFirst[i]} + pUpper[i]);
  for (int g = 0; g < nGaps; ++g) G729LspExpand(pBuf, pGaps[g]);
}

void G729LspCompose(const int16_t* pBuf, const int16_t* pMem, const int16_t (*pCoef)[10], const int16_t* pComp,
                    int16_t* pLsf) {
  for (int i = 0; i < 10; ++i) {
    uint32_t nSum = static_cast<uint32_t>(int32_t{pComp[i]} * pBuf[i]);
    for (int k = 0; k < 4; ++k) nSum += static_cast<uint32_t>(int32_t{pCoef[k][i]} * pMem[10 * k + i]);
    pLsf[i] = Low16(static_cast<int32_t>(nSum) >> 15);
  }
}

void G729LspPrevUpdate(const int16_t* pBuf, int16_t* pMem) {
  std::memmove(pMem + 10, pMem, 30 * sizeof(int16_t));
  std::memcpy(pMem, pBuf, 10 * sizeof(int16_t));
}

int G729LspStability(int16_t* pLsf) {
  for (int j = 0; j < 9; ++j) {
    if (pLsf[j + 1] < pLsf[j]) {
      const int16_t t = pLsf[j + 1];
      pLsf[j + 1] = pLsf[j];
      pLsf[j] = t;
    }
  }
  bool bLow = false, bHigh = false;
  if (pLsf[0] < 40) {
    pLsf[0] = 40;
    bLow = true;
  }
  for (int j = 1; j < 10; ++j)
    if (int32_t{pLsf[j]} <= int32_t{pLsf[j - 1]} + 321) pLsf[j] = Low16(int32_t{pLsf[j - 1]} + 321);
  if (pLsf[9] > 25681) {
    pLsf[9] = 25681;
    bHigh = true;
  }
  if (bLow) return bHigh ? 15 : 13;
  return bHigh ? 14 : eDspOk;
}

void G729LspWeights(const int16_t* pLsf, int16_t* pWeight) {
  for (int i = 0; i < 10; ++i) {
    int32_t d;
    if (i == 0)
      d = Low16(int32_t{pLsf[1]} - 9221);
    else if (i == 9)
      d = Low16(15485 - int32_t{pLsf[8]});
    else
      d = Low16(int32_t{pLsf[i + 1]} - pLsf[i - 1] - 8192);
    if (d > 0) {
      pWeight[i] = 2048;
    } else {
      const int32_t t = Low16((d * d) >> 13);
      pWeight[i] = Low16(((t * 20480) >> 13) + 2048);
    }
  }
  pWeight[4] = Low16((int32_t{pWeight[4]} * 19661) >> 14);
  pWeight[5] = Low16((int32_t{pWeight[5]} * 19661) >> 14);
  int16_t nMax = pWeight[0];
  for (int i = 1; i < 10; ++i)
    if (pWeight[i] > nMax) nMax = pWeight[i];
  const int n = Norm16(nMax);
  for (int i = 0; i < 10; ++i) pWeight[i] = Sat16(int32_t{pWeight[i]} * (1 << n));
}

void G729LspPrevExtract(const int16_t* pLsf, const int16_t* pMem, const int16_t (*pCoef)[10], const int16_t* pInv,
                        int16_t* pResidual) {
  for (int i = 0; i < 10; ++i) {
    uint32_t nSum = static_cast<uint32_t>(int32_t{pLsf[i]} * 32768);
    for (int k = 0; k < 4; ++k) nSum -= static_cast<uint32_t>(int32_t{pCoef[k][i]} * pMem[10 * k + i]);
    const int32_t p = static_cast<int32_t>(nSum) >> 15;
    pResidual[i] = Sat16((int64_t{pInv[i]} * p) >> 12);
  }
}

int G729LspPreselect(const int16_t* pTarget) {
  int nBest = 0;
  int32_t nBestDist = INT32_MAX;
  for (int j = 0; j < 128; ++j) {
    // The terms are never negative, so saturating once at the end is the
    // same as saturating after every term.
    int64_t nSum = 0;
    for (int i = 0; i < 10; ++i) {
      const int64_t d = int32_t{pTarget[i]} - kLspCb1[j][i];
      nSum += d * d;
    }
    const int32_t nDist = Sat32(nSum);
    if (nDist < nBestDist) {
      nBestDist = nDist;
      nBest = j;
    }
  }
  return nBest;
}

void G729LspSelectSecond(const int16_t* pTarget, int nFirst, const int16_t* pWeight, int* pLower, int* pUpper) {
  int16_t e[10];
  for (int i = 0; i < 10; ++i) e[i] = Low16(int32_t{pTarget[i]} - kLspCb1[nFirst][i]);
  int32_t nBestLow = INT32_MAX, nBestHigh = INT32_MAX;
  *pLower = *pUpper = 0;
  for (int k = 0; k < 32; ++k) {
    uint32_t nLow = 0, nHigh = 0;
    for (int i = 0; i < 10; ++i) {
      const int32_t d = int32_t{e[i]} - kLspCb2[k][i];
      const int32_t p = (pWeight[i] * d) >> 15;
      (i < 5 ? nLow : nHigh) += static_cast<uint32_t>(int64_t{p} * d);
    }
    if (static_cast<int32_t>(nLow) < nBestLow) {
      nBestLow = static_cast<int32_t>(nLow);
      *pLower = k;
    }
    if (static_cast<int32_t>(nHigh) < nBestHigh) {
      nBestHigh = static_cast<int32_t>(nHigh);
      *pUpper = k;
    }
  }
}

int32_t G729LspDistortion(const int16_t* pBuf, const int16_t* pTarget, const int16_t* pWeight, const int16_t* pComp) {
  uint32_t nSum = 0;
  for (int i = 0; i < 10; ++i) {
    const int32_t a = (int32_t{pComp[i]} * (int32_t{pBuf[i]} - pTarget[i])) >> 15;
    const int32_t b = Sat16((int64_t{a} * pWeight[i]) >> 11);
    nSum += static_cast<uint32_t>(int64_t{a} * b);
  }
  return static_cast<int32_t>(nSum);
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(G729LspPreselect);
}  // namespace

namespace Zel::Dsp::ChosenForm {
int G729LspPreselect(const int16_t* pTarget) { return DSP_DISPATCH(G729LspPreselect)(pTarget); }
}  // namespace Zel::Dsp::ChosenForm
