/*
 * Computes discrete Fourier transforms of 1, 2, 4 and 8 points in straight-line code: the inverse
 * on interleaved complex values, and the forward and inverse on real ones. Each length above one
 * has a single template body, which thin wrappers instantiate with or without a scale, and tables
 * of function pointers gather the wrappers. The real spectra are packed into n floats: bin 0, bin
 * n/2, then the real and imaginary parts of bins 1, 2 and so on. Each body reads its whole input
 * into locals before the first store, so pSrc may equal pDst.
 */
#include "dsp/fft/fft_small.h"

#include <cstring>

namespace Zel::Dsp::Fft {

namespace {

// sqrt(1/2) and sqrt(2) rounded to float (0x3F3504F3, 0x3FB504F3).
constexpr float kC = 0.70710677f;
// Twice kC: InvR8 uses it to fold the doubling of a conjugate pair into the eighth-turn factor.
constexpr float kR = 1.4142135f;

// Multiplies the first-stage values of a scaled kernel; the unscaled
// kernels pass no scale and multiply by nothing.
struct TNoScale {
  float operator()(float f) const { return f; }
};
// Each path from input to output passes through S exactly once, so the result is scaled once.
// Applying it again in a later stage would square the scale.
struct TScale {
  float fScale;
  float operator()(float f) const { return f * fScale; }
};

template <class TS>
void Inv2(const Any32f* in, Any32f* out, TS S) {
  const float y0 = S(in[0] + in[2]), y1 = S(in[1] + in[3]);
  const float y2 = S(in[0] - in[2]), y3 = S(in[1] - in[3]);
  out[0] = y0;
  out[1] = y1;
  out[2] = y2;
  out[3] = y3;
}

// Radix-4 butterfly with the inverse sign: output 1 is d + i e and output 3 is d - i e. A lone 1
// at input 1 (in[2]) gives 1, i, -1, -i.
template <class TS>
void Inv4(const Any32f* in, Any32f* out, TS S) {
  const float a0 = S(in[0] + in[4]), a1 = S(in[1] + in[5]);
  const float b0 = S(in[2] + in[6]), b1 = S(in[3] + in[7]);
  const float d0 = S(in[0] - in[4]), d1 = S(in[1] - in[5]);
  const float e0 = S(in[2] - in[6]), e1 = S(in[3] - in[7]);
  out[0] = a0 + b0;
  out[1] = a1 + b1;
  out[4] = a0 - b0;
  out[5] = a1 - b1;
  out[2] = d0 - e1;
  out[3] = d1 + e0;
  out[6] = d0 + e1;
  out[7] = d1 - e0;
}

// Splits by frequency: the sums u of inputs four apart feed a four-point transform for the even
// outputs, the differences v feed the odd ones.
template <class TS>
void Inv8(const Any32f* in, Any32f* out, TS S) {
  float ur[4], ui[4], vr[4], vi[4];
  for (int n = 0; n < 4; ++n) {
    ur[n] = S(in[2 * n] + in[2 * n + 8]);
    ui[n] = S(in[2 * n + 1] + in[2 * n + 9]);
    vr[n] = S(in[2 * n] - in[2 * n + 8]);
    vi[n] = S(in[2 * n + 1] - in[2 * n + 9]);
  }
  // Even outputs.
  const float er = ur[0] + ur[2], ei = ui[0] + ui[2];
  const float fr = ur[1] + ur[3], fi = ui[1] + ui[3];
  const float gr = ur[0] - ur[2], gi = ui[0] - ui[2];
  const float hr = ur[1] - ur[3], hi = ui[1] - ui[3];
  // Outputs 1 and 5.
  const float pr = vr[0] - vi[2], pi = vi[0] + vr[2];
  const float qr = vr[1] - vi[3], qi = vi[1] + vr[3];
  // q times (1 + i)/sqrt(2), so q = 1 becomes (kC, kC).
  const float tr = (qr - qi) * kC, ti = (qi + qr) * kC;
  // Outputs 3 and 7.
  const float pr2 = vr[0] + vi[2], pi2 = vi[0] - vr[2];
  const float qr2 = vr[1] + vi[3], qi2 = vi[1] - vr[3];
  // q2 times (-1 + i)/sqrt(2), with the minus sign moved into the constant.
  const float tr2 = (qr2 + qi2) * -kC, ti2 = (qi2 - qr2) * -kC;
  out[0] = er + fr;
  out[1] = ei + fi;
  out[8] = er - fr;
  out[9] = ei - fi;
  out[4] = gr - hi;
  out[5] = gi + hr;
  out[12] = gr + hi;
  out[13] = gi - hr;
  out[2] = pr + tr;
  out[3] = pi + ti;
  out[10] = pr - tr;
  out[11] = pi - ti;
  out[6] = pr2 + tr2;
  out[7] = pi2 + ti2;
  out[14] = pr2 - tr2;
  out[15] = pi2 - ti2;
}

// Serves both real directions, since both bins of a two-point transform are real and the forward
// and inverse sums coincide.
template <class TS>
void R2(const Any32f* in, Any32f* out, TS S) {
  const float y0 = S(in[0] + in[1]), y1 = S(in[0] - in[1]);
  out[0] = y0;
  out[1] = y1;
}

template <class TS>
void FwdR4(const Any32f* in, Any32f* out, TS S) {
  const float a = S(in[0] + in[2]), b = S(in[1] + in[3]);
  // e is the imaginary part of bin 1, -(in[1] - in[3]), hence the swapped operands.
  const float d = S(in[0] - in[2]), e = S(in[3] - in[1]);
  out[0] = a + b;
  out[1] = a - b;
  out[2] = d;
  out[3] = e;
}

// Inputs 1, 2, 3, 4 take the four-point body above to 10, -2, -2, 2. Here the same packing puts
// bins 1, 2 and 3 at out[2], out[4] and out[6].
template <class TS>
void FwdR8(const Any32f* in, Any32f* out, TS S) {
  float a[4], d[4];
  for (int n = 0; n < 4; ++n) {
    a[n] = S(in[n] + in[n + 4]);
    d[n] = S(in[n] - in[n + 4]);
  }
  const float s02 = a[0] + a[2], s13 = a[1] + a[3];
  // The eighth-turn products of d[1] and d[3]: t is their real part in bin 1 and u the imaginary
  // part. Bin 3 reuses both, with t negated.
  const float t = (d[1] - d[3]) * kC, u = (d[1] + d[3]) * -kC;
  out[0] = s02 + s13;
  out[1] = s02 - s13;
  out[4] = a[0] - a[2];
  out[5] = a[3] - a[1];
  out[2] = d[0] + t;
  out[6] = d[0] - t;
  out[3] = u - d[2];
  out[7] = d[2] + u;
}

template <class TS>
void InvR4(const Any32f* in, Any32f* out, TS S) {
  const float A = S(in[0] + in[1]), B = S(in[0] - in[1]);
  // The bin and its absent conjugate add up to twice the real or imaginary part. There is no
  // division by n: 10, -2, -2, 2 comes back as 4, 8, 12, 16 unless the scale is 1/4.
  const float C = S(in[2] + in[2]), D = S(in[3] + in[3]);
  out[0] = A + C;
  out[1] = B - D;
  out[2] = A - C;
  out[3] = B + D;
}

// E and F combine the real parts of bins 1 and 3, G and H the imaginary parts; C and D are bin 2
// doubled. A lone 1 in in[2] yields 2 cos(2 pi k / 8): 2, kR, 0, -kR, -2 and so on.
template <class TS>
void InvR8(const Any32f* in, Any32f* out, TS S) {
  const float A = S(in[0] + in[1]), B = S(in[0] - in[1]);
  const float C = S(in[4] + in[4]), D = S(in[5] + in[5]);
  const float E = S(in[2] + in[6]), F = S(in[2] - in[6]);
  const float G = S(in[3] + in[7]), H = S(in[3] - in[7]);
  const float t = (F - G) * kR, u = (F + G) * -kR;
  // E and H are doubled here, not when formed, because F and G get their factor of two from kR.
  out[0] = (A + C) + (E + E);
  out[4] = (A + C) - (E + E);
  out[2] = (A - C) - (H + H);
  out[6] = (A - C) + (H + H);
  out[1] = (B - D) + t;
  out[5] = (B - D) - t;
  out[3] = (B + D) + u;
  out[7] = (B + D) - u;
}

}  // namespace

// memmove, unlike memcpy, allows the source and destination to be the same.
void DftOne_32fc(const Any32f* pSrc, Any32f* pDst) { std::memmove(pDst, pSrc, 2 * sizeof(float)); }
void DftOneScaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale) {
  const float re = pSrc[0] * fScale, im = pSrc[1] * fScale;
  pDst[0] = re;
  pDst[1] = im;
}
void DftInv2_32fc(const Any32f* pSrc, Any32f* pDst) { Inv2(pSrc, pDst, TNoScale{}); }
void DftInv2Scaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale) {
  Inv2(pSrc, pDst, TScale{fScale});
}
void DftInv4_32fc(const Any32f* pSrc, Any32f* pDst) { Inv4(pSrc, pDst, TNoScale{}); }
void DftInv4Scaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale) {
  Inv4(pSrc, pDst, TScale{fScale});
}
void DftInv8_32fc(const Any32f* pSrc, Any32f* pDst) { Inv8(pSrc, pDst, TNoScale{}); }
void DftInv8Scaled_32fc(const Any32f* pSrc, Any32f* pDst, float fScale) {
  Inv8(pSrc, pDst, TScale{fScale});
}
void DftOne_32f(const Any32f* pSrc, Any32f* pDst) { std::memmove(pDst, pSrc, sizeof(float)); }
void DftOneScaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale) { pDst[0] = pSrc[0] * fScale; }
void DftR2_32f(const Any32f* pSrc, Any32f* pDst) { R2(pSrc, pDst, TNoScale{}); }
void DftR2Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale) {
  R2(pSrc, pDst, TScale{fScale});
}
void DftFwdR4_32f(const Any32f* pSrc, Any32f* pDst) { FwdR4(pSrc, pDst, TNoScale{}); }
void DftFwdR4Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale) {
  FwdR4(pSrc, pDst, TScale{fScale});
}
void DftFwdR8_32f(const Any32f* pSrc, Any32f* pDst) { FwdR8(pSrc, pDst, TNoScale{}); }
void DftFwdR8Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale) {
  FwdR8(pSrc, pDst, TScale{fScale});
}
void DftInvR4_32f(const Any32f* pSrc, Any32f* pDst) { InvR4(pSrc, pDst, TNoScale{}); }
void DftInvR4Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale) {
  InvR4(pSrc, pDst, TScale{fScale});
}
void DftInvR8_32f(const Any32f* pSrc, Any32f* pDst) { InvR8(pSrc, pDst, TNoScale{}); }
void DftInvR8Scaled_32f(const Any32f* pSrc, Any32f* pDst, float fScale) {
  InvR8(pSrc, pDst, TScale{fScale});
}

// In each table the first row is unscaled and the second scaled, and entry k of a row handles 2^k
// points, so the order of the entries must be kept.
const SmallDftTable g_smallDftInvComplex = {
    {DftOne_32fc, DftInv2_32fc, DftInv4_32fc, DftInv8_32fc},
    {DftOneScaled_32fc, DftInv2Scaled_32fc, DftInv4Scaled_32fc, DftInv8Scaled_32fc}};
const SmallDftTable g_smallDftFwdReal = {
    {DftOne_32f, DftR2_32f, DftFwdR4_32f, DftFwdR8_32f},
    {DftOneScaled_32f, DftR2Scaled_32f, DftFwdR4Scaled_32f, DftFwdR8Scaled_32f}};
// The one- and two-point entries are the forward table's own functions, as those lengths have no
// direction.
const SmallDftTable g_smallDftInvReal = {
    {DftOne_32f, DftR2_32f, DftInvR4_32f, DftInvR8_32f},
    {DftOneScaled_32f, DftR2Scaled_32f, DftInvR4Scaled_32f, DftInvR8Scaled_32f}};

}  // namespace Zel::Dsp::Fft
