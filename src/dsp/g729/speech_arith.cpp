// Fixed-point vector arithmetic of the G.729 coders and the internal
// energy, dot-product and narrowing routines the other blocks share.

#include "dsp/g729/speech_arith.h"

#include "dsp/g729/fixed_point.h"
#include "dsp/g729/g729_forms.h"
#include "dsp/g729/g729_tables.h"

namespace Zel::Dsp::Form1 {
namespace {

using namespace ::Zel::Dsp::G729;

// The lag window of G.729 extended to twelve lags, each entry stored as
// wh * 65536 + wl * 2 so that its parts come out as Hi() and Lo().
constexpr int32_t kLagWindow[12] = {
    32728 * 65536 + 11904 * 2, 32619 * 65536 + 17280 * 2, 32438 * 65536 + 30720 * 2,
    32187 * 65536 + 25856 * 2, 31867 * 65536 + 24192 * 2, 31480 * 65536 + 28992 * 2,
    31029 * 65536 + 24384 * 2, 30517 * 65536 + 7360 * 2,  29946 * 65536 + 19520 * 2,
    29321 * 65536 + 14784 * 2, 28645 * 65536 + 22092 * 2, 27923 * 65536 + 12924 * 2,
};

// rnd(v, sf): v + 2^(sf-1) shifted right by sf, or v for sf 0. Scale
// factors far above any caller's are taken as 62.
inline int64_t Round(int64_t v, int nScaleFactor) {
  if (nScaleFactor == 0) return v;
  const int s = nScaleFactor > 62 ? 62 : nScaleFactor;
  return (v + (int64_t{1} << (s - 1))) >> s;
}
inline int64_t Truncate(int64_t v, int nScaleFactor) { return v >> (nScaleFactor > 62 ? 62 : nScaleFactor); }

// The checks of the rounding products: pointers, length, scale factor.
inline int CheckProduct(const void* p1, const void* p2, const void* p3, int nLen, int nScaleFactor) {
  if (!p1 || !p2 || !p3) return eDspErrNullPtr;
  if (nLen < 1) return eDspErrLength;
  return nScaleFactor < 0 ? eDspErrScale : eDspOk;
}
// The checks of the weighted interpolations: pointers, scale, length.
inline int CheckWeighted(const void* p1, const void* p2, const void* p3, int nLen, int nScaleFactor) {
  if (!p1 || !p2 || !p3) return eDspErrNullPtr;
  if (nScaleFactor < 0) return eDspErrScale;
  return nLen < 1 ? eDspErrLength : eDspOk;
}

}  // namespace

int ippsMul_NR_16s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckProduct(pSrc1, pSrc2, pDst, nLen, nScaleFactor)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = Sat16(Round(int64_t{pSrc1[i]} * pSrc2[i], nScaleFactor));
  return eDspOk;
}

int ippsMulC_NR_16s_Sfs(const int16_t* pSrc, int16_t nVal, int16_t* pDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckProduct(pSrc, pDst, pDst, nLen, nScaleFactor)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = Sat16(Round(int64_t{pSrc[i]} * nVal, nScaleFactor));
  return eDspOk;
}

int ippsMulC_NR_16s_ISfs(int16_t nVal, int16_t* pSrcDst, int nLen, int nScaleFactor) {
  return ippsMulC_NR_16s_Sfs(pSrcDst, nVal, pSrcDst, nLen, nScaleFactor);
}

int G729MulRoundInPlace(const int16_t* pSrc, int16_t* pSrcDst, int nLen, int nScaleFactor) {
  return ippsMul_NR_16s_Sfs(pSrc, pSrcDst, pSrcDst, nLen, nScaleFactor);
}

int ippsMulPowerC_NR_16s_Sfs(const int16_t* pSrc, int16_t nVal, int16_t* pDst, int nLen, int nScaleFactor) {
  if (!pSrc || !pDst) return eDspErrNullPtr;
  if (nScaleFactor < 0) return eDspErrScale;
  if (nLen < 1) return eDspErrLength;
  // R(v): the rounding half added with 32-bit saturation, then the shift.
  auto fnR = [nScaleFactor](int64_t v) -> int64_t {
    if (nScaleFactor == 0) return v;
    const int s = nScaleFactor > 62 ? 62 : nScaleFactor;
    return int64_t{Sat32(v + (int64_t{1} << (s - 1)))} >> s;
  };
  pDst[0] = pSrc[0];
  int16_t p = nVal;
  for (int i = 1; i < nLen - 1; ++i) {
    pDst[i] = Low16(fnR(int64_t{pSrc[i]} * p));
    p = Low16(fnR(int64_t{p} * nVal));
  }
  if (nLen >= 2) pDst[nLen - 1] = Low16(fnR(int64_t{pSrc[nLen - 1]} * p));
  return eDspOk;
}

int ippsInterpolate_G729_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = static_cast<int16_t>((pSrc1[i] >> 1) + (pSrc2[i] >> 1));
  return eDspOk;
}

int ippsInterpolateC_G729_16s_Sfs(const int16_t* pSrc1, int16_t nVal1, const int16_t* pSrc2, int16_t nVal2,
                                  int16_t* pDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckWeighted(pSrc1, pSrc2, pDst, nLen, nScaleFactor)) return nStatus;
  for (int i = 0; i < nLen; ++i)
    pDst[i] = Sat16(Truncate(int64_t{pSrc1[i]} * nVal1, nScaleFactor) +
                    Truncate(int64_t{pSrc2[i]} * nVal2, nScaleFactor));
  return eDspOk;
}

int ippsInterpolateC_NR_G729_16s_Sfs(const int16_t* pSrc1, int16_t nVal1, const int16_t* pSrc2, int16_t nVal2,
                                     int16_t* pDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckWeighted(pSrc1, pSrc2, pDst, nLen, nScaleFactor)) return nStatus;
  for (int i = 0; i < nLen; ++i)
    pDst[i] = Sat16(Round(int64_t{pSrc1[i]} * nVal1 + int64_t{pSrc2[i]} * nVal2, nScaleFactor));
  return eDspOk;
}

int32_t G729InvSqrt(int32_t x) {
  if (x <= 0) return 0x3FFFFFFF;
  const int n = Norm32(x);
  int32_t y = Shl32(x, n);
  int e = 32 - n;
  if ((e & 1) == 0) y >>= 1;
  e >>= 1;
  const int i = (y >> 25) - 16;
  const int32_t a = (y >> 10) & 0x7FFF;
  const int64_t r = int64_t{kInvSqrtTable[i]} * 65536 - 2 * int64_t{kInvSqrtTable[i] - kInvSqrtTable[i + 1]} * a;
  return static_cast<int32_t>(r >> e);
}

int ippsInvSqrt_32s_I(int32_t* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pSrcDst[i] = G729InvSqrt(pSrcDst[i]);
  return eDspOk;
}

int ippsLagWindow_G729_32s_I(int32_t* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  if (nLen > 12) return eDspErrRange;
  for (int i = 0; i < nLen; ++i) pSrcDst[i] = Mpy32(pSrcDst[i], kLagWindow[i]);
  return eDspOk;
}

int ippsRandomNoiseExcitation_G729B_16s(int16_t* pSeed, int16_t* pExc, int nLen) {
  if (int nStatus = CheckVectors(pSeed, pExc, nLen)) return nStatus;
  int16_t nSeed = *pSeed;
  for (int i = 0; i < nLen; ++i) {
    int32_t nSum = 0;
    for (int k = 0; k < 12; ++k) {
      nSeed = Low16(int32_t{nSeed} * 31821 + 13849);
      nSum += nSeed;
    }
    pExc[i] = static_cast<int16_t>(nSum >> 7);
  }
  *pSeed = nSeed;
  return eDspOk;
}

int ippsDotProdAutoScale_16s32s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDp,
                                    int* pSfs) {
  if (!pSrc1 || !pSrc2 || !pDp || !pSfs) return eDspErrNullPtr;
  if (nLen < 1) return eDspErrLength;
  int s1 = 0, s2 = 0;
  bool bRaiseSecond = true;
  for (;;) {
    int64_t nSum = 0;
    for (int k = 1; k < nLen; ++k) nSum += int64_t{pSrc1[k] >> s1} * (pSrc2[k] >> s2);
    nSum = 2 * nSum + int64_t{pSrc1[0] >> s1} * (pSrc2[0] >> s2);
    if ((nSum >= INT32_MIN && nSum <= INT32_MAX) || (s1 >= 15 && s2 >= 15)) {
      *pDp = Sat32(nSum);
      *pSfs = s1 + s2;
      return eDspOk;
    }
    (bRaiseSecond ? s2 : s1) += 1;
    bRaiseSecond = !bRaiseSecond;
  }
}

int G729Energy(const int16_t* pSrc, int nLen, int nShift, int32_t* pEnergy) {
  int64_t nSum = 0;
  for (int i = 0; i < nLen; ++i) {
    const int32_t x = pSrc[i] >> nShift;
    nSum += x * x;
  }
  if (nSum > INT32_MAX) {
    *pEnergy = INT32_MAX;
    return eDspWarnOverflow;
  }
  *pEnergy = static_cast<int32_t>(nSum);
  return eDspOk;
}

void G729DotProduct(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDp) {
  uint32_t nSum = 0;
  for (int i = 0; i < nLen; ++i) nSum += static_cast<uint32_t>(int32_t{pSrc1[i]} * pSrc2[i]);
  *pDp = static_cast<int32_t>(nSum);
}

int G729DotProductEven(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDp) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDp, nLen)) return nStatus;
  int64_t nSum = 0;
  for (int i = 0; i < nLen; i += 2) nSum += int64_t{pSrc1[i]} * pSrc2[i];
  nSum *= 2;
  *pDp = Sat32(nSum);
  return (nSum > INT32_MAX || nSum < INT32_MIN) ? eDspWarnOverflow : eDspOk;
}

void G729ScaleNarrow(const int32_t* pSrc, int16_t* pDst, int nLen, int nScale) {
  for (int i = 0; i < nLen; ++i) {
    if (nScale >= 1)
      pDst[i] = Sat16((int64_t{pSrc[i]} + (int64_t{1} << (nScale - 1))) >> (nScale > 62 ? 62 : nScale));
    else
      pDst[i] = ShiftSat16(pSrc[i], -nScale);
  }
}

}  // namespace Zel::Dsp::Form1

namespace {
DSP_TABLE(G729Energy);
DSP_TABLE(ippsMul_NR_16s_Sfs);
DSP_TABLE(ippsMulC_NR_16s_Sfs);
DSP_TABLE(ippsMulC_NR_16s_ISfs);
DSP_TABLE(ippsMulPowerC_NR_16s_Sfs);
DSP_TABLE(ippsInterpolate_G729_16s);
DSP_TABLE(ippsInterpolateC_G729_16s_Sfs);
DSP_TABLE(ippsInterpolateC_NR_G729_16s_Sfs);
DSP_TABLE(ippsInvSqrt_32s_I);
DSP_TABLE(ippsLagWindow_G729_32s_I);
DSP_TABLE(ippsRandomNoiseExcitation_G729B_16s);
DSP_TABLE(ippsDotProdAutoScale_16s32s_Sfs);
}  // namespace

int ippsMul_NR_16s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsMul_NR_16s_Sfs)(pSrc1, pSrc2, pDst, nLen, nScaleFactor);
}
int ippsMulC_NR_16s_Sfs(const int16_t* pSrc, int16_t nVal, int16_t* pDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsMulC_NR_16s_Sfs)(pSrc, nVal, pDst, nLen, nScaleFactor);
}
int ippsMulC_NR_16s_ISfs(int16_t nVal, int16_t* pSrcDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsMulC_NR_16s_ISfs)(nVal, pSrcDst, nLen, nScaleFactor);
}
int ippsMulPowerC_NR_16s_Sfs(const int16_t* pSrc, int16_t nVal, int16_t* pDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsMulPowerC_NR_16s_Sfs)(pSrc, nVal, pDst, nLen, nScaleFactor);
}
int ippsInterpolate_G729_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen) {
  return DSP_DISPATCH(ippsInterpolate_G729_16s)(pSrc1, pSrc2, pDst, nLen);
}
int ippsInterpolateC_G729_16s_Sfs(const int16_t* pSrc1, int16_t nVal1, const int16_t* pSrc2, int16_t nVal2,
                                  int16_t* pDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsInterpolateC_G729_16s_Sfs)(pSrc1, nVal1, pSrc2, nVal2, pDst, nLen, nScaleFactor);
}
int ippsInterpolateC_NR_G729_16s_Sfs(const int16_t* pSrc1, int16_t nVal1, const int16_t* pSrc2, int16_t nVal2,
                                     int16_t* pDst, int nLen, int nScaleFactor) {
  return DSP_DISPATCH(ippsInterpolateC_NR_G729_16s_Sfs)(pSrc1, nVal1, pSrc2, nVal2, pDst, nLen, nScaleFactor);
}
int ippsInvSqrt_32s_I(int32_t* pSrcDst, int nLen) { return DSP_DISPATCH(ippsInvSqrt_32s_I)(pSrcDst, nLen); }
int ippsLagWindow_G729_32s_I(int32_t* pSrcDst, int nLen) {
  return DSP_DISPATCH(ippsLagWindow_G729_32s_I)(pSrcDst, nLen);
}
int ippsRandomNoiseExcitation_G729B_16s(int16_t* pSeed, int16_t* pExc, int nLen) {
  return DSP_DISPATCH(ippsRandomNoiseExcitation_G729B_16s)(pSeed, pExc, nLen);
}
int ippsDotProdAutoScale_16s32s_Sfs(const int16_t* pSrc1, const int16_t* pSrc2, int nLen, int32_t* pDp,
                                    int* pSfs) {
  return DSP_DISPATCH(ippsDotProdAutoScale_16s32s_Sfs)(pSrc1, pSrc2, nLen, pDp, pSfs);
}

namespace Zel::Dsp::ChosenForm {
int G729Energy(const int16_t* pSrc, int nLen, int nShift, int32_t* pEnergy) {
  return DSP_DISPATCH(G729Energy)(pSrc, nLen, nShift, pEnergy);
}
}  // namespace Zel::Dsp::ChosenForm
