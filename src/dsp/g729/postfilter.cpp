// The G.729 and Annex A postfilters: long-term (pitch) filter, short-term
// filter, tilt compensation and gain control, and the pre-emphasis.

#include "dsp/g729/postfilter.h"

#include <algorithm>
#include <cstring>

#include "dsp/core/int16_vector.h"
#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/harmonic_filter.h"
#include "dsp/g729/lpc_analysis.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

// Powers of 0.7 and 0.55 in Q15 (the first stored as 32767).
constexpr int16_t kGammaDen[11] = {32767, 22938, 16057, 11240, 7868, 5508, 3856, 2699, 1889, 1322, 925};
constexpr int16_t kGammaNum[11] = {32767, 18022, 9912, 5451, 2998, 1649, 907, 499, 274, 151, 83};

// Interpolation filters of the pitch postfilter, phases 1..7 (eighths):
// four taps (short) and sixteen taps (long).
constexpr int16_t kShortFilter[7][4] = {
    {-1597, 31650, 2873, -188}, {-2147, 28469, 7041, -484}, {-1992, 23705, 12266, -933},
    {-1492, 18050, 18050, -1492}, {-933, 12266, 23705, -1992}, {-484, 7041, 28469, -2147},
    {-188, 2873, 31650, -1597},
};
constexpr int16_t kLongFilter[7][16] = {
    {-59, 130, -266, 501, -887, 1595, -3390, 31915, 4439, -1874, 1023, -579, 315, -156, 72, -40},
    {-101, 218, -453, 859, -1527, 2727, -5579, 29436, 9639, -3773, 2030, -1150, 631, -317, 147, -77},
    {-122, 258, -543, 1041, -1860, 3303, -6549, 25569, 15206, -5392, 2850, -1614, 892, -455, 212, -106},
    {-123, 253, -538, 1044, -1876, 3319, -6414, 20676, 20676, -6414, 3319, -1876, 1044, -538, 253, -123},
    {-106, 212, -455, 892, -1614, 2850, -5392, 15206, 25569, -6549, 3303, -1860, 1041, -543, 258, -122},
    {-77, 147, -317, 631, -1150, 2030, -3773, 9639, 29436, -5579, 2727, -1527, 859, -453, 218, -101},
    {-40, 72, -156, 315, -579, 1023, -1874, 4439, 31915, -3390, 1595, -887, 501, -266, 130, -59},
};

// 16 - norm(v), raised to 0.
inline int HeadShift(int32_t v) {
  const int s = 16 - Norm32(v);
  return s < 0 ? 0 : s;
}

int32_t Energy(const int16_t* p, int n) {
  int32_t e;
  ChosenForm::G729Energy(p, n, 0, &e);
  return e;
}
// Twice the energy in 32 bits.
int32_t DoubledEnergy(const int16_t* p, int n) { return Wrap32(2 * int64_t{Energy(p, n)}); }

// The state of the pitch postfilter's delay search: the chosen numerator,
// denominator and their shifts, the integer delay, phase and offset.
struct TLtpChoice {
  bool bOn = false;
  int16_t num = 0, den = 0;
  int shNum = 0, shDen = 0;
  int nDelay = 0, nPhase = 0, nOffset = 1;
};

}  // namespace

int ippsLongTermPostFilter_G729_16s(int16_t nGamma, int nDelay, const int16_t* pSrc, int16_t* pDst,
                                    int16_t* pVoicing) {
  if (!pSrc || !pDst || !pVoicing) return eDspErrNullPtr;
  if (nDelay < 18 || nDelay > 143) return eDspErrRange;
  if (nGamma < 0 || nGamma > 16384) return eDspErrRange;

  // 1. The span x[-152..39] scaled so that its largest magnitude has 12
  // bits.
  int32_t nOr = 0;
  for (int n = -152; n < 40; ++n) nOr |= Abs16(pSrc[n]);
  const int nb = 3 - Norm16(static_cast<int16_t>(nOr));
  int16_t anS[192];
  int16_t* s = anS + 152;
  for (int n = -152; n < 40; ++n)
    s[n] = nb > 0 ? static_cast<int16_t>(pSrc[n] >> nb) : (nb < 0 ? Low16(int32_t{pSrc[n]} * (1 << -nb)) : pSrc[n]);

  // 2. The delay search; every early end leaves the filter off.
  TLtpChoice best;
  int16_t u[7][41];
  [&] {
    const int32_t l = DoubledEnergy(s, 40);
    if (l == 0) return;
    const int shEner = HeadShift(l);
    const int16_t ener = Low16(l >> shEner);
    int32_t c, nLag;
    ChosenForm::G729LagMax(s, 40, nDelay - 1, nDelay + 1, &c, &nLag);
    if (c <= 0) return;
    const int lambda = static_cast<int>(nLag);
    int32_t d0 = DoubledEnergy(s - lambda, 40);
    if (d0 <= 0) return;
    int32_t den0[7], den1[7];
    int32_t dMax = d0;
    for (int phi = 0; phi < 7; ++phi) {
      for (int n = 0; n <= 40; ++n) {
        int32_t acc = 0;
        for (int j = 0; j < 4; ++j) acc += kShortFilter[phi][j] * s[n - lambda - 2 + j];
        u[phi][n] = Low16((acc + 16384) >> 15);
      }
      const int32_t mid = DoubledEnergy(u[phi] + 1, 39);
      den0[phi] = Wrap32(int64_t{mid} + 2 * u[phi][0] * u[phi][0]);
      den1[phi] = Wrap32(int64_t{mid} + 2 * u[phi][40] * u[phi][40]);
      if (den0[phi] > dMax) dMax = den0[phi];
      if (den1[phi] > dMax) dMax = den1[phi];
    }
    if (dMax < 32768) return;
    const int shDen = 16 - Norm32(dMax);
    const int shNum = shDen > shEner ? shDen : shEner;
    int16_t numBest = Low16(c >> shNum);
    int16_t denBest = Low16(d0 >> shDen);
    int32_t sqBest = int32_t{numBest} * numBest;
    int phaseBest = 0, offBest = 1;
    for (int phi = 0; phi < 7; ++phi) {
      for (int off = 0; off <= 1; ++off) {
        int32_t cc;
        G729DotProduct(s, u[phi] + off, 40, &cc);
        cc = Sat32(2 * int64_t{cc});
        if (cc <= 0) continue;
        const int16_t num = Low16(cc >> shNum);
        const int32_t sq = int32_t{num} * num;
        const int16_t den = Low16((off == 0 ? den0[phi] : den1[phi]) >> shDen);
        if (int64_t{sq} * denBest > int64_t{sqBest} * den) {
          numBest = num;
          sqBest = sq;
          denBest = den;
          phaseBest = phi + 1;
          offBest = off;
        }
      }
    }
    if (numBest == 0 || denBest <= 1) return;
    // The normalised squared correlation must reach one half.
    const int t = 2 * shNum - shEner - shDen + 1;
    int32_t p = int32_t{ener} * denBest;
    int32_t sq = sqBest;
    if (t < 0) sq = Shr32(sq, -t);
    if (t > 0) p = Shr32(p, t);
    if (sq < p) return;
    best.bOn = true;
    best.num = numBest;
    best.den = denBest;
    best.shNum = shNum;
    best.shDen = shDen;
    best.nDelay = lambda + 1 - offBest;
    best.nPhase = phaseBest;
    best.nOffset = offBest;
  }();

  *pVoicing = static_cast<int16_t>(best.bOn ? best.nDelay : 0);
  if (!best.bOn || best.num == 0) {
    std::memcpy(pDst, pSrc, 40 * sizeof(int16_t));
    return eDspOk;
  }

  // 5. The delayed signal y: the input itself at an integer delay, else the
  // better of the short and the long interpolation, brought back to the
  // input's scale.
  int16_t anY[40];
  const int16_t* y = anY;
  int16_t num = best.num, den = best.den;
  int shNum = best.shNum, shDen = best.shDen;
  if (best.nPhase == 0) {
    y = pSrc - best.nDelay;
  } else {
    const int phi = best.nPhase - 1;
    int16_t* pLong = pDst;
    for (int n = 0; n < 40; ++n) {
      int32_t acc = 0;
      for (int j = 0; j < 16; ++j) acc += kLongFilter[phi][j] * s[n - best.nDelay - 7 + j];
      pLong[n] = Low16((acc + 16384) >> 15);
    }
    int32_t c2;
    G729DotProduct(pLong, s, 40, &c2);
    c2 = Sat32(2 * int64_t{c2});
    int sh2 = 0;
    int16_t num2 = 0;
    if (c2 >= 0) {
      sh2 = c2 == 0 ? 16 : HeadShift(c2);
      num2 = Low16(c2 >> sh2);
    }
    const int32_t l2 = DoubledEnergy(pLong, 40);
    const int shd2 = HeadShift(l2);
    const int16_t den2 = Low16(l2 >> shd2);
    bool bLong = false;
    if (den2 != 0) {
      int64_t nLongSide = 2 * int64_t{num2} * num2 * den;
      int64_t nShortSide = 2 * int64_t{num} * num * den2;
      const int a = 2 * shNum + shd2, b = shDen + 2 * sh2;
      if (b > a) nShortSide >>= (b - a > 62 ? 62 : b - a);
      if (a > b) nLongSide >>= (a - b > 62 ? 62 : a - b);
      bLong = nLongSide > nShortSide;
    }
    if (bLong) {
      std::memcpy(anY, pLong, sizeof anY);
      num = num2;
      den = den2;
      shNum = sh2;
      shDen = shd2;
    } else {
      std::memcpy(anY, u[phi] + best.nOffset, sizeof anY);
    }
    for (int16_t& v : anY) v = nb > 0 ? Low16(int32_t{v} * (1 << nb)) : (nb < 0 ? static_cast<int16_t>(v >> -nb) : v);
  }

  // 6, 7. The gain 1 / (1 + gamma min(num / den, 1)).
  if (shNum >= shDen)
    den = static_cast<int16_t>(den >> (shNum - shDen > 15 ? 15 : shNum - shDen));
  else
    num = static_cast<int16_t>(num >> (shDen - shNum > 15 ? 15 : shDen - shNum));
  int32_t g;
  const int32_t denHalf = den >> 1;
  int32_t numScaled;
  bool bDirect = false;
  if (num < den) {
    numScaled = nGamma == 16384 ? num >> 2 : Low16((int32_t{nGamma} * num + 16384) >> 15) >> 1;
  } else if (nGamma == 16384) {
    bDirect = true;
    numScaled = 0;
  } else {
    numScaled = Low16((int32_t{nGamma} * den + 16384) >> 15) >> 1;
  }
  if (bDirect) {
    g = 21845;
  } else {
    const int32_t q = Low16(numScaled + denHalf);
    g = (q == denHalf || q <= 0) ? 32767 : (denHalf * 32768) / q;
  }

  // 8. The weighted sum of the input and the delayed signal.
  const int32_t gRest = Low16(32768 - g);
  for (int n = 0; n < 40; ++n) pDst[n] = Low16((g * pSrc[n] + gRest * y[n] + 16384) >> 15);
  return eDspOk;
}

int ippsLongTermPostFilter_G729A_16s(int16_t nDelay, const int16_t* pSpeech, const int16_t* pLpc, int16_t* pResidual,
                                     int16_t* pDst) {
  if (!pSpeech || !pLpc || !pResidual || !pDst) return eDspErrNullPtr;
  if (nDelay < 18 || nDelay > 145) return eDspErrRange;
  int16_t* r = pResidual + 154;
  ChosenForm::G729ResidualKernel(pLpc, 10, pSpeech, r, 40);
  // The residual of the 143 past and 40 current samples, divided by 4.
  int16_t anS[183];
  for (int k = 0; k < 183; ++k) anS[k] = static_cast<int16_t>(pResidual[11 + k] >> 2);
  const int16_t* s = anS + 143;
  int lo = nDelay - 3, hi = nDelay + 3;
  if (hi > 143) {
    hi = 143;
    lo = 137;
  }
  int32_t cMax, nLag;
  ChosenForm::G729LagMax(s, 40, lo, hi, &cMax, &nLag);
  if (cMax < 0) cMax = 0;
  const int32_t en = Sat32(2 * int64_t{Energy(s - nLag, 40)} + 1);
  const int32_t en0 = Sat32(2 * int64_t{Energy(s, 40)} + 1);
  int32_t nLargest = cMax > en ? cMax : en;
  if (en0 > nLargest) nLargest = en0;
  const int j = Norm32(nLargest);
  const int32_t c16 = RoundHi(Shl32(cMax, j)), e16 = RoundHi(Shl32(en, j)), e016 = RoundHi(Shl32(en0, j));
  // Below 3 dB of prediction gain the residual passes unfiltered.
  if (2 * c16 * c16 < e16 * e016) {
    std::memcpy(pDst, r, 40 * sizeof(int16_t));
    return eDspOk;
  }
  int16_t g0, g1;
  if (c16 > e16) {
    g0 = 21845;
    g1 = 10923;
  } else {
    const int32_t cm = c16 >> 2, e = e16 >> 1;
    const int32_t q = Low16(cm + e);
    if (q <= 0) {
      g0 = 32767;
      g1 = 0;
    } else {
      g1 = static_cast<int16_t>((cm * 32768) / q);
      g0 = static_cast<int16_t>(32767 - g1);
    }
  }
  G729ALongTermFilterKernel(g0, g1, static_cast<int>(nLag), r, pDst);
  return eDspOk;
}

int ippsShortTermPostFilter_G729_16s(const int16_t* pLpc, const int16_t* pSrc, int16_t* pDst, int16_t* pImpulse) {
  if (!pLpc || !pSrc || !pDst || !pImpulse) return eDspErrNullPtr;
  int16_t ad[11], an[11];
  ippsMul_NR_16s_Sfs(pLpc, kGammaDen, ad, 11, 15);
  ippsMul_NR_16s_Sfs(pLpc, kGammaNum, an, 11, 15);
  // The truncated impulse response of An(z)/Ad(z).
  int16_t x[20] = {};
  std::memcpy(x, an, sizeof an);
  const int16_t anZero[10] = {};
  G729SynthesisFilterMemKernel(ad, x, pImpulse, 20, 12, anZero);
  int16_t anAbs[20];
  ::Zel::Dsp::Form1::Abs_16s(pImpulse, anAbs, 20);
  int32_t nSum;
  ::ippsSum_16s32s_Sfs(anAbs, 20, &nSum, 0);
  const int32_t g = Low16(nSum >> 2);
  int16_t anIn[40];
  if (g > 1024) {
    ippsMulC_NR_16s_Sfs(pSrc, Low16(33554432 / g), anIn, 40, 15);
  } else {
    std::memcpy(anIn, pSrc, sizeof anIn);
  }
  return G729SynthesisFilterMemKernel(ad, anIn, pDst, 40, 12, pDst - 10) ? eDspWarnOverflow : eDspOk;
}

int ippsShortTermPostFilter_G729A_16s(const int16_t* pLpc, const int16_t* pSrc, int16_t* pDst) {
  if (!pLpc || !pSrc || !pDst) return eDspErrNullPtr;
  int16_t anIn[40];
  std::memcpy(anIn, pSrc, sizeof anIn);
  return G729SynthesisFilterMemKernel(pLpc, anIn, pDst, 40, 12, pDst - 10) ? eDspWarnOverflow : eDspOk;
}

int ippsTiltCompensation_G729_16s(const int16_t* pImpulse, int16_t* pSig) {
  if (!pImpulse || !pSig) return eDspErrNullPtr;
  // The first reflection coefficient of the response. A response too loud
  // for the normalised autocorrelation is scaled down until it fits (the
  // ratio does not depend on the scale), so r[0] and r[1] always exist.
  int16_t h[20];
  std::memcpy(h, pImpulse, sizeof h);
  int32_t r[2];
  int nNorm;
  while (ippsAutoCorr_NormE_16s32s(h, 20, r, 2, &nNorm) != eDspOk)
    for (int16_t& v : h) v = static_cast<int16_t>(v >> 2);
  const int32_t r0 = r[0] >> 16, r1 = r[1] >> 16;
  const int32_t r1Abs = Abs16(static_cast<int16_t>(r1));
  int16_t k = 0;
  if (r0 >= r1Abs) {
    k = Low16((r1Abs * 32768) / r0);
    if (r1 > 0) k = static_cast<int16_t>(-k);
  }
  int16_t anWork[40];
  ippsTiltCompensation_G729E_16s(k, pSig - 1, anWork);
  std::memcpy(pSig, anWork, sizeof anWork);
  return eDspOk;
}

int ippsTiltCompensation_G729A_16s(const int16_t* pCoef, int16_t* pSig) {
  if (!pCoef || !pSig) return eDspErrNullPtr;
  int16_t x[22] = {}, h[22];
  std::memcpy(x, pCoef, 11 * sizeof(int16_t));
  const int16_t anZero[10] = {};
  G729SynthesisFilterMemKernel(pCoef + 11, x, h, 22, 12, anZero);
  int32_t r0, r1;
  G729DotProduct(h, h, 22, &r0);
  G729DotProduct(h, h + 1, 21, &r1);
  if (r1 <= 0) {
    pSig[-1] = pSig[39];
    return eDspOk;
  }
  const int32_t t1 = Low16(r0 >> 15);
  const int32_t t2 = (Low16(r1 >> 15) * 26214) >> 15;  // times 0.8
  const int16_t k = t1 <= 0 ? 32767 : Low16((t2 * 32768) / t1);
  G729TiltPreemphasisKernel(pSig, k, 40, pSig - 1);
  return eDspOk;
}

int ippsGainControl_G729_16s_I(const int16_t* pRef, int16_t* pSig, int16_t* pGain) {
  if (!pRef || !pSig || !pGain) return eDspErrNullPtr;
  int16_t anAbs[40];
  int32_t nIn, nOut;
  ::Zel::Dsp::Form1::Abs_16s(pRef, anAbs, 40);
  ::ippsSum_16s32s_Sfs(anAbs, 40, &nIn, 0);
  ::Zel::Dsp::Form1::Abs_16s(pSig, anAbs, 40);
  ::ippsSum_16s32s_Sfs(anAbs, 40, &nOut, 0);
  int32_t g0 = 0;
  if (nIn != 0) {
    if (nOut == 0) {
      *pGain = 0;
      return eDspOk;
    }
    // The ratio of the magnitude sums, in Q14, times 1 - 0.9875.
    const int a = Norm32(nIn), b = Norm32(nOut);
    const int32_t hin = Shl32(nIn, a) >> 16, hout = Shl32(nOut, b) >> 16;
    int32_t e;
    int s;
    if (hin < hout) {
      e = (hin * 32768) / hout;
      s = a - b + 1;
    } else {
      e = Low16(((((hin - hout) * 32768) / hout) >> 1) + 16384);
      s = a - b;
    }
    e = s >= 1 ? Shr32(e, s) : ShiftSat16(e, -s);
    g0 = (e * 410 + 16384) >> 15;
  }
  int32_t g = *pGain;
  for (int n = 0; n < 40; ++n) {
    g = Low16(g0 + ((g * 32358 + 16384) >> 15));
    pSig[n] = Sat16((int32_t{pSig[n]} * g + 8192) >> 14);
  }
  *pGain = static_cast<int16_t>(g);
  return eDspOk;
}

int ippsGainControl_G729A_16s_I(const int16_t* pRef, int16_t* pSig, int16_t* pGain) {
  if (!pRef || !pSig || !pGain) return eDspErrNullPtr;
  auto fnEnergy = [](const int16_t* p) {
    int32_t e;
    ChosenForm::G729Energy(p, 40, 2, &e);
    return e > 0x3FFFFFFF ? INT32_MAX : 2 * e;
  };
  const int32_t nOut = fnEnergy(pSig);
  if (nOut == 0) {
    *pGain = 0;
    return eDspOk;
  }
  const int32_t nIn = fnEnergy(pRef);
  int16_t g0 = 0;
  if (nIn != 0) {
    // 0.1 sqrt(in / out) in Q12 through the inverse square root of out / in.
    const int a = Norm32(nOut), b = Norm32(nIn);
    const int32_t gout = RoundHi(Shl32(nOut, a) >> 1);
    const int32_t gin = RoundHi(Shl32(nIn, b));
    int32_t q = gout >= gin ? 32767 : (gout * 32768) / gin;
    const int s = b - a + 8;
    q = s > 0 ? ShlSat32(q, s) : Shr32(q, -s);
    // The rounded Q12 root saturates: a reference more than 64 times as
    // loud as the postfiltered signal gives the largest increment, never a
    // wrapped one.
    const int32_t t = std::min<int32_t>((G729InvSqrt(q) + 64) >> 7, 32767);
    g0 = static_cast<int16_t>((t * 3276) >> 15);
  }
  G729AGainControlKernel(pSig, g0, pGain);
  return eDspOk;
}

int ippsPreemphasize_G729A_16s(int16_t nGain, const int16_t* pSrc, int16_t* pDst, int nLen, int16_t* pMem) {
  if (!pSrc || !pDst || !pMem) return eDspErrNullPtr;
  if (nLen < 1) return eDspErrLength;
  G729APreemphasisKernel(pSrc, pDst, nGain, nLen, pMem);
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(ippsLongTermPostFilter_G729_16s);
DSP_TABLE(ippsLongTermPostFilter_G729A_16s);
DSP_TABLE(ippsShortTermPostFilter_G729_16s);
DSP_TABLE(ippsShortTermPostFilter_G729A_16s);
DSP_TABLE(ippsTiltCompensation_G729_16s);
DSP_TABLE(ippsTiltCompensation_G729A_16s);
DSP_TABLE(ippsGainControl_G729_16s_I);
DSP_TABLE(ippsGainControl_G729A_16s_I);
DSP_TABLE(ippsPreemphasize_G729A_16s);
}  // namespace

int ippsLongTermPostFilter_G729_16s(int16_t nGamma, int nDelay, const int16_t* pSrc, int16_t* pDst,
                                    int16_t* pVoicing) {
  return DSP_DISPATCH(ippsLongTermPostFilter_G729_16s)(nGamma, nDelay, pSrc, pDst, pVoicing);
}
int ippsLongTermPostFilter_G729A_16s(int16_t nDelay, const int16_t* pSpeech, const int16_t* pLpc, int16_t* pResidual,
                                     int16_t* pDst) {
  return DSP_DISPATCH(ippsLongTermPostFilter_G729A_16s)(nDelay, pSpeech, pLpc, pResidual, pDst);
}
int ippsShortTermPostFilter_G729_16s(const int16_t* pLpc, const int16_t* pSrc, int16_t* pDst, int16_t* pImpulse) {
  return DSP_DISPATCH(ippsShortTermPostFilter_G729_16s)(pLpc, pSrc, pDst, pImpulse);
}
int ippsShortTermPostFilter_G729A_16s(const int16_t* pLpc, const int16_t* pSrc, int16_t* pDst) {
  return DSP_DISPATCH(ippsShortTermPostFilter_G729A_16s)(pLpc, pSrc, pDst);
}
int ippsTiltCompensation_G729_16s(const int16_t* pImpulse, int16_t* pSig) {
  return DSP_DISPATCH(ippsTiltCompensation_G729_16s)(pImpulse, pSig);
}
int ippsTiltCompensation_G729A_16s(const int16_t* pCoef, int16_t* pSig) {
  return DSP_DISPATCH(ippsTiltCompensation_G729A_16s)(pCoef, pSig);
}
int ippsGainControl_G729_16s_I(const int16_t* pRef, int16_t* pSig, int16_t* pGain) {
  return DSP_DISPATCH(ippsGainControl_G729_16s_I)(pRef, pSig, pGain);
}
int ippsGainControl_G729A_16s_I(const int16_t* pRef, int16_t* pSig, int16_t* pGain) {
  return DSP_DISPATCH(ippsGainControl_G729A_16s_I)(pRef, pSig, pGain);
}
int ippsPreemphasize_G729A_16s(int16_t nGain, const int16_t* pSrc, int16_t* pDst, int nLen, int16_t* pMem) {
  return DSP_DISPATCH(ippsPreemphasize_G729A_16s)(nGain, pSrc, pDst, nLen, pMem);
}
