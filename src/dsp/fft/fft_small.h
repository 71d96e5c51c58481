// Straight-line transforms of 1, 2, 4 and 8 points: no tables, no work
// buffer. Every operation is one single-precision operation in the order
// given, so results are reproducible bit for bit. A scaled kernel
// multiplies its first-stage values (the inputs for one point, the outputs
// for two) by the scale. Source and destination may be the same array.
#pragma once

#include "dsp/core/dsp_internal.h"

namespace Zel::Dsp::Fft {

using PfnSmallDft = void (*)(const Any32f* pSrc, Any32f* pDst);
using PfnSmallDftScaled = void (*)(const Any32f* pSrc, Any32f* pDst, float fScale);

// The kernels of one transform kind, indexed by the order 0..3.
struct SmallDftTable {
  PfnSmallDft apfnPlain[4];
  PfnSmallDftScaled apfnScaled[4];
};

// Complex inverse: N complex values in and out, natural order.
extern const SmallDftTable g_smallDftInvComplex;
// Real forward: N reals in, N floats out in packed order
// (R0, R(N/2), R1, I1, R2, I2, ...).
extern const SmallDftTable g_smallDftFwdReal;
// Real inverse: packed order in, N reals out (no 1/N of its own).
extern const SmallDftTable g_smallDftInvReal;

// Runs the kernel of the order, the scaled one when bScaled.
inline void RunSmallDft(const SmallDftTable& table, int nOrder, bool bScaled, float fScale, const Any32f* pSrc,
                        Any32f* pDst) {
  if (bScaled) {
    table.apfnScaled[nOrder](pSrc, pDst, fScale);
  } else {
    table.apfnPlain[nOrder](pSrc, pDst);
  }
}

void DftOne_32fc(const Any32f* pSrc, Any32f* pDst);
void DftOneScaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftInv2_32fc(const Any32f* pSrc, Any32f* pDst);
void DftInv2Scaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftInv4_32fc(const Any32f* pSrc, Any32f* pDst);
void DftInv4Scaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftInv8_32fc(const Any32f* pSrc, Any32f* pDst);
void DftInv8Scaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftOne_32f(const Any32f* pSrc, Any32f* pDst);
void DftOneScaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftR2_32f(const Any32f* pSrc, Any32f* pDst);
void DftR2Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftFwdR4_32f(const Any32f* pSrc, Any32f* pDst);
void DftFwdR4Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftFwdR8_32f(const Any32f* pSrc, Any32f* pDst);
void DftFwdR8Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftInvR4_32f(const Any32f* pSrc, Any32f* pDst);
void DftInvR4Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale);
void DftInvR8_32f(const Any32f* pSrc, Any32f* pDst);
void DftInvR8Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale);

}  // namespace Zel::Dsp::Fft
