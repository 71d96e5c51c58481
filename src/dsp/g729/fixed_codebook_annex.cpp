// The fixed-codebook searches of Annex D (two pulses, 6.4 kbit/s) and
// Annex E (ten or twelve pulses, 11.8 kbit/s).

#include <cstring>

#include "dsp/core/int16_vector.h"
#include "dsp/g729/fixed_codebook.h"
#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

// ---------------------------------------------------------------------------
// Annex D.
// ---------------------------------------------------------------------------

// The track pairs of the eight blocks, and the passes over them: track A
// (rows), track B (columns), block, and whether the pulses are exchanged
// after a pass that improved the best.
constexpr int kBlockTracksD[8][2] = {{0, 1}, {1, 1}, {0, 3}, {3, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}};
constexpr bool kExchangeD[8] = {false, true, false, true, true, false, true, false};

// Rank of a position in the list of the first pulse (tracks 1 and 3) and
// of the second pulse (tracks 0, 2, 4, then track 1).
int FirstPulseCode(int p) { return 2 * (p / 5) + (p % 5 == 3 ? 1 : 0); }
int SecondPulseCode(int p) {
  if (p % 5 == 1) return 24 + p / 5;
  return 3 * (p / 5) + (p % 5) / 2;
}
inline int Gray(int n) { return n ^ (n >> 1); }

// The impulse response, started at a position, added to or subtracted
// from a vector with 16-bit saturation.
void AddShifted(const int16_t* pSrc, int p, bool bPositive, int16_t* pDst) {
  for (int n = p; n < 40; ++n)
    pDst[n] = Sat16(bPositive ? int32_t{pDst[n]} + pSrc[n - p] : int32_t{pDst[n]} - pSrc[n - p]);
}

// ---------------------------------------------------------------------------
// Annex E.
// ---------------------------------------------------------------------------

// A pulse's 4-bit code: index on its track, bit 3 for a negative pulse.
inline int PulseCode(int p, bool bPositive) { return p / 5 + (bPositive ? 0 : 8); }

// The two-pulse byte of a track from the codes of its first- and
// second-placed pulses (the 7-bit word drops the top bit).
int TwoPulseByte(int a, int b) {
  int hi, lo;
  if ((a & 8) == (b & 8)) {
    hi = a < b ? a : b;
    lo = a < b ? b : a;
  } else if ((a & 7) > (b & 7)) {
    hi = a;
    lo = b;
  } else {
    hi = b;
    lo = a;
  }
  return hi * 16 + lo;
}

// The three-pulse code of a track from its two-pulse byte and the code of
// its third pulse.
int ThreePulseCode(int nByte, int d) {
  int p[3] = {nByte >> 4, nByte & 15, d};
  auto fnOrder = [&](int i, int j) {
    if ((p[i] & 7) > (p[j] & 7)) {
      const int t = p[i];
      p[i] = p[j];
      p[j] = t;
    }
  };
  fnOrder(0, 1);
  fnOrder(0, 2);
  fnOrder(1, 2);
  const int g = 4 * ((p[0] >> 3) & 1) + 2 * ((p[1] >> 3) & 1) + ((p[2] >> 3) & 1);
  auto fnCode = [](int nTop, int nMid, int nLow) { return (nTop & 7) * 128 + (nMid & 7) * 16 + nLow; };
  switch (g) {
    case 0:
    case 7: return fnCode(p[0], p[1], p[2]);
    case 1:
    case 6: return fnCode(p[2], p[0], p[1]);
    case 2:
    case 5: return fnCode(p[1], p[0], p[2]);
    default: return fnCode(p[1], p[2], p[0]);
  }
}

}  // namespace

int ippsFixedCodebookSearch_G729D_16s(const int16_t* pDn, const int16_t* pImpulse, int16_t* pCode,
                                      int16_t* pFiltCode, int16_t* pSign, int16_t* pIndex) {
  if (!pDn || !pImpulse || !pCode || !pFiltCode || !pSign || !pIndex) return eDspErrNullPtr;
  int32_t nEnergy;
  ChosenForm::G729Energy(pImpulse, 40, 0, &nEnergy);
  TG729Correlations corr;
  ChosenForm::G729ImpulseCorrelations(pImpulse, nEnergy, corr);

  bool abPositive[40];
  int16_t anMag[40];
  for (int p = 0; p < 40; ++p) {
    abPositive[p] = pDn[p] >= 0;
    anMag[p] = abPositive[p] ? pDn[p] : Low16(-int32_t{pDn[p]});
  }
  auto fnDiag = [&](int p) { return corr.Phi(p, p) >> 15; };
  // A block word, shifted and multiplied by the factor of its two signs.
  auto fnBlock = [&](int a, int b) {
    const int32_t w = corr.Phi(a, b) >> 15;
    const int32_t m = abPositive[a] != abPositive[b] ? -32767 : (abPositive[a] ? 32766 : 32767);
    return Wrap32((int64_t{w} * m) >> 15);
  };

  int32_t cBest = 0, alphaBest = 32767;
  int nPulse1 = 1, nPulse2 = 0;
  for (int nPass = 0; nPass < 8; ++nPass) {
    const int nA = kBlockTracksD[nPass][0], nB = kBlockTracksD[nPass][1];
    bool bImproved = false;
    for (int x = 0; x < 8; ++x) {
      const int a = 5 * x + nA;
      for (int y = 0; y < 8; ++y) {
        const int b = 5 * y + nB;
        const int32_t alpha = Low16((int64_t{fnDiag(a)} + fnDiag(b) + 2 * int64_t{fnBlock(a, b)}) >> 4);
        const int32_t ps = Low16(int32_t{anMag[a]} + anMag[b]);
        const int32_t c = Low16((ps * ps) >> 15);
        if (int64_t{c} * alphaBest - int64_t{alpha} * cBest > 0) {
          cBest = c;
          alphaBest = alpha;
          nPulse1 = b;
          nPulse2 = a;
          bImproved = true;
        }
      }
    }
    if (bImproved && kExchangeD[nPass]) {
      const int t = nPulse1;
      nPulse1 = nPulse2;
      nPulse2 = t;
    }
  }

  std::memset(pCode, 0, 40 * sizeof(int16_t));
  pCode[nPulse1] = abPositive[nPulse1] ? 8191 : -8192;
  pCode[nPulse2] = Low16(int32_t{pCode[nPulse2]} + (abPositive[nPulse2] ? 8191 : -8192));
  std::memset(pFiltCode, 0, 40 * sizeof(int16_t));
  for (int n = nPulse1; n < 40; ++n)
    pFiltCode[n] = abPositive[nPulse1] ? pImpulse[n - nPulse1] : Low16(-int32_t{pImpulse[n - nPulse1]});
  AddShifted(pImpulse, nPulse2, abPositive[nPulse2], pFiltCode);
  *pSign = static_cast<int16_t>((abPositive[nPulse1] ? 1 : 0) | (abPositive[nPulse2] ? 2 : 0));
  *pIndex = static_cast<int16_t>(Gray(FirstPulseCode(nPulse1)) | (Gray(SecondPulseCode(nPulse2)) << 4));
  return eDspOk;
}

int ippsFixedCodebookSearch_G729E_16s(int16_t nMode, const int16_t* pTarget, const int16_t* pResidual,
                                      const int16_t* pImpulse, int16_t* pCode, int16_t* pFiltCode,
                                      int16_t* pParams) {
  if (!pTarget || !pResidual || !pImpulse || !pCode || !pFiltCode || !pParams) return eDspErrNullPtr;
  const bool bBackward = nMode != 0;
  const int nPulses = bBackward ? 12 : 10;

  // 1. The target correlations, normalised so that the sum of the track
  // maxima lies just below 2^14.
  int32_t xc[40];
  G729CrossCorrScaledKernel(pImpulse, pTarget, 40, xc, 0);
  uint32_t nSumMax = 5;
  for (int t = 0; t < 5; ++t) {
    int32_t m = 0;
    for (int x = 0; x < 8; ++x) {
      const int32_t a = Abs32Sat(xc[5 * x + t]);
      if (a > m) m = a;
    }
    nSumMax += static_cast<uint32_t>(m);
  }
  int16_t dn[40];
  G729ScaleNarrow(xc, dn, 40, 17 - Norm32(static_cast<int32_t>(nSumMax)));

  // 2. The signs, from the target correlations mixed with the residual.
  auto fnInvRootScale = [](const int16_t* p) {
    int32_t e;
    ChosenForm::G729Energy(p, 40, 0, &e);
    e = e < 256 ? 512 : (e > 0x3FFFFFFF ? INT32_MAX : 2 * e);
    return Low16(G729InvSqrt(e) >> 11);
  };
  const int32_t kr = (fnInvRootScale(pResidual) * 32767) >> 15;
  const int32_t kd = fnInvRootScale(dn);
  bool abPositive[40];
  int32_t anUMag[40];
  for (int p = 0; p < 40; ++p) {
    const int32_t u = Wrap32(int64_t{pResidual[p]} * kr + int64_t{dn[p]} * kd);
    abPositive[p] = u >= 0;
    if (!abPositive[p]) dn[p] = Low16(-int32_t{dn[p]});
    anUMag[p] = Abs32Sat(u);
  }
  int anMaxPos[5];
  int32_t anMaxU[5];
  for (int t = 0; t < 5; ++t) {
    anMaxPos[t] = t;
    anMaxU[t] = anUMag[t];
    for (int x = 1; x < 8; ++x)
      if (anUMag[5 * x + t] > anMaxU[t]) {
        anMaxU[t] = anUMag[5 * x + t];
        anMaxPos[t] = 5 * x + t;
      }
  }

  // 3. The impulse response normalised to an energy close to 2^25; a
  // response too strong for the normalising shift is halved first.
  int16_t h[40];
  std::memcpy(h, pImpulse, sizeof h);
  int32_t nEnergy;
  ChosenForm::G729Energy(h, 40, 0, &nEnergy);
  while (nEnergy >= 0x40000000) {
    for (int16_t& v : h) v = static_cast<int16_t>(v >> 1);
    ChosenForm::G729Energy(h, 40, 0, &nEnergy);
  }
  const int sh = nEnergy == 0 ? 0 : (Norm32(nEnergy) - 1) >> 1;
  const int16_t g = Low16(G729InvSqrt(Shl32(nEnergy, 2 * sh) >> 11) >> 8);
  // The normalised response and its negation, each after 40 zeros.
  int16_t anPos[80] = {}, anNeg[80] = {};
  for (int n = 0; n < 40; ++n) {
    anPos[40 + n] = Low16((int32_t{Low16(int32_t{h[n]} * (1 << sh))} * g) >> 15);
    anNeg[40 + n] = Low16(-int32_t{anPos[40 + n]});
  }
  const int16_t* hs = anPos + 40;

  // 4. The table: half-scale diagonal and the five neighbour-track blocks.
  int16_t anDiag[40];
  for (int p = 0; p < 40; ++p) {
    uint32_t s = 0;
    for (int n = 0; n <= 39 - p; ++n) s += static_cast<uint32_t>(int32_t{hs[n]} * hs[n]);
    anDiag[p] = Low16(static_cast<int32_t>(s + 32768u) >> 16);
  }
  int32_t anBlockSums[5][64];
  int16_t anBlock[5][64];
  for (int t = 0; t < 5; ++t) {
    const int u = (t + 1) % 5;
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) {
        const int p = 5 * x + t, q = 5 * y + u;
        const int d = p > q ? p - q : q - p, m = p > q ? p : q;
        uint32_t s = 16384;
        for (int n = 0; n <= 39 - m; ++n) s += static_cast<uint32_t>(int32_t{hs[n]} * hs[n + d]);
        anBlockSums[t][8 * x + y] = static_cast<int32_t>(s);
      }
  }
  G729ENarrowKernel(&anBlockSums[0][0], &anBlock[0][0], 320, 15);
  for (int t = 0; t < 5; ++t) {
    const int u = (t + 1) % 5;
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) {
        int16_t& w = anBlock[t][8 * x + y];
        w = Low16((int32_t{w} * (abPositive[5 * x + t] == abPositive[5 * y + u] ? 32767 : -32768)) >> 15);
      }
  }
  // rr of a position on track A and one on the next track.
  auto fnRr = [&](int a, int b) { return anBlock[a % 5][8 * (a / 5) + b / 5]; };

  // 5. Three starting pairs of tracks, by the largest sums of neighbour
  // maxima.
  int64_t anPairMax[5];
  for (int t = 0; t < 5; ++t) anPairMax[t] = int64_t{anMaxU[t]} + anMaxU[(t + 1) % 5];
  int anStart[3];
  for (int& nStart : anStart) {
    nStart = 0;
    for (int t = 1; t < 5; ++t)
      if (anPairMax[t] > anPairMax[nStart]) nStart = t;
    anPairMax[nStart] = -1;
  }

  // 6. The depth-first search from each starting pair.
  int anBestSet[12] = {};
  int32_t cSet = -1, alphaSet = 1;
  bool bHaveSet = false;
  for (int nStart : anStart) {
    int anPulse[12];
    anPulse[0] = anMaxPos[nStart];
    anPulse[1] = anMaxPos[(nStart + 1) % 5];
    int32_t ps = Low16(int32_t{dn[anPulse[0]]} + dn[anPulse[1]]);
    int32_t alpha = Low16(int32_t{anDiag[anPulse[0]]} + anDiag[anPulse[1]] + fnRr(anPulse[0], anPulse[1]));
    int16_t v[40] = {};
    auto fnExtend = [&](int p) {
      const int16_t* pResp = (abPositive[p] ? anPos : anNeg) + 40 - p;
      for (int n = p; n < 40; ++n) v[n] = Sat16(int32_t{v[n]} + pResp[n]);
    };
    fnExtend(anPulse[0]);
    fnExtend(anPulse[1]);
    for (int k = 2; k < nPulses; k += 2) {
      const int nA = (nStart + k) % 5, nB = (nStart + k + 1) % 5;
      int16_t cA[8], cB[8], rA[8], rB[8];
      G729CorrStrideKernel(hs, v + nA, 40 - nA, 5, cA, 8, 15);
      G729CorrStrideKernel(hs, v + nB, 40 - nB, 5, cB, 8, 15);
      for (int i = 0; i < 8; ++i) {
        const int a = 5 * i + nA, b = 5 * i + nB;
        rA[i] = Low16(((int32_t{abPositive[a] ? 32767 : -32768} * cA[i]) >> 15) + anDiag[a]);
        rB[i] = Low16(((int32_t{abPositive[b] ? 32767 : -32768} * cB[i]) >> 15) + anDiag[b]);
      }
      int32_t cLocal = -1, alphaLocal = 1;
      int nBestA = nA, nBestB = nB;
      for (int i = 0; i < 8; ++i) {
        const int a = 5 * i + nA;
        const int32_t ps1 = Sat16(ps + dn[a]);
        const int32_t al1 = Sat16(alpha + rA[i]);
        for (int j = 0; j < 8; ++j) {
          const int b = 5 * j + nB;
          const int32_t ps2 = Sat16(ps1 + dn[b]);
          const int32_t al2 = Sat16(al1 + Low16(int32_t{rB[j]} + fnRr(a, b)));
          const int32_t c = Low16((ps2 * ps2) >> 15);
          if (int64_t{alphaLocal} * c - int64_t{cLocal} * al2 > 0) {
            cLocal = c;
            alphaLocal = al2;
            nBestA = a;
            nBestB = b;
          }
        }
      }
      anPulse[k] = nBestA;
      anPulse[k + 1] = nBestB;
      alpha = alphaLocal;
      ps = Sat16(int32_t{ps} + dn[nBestA] + dn[nBestB]);
      if (k + 2 < nPulses) {
        fnExtend(nBestA);
        fnExtend(nBestB);
      }
    }
    const int32_t c = Low16((ps * ps) >> 15);
    // The first set is kept even when no set beats the starting best (only
    // possible with a degenerate table), so that every track has pulses.
    if (!bHaveSet || int64_t{alphaSet} * c - int64_t{cSet} * alpha > 0) {
      bHaveSet = true;
      cSet = c;
      alphaSet = alpha;
      std::memcpy(anBestSet, anPulse, sizeof anBestSet);
    }
  }

  // 7, 8. Code vector, filtered vector (from h / 2) and the words.
  std::memset(pCode, 0, 40 * sizeof(int16_t));
  std::memset(pFiltCode, 0, 40 * sizeof(int16_t));
  int16_t anHalf[40];
  for (int n = 0; n < 40; ++n) anHalf[n] = static_cast<int16_t>(pImpulse[n] >> 1);
  auto fnPlace = [&](int p) {
    pCode[p] = Low16(int32_t{pCode[p]} + (abPositive[p] ? 4096 : -4096));
    AddShifted(anHalf, p, abPositive[p], pFiltCode);
  };
  const int nFirst = bBackward ? 2 : 0;
  int anFirstCode[5], anByte[5];
  for (int t = 0; t < 5; ++t) anFirstCode[t] = -1;
  for (int j = nFirst; j < nPulses; ++j) {
    const int p = anBestSet[j];
    fnPlace(p);
    const int t = p % 5, c = PulseCode(p, abPositive[p]);
    if (anFirstCode[t] < 0)
      anFirstCode[t] = c;
    else
      anByte[t] = TwoPulseByte(anFirstCode[t], c);
  }
  if (!bBackward) {
    for (int t = 0; t < 5; ++t) pParams[t] = static_cast<int16_t>(anByte[t] & 0x7F);
    return eDspOk;
  }
  const int s = anBestSet[0] % 5;
  int anThree[2];
  for (int j = 0; j < 2; ++j) {
    const int p = anBestSet[j];
    fnPlace(p);
    anThree[j] = ThreePulseCode(anByte[p % 5], PulseCode(p, abPositive[p]));
  }
  pParams[0] = static_cast<int16_t>(s * 1024 + anThree[0]);
  pParams[1] = static_cast<int16_t>(anThree[1]);
  for (int k = 2; k < 5; ++k) pParams[k] = static_cast<int16_t>(anByte[(s + k) % 5] & 0x7F);
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(ippsFixedCodebookSearch_G729D_16s);
DSP_TABLE(ippsFixedCodebookSearch_G729E_16s);
}  // namespace

int ippsFixedCodebookSearch_G729D_16s(const int16_t* pDn, const int16_t* pImpulse, int16_t* pCode,
                                      int16_t* pFiltCode, int16_t* pSign, int16_t* pIndex) {
  return DSP_DISPATCH(ippsFixedCodebookSearch_G729D_16s)(pDn, pImpulse, pCode, pFiltCode, pSign, pIndex);
}
int ippsFixedCodebookSearch_G729E_16s(int16_t nMode, const int16_t* pTarget, const int16_t* pResidual,
                                      const int16_t* pImpulse, int16_t* pCode, int16_t* pFiltCode,
                                      int16_t* pParams) {
  return DSP_DISPATCH(ippsFixedCodebookSearch_G729E_16s)(nMode, pTarget, pResidual, pImpulse, pCode, pFiltCode,
                                                          pParams);
}
