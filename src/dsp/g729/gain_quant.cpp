// The gain quantisers of G.729 (8 kbit/s) and Annex D (6.4 kbit/s): the
// five error terms as mantissa and exponent, the unquantised optimum in
// closed form, the preselection of codebook rows around it, and the
// search over the preselected rows.

#include "dsp/g729/gain_quant.h"

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

// The error terms (c_k * 2^-e_k) of <y,y>, -2<x,y>, <z,z>, -2<x,z>, 2<y,z>,
// the predicted gain g0 (Q(eg)) and the code energy's prediction.
struct TGainTerms {
  int32_t c[5];
  int32_t e[5];
  int16_t g0;
  int16_t eg;
};

TGainTerms ComputeTerms(const int16_t* pTarget, const int16_t* pFiltAdapt, const int16_t* pCode,
                        const int16_t* pFiltCode, const int16_t* pPastEnergy) {
  TGainTerms t;
  int16_t g[4], gp;
  G729PitchGain(0, pFiltAdapt, pTarget, g, &gp);
  if (gp == 0) g[3] = -15;
  int32_t nCodeEnergy;
  ChosenForm::G729Energy(pCode, 40, 0, &nCodeEnergy);
  t.c[0] = g[0];
  t.e[0] = -g[1];
  t.c[1] = Negate16(g[2]);
  t.e[1] = -(g[3] + 1);

  int16_t s[40];
  for (int i = 0; i < 40; ++i) s[i] = static_cast<int16_t>(pFiltCode[i] >> 3);
  int32_t nSzz, nSxz, nSyz;
  ChosenForm::G729Energy(s, 40, 0, &nSzz);
  G729DotProduct(pTarget, s, 40, &nSxz);
  G729DotProduct(pFiltAdapt, s, 40, &nSyz);
  auto fnNormalise = [](int32_t nSum, int32_t* pMantissa) {
    const int32_t v = Wrap32(2 * int64_t{nSum} + 1);
    const int n = Norm32(v);
    *pMantissa = RoundHi(Shl32(v, n));
    return n;
  };
  int32_t r;
  t.e[2] = fnNormalise(nSzz, &t.c[2]) + 3;
  t.e[3] = fnNormalise(nSxz, &r) - 7;
  t.c[3] = Negate16(static_cast<int16_t>(r));
  t.e[4] = fnNormalise(nSyz, &t.c[4]) - 7;
  G729GainPredict(pPastEnergy, nCodeEnergy, &t.g0, &t.eg);
  return t;
}

// (P >> (p - q + a)) - (Q >> b) or (P >> b) - (Q >> (q - p + a)), the side
// with the larger exponent shifted down; *pExp receives the exponent.
int32_t Combine(int32_t nP, int32_t p, int32_t nQ, int32_t q, int a, int b, int32_t* pExp) {
  if (p > q) {
    *pExp = q - b;
    return Wrap32(int64_t{Shr32(nP, p - q + a)} - Shr32(nQ, b));
  }
  *pExp = p - b;
  return Wrap32(int64_t{Shr32(nP, b)} - Shr32(nQ, q - p + a));
}

// The normalised upper half of T and its exponent offset by nOffset.
int32_t UpperHalf(int32_t nT, int32_t nExp, int nOffset, int32_t* pExp) {
  const int n = Norm32(nT);
  *pExp = nExp + n - nOffset;
  return Shl32(nT, n) >> 16;
}

// m * i shifted by k (right for k >= 0, left with saturation otherwise),
// taken to its upper half.
int16_t ScaleProduct(int32_t nProduct, int k) {
  const int32_t r = k >= 0 ? Shr32(nProduct, k) : ShlSat32(nProduct, -k);
  return static_cast<int16_t>(r >> 16);
}

// The predicted gain in Q4.
int16_t GainQ4(int16_t g0, int16_t eg) { return eg >= 4 ? static_cast<int16_t>(g0 >> (eg - 4)) : ShiftSat16(g0, 4 - eg); }

// Brings the five terms to the smallest of their exponents and splits each
// into a 16-bit high and a 15-bit low part.
template <typename TPart>
void AlignTerms(const TGainTerms& t, const int32_t* pExp, TPart* pHigh, TPart* pLow) {
  int32_t xm = pExp[0];
  for (int k = 1; k < 5; ++k)
    if (pExp[k] < xm) xm = pExp[k];
  for (int k = 0; k < 5; ++k) {
    const int32_t nShift = pExp[k] - xm;
    const int32_t l = nShift >= 31 ? (t.c[k] < 0 ? -1 : 0) : Shl32(t.c[k], 16) >> nShift;
    pHigh[k] = static_cast<TPart>(l >> 16);
    pLow[k] = static_cast<TPart>((l >> 1) & 0x7FFF);
  }
}

int CheckQuant(const void* p1, const void* p2, const void* p3, const void* p4, const void* p5, const void* p6,
               const void* p7, int16_t nTaming) {
  if (!p1 || !p2 || !p3 || !p4 || !p5 || !p6 || !p7) return eDspErrNullPtr;
  return (nTaming < 0 || nTaming > 1) ? eDspErrRange : eDspOk;
}

constexpr int32_t kThresh1[4] = {10808, 12374, 19778, 32567};
constexpr int32_t kThresh2[8] = {14087, 16188, 20274, 21321, 23525, 25232, 27873, 30542};
constexpr int32_t kThresh1D[2] = {9919, 19675};
constexpr int32_t kThresh2D[2] = {17233, 25144};

}  // namespace

int ippsGainQuant_G729_16s(const int16_t* pTarget, const int16_t* pFiltAdapt, const int16_t* pCode,
                           const int16_t* pFiltCode, int16_t* pPastEnergy, int16_t* pGains, int16_t* pRows,
                           int16_t nTaming) {
  if (int nStatus = CheckQuant(pTarget, pFiltAdapt, pCode, pFiltCode, pPastEnergy, pGains, pRows, nTaming))
    return nStatus;
  const TGainTerms t = ComputeTerms(pTarget, pFiltAdapt, pCode, pFiltCode, pPastEnergy);
  const int32_t* c = t.c;
  const int32_t* e = t.e;

  // The inverse of the denominator 4 term0 term2 - term4^2.
  int32_t nT, nExp, ed, em;
  nT = Combine(Sat32(2 * int64_t{c[0]} * c[2]), e[0] + e[2] - 1, Sat32(2 * int64_t{c[4]} * c[4]), 2 * e[4] + 1, 0, 0,
               &nExp);
  const int32_t d = UpperHalf(nT, nExp, 16, &ed);
  const int32_t nInv = d > 0 ? -(((1 << 29) / d) > 32767 ? 32767 : (1 << 29) / d) : -32767;
  const int32_t ei = 29 - ed;

  // The best pitch gain (Q9) and code gain (Q2).
  nT = Combine(Wrap32(2 * int64_t{c[2]} * c[1]), e[2] + e[1], Wrap32(2 * int64_t{c[3]} * c[4]), e[3] + e[4] + 1, 1,
               1, &nExp);
  int32_t m = UpperHalf(nT, nExp, 16, &em);
  int16_t bg0 = ScaleProduct(Wrap32(int64_t{m} * 2 * nInv), em + ei - 24);
  if (nTaming == 1 && bg0 > 481) bg0 = 481;
  nT = Combine(Wrap32(2 * int64_t{c[0]} * c[3]), e[0] + e[3], Wrap32(2 * int64_t{c[1]} * c[4]), e[1] + e[4] + 1, 1,
               1, &nExp);
  m = UpperHalf(nT, nExp, 16, &em);
  const int16_t bg1 = ScaleProduct(Wrap32(int64_t{m} * 2 * nInv), em + ei - 17);
  const int32_t g4 = GainQ4(t.g0, t.eg);

  // Preselection of the first rows of the two search windows.
  const int32_t u = Wrap32(int64_t{63762} * bg0);
  const int32_t hx = Low16((int64_t{u} + 55633) >> 16);
  int32_t sx = Wrap32(int64_t{128} * bg1 - 2 * int64_t{g4} * hx) >> 14;
  sx = Low16(sx < -32768 ? -32768 : sx);
  const int32_t lx = Wrap32(int64_t{-34206} * sx);
  const int32_t hy = Low16((int64_t{u} - 1690642) >> 16);
  const int32_t my = Low16((hy * g4) >> 15);
  int32_t sy = Wrap32(int64_t{63096} * my - ((int64_t{31881} * bg1) >> 2)) >> 14;
  sy = Low16(sy > 32767 ? 32767 : sy);
  const int32_t ly = Wrap32(int64_t{-34206} * sy);
  int nCand1 = 0, nCand2 = 0;
  while (nCand1 < 4 && ly > ((kThresh1[nCand1] * g4) >> 2)) ++nCand1;
  while (nCand2 < 8 && lx > ((kThresh2[nCand2] * g4) >> 4)) ++nCand2;

  const int32_t anExp[5] = {e[0] + 13, e[1] + 14, 2 * t.eg + e[2] - 21, t.eg + e[3] - 3, t.eg + e[4] - 4};
  int16_t anHigh[5], anLow[5];
  AlignTerms(t, anExp, anHigh, anLow);
  int16_t r1 = static_cast<int16_t>(nCand1), r2 = static_cast<int16_t>(nCand2);
  G729GainSearch(t.g0, nCand1, nCand2, anHigh, anLow, &r1, &r2, nTaming);

  const int32_t nCorrection = kGainCb1[r1][1] + kGainCb2[r2][1];
  pGains[0] = static_cast<int16_t>(kGainCb1[r1][0] + kGainCb2[r2][0]);
  pGains[1] = Low16(((nCorrection >> 1) * t.g0) >> (t.eg + 11));
  G729GainUpdate(pPastEnergy, nCorrection);
  pRows[0] = r1;
  pRows[1] = r2;
  return eDspOk;
}

int ippsGainQuant_G729D_16s(const int16_t* pTarget, const int16_t* pFiltAdapt, const int16_t* pCode,
                            const int16_t* pFiltCode, int16_t* pPastEnergy, int16_t* pGains, int16_t* pRows,
                            int16_t nTaming) {
  if (int nStatus = CheckQuant(pTarget, pFiltAdapt, pCode, pFiltCode, pPastEnergy, pGains, pRows, nTaming))
    return nStatus;
  const TGainTerms t = ComputeTerms(pTarget, pFiltAdapt, pCode, pFiltCode, pPastEnergy);
  const int32_t* c = t.c;
  const int32_t* e = t.e;

  // The same quantities with undoubled products.
  int32_t nT, nExp, ed, em;
  nT = Combine(Wrap32(int64_t{c[0]} * c[2]), e[0] + e[2] - 1, Wrap32(int64_t{c[4]} * c[4]), 2 * e[4] + 1, 0, 0,
               &nExp);
  const int32_t d = UpperHalf(nT, nExp, 17, &ed);
  const int32_t nInv = (d == 16384 || d <= 0) ? -32767 : -((1 << 29) / d);
  const int32_t ei = 29 - ed;

  nT = Combine(Wrap32(int64_t{c[2]} * c[1]), e[2] + e[1], Wrap32(int64_t{c[3]} * c[4]), e[3] + e[4] + 1, 1, 1, &nExp);
  int32_t m = UpperHalf(nT, nExp, 17, &em);
  int16_t bg0 = ScaleProduct(Wrap32(int64_t{m} * nInv), em + ei - 24 - 1);
  if (nTaming == 1 && bg0 > 481) bg0 = 481;

  const int32_t nP = Wrap32(int64_t{c[0]} * c[3]), p = e[0] + e[3];
  const int32_t nQ = Wrap32(int64_t{c[1]} * c[4]), q = e[1] + e[4] + 1;
  if (p > q) {
    nT = Wrap32(int64_t{Shr32(nP, p - q)} - nQ);
    nExp = q - 1;
  } else {
    nT = Wrap32(int64_t{nP} - Shr32(nQ, q - p));
    nExp = p - 1;
  }
  m = UpperHalf(nT, nExp, 16, &em);
  const int16_t bg1 = ScaleProduct(Wrap32(int64_t{m} * 2 * nInv), em + ei - 17);
  const int32_t g4 = GainQ4(t.g0, t.eg);

  const int32_t u = Wrap32(int64_t{18756} * bg0);
  const int32_t hx = Low16((int64_t{u} + 19322) >> 15);
  const int32_t sx = Low16(Wrap32(int64_t{32} * bg1 - int64_t{hx} * g4) >> 13);
  const int32_t lx = Wrap32(int64_t{-28940} * sx);
  const int32_t hy = Low16((int64_t{u} - 659074) >> 15);
  const int32_t my = Low16((hy * g4) >> 15);
  const int32_t sy = Low16(Wrap32(int64_t{26166} * my - ((int64_t{18756} * bg1) >> 3)) >> 13);
  const int32_t ly = Wrap32(int64_t{-28940} * sy);
  int nCand1 = 0, nCand2 = 0;
  while (nCand1 < 2 && ly > ((kThresh1D[nCand1] * g4) >> 2)) ++nCand1;
  while (nCand2 < 2 && lx > ((kThresh2D[nCand2] * g4) >> 5)) ++nCand2;

  const int32_t anExp[5] = {e[0] + 13, e[1] + 14, 2 * t.eg + e[2] - 19, t.eg + e[3] - 2, t.eg + e[4] - 3};
  int32_t anHigh[5], anLow[5];
  AlignTerms(t, anExp, anHigh, anLow);
  int16_t r1 = static_cast<int16_t>(nCand1), r2 = static_cast<int16_t>(nCand2);
  G729GainSearchD(t.g0, nCand1, nCand2, anHigh, anLow, &r1, &r2, nTaming);

  const int32_t nCorrection = (kGainCb1D[r1][1] + kGainCb2D[r2][1]) >> 1;
  pGains[0] = static_cast<int16_t>(kGainCb1D[r1][0] + kGainCb2D[r2][0]);
  const int32_t nProduct = 2 * t.g0 * nCorrection;
  pGains[1] = static_cast<int16_t>(
      (t.eg >= 3 ? Shr32(nProduct, t.eg - 3) : ShlSat32(nProduct, 3 - t.eg)) >> 16);
  G729GainUpdate(pPastEnergy, nCorrection);
  pRows[0] = r1;
  pRows[1] = r2;
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(ippsGainQuant_G729_16s);
DSP_TABLE(ippsGainQuant_G729D_16s);
}  // namespace

int ippsGainQuant_G729_16s(const int16_t* pTarget, const int16_t* pFiltAdapt, const int16_t* pCode,
                           const int16_t* pFiltCode, int16_t* pPastEnergy, int16_t* pGains, int16_t* pRows,
                           int16_t nTaming) {
  return DSP_DISPATCH(ippsGainQuant_G729_16s)(pTarget, pFiltAdapt, pCode, pFiltCode, pPastEnergy, pGains, pRows,
                                               nTaming);
}
int ippsGainQuant_G729D_16s(const int16_t* pTarget, const int16_t* pFiltAdapt, const int16_t* pCode,
                            const int16_t* pFiltCode, int16_t* pPastEnergy, int16_t* pGains, int16_t* pRows,
                            int16_t nTaming) {
  return DSP_DISPATCH(ippsGainQuant_G729D_16s)(pTarget, pFiltAdapt, pCode, pFiltCode, pPastEnergy, pGains, pRows,
                                                nTaming);
}
