// Complex-vector operations, form 1: products and sums in double precision,
// each result rounded once to single precision.

#include <cmath>
#include <cstring>

#include "dsp/core/complex_forms.h"

namespace Zel::Dsp::Form1 {
namespace {

// Computes the complex-vector operations one element at a time. An entry point first validates its
// arguments and returns a non-zero status before touching the data; it then loads elements with
// LoadAny, runs them through small scalar helpers and stores the results. ippsCartToPolar_32fc is
// built from the magnitude and phase functions and relies on their checks instead. Polar to
// Cartesian conversion has two paths, a sine polynomial for paired elements and the C library for
// a lone last one. Apart from constants there is no shared state.
constexpr double kPi = 3.14159265358979323846;
constexpr float kPiF = static_cast<float>(kPi);
constexpr float kHalfPiF = static_cast<float>(kPi / 2);
constexpr float kInvPiF = static_cast<float>(1 / kPi);

// Toggles the sign bit alone through an integer copy, so 0 becomes -0 and the other bits are kept.
float FlipSign(float f) {
  uint32_t n;
  std::memcpy(&n, &f, 4);
  n ^= 0x80000000u;
  std::memcpy(&f, &n, 4);
  return f;
}

// A product of two floats is exact in double, so before the final narrowing only the sum or
// difference can round. The operands are copies, which lets a caller store the result over either
// source element.
TComplex32f Multiply(TComplex32f a, TComplex32f b) {
  const double re = static_cast<double>(a.re) * b.re - static_cast<double>(a.im) * b.im;
  const double im = static_cast<double>(a.re) * b.im + static_cast<double>(a.im) * b.re;
  return {static_cast<float>(re), static_cast<float>(im)};
}

// The square of the largest float, about 1.2e77, is far inside the range of a double, so the sum
// cannot overflow before the caller takes the root or narrows it.
double SquaredNorm(TComplex32f c) {
  return static_cast<double>(c.re) * c.re + static_cast<double>(c.im) * c.im;
}

// sin x on [-pi/2, pi/2]: an odd polynomial evaluated in double precision
// and rounded to single.
float SinPoly(float fX) {
  const double x = fX, x2 = x * x;
  double dPoly = -0.00019820663968799938 + x2 * 2.630033909762885e-06;
  dPoly = 0.008333215738643764 + x2 * dPoly;
  dPoly = -0.16666665094466732 + x2 * dPoly;
  return static_cast<float>(x + x * x2 * dPoly);
}

// One element of a pair: the phase is reduced by multiples of pi in single
// precision, then sine and cosine both come from the sine polynomial.
TComplex32f PolarToCartPoly(float fMagn, float fPhase) {
  // The cast truncates toward zero, so r keeps the sign of the phase. For a phase of 4, k = 1 and
  // r is about 0.858.
  const int32_t k = static_cast<int32_t>(fPhase * kInvPiF);
  const float r = fPhase - static_cast<float>(k) * kPiF;
  const float s = std::signbit(fPhase) ? -1.f : 1.f;
  float t = r, c = 1.f;
  // SinPoly holds only up to pi/2, so a larger remainder is mirrored about it: r = 2 becomes t =
  // 1.1416 with the same sine, and c = -1 restores the negative cosine.
  if (std::fabs(r) > kHalfPiF) {
    t = s * kPiF - r;
    c = -1.f;
  }
  float fSin = SinPoly(t);
  // t has the sign s, so the absolute value is pi/2 - |t|, whose sine is the cosine of t.
  float fCos = SinPoly(std::fabs(s * kHalfPiF - t));
  // An odd multiple of pi was removed, which negates both results: for a phase of 4, 0.757 and
  // 0.654 become -0.757 and -0.654.
  if (k & 1) {
    fSin = FlipSign(fSin);
    fCos = FlipSign(fCos);
  }
  return {fMagn * fCos * c, fMagn * fSin};
}

}  // namespace

// Reads from the end while writing from the start, so overlapping ranges would overwrite elements
// not yet read. It makes no checks; ippsConjFlip_32fc does them before calling.
void ConjFlipKernel_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen) {
  for (int n = 0; n < nLen; ++n) {
    const TComplex32f c = LoadAny(pSrc, nLen - 1 - n);
    StoreAny(pDst, n, TComplex32f{c.re, FlipSign(c.im)});
  }
}

int ippsConj_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  for (int n = 0; n < nLen; ++n) {
    const TComplex32f c = LoadAny(pSrc, n);
    StoreAny(pDst, n, TComplex32f{c.re, FlipSign(c.im)});
  }
  return eDspOk;
}

int ippsConj_32fc_I(Any32fc* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  for (int n = 0; n < nLen; ++n) {
    const TComplex32f c = LoadAny(pSrcDst, n);
    StoreAny(pSrcDst, n, TComplex32f{c.re, FlipSign(c.im)});
  }
  return eDspOk;
}

int ippsConjFlip_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  ConjFlipKernel_32fc(pSrc, pDst, nLen);
  return eDspOk;
}

int ippsMul_32fc(const Any32fc* pSrc1, const Any32fc* pSrc2, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  for (int n = 0; n < nLen; ++n) StoreAny(pDst, n, Multiply(LoadAny(pSrc1, n), LoadAny(pSrc2, n)));
  return eDspOk;
}

int ippsMul_32fc_I(const Any32fc* pSrc, Any32fc* pSrcDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pSrcDst, nLen)) return nStatus;
  for (int n = 0; n < nLen; ++n) StoreAny(pSrcDst, n, Multiply(LoadAny(pSrc, n), LoadAny(pSrcDst, n)));
  return eDspOk;
}

int ippsMagnitude_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  for (int n = 0; n < nLen; ++n) pDst[n] = static_cast<float>(std::sqrt(SquaredNorm(LoadAny(pSrc, n))));
  return eDspOk;
}

int ippsPowerSpectr_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  for (int n = 0; n < nLen; ++n) pDst[n] = static_cast<float>(SquaredNorm(LoadAny(pSrc, n)));
  return eDspOk;
}

// Both arguments reach atan2 as doubles, and the sign of im picks the half plane: (-1, 0) gives pi
// and (-1, -0) gives -pi. A zero element with positive zeros gives 0.
int Phase_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  for (int n = 0; n < nLen; ++n) {
    const TComplex32f c = LoadAny(pSrc, n);
    pDst[n] = static_cast<float>(std::atan2(static_cast<double>(c.im), c.re));
  }
  return eDspOk;
}

int ippsCartToPolar_32fc(const Any32fc* pSrc, Any32f* pDstMagn, Any32f* pDstPhase, int nLen) {
  // The status is kept rather than returned at once, so the phases are still computed when only
  // pDstMagn is null. The magnitudes are written before the phases read pSrc, so pDstMagn must not
  // overlap it.
  const int nMagn = ippsMagnitude_32fc(pSrc, pDstMagn, nLen);
  const int nPhase = Phase_32fc(pSrc, pDstPhase, nLen);
  return nMagn != eDspOk ? nMagn : nPhase;
}

TComplex32f PolarToCartLibm(float fMagn, float fPhase) {
  return {static_cast<float>(fMagn * std::cos(static_cast<double>(fPhase))),
          static_cast<float>(fMagn * std::sin(static_cast<double>(fPhase)))};
}

int ippsPolarToCart_32fc(const Any32f* pSrcMagn, const Any32f* pSrcPhase, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrcMagn, pSrcPhase, pDst, nLen)) return nStatus;
  // Whole pairs through the polynomial, a lone last element through libm.
  const int nPaired = nLen & ~1;
  for (int n = 0; n < nPaired; ++n) StoreAny(pDst, n, PolarToCartPoly(pSrcMagn[n], pSrcPhase[n]));
  // For nLen = 5, elements 0 to 3 use the polynomial and element 4 comes here. The two paths can
  // differ in the last bits, so cutting a vector at an odd index may change a result slightly.
  if (nPaired < nLen) StoreAny(pDst, nPaired, PolarToCartLibm(pSrcMagn[nPaired], pSrcPhase[nPaired]));
  return eDspOk;
}

int ippsRealToCplx_32f(const Any32f* pSrcRe, const Any32f* pSrcIm, Any32fc* pDst, int nLen) {
  if (!pDst) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  // Tested after the length, so two null parts with nLen = 0 report eDspErrLength.
  if (!pSrcRe && !pSrcIm) return eDspErrNullPtr;
  for (int n = 0; n < nLen; ++n) StoreAny(pDst, n, TComplex32f{pSrcRe ? pSrcRe[n] : 0.f, pSrcIm ? pSrcIm[n] : 0.f});
  return eDspOk;
}

int CheckGoertzTwo(const Any32fc* pSrc, int nLen, const Any32fc* pResult,
                   const Any32f* pFreq) {
  if (!pSrc || !pResult || !pFreq) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  // The range test is negated as a whole so that NaN, which fails every comparison, is refused
  // too.
  for (int j = 0; j < 2; ++j)
    if (!(pFreq[j] >= 0.f && pFreq[j] < 1.f)) return eDspErrRelFreq;
  return eDspOk;
}

void GoertzCoefficients(float fFreq, double& dCos, double& dSin) {
  const double w = 2 * kPi * fFreq;
  dCos = std::cos(w);
  dSin = std::sin(w);
}

// Horner's rule backwards over the vector: Y = x[n] + e^(-iw) Y.
int ippsGoertzTwo_32fc(const Any32fc* pSrc, int nLen, TComplex32f aResult[2],
                       const float rFreq[2]) {
  if (int nStatus = CheckGoertzTwo(pSrc, nLen, aResult, rFreq)) return nStatus;
  // Results wait here until both passes are done, so the second pass still reads the original
  // samples and frequency if aResult overlaps them.
  TComplex32f aOut[2];
  for (int j = 0; j < 2; ++j) {
    double co, sn;
    GoertzCoefficients(rFreq[j], co, sn);
    double yr = 0, yi = 0;
    // For three samples this builds x[0] + e(x[1] + e x[2]) with e = e^(-iw), so one cosine and
    // sine pair serves the whole vector.
    for (int n = nLen - 1; n >= 0; --n) {
      const TComplex32f x = LoadAny(pSrc, n);
      // re and im must both be formed from the old yr and yi before either is replaced.
      const double re = x.re + co * yr + sn * yi;
      const double im = x.im + co * yi - sn * yr;
      yr = re;
      yi = im;
    }
    aOut[j] = {static_cast<float>(yr), static_cast<float>(yi)};
  }
  aResult[0] = aOut[0];
  aResult[1] = aOut[1];
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
