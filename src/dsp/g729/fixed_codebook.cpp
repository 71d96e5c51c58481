// The correlation table of the impulse response and the four-pulse
// searches of the 8 kbit/s codebook (G.729 and Annex A).

#include "dsp/g729/fixed_codebook.h"

#include <cstring>

#include "dsp/core/int16_vector.h"
#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

// First word of the block of each pair of tracks (lower track first); -1
// for the pair (3, 4), which the codebook never combines.
constexpr int kBlockBase[5][5] = {
    {-1, 40, 104, 168, 232}, {-1, -1, 296, 360, 424}, {-1, -1, -1, 488, 552}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
};

// Signs and magnitudes of dn: a magnitude of -32768 becomes 32767.
struct TSigns {
  bool positive[40];
  int16_t magnitude[40];
};
TSigns TakeSigns(const int16_t* pDn) {
  TSigns s;
  for (int p = 0; p < 40; ++p) {
    s.positive[p] = pDn[p] >= 0;
    s.magnitude[p] = s.positive[p] ? pDn[p] : Negate16(pDn[p]);
  }
  return s;
}

// Shifts the whole table by 15 and multiplies every block word by the sign
// factor of its two positions: w = (w m) >> 15.
template <typename TFactor>
void AdjustTable(int32_t* pMatrix, TFactor fnFactor) {
  ::Zel::Dsp::Form1::RShiftC_32s_I(15, pMatrix, 616);
  for (int ta = 0; ta < 5; ++ta)
    for (int tb = ta + 1; tb < 5; ++tb) {
      if (kBlockBase[ta][tb] < 0) continue;
      int32_t* pBlock = pMatrix + kBlockBase[ta][tb];
      for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
          int32_t& w = pBlock[8 * x + y];
          w = Wrap32((int64_t{w} * fnFactor(5 * x + ta, 5 * y + tb)) >> 15);
        }
    }
}

// The code vector and the two words of four pulses (positions on tracks
// 0, 1, 2 and 3 or 4).
void WritePulses(const int* pPos, const TSigns& s, int16_t* pCode, int16_t* pResult) {
  std::memset(pCode, 0, 40 * sizeof(int16_t));
  int nSign = 0;
  for (int k = 0; k < 4; ++k) {
    pCode[pPos[k]] = s.positive[pPos[k]] ? 8191 : -8192;
    if (s.positive[pPos[k]]) nSign |= 1 << k;
  }
  const int nFourth = 2 * (pPos[3] / 5) + (pPos[3] % 5 == 4 ? 1 : 0);
  pResult[0] = static_cast<int16_t>(nSign);
  pResult[1] = static_cast<int16_t>(pPos[0] / 5 + 8 * (pPos[1] / 5) + 64 * (pPos[2] / 5) + 512 * nFourth);
}

// A candidate (c, alpha) beats the best (cBest, alphaBest) when
// c alphaBest > cBest alpha.
inline bool Beats(int32_t c, int32_t alpha, int32_t cBest, int32_t alphaBest) {
  return int64_t{c} * alphaBest > int64_t{cBest} * alpha;
}

}  // namespace

int G729TableWord(int p, int q) {
  if (p == q) return 8 * (p % 5) + p / 5;
  if (p % 5 > q % 5) {
    const int t = p;
    p = q;
    q = t;
  }
  return kBlockBase[p % 5][q % 5] + 8 * (p / 5) + q / 5;
}

namespace {

// G729TableWord for every pair of positions, looked up by the searches'
// inner loops (a pair on one track other than the diagonal has no word).
struct TTableWords {
  int16_t an[40][40];
  TTableWords() {
    for (int p = 0; p < 40; ++p)
      for (int q = 0; q < 40; ++q) an[p][q] = static_cast<int16_t>(p == q || p % 5 != q % 5 ? G729TableWord(p, q) : 0);
  }
};
const TTableWords kTableWords;

}  // namespace

void G729ScaledImpulse(const int16_t* pImpulse, int32_t nEnergy, int16_t* pScaled) {
  if (nEnergy >= 0x3E808000) {
    for (int n = 0; n < 40; ++n) pScaled[n] = static_cast<int16_t>(pImpulse[n] >> 1);
  } else {
    const int k = nEnergy == 0 ? 0 : (Norm32(nEnergy) - 1) >> 1;
    for (int n = 0; n < 40; ++n) pScaled[n] = Low16(int32_t{pImpulse[n]} * (1 << k));
  }
}

void G729ImpulseCorrelations(const int16_t* pImpulse, int32_t nEnergy, TG729Correlations& corr) {
  int16_t hs[40];
  G729ScaledImpulse(pImpulse, nEnergy, hs);
  for (int d = 0; d < 40; ++d) {
    uint32_t nSum = 0;
    for (int m = 0; m + d < 40; ++m) {
      nSum += static_cast<uint32_t>(int32_t{hs[m]} * hs[m + d]);
      corr.prefix[d][m] = static_cast<int32_t>(nSum);
    }
  }
}

void G729ToeplitzKernel(const int16_t* pImpulse, int32_t* pMatrix, int32_t nEnergy) {
  TG729Correlations corr;
  ChosenForm::G729ImpulseCorrelations(pImpulse, nEnergy, corr);
  // Phi as its accessor reads it, with the order of the two positions known
  // on each side of a block's diagonal: p = 5x + ta lies past q = 5y + tb
  // exactly when y < x.
  for (int p = 0; p < 40; ++p) pMatrix[8 * (p % 5) + p / 5] = corr.prefix[0][39 - p];
  for (int ta = 0; ta < 5; ++ta)
    for (int tb = ta + 1; tb < 5; ++tb) {
      if (kBlockBase[ta][tb] < 0) continue;
      for (int x = 0; x < 8; ++x) {
        int32_t* pRow = pMatrix + kBlockBase[ta][tb] + 8 * x;
        const int p = 5 * x + ta;
        for (int y = 0; y < x; ++y) pRow[y] = corr.prefix[p - 5 * y - tb][39 - p];
        for (int y = x; y < 8; ++y) pRow[y] = corr.prefix[5 * y + tb - p][39 - 5 * y - tb];
      }
    }
}

int ippsToeplizMatrix_G729_16s32s(const int16_t* pImpulse, int32_t* pMatrix) {
  if (!pImpulse || !pMatrix) return eDspErrNullPtr;
  int32_t nEnergy;
  ::ippsDotProd_16s32s_Sfs(pImpulse, pImpulse, 40, &nEnergy, 0);
  G729ToeplitzKernel(pImpulse, pMatrix, nEnergy);
  return eDspOk;
}

int ippsFixedCodebookSearch_G729_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult,
                                        int16_t* pBudget, int16_t nSubframe) {
  if (!pDn || !pMatrix || !pCode || !pBudget || !pResult) return eDspErrNullPtr;
  if (nSubframe < 0) return eDspErrRange;
  const TSigns s = TakeSigns(pDn);
  // Sign factors of the focused search: the products of the sign values
  // 32767 and -32768 in Q15.
  AdjustTable(pMatrix, [&](int p, int q) {
    if (s.positive[p] != s.positive[q]) return -32767;
    return s.positive[p] ? 32766 : 32767;
  });
  auto rr = [&](int p, int q) { return pMatrix[kTableWords.an[p][q]]; };
  const int16_t* m = s.magnitude;

  // The threshold that a triple's correlation must pass.
  int32_t anTrackMax[3] = {0, 0, 0}, nSum = 0;
  for (int t = 0; t < 3; ++t)
    for (int x = 0; x < 8; ++x) {
      const int16_t v = m[5 * x + t];
      nSum += v;
      if (x == 0 || v > anTrackMax[t]) anTrackMax[t] = v;
    }
  const int32_t nMean = Low16(nSum >> 3);
  const int32_t nThreshold =
      Low16(nMean + ((Low16(anTrackMax[0] + anTrackMax[1] + anTrackMax[2] - nMean) * 13107) >> 15));

  *pBudget = Low16((nSubframe == 0 ? 30 : *pBudget) + 75);
  int32_t cBest = 0, alphaBest = 32767;
  int anPos[4] = {0, 1, 2, 3};
  for (int x = 0; x < 8; ++x) {
    const int p0 = 5 * x;
    for (int y = 0; y < 8; ++y) {
      const int p1 = 5 * y + 1;
      const int32_t ps1 = m[p0] + m[p1];
      const int32_t alpha1 = rr(p0, p0) + rr(p1, p1) + 2 * rr(p0, p1);
      for (int z = 0; z < 8; ++z) {
        const int p2 = 5 * z + 2;
        const int32_t ps2 = Low16(ps1 + m[p2]);
        if (ps2 <= nThreshold) continue;
        const int32_t alpha2 = Wrap32(int64_t{alpha1} + rr(p2, p2) + 2 * int64_t{rr(p0, p2)} + 2 * int64_t{rr(p1, p2)});
        int nFourth = -1;
        for (int c = 0; c < 16; ++c) {
          const int q = 5 * (c >> 1) + 3 + (c & 1);
          const int32_t ps3 = Low16(ps2 + m[q]);
          const int32_t cc = Low16((ps3 * ps3) >> 15);
          const int32_t alpha = Low16(
              (int64_t{alpha2} + rr(q, q) + 2 * (int64_t{rr(p0, q)} + rr(p1, q) + rr(p2, q))) >> 4);
          if (Beats(cc, alpha, cBest, alphaBest)) {
            cBest = cc;
            alphaBest = alpha;
            nFourth = q;
          }
        }
        if (nFourth >= 0) {
          anPos[0] = p0;
          anPos[1] = p1;
          anPos[2] = p2;
          anPos[3] = nFourth;
        }
        *pBudget = Low16(*pBudget - 1);
        if (*pBudget <= 0) goto done;
      }
    }
  }
done:
  WritePulses(anPos, s, pCode, pResult);
  return eDspOk;
}

void G729ASignTableKernel(int32_t* pMatrix, const bool* pPositive) {
  AdjustTable(pMatrix, [&](int p, int q) { return pPositive[p] == pPositive[q] ? 32767 : -32768; });
}

const int16_t (*G729TableWords())[40] { return kTableWords.an; }

void G729ACandidatesKernel(const int32_t* pMatrix, const int16_t* pMagnitude, int f1, int f2, int32_t nPsA,
                           int32_t nAlphaA, int nTrackA, int nTrackB, int32_t* pC, int32_t* pAlpha) {
  auto rr = [&](int p, int q) { return pMatrix[kTableWords.an[p][q]]; };
  const int16_t* m = pMagnitude;
  int32_t v[8];
  for (int n = 0; n < 8; ++n) {
    const int b = 5 * n + nTrackB;
    v[n] = (rr(b, b) + 2 * (rr(f1, b) + rr(f2, b)) + 4) & ~7;
  }
  for (int mi = 0; mi < 8; ++mi) {
    const int a = 5 * mi + nTrackA;
    const int32_t base = 4 * nAlphaA + 2 * rr(f1, a) + 2 * rr(f2, a) + rr(a, a);
    const int32_t ps1 = Low16(nPsA + m[a]);
    for (int n = 0; n < 8; ++n) {
      const int b = 5 * n + nTrackB;
      const int32_t ps = ps1 + m[b];
      pAlpha[8 * mi + n] = Low16((int64_t{v[n]} + 2 * rr(a, b) + base + 8) >> 4);
      pC[8 * mi + n] = Low16((int64_t{ps} * ps) >> 15);
    }
  }
}

int G729AFcbTreeSearch(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult) {
  const TSigns s = TakeSigns(pDn);
  ChosenForm::G729ASignTableKernel(pMatrix, s.positive);
  auto rr = [&](int p, int q) { return pMatrix[kTableWords.an[p][q]]; };
  const int16_t* m = s.magnitude;
  int nExamined = 0;

  // The two largest magnitudes of tracks 2, 3 and 4 (the earlier first on
  // ties).
  int anTop[5][2] = {};
  for (int t = 2; t < 5; ++t) {
    int nFirst = -1, nSecond = -1;
    int32_t nFirstMag = -1, nSecondMag = -1;
    for (int x = 0; x < 8; ++x) {
      const int32_t v = m[5 * x + t];
      if (v > nFirstMag) {
        nSecond = nFirst;
        nSecondMag = nFirstMag;
        nFirst = 5 * x + t;
        nFirstMag = v;
      } else if (v > nSecondMag) {
        nSecond = 5 * x + t;
        nSecondMag = v;
      }
    }
    anTop[t][0] = nFirst;
    anTop[t][1] = nSecond;
  }

  int32_t cBest = -1, alphaBest = 1;
  int anBest[4] = {0, 1, 2, 3};
  // Completes a fixed pair (f1, f2) with one pulse on track A and one on
  // track B; returns the positions (a, b) of the last candidate that beat
  // the global best, or a = -1.
  auto fnComplete = [&](int f1, int f2, int32_t psA, int32_t alphaA, int nTrackA, int nTrackB, int* pA, int* pB) {
    int32_t anC[64], anAlpha[64];
    ChosenForm::G729ACandidatesKernel(pMatrix, m, f1, f2, psA, alphaA, nTrackA, nTrackB, anC, anAlpha);
    *pA = -1;
    for (int k = 0; k < 64; ++k) {
      ++nExamined;
      if (Beats(anC[k], anAlpha[k], cBest, alphaBest)) {
        cBest = anC[k];
        alphaBest = anAlpha[k];
        *pA = 5 * (k >> 3) + nTrackA;
        *pB = 5 * (k & 7) + nTrackB;
      }
    }
  };
  // The best pair of one of the two top positions of track nTop with the
  // eight positions of track nOther.
  auto fnPair = [&](int nTop, int nOther, int* pTop, int* pOther, int32_t* pPs, int32_t* pAlpha) {
    int32_t cLocal = -1, alphaLocal = 1;
    *pTop = anTop[nTop][0];
    *pOther = nOther;
    *pPs = 0;
    *pAlpha = 1;
    for (int k = 0; k < 2; ++k) {
      const int i = anTop[nTop][k];
      for (int x = 0; x < 8; ++x) {
        const int j = 5 * x + nOther;
        const int32_t ps = Low16(m[i] + m[j]);
        const int32_t c = Low16((ps * ps) >> 15);
        const int32_t alpha = Low16((int64_t{rr(j, j)} + 2 * rr(i, j) + rr(i, i) + 2) >> 2);
        ++nExamined;
        if (Beats(c, alpha, cLocal, alphaLocal)) {
          cLocal = c;
          alphaLocal = alpha;
          *pTop = i;
          *pOther = j;
          *pPs = ps;
          *pAlpha = alpha;
        }
      }
    }
  };

  for (int t = 3; t <= 4; ++t) {
    int i = 0, j = 0, a = -1, b = 0;
    int32_t ps, alpha;
    // Track 2 with track t, completed on tracks 0 and 1.
    fnPair(2, t, &i, &j, &ps, &alpha);
    fnComplete(i, j, ps, alpha, 0, 1, &a, &b);
    if (a >= 0) {
      anBest[0] = a;
      anBest[1] = b;
      anBest[2] = i;
      anBest[3] = j;
    }
    // Track t with track 0, completed on tracks 1 and 2.
    int k = 0;
    fnPair(t, 0, &i, &k, &ps, &alpha);
    fnComplete(k, i, ps, alpha, 1, 2, &a, &b);
    if (a >= 0) {
      anBest[0] = k;
      anBest[1] = a;
      anBest[2] = b;
      anBest[3] = i;
    }
  }
  WritePulses(anBest, s, pCode, pResult);
  return nExamined;
}

int ippsFixedCodebookSearch_G729A_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult) {
  if (!pDn || !pMatrix || !pCode || !pResult) return eDspErrNullPtr;
  G729AFcbTreeSearch(pDn, pMatrix, pCode, pResult);
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(G729ImpulseCorrelations);
DSP_TABLE(G729ASignTableKernel);
DSP_TABLE(G729ACandidatesKernel);
DSP_TABLE(ippsToeplizMatrix_G729_16s32s);
DSP_TABLE(ippsFixedCodebookSearch_G729_32s16s);
DSP_TABLE(ippsFixedCodebookSearch_G729A_32s16s);
}  // namespace

namespace Zel::Dsp::ChosenForm {
void G729ImpulseCorrelations(const int16_t* pImpulse, int32_t nEnergy, Form1::TG729Correlations& corr) {
  DSP_DISPATCH(G729ImpulseCorrelations)(pImpulse, nEnergy, corr);
}
void G729ASignTableKernel(int32_t* pMatrix, const bool* pPositive) {
  DSP_DISPATCH(G729ASignTableKernel)(pMatrix, pPositive);
}
void G729ACandidatesKernel(const int32_t* pMatrix, const int16_t* pMagnitude, int f1, int f2, int32_t nPsA,
                           int32_t nAlphaA, int nTrackA, int nTrackB, int32_t* pC, int32_t* pAlpha) {
  DSP_DISPATCH(G729ACandidatesKernel)(pMatrix, pMagnitude, f1, f2, nPsA, nAlphaA, nTrackA, nTrackB, pC, pAlpha);
}
}  // namespace Zel::Dsp::ChosenForm

int ippsToeplizMatrix_G729_16s32s(const int16_t* pImpulse, int32_t* pMatrix) {
  return DSP_DISPATCH(ippsToeplizMatrix_G729_16s32s)(pImpulse, pMatrix);
}
int ippsFixedCodebookSearch_G729_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult,
                                        int16_t* pBudget, int16_t nSubframe) {
  return DSP_DISPATCH(ippsFixedCodebookSearch_G729_32s16s)(pDn, pMatrix, pCode, pResult, pBudget, nSubframe);
}
int ippsFixedCodebookSearch_G729A_32s16s(const int16_t* pDn, int32_t* pMatrix, int16_t* pCode, int16_t* pResult) {
  return DSP_DISPATCH(ippsFixedCodebookSearch_G729A_32s16s)(pDn, pMatrix, pCode, pResult);
}
