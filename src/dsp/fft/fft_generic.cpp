// The transform core of form 1: a separate bit-reversal permutation, then
// radix-4 decimation-in-time passes of up to 1024 points; longer transforms
// are merged from 1024-point pieces (2048 and 4096 points) or split into
// rows and columns.
#include <cassert>
#include <cstddef>

#include "dsp/fft/fft_core.h"
#include "dsp/fft/fft_tables.h"

namespace Zel::Dsp::Fft {

void ScaleBy_32f(float fScale, Any32f* pVec, size_t nCount) {
  for (size_t i = 0; i < nCount; ++i) pVec[i] *= fScale;
}

}  // namespace Zel::Dsp::Fft

namespace Zel::Dsp::Fft::Generic {

namespace {

// Complex arithmetic of one direction: the inverse multiplies by conjugated
// factors and rotates the other way.
template <bool kInv>
struct TDir {
  static void Mul(float xr, float xi, float wr, float wi, float& yr, float& yi) {
    if (kInv) {
      yr = xr * wr + xi * wi;
      yi = xi * wr - xr * wi;
    } else {
      yr = xr * wr - xi * wi;
      yi = xi * wr + xr * wi;
    }
  }
  // y = x * (-j) forward, x * (+j) inverse.
  static void Rotate(float xr, float xi, float& yr, float& yi) {
    if (kInv) {
      yr = -xi;
      yi = xr;
    } else {
      yr = xi;
      yi = -xr;
    }
  }
};

// Radix-4 butterfly on x[0], x[q], x[2q], x[3q] (complex offsets) with the
// factors W^2k on the second quarter, W^k on the third and W^3k on the
// fourth; pW is a radix-4 block (W^k, W^2k, W^3k) or null for k = 0.
template <bool kInv>
inline void Butterfly4(Any32f* x, size_t q, const Any32f* pW) {
  Any32f* x0 = x;
  Any32f* x1 = x + 2 * q;
  Any32f* x2 = x + 4 * q;
  Any32f* x3 = x + 6 * q;
  float br = x1[0], bi = x1[1], cr = x2[0], ci = x2[1], dr = x3[0], di = x3[1];
  if (pW) {
    TDir<kInv>::Mul(x1[0], x1[1], pW[2], pW[3], br, bi);
    TDir<kInv>::Mul(x2[0], x2[1], pW[0], pW[1], cr, ci);
    TDir<kInv>::Mul(x3[0], x3[1], pW[4], pW[5], dr, di);
  }
  const float ar = x0[0], ai = x0[1];
  const float sr = ar + br, si = ai + bi, tr = ar - br, ti = ai - bi;
  const float ur = cr + dr, ui = ci + di, vr = cr - dr, vi = ci - di;
  float wr, wi;
  TDir<kInv>::Rotate(vr, vi, wr, wi);
  x0[0] = sr + ur;
  x0[1] = si + ui;
  x2[0] = sr - ur;
  x2[1] = si - ui;
  x1[0] = tr + wr;
  x1[1] = ti + wi;
  x3[0] = tr - wr;
  x3[1] = ti - wi;
}

// The direct passes of n = 2^m points (m = 3..10) on a bit-reversed vector,
// with the radix-4 blocks of order m.
template <bool kInv>
void RadixPasses(Any32f* x, int m, const Any32f* pTw) {
  const size_t n = size_t(1) << m;
  for (size_t p = 0; p < n; p += 4) Butterfly4<kInv>(x + 2 * p, 1, nullptr);
  size_t L = 16;
  if (m % 2) {
    // Radix-2 stage with W_8^k: W_8^1 = (c, -c) from block n/8, W_8^2 = -j,
    // W_8^3 = (-c, -c).
    const float c = pTw[6 * (n / 8)], ci = pTw[6 * (n / 8) + 1];
    for (size_t p = 0; p < n; p += 8) {
      Any32f* x0 = x + 2 * p;
      float y[8];
      y[0] = x0[8];
      y[1] = x0[9];
      TDir<kInv>::Mul(x0[10], x0[11], c, ci, y[2], y[3]);
      TDir<kInv>::Rotate(x0[12], x0[13], y[4], y[5]);
      TDir<kInv>::Mul(x0[14], x0[15], -c, ci, y[6], y[7]);
      for (int k = 0; k < 8; ++k) {
        const float a = x0[k];
        x0[k] = a + y[k];
        x0[8 + k] = a - y[k];
      }
    }
    L = 32;
  }
  for (; L <= n; L *= 4) {
    const size_t q = L / 4, nStride = 6 * (n / L);
    for (size_t g = 0; g < n; g += L) {
      Any32f* x0 = x + 2 * g;
      Butterfly4<kInv>(x0, q, nullptr);
      for (size_t k = 1; k < q; ++k) Butterfly4<kInv>(x0 + 2 * k, q, pTw + k * nStride);
    }
  }
}

// Merges n/L0 transformed pieces of L0 points into one transform of n
// points, radix 2, with the quarter-circle factors W_n^j (j < n/4).
template <bool kInv>
void MergeRadix2(Any32f* x, size_t n, size_t L0, const Any32f* pQuarter) {
  for (size_t L = L0; L < n; L *= 2) {
    const size_t nStep = n / (2 * L);
    for (size_t p = 0; p < n; p += 2 * L) {
      Any32f* A = x + 2 * p;
      Any32f* B = A + 2 * L;
      for (size_t k = 0; k < L / 2; ++k) {
        const float wr = pQuarter[2 * k * nStep], wi = pQuarter[2 * k * nStep + 1];
        float yr, yi;
        // Lower half: W_2L^k; upper half: W_2L^(k + L/2) = W_2L^k * (-j).
        TDir<kInv>::Mul(B[2 * k], B[2 * k + 1], wr, wi, yr, yi);
        float ar = A[2 * k], ai = A[2 * k + 1];
        A[2 * k] = ar + yr;
        A[2 * k + 1] = ai + yi;
        B[2 * k] = ar - yr;
        B[2 * k + 1] = ai - yi;
        const size_t h = k + L / 2;
        TDir<kInv>::Mul(B[2 * h], B[2 * h + 1], wi, -wr, yr, yi);
        ar = A[2 * h];
        ai = A[2 * h + 1];
        A[2 * h] = ar + yr;
        A[2 * h + 1] = ai + yi;
        B[2 * h] = ar - yr;
        B[2 * h + 1] = ai - yi;
      }
    }
  }
}

struct TScaling {
  bool bOn;
  float fScale;
};

// 2048 or 4096 points: 1024-point pieces (each scaled at once), merged.
template <bool kInv>
void Blocked(const TFftSpec& spec, Any32f* x, size_t n, TScaling scaling) {
  for (size_t nPiece = n / 1024; nPiece-- > 0;) {
    Any32f* pPiece = x + 2048 * nPiece;
    RadixPasses<kInv>(pPiece, 10, spec.twiddles);
    if (scaling.bOn) ScaleBy_32f(scaling.fScale, pPiece, 2048);
  }
  MergeRadix2<kInv>(x, n, 1024, spec.quarterTwiddles);
}

// 2^t rows of a = 2^(m-t) points: the rows, then the columns four at a
// time, gathered into the work buffer with their cross factors. The split
// plans never go deeper than depth 1; the record has slots for three.
template <bool kInv, int d>
void Split(const TFftSpec& spec, Any32f* x, int m, Any32f* pWork, TScaling scaling) {
  const int t = ColumnOrder(1, m);
  const size_t R = size_t(1) << t, a = size_t(1) << (m - t);
  for (size_t i = 0; i < R; ++i) {
    Any32f* pRow = x + 2 * i * a;
    if (m - t <= 10) {
      RadixPasses<kInv>(pRow, m - t, spec.twiddles);
      if (scaling.bOn) ScaleBy_32f(scaling.fScale, pRow, 2 * a);
    } else if (ColumnOrder(1, m - t) != 0) {
      if constexpr (d + 1 < 3)
        Split<kInv, d + 1>(spec, pRow, m - t, pWork, scaling);
      else
        assert(!"no split plan goes this deep");
    } else {
      Blocked<kInv>(spec, pRow, a, scaling);
    }
  }
  const Any32f* pCross = spec.levelCrossTwiddles[d];
  for (size_t g = 0; g < a; g += 4) {
    for (size_t i = 0; i < R; ++i, pCross += 8) {
      const Any32f* pIn = x + 2 * (i * a + g);
      for (size_t c = 0; c < 4; ++c) {
        Any32f* pOut = pWork + 2 * (c * R + i);
        TDir<kInv>::Mul(pIn[2 * c], pIn[2 * c + 1], pCross[2 * c], pCross[2 * c + 1], pOut[0],
                        pOut[1]);
      }
    }
    for (size_t c = 0; c < 4; ++c) RadixPasses<kInv>(pWork + 2 * c * R, t, spec.levelTwiddles[d]);
    for (size_t q = 0; q < R; ++q) {
      Any32f* pOut = x + 2 * (q * a + g);
      for (size_t c = 0; c < 4; ++c) {
        pOut[2 * c] = pWork[2 * (c * R + q)];
        pOut[2 * c + 1] = pWork[2 * (c * R + q) + 1];
      }
    }
  }
}

template <bool kInv>
void ComplexCore(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  const size_t n = size_t(1) << m;
  BitRevPermute_32fc(pSrc, pDst, int(n), spec.bitRevTable);
  const TScaling scaling = {(kInv ? spec.scaleInv : spec.scaleFwd) != 0, spec.scale};
  if (m <= 10) {
    RadixPasses<kInv>(pDst, m, spec.twiddles);
    if (scaling.bOn) ScaleBy_32f(scaling.fScale, pDst, 2 * n);
  } else if (ColumnOrder(1, m) == 0) {
    Blocked<kInv>(spec, pDst, n, scaling);
  } else {
    Split<kInv, 0>(spec, pDst, m, pWork, scaling);
  }
}

}  // namespace

void ComplexCoreFwd_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  ComplexCore<false>(spec, pSrc, pDst, m, pWork);
}

void ComplexCoreInv_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  ComplexCore<true>(spec, pSrc, pDst, m, pWork);
}

void RealRecombineFwd_32f(Any32f* x, int n, const Any32f* pTable) {
  for (int k = 1; k < n / 2; ++k) {
    const float a = x[2 * k], b = x[2 * k + 1];
    const float c = x[2 * (n - k)], d = x[2 * (n - k) + 1];
    const float r = pTable[2 * k], s = pTable[2 * k + 1];
    const float P = s * (a - c) + r * (b + d);
    const float Q = s * (b + d) - r * (a - c);
    x[2 * k] = c + P;
    x[2 * k + 1] = Q - d;
    x[2 * (n - k)] = a - P;
    x[2 * (n - k) + 1] = Q - b;
  }
  // The middle bin X[N/4] is conj(Z[n/2]).
  x[n + 1] = -x[n + 1];
}

// Twice the transform of the n complex values x[2j] + i x[2j+1], bins
// 1 .. n-1, from the spectrum X of the N = 2n reals: bins k and n - k
// together with the table's (cos, -sin) of 2 pi k / N as interleaved pairs,
// each output evaluated in double precision and rounded once; then the
// middle bin, 2 conj(X[n/2]).
void RealInvPreprocess_32f(const Any32f* pSrc, Any32f* pDst, int n, const Any32f* pTable) {
  const float fMidRe = pSrc[n], fMidIm = pSrc[n + 1];
  for (int k = 1; k < n / 2; ++k) {
    const double c = pSrc[2 * k], f = pSrc[2 * k + 1], d = pSrc[2 * (n - k)], g = pSrc[2 * (n - k) + 1];
    const double C = pTable[2 * k], S = pTable[2 * k + 1];
    const double u = S * (c - d) - C * (f + g), v = C * (c - d) + S * (f + g);
    pDst[2 * k] = static_cast<float>((c + d) + u);
    pDst[2 * k + 1] = static_cast<float>((f - g) + v);
    pDst[2 * (n - k)] = static_cast<float>((c + d) - u);
    pDst[2 * (n - k) + 1] = static_cast<float>(v - (f - g));
  }
  pDst[n] = 2.0f * fMidRe;
  pDst[n + 1] = -2.0f * fMidIm;
}


}  // namespace Zel::Dsp::Fft::Generic
