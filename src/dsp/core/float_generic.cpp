// Single-precision vector arithmetic and thresholds, form 1.

#include <cmath>
#include <cstring>

#include "dsp/core/float_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

// Copies the raw bits, so the caller picks the exact pattern, including the sign and payload of a
// NaN, which float arithmetic would not guarantee.
float FromBits(uint32_t n) {
  float f;
  std::memcpy(&f, &n, 4);
  return f;
}

// Checks once, then works upward from index 0 and reads both inputs of an element before storing
// it. The destination may therefore equal either source, but one starting a little after a source
// would feed stored results back in as inputs.
template <typename TFn>
int Map2(const Any32f* pA, const Any32f* pB, Any32f* pDst, int nLen, TFn fn) {
  if (int nStatus = CheckVectors(pA, pB, pDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = fn(pA[i], pB[i]);
  return eDspOk;
}

template <typename TFn>
int Map1(const Any32f* pA, Any32f* pDst, int nLen, TFn fn) {
  if (int nStatus = CheckVectors(pA, pDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = fn(pA[i]);
  return eDspOk;
}

}  // namespace

int ippsAdd_32f_I(const Any32f* pSrc, Any32f* pSrcDst, int nLen) {
  return Map2(pSrc, pSrcDst, pSrcDst, nLen, [](float a, float d) { return a + d; });
}
// The first vector is subtracted from the second: 1 in pSrc1 and 5 in pSrc2 give 4.
int ippsSub_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen) {
  return Map2(pSrc1, pSrc2, pDst, nLen, [](float a, float b) { return b - a; });
}
int ippsMul_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen) {
  return Map2(pSrc1, pSrc2, pDst, nLen, [](float a, float b) { return a * b; });
}
int ippsMul_32f_I(const Any32f* pSrc, Any32f* pSrcDst, int nLen) {
  return ippsMul_32f(pSrc, pSrcDst, pSrcDst, nLen);
}

// For a zero or NaN divisor the dividend alone picks the result, so 3 over -0 gives +infinity,
// where a plain division would give -infinity. bWarn is only ever set, so one flag can gather a
// whole vector.
float DivideOne(float fDivisor, float fDividend, bool& bWarn) {
  if (fDivisor != 0.f && !std::isnan(fDivisor)) return fDividend / fDivisor;
  bWarn = true;
  if (fDividend > 0.f) return INFINITY;
  if (fDividend == 0.f) return FromBits(0xFFC00000u);
  return -INFINITY;  // negative or NaN dividend
}

int ippsDiv_32f(const Any32f* pSrc1, const Any32f* pSrc2, Any32f* pDst, int nLen) {
  bool bWarn = false;
  // Map2 takes the function by value; capturing bWarn by reference lets that copy still set this
  // flag. pSrc1 holds the divisors.
  const int nStatus =
      Map2(pSrc1, pSrc2, pDst, nLen, [&bWarn](float a, float b) { return DivideOne(a, b, bWarn); });
  // An error status passes through; the warning replaces only a success.
  return nStatus == eDspOk && bWarn ? eDspWarnDivByZero : nStatus;
}

int ippsAddC_32f(const Any32f* pSrc, float fVal, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  // A NaN constant counts as nothing to add, so it does not spread through the destination.
  if (fVal == 0.f || std::isnan(fVal)) return ippsCopy_32f(pSrc, pDst, nLen);
  for (int i = 0; i < nLen; ++i) pDst[i] = pSrc[i] + fVal;
  return eDspOk;
}

int ippsMulC_32f(const Any32f* pSrc, float fVal, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  if (fVal == 1.f || std::isnan(fVal)) return ippsCopy_32f(pSrc, pDst, nLen);
  // Infinite and NaN elements become 0 too, which the product would turn into NaN.
  if (fVal == 0.f) return ippsZero_32f(pDst, nLen);
  for (int i = 0; i < nLen; ++i) pDst[i] = pSrc[i] * fVal;
  return eDspOk;
}

int ippsMulC_32f_I(float fVal, Any32f* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  if (fVal == 1.f || std::isnan(fVal)) return eDspOk;
  return ippsMulC_32f(pSrcDst, fVal, pSrcDst, nLen);
}

int ippsDivC_32f_I(float fVal, Any32f* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  if (fVal == 0.f || std::isnan(fVal)) return eDspErrDivisor;
  // Multiplying by the rounded reciprocal can differ in the last bit from a true division. An
  // infinite divisor gives the factor 0 and so zeroes the vector.
  return ippsMulC_32f(pSrcDst, 1.f / fVal, pSrcDst, nLen);
}

int ippsSqr_32f(const Any32f* pSrc, Any32f* pDst, int nLen) {
  return Map1(pSrc, pDst, nLen, [](float a) { return a * a; });
}
int ippsSqr_32f_I(Any32f* pSrcDst, int nLen) { return ippsSqr_32f(pSrcDst, pSrcDst, nLen); }

// Comparisons with NaN are false, so a NaN level fills the vector with NaN for less than and
// changes nothing for selector 4.
int ThresholdRel_32f_I(Any32f* pSrcDst, int nLen, float fLevel, int nSelector) {
  if (nSelector == 4)
    return Map1(pSrcDst, pSrcDst, nLen, [fLevel](float v) { return v >= fLevel ? fLevel : v; });
  return Map1(pSrcDst, pSrcDst, nLen, [fLevel](float v) { return v > fLevel ? v : fLevel; });
}

int ippsThreshold_LT_32f_I(Any32f* pSrcDst, int nLen, float fLevel) {
  return ThresholdRel_32f_I(pSrcDst, nLen, fLevel, 0);
}
int ippsThreshold_GT_32f_I(Any32f* pSrcDst, int nLen, float fLevel) {
  return ThresholdRel_32f_I(pSrcDst, nLen, fLevel, 4);
}

// An element equal to the level stays and a NaN becomes fValue: with level 1 and value 0, {0.5, 1,
// NaN} turns into {0, 1, 0}.
int ippsThreshold_LTVal_32f_I(Any32f* pSrcDst, int nLen, float fLevel, float fValue) {
  return Map1(pSrcDst, pSrcDst, nLen, [=](float v) { return v >= fLevel ? v : fValue; });
}
// Here a NaN element stays, since the test picks what to replace, not what to keep.
int ippsThreshold_GTVal_32f_I(Any32f* pSrcDst, int nLen, float fLevel, float fValue) {
  return Map1(pSrcDst, pSrcDst, nLen, [=](float v) { return v > fLevel ? fValue : v; });
}

}  // namespace Zel::Dsp::Form1
