// Conversions between 16-bit samples and floats, form 1: the narrowing
// scales in double precision, where the product is exact for every scale
// factor that can matter, and rounds by its own rules, whatever the
// thread's rounding mode.

#include <cmath>
#include <cstring>

#include "dsp/core/conversion_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

// Beyond this many halvings or doublings every finite non-zero float is
// far below one half or far above the 16-bit range, and a double still
// holds the scaled value exactly wherever that decides the result.
constexpr int kScaleLimit = 1000;

int16_t Narrow(double v, int nRoundMode) {
  if (v >= 32767) return 32767;
  if (!(v > -32768)) return -32768;  // also NaN
  int t = static_cast<int>(v);       // toward zero
  if (nRoundMode != 1) return static_cast<int16_t>(t);
  // To nearest, ties to even: the fraction left by the truncation is exact.
  const double dFraction = v - t;
  if (dFraction > 0.5 || (dFraction == 0.5 && (t & 1))) ++t;
  else if (dFraction < -0.5 || (dFraction == -0.5 && (t & 1))) --t;
  return static_cast<int16_t>(t);
}

}  // namespace

float WideningFactor(int nScaleFactor) {
  const int s = nScaleFactor > 126 ? 126 : (nScaleFactor < -112 ? -112 : nScaleFactor);
  const uint32_t nBits = static_cast<uint32_t>(127 - s) << 23;
  float f;
  std::memcpy(&f, &nBits, 4);
  return f;
}

int ippsConvert_16s32f(const Any16s* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  for (int i = 0; i < nLen; ++i) pDst[i] = pSrc[i];
  return eDspOk;
}

int ippsConvert_16s32f_Sfs(const Any16s* pSrc, Any32f* pDst, int nLen, int nScaleFactor) {
  if (nScaleFactor == 0) return ippsConvert_16s32f(pSrc, pDst, nLen);
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const float fFactor = WideningFactor(nScaleFactor);
  for (int i = 0; i < nLen; ++i) pDst[i] = static_cast<float>(pSrc[i]) * fFactor;
  return eDspOk;
}

int ippsConvert_32f16s_Sfs(const Any32f* pSrc, Any16s* pDst, int nLen, int nRoundMode, int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const int s = nScaleFactor > kScaleLimit ? kScaleLimit : (nScaleFactor < -kScaleLimit ? -kScaleLimit : nScaleFactor);
  const double dFactor = std::ldexp(1.0, -s);
  for (int i = 0; i < nLen; ++i) pDst[i] = Narrow(pSrc[i] * dFactor, nRoundMode);
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
