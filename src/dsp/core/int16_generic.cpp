// 16-bit vector arithmetic and reductions, form 1: element by element,
// exact intermediate values in 32 or 64 bits.

#include <climits>

#include "dsp/core/int16_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

// Works element by element on 16-bit vectors: an exact sum, difference or product is formed in 32
// or 64 bits, then scaled if asked, and saturated only at the end. The entry points check pointers
// and length before they read or write a sample, and the scaled ones share the rounding helpers
// here. The in-place subtraction and shifts reuse the two-vector bodies with one pointer passed
// twice, which works because each element is read before its own slot is written.
int16_t Sat16(int32_t x) {
  return static_cast<int16_t>(x > SHRT_MAX ? SHRT_MAX : (x < SHRT_MIN ? SHRT_MIN : x));
}
int32_t Sat32(int64_t x) {
  return static_cast<int32_t>(x > INT_MAX ? INT_MAX : (x < INT_MIN ? INT_MIN : x));
}

// x * 2^-s rounded to nearest, ties to even, 1 <= s; arithmetic shifts
// throughout, so negative values round the same way.
int32_t RoundShift32(int32_t x, int s) { return (x + (1 << (s - 1)) - 1 + ((x >> s) & 1)) >> s; }
// Adding half less one, plus the lowest bit of the quotient, sends a tie to the even neighbour.
// With s = 2, x = 6 (1.5) gives (6 + 2 - 1 + 1) >> 2 = 2, and x = 10 (2.5) gives (10 + 2 - 1 + 0)
// >> 2 = 2.
int64_t RoundShift64(int64_t x, int s) {
  return (x + (int64_t{1} << (s - 1)) - 1 + ((x >> s) & 1)) >> s;
}

// x * 2^k with saturation, 0 <= k <= 15, for |x| below 2^16 (so the
// product fits 32 bits).
int16_t ShiftUpSat16(int32_t x, int k) { return Sat16(x * (1 << k)); }

// Stands in for a shift up by 16 or more, where even t = 1 would become 65536 and saturate.
int16_t SignSat16(int32_t x) { return static_cast<int16_t>(x > 0 ? SHRT_MAX : (x < 0 ? SHRT_MIN : 0)); }

// A 16-bit result of an exact product or sum t scaled by 2^-s, for the
// scale factors that neither clear the vector nor leave it as it is.
int16_t ScaleExact16(int32_t t, int s) {
  if (s == 0) return Sat16(t);
  if (s > 0) return Sat16(RoundShift32(t, s));
  // Saturating t first keeps the shifted product within 32 bits and cannot change the result:
  // 40000 with s = -1 becomes 32767 * 2, which saturates to 32767 just as 80000 would.
  if (s >= -15) return ShiftUpSat16(Sat16(t), -s);
  return SignSat16(t);
}

// Makes no checks of its own, so callers validate the vector first. It returns the success status
// so that they can end with this call.
template <typename TFn>
int MapInPlace(Any16s* pSrcDst, int nLen, TFn fn) {
  for (int i = 0; i < nLen; ++i) pSrcDst[i] = fn(pSrcDst[i]);
  return eDspOk;
}

// The shift is looked at only after the pointers and the length pass, which keeps the order of the
// statuses.
int CheckShift(const void* p1, const void* p2, int nLen, int nShift) {
  if (int nStatus = CheckVectors(p1, p2, nLen)) return nStatus;
  return nShift < 0 ? eDspErrShift : eDspOk;
}

}  // namespace

int ippsAdd_16s_ISfs(const Any16s* pSrc, Any16s* pSrcDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc, pSrcDst, nLen)) return nStatus;
  // The sum of largest magnitude is -65536. At scale 17 that is -0.5, a tie that rounds to 0, so
  // every larger scale gives zeros too.
  if (nScaleFactor > 16) return ippsZero_16s(pSrcDst, nLen);
  // Sums of two samples need no saturation after a positive scale, and a
  // shift up by 15 already saturates every non-zero sum.
  const int s = nScaleFactor < -15 ? -15 : nScaleFactor;
  for (int i = 0; i < nLen; ++i) pSrcDst[i] = ScaleExact16(pSrc[i] + pSrcDst[i], s);
  return eDspOk;
}

int ippsAdd_16s_I(const Any16s* pSrc, Any16s* pSrcDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pSrcDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pSrcDst[i] = Sat16(pSrc[i] + pSrcDst[i]);
  return eDspOk;
}

int Add_16s(const Any16s* pSrc1, const Any16s* pSrc2, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = Sat16(pSrc1[i] + pSrc2[i]);
  return eDspOk;
}

int ippsSub_16s(const Any16s* pSrc1, const Any16s* pSrc2, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = Sat16(pSrc2[i] - pSrc1[i]);
  return eDspOk;
}

// The destination is passed as the minuend, so pSrc stays the subtrahend.
int ippsSub_16s_I(const Any16s* pSrc, Any16s* pSrcDst, int nLen) {
  return ippsSub_16s(pSrc, pSrcDst, pSrcDst, nLen);
}

int ippsAddC_16s_I(int nVal, Any16s* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  // The tests below use the truncated constant: nVal = 65536 counts as 0 and leaves the vector as
  // it is.
  const int16_t k = static_cast<int16_t>(nVal);
  if (k == 0) return eDspOk;
  return MapInPlace(pSrcDst, nLen, [k](int16_t d) { return Sat16(d + k); });
}

int ippsMulC_16s_I(int nVal, Any16s* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  const int16_t k = static_cast<int16_t>(nVal);
  if (k == 1) return eDspOk;
  if (k == 0) return ippsZero_16s(pSrcDst, nLen);
  return MapInPlace(pSrcDst, nLen, [k](int16_t d) { return Sat16(k * d); });
}

int MulC_16s_ISfs(int nVal, Any16s* pSrcDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  const int16_t k = static_cast<int16_t>(nVal);
  // The largest product is -32768 * -32768 = 2^30. At scale 31 it is exactly one half and rounds
  // to 0, so 30 is the last scale that can give a non-zero result.
  if (k == 0 || nScaleFactor > 30) return ippsZero_16s(pSrcDst, nLen);
  if (k == 1 && nScaleFactor == 0) return eDspOk;
  const int s = nScaleFactor;
  return MapInPlace(pSrcDst, nLen, [k, s](int16_t d) { return ScaleExact16(k * d, s); });
}

int ippsAbs_16s_I(Any16s* pSrcDst, int nLen) { return Abs_16s(pSrcDst, pSrcDst, nLen); }

int Abs_16s(const Any16s* pSrc, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  // The negation is done in int, so -32768 becomes 32768 before it saturates to 32767.
  for (int i = 0; i < nLen; ++i) pDst[i] = Sat16(pSrc[i] < 0 ? -pSrc[i] : pSrc[i]);
  return eDspOk;
}

int ippsLShiftC_16s(const Any16s* pSrc, int nShift, Any16s* pDst, int nLen) {
  if (int nStatus = CheckShift(pSrc, pDst, nLen, nShift)) return nStatus;
  if (nShift >= 16) return ippsZero_16s(pDst, nLen);
  // Going through uint16_t keeps the shift of a negative sample well defined: 0xFFFF << 15 still
  // fits in an int.
  for (int i = 0; i < nLen; ++i)
    pDst[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(pSrc[i]) << nShift));
  return eDspOk;
}

int ippsLShiftC_16s_I(int nShift, Any16s* pSrcDst, int nLen) {
  return ippsLShiftC_16s(pSrcDst, nShift, pSrcDst, nLen);
}

int ippsRShiftC_16s(const Any16s* pSrc, int nShift, Any16s* pDst, int nLen) {
  if (int nStatus = CheckShift(pSrc, pDst, nLen, nShift)) return nStatus;
  // A shift of 15 already leaves just 0 or -1, and the clamp avoids an undefined shift by 32 or
  // more. No rounding is done here: -5 >> 2 is -2, while a scale factor of 2 would give -1.
  const int s = nShift > 15 ? 15 : nShift;
  for (int i = 0; i < nLen; ++i) pDst[i] = static_cast<int16_t>(pSrc[i] >> s);
  return eDspOk;
}

int ippsRShiftC_16s_I(int nShift, Any16s* pSrcDst, int nLen) {
  return ippsRShiftC_16s(pSrcDst, nShift, pSrcDst, nLen);
}

int RShiftC_32s_I(int nShift, Any32s* pSrcDst, int nLen) {
  if (int nStatus = CheckShift(pSrcDst, pSrcDst, nLen, nShift)) return nStatus;
  const int s = nShift > 31 ? 31 : nShift;
  for (int i = 0; i < nLen; ++i) pSrcDst[i] >>= s;
  return eDspOk;
}

int32_t ScaleSum64(int64_t nTotal, int nScaleFactor) {
  const int s = nScaleFactor;
  // A sum of fewer than 2^31 samples stays below 2^46 in magnitude, so it has rounded to 0 well
  // before this scale.
  if (s > 48) return 0;
  if (s > 0) return Sat32(RoundShift64(nTotal, s));
  if (s == 0) return Sat32(nTotal);
  if (s <= -32) return nTotal > 0 ? INT_MAX : (nTotal < 0 ? INT_MIN : 0);
  const int k = -s;
  const int32_t v = Sat32(nTotal);
  // The limits are shifted down instead of the value up. For k = 4 the largest v that passes is
  // 134217727, giving 2147483632; the lowest is -134217728, giving exactly INT_MIN.
  if (v > (INT_MAX >> k)) return INT_MAX;
  if (v < (INT_MIN >> k)) return INT_MIN;
  return static_cast<int32_t>(static_cast<int64_t>(v) * (int64_t{1} << k));
}

int ippsSum_16s32s_Sfs(const Any16s* pSrc, int nLen, Any32s* pSum, int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc, pSum, nLen)) return nStatus;
  int64_t nTotal = 0;
  for (int i = 0; i < nLen; ++i) nTotal += pSrc[i];
  *pSum = ScaleSum64(nTotal, nScaleFactor);
  return eDspOk;
}

int ippsDotProd_16s32s_Sfs(const Any16s* pSrc1, const Any16s* pSrc2, int nLen, Any32s* pDotProd,
                           int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDotProd, nLen)) return nStatus;
  int64_t nTotal = 0;
  for (int i = 0; i < nLen; ++i) nTotal += static_cast<int32_t>(pSrc1[i]) * pSrc2[i];
  // The clip shows in results: a total of 2^33 with scale 40 is scaled by 31 and gives 4, where
  // the plain sum would give 0.
  const int s = nScaleFactor > 31 ? 31 : (nScaleFactor < -31 ? -31 : nScaleFactor);
  *pDotProd = ScaleSum64(nTotal, s);
  return eDspOk;
}

int ippsMin_16s(const Any16s* pSrc, int nLen, Any16s* pMin) {
  return MinIndex_16s(pSrc, nLen, pMin, nullptr);
}

int ippsMax_16s(const Any16s* pSrc, int nLen, Any16s* pMax) {
  if (int nStatus = CheckVectors(pSrc, pMax, nLen)) return nStatus;
  int16_t nMax = pSrc[0];
  for (int i = 1; i < nLen; ++i)
    if (pSrc[i] > nMax) nMax = pSrc[i];
  *pMax = nMax;
  return eDspOk;
}

int ippsMaxAbs_16s(const Any16s* pSrc, int nLen, Any16s* pMaxAbs) {
  if (int nStatus = CheckVectors(pSrc, pMaxAbs, nLen)) return nStatus;
  // Kept in 32 bits so that the magnitude 32768 can be held until the final saturation.
  int32_t nMax = 0;
  for (int i = 0; i < nLen; ++i) {
    const int32_t a = pSrc[i] < 0 ? -pSrc[i] : pSrc[i];
    if (a > nMax) nMax = a;
  }
  *pMaxAbs = Sat16(nMax);
  return eDspOk;
}

// The strict comparison keeps the first of equal minima: {3, -1, -1} gives index 1. pIndex may be
// null, as ippsMin_16s passes it; pMin may not.
int MinIndex_16s(const Any16s* pSrc, int nLen, Any16s* pMin, int* pIndex) {
  if (int nStatus = CheckVectors(pSrc, pMin, nLen)) return nStatus;
  int16_t nMin = pSrc[0];
  int nIndex = 0;
  for (int i = 1; i < nLen; ++i)
    if (pSrc[i] < nMin) {
      nMin = pSrc[i];
      nIndex = i;
    }
  *pMin = nMin;
  if (pIndex) *pIndex = nIndex;
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
