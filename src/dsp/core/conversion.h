// Conversions between 16-bit samples and single-precision floats. A scale
// factor s multiplies by 2^-s. Statuses: -8 for a null pointer, -6 for a
// length below 1, else 0; saturation raises no warning, and neither the
// rounding mode nor the scale factor is ever refused.
#pragma once

#include <cstdint>

// Exact widening.
int ippsConvert_16s32f(const int16_t* pSrc, float* pDst, int nLen);
// x * 2^-s with s limited to -112..126, so every product is exact.
int ippsConvert_16s32f_Sfs(const int16_t* pSrc, float* pDst, int nLen, int nScaleFactor);
// x * 2^-s rounded (mode 1: to nearest, ties to even; mode 0: toward zero)
// and saturated; at or above 32767 gives 32767, at or below -32768 gives
// -32768. The generic form truncates for every mode but 1 and maps NaN to
// -32768; the vector forms round to nearest for every mode but 0 and map
// NaN to 32767. They restore the caller's SSE control register.
int ippsConvert_32f16s_Sfs(const float* pSrc, int16_t* pDst, int nLen, int nRoundMode, int nScaleFactor);
