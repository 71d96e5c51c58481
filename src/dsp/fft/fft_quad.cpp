// The four-lane kernels of forms 2 to 4 and the transform core of forms 3
// and 4: the direct path with the permutation inside a radix-8 or radix-16
// first stage, the mid path after a separate permutation, and the
// large-size path that transforms rows in place and then the columns in
// strips of the work buffer, with the cross factors folded into the column
// passes.
#include <cassert>
#include "dsp/fft/fft_quad.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "dsp/fft/fft_core.h"
#include "dsp/fft/fft_forms.h"
#include "dsp/fft/fft_tables.h"

namespace Zel::Dsp::Fft::Quad {

namespace {

// Four complex values in planar form.
struct TQ {
  __m128 re;
  __m128 im;
};

inline TQ LoadQ(const Any32f* p) { return {_mm_load_ps(p), _mm_load_ps(p + 4)}; }
inline void StoreQ(Any32f* p, TQ v) {
  _mm_store_ps(p, v.re);
  _mm_store_ps(p + 4, v.im);
}
inline TQ Add(TQ a, TQ b) { return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)}; }
inline TQ Sub(TQ a, TQ b) { return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)}; }

// u * w, or u * conj(w) for the inverse; every product and sum rounded.
template <bool kInv>
inline TQ Mul(TQ u, __m128 wr, __m128 wi) {
  if (kInv) {
    return {_mm_add_ps(_mm_mul_ps(u.re, wr), _mm_mul_ps(u.im, wi)),
            _mm_sub_ps(_mm_mul_ps(u.im, wr), _mm_mul_ps(u.re, wi))};
  }
  return {_mm_sub_ps(_mm_mul_ps(u.re, wr), _mm_mul_ps(u.im, wi)),
          _mm_add_ps(_mm_mul_ps(u.im, wr), _mm_mul_ps(u.re, wi))};
}

template <bool kInv>
inline TQ MulRecord(TQ u, const Any32f* pRecord) {
  return Mul<kInv>(u, _mm_load_ps(pRecord), _mm_load_ps(pRecord + 4));
}

// The radix-4 combination of a and the factored b, c, d:
// y0 = (a+b)+(c+d), y2 = (a+b)-(c+d), y1 = (a-b) -+ j(c-d), y3 = (a-b) +- j(c-d).
template <bool kInv>
inline void Radix4(TQ a, TQ b, TQ c, TQ d, TQ& y0, TQ& y1, TQ& y2, TQ& y3) {
  const TQ s = Add(a, b), t = Sub(a, b), u = Add(c, d), v = Sub(c, d);
  y0 = Add(s, u);
  y2 = Sub(s, u);
  if (kInv) {
    y1 = {_mm_sub_ps(t.re, v.im), _mm_add_ps(t.im, v.re)};
    y3 = {_mm_add_ps(t.re, v.im), _mm_sub_ps(t.im, v.re)};
  } else {
    y1 = {_mm_add_ps(t.re, v.im), _mm_sub_ps(t.im, v.re)};
    y3 = {_mm_sub_ps(t.re, v.im), _mm_add_ps(t.im, v.re)};
  }
}

// Where a stage puts its quads: planar in aligned scratch, or the last
// stage's output, planar or interleaved, multiplied by the scale or not.
struct TScratch {
  Any32f* p;
  void Put(size_t nOffset, TQ v) const { StoreQ(p + nOffset, v); }
};

template <bool kInterleave, bool kScale>
struct TOutput {
  Any32f* p;
  __m128 scale;
  void Put(size_t nOffset, TQ v) const {
    if (kScale) v = {_mm_mul_ps(v.re, scale), _mm_mul_ps(v.im, scale)};
    if (kInterleave) {
      _mm_storeu_ps(p + nOffset, _mm_unpacklo_ps(v.re, v.im));
      _mm_storeu_ps(p + nOffset + 4, _mm_unpackhi_ps(v.re, v.im));
    } else {
      _mm_storeu_ps(p + nOffset, v.re);
      _mm_storeu_ps(p + nOffset + 4, v.im);
    }
  }
};

// Calls f with the output that the flags ask for.
template <class F>
void WithOutput(Any32f* pOut, bool bInterleave, const Any32f* pScale, F&& f) {
  const __m128 scale = _mm_set1_ps(pScale ? *pScale : 1.0f);
  if (bInterleave) {
    if (pScale) {
      f(TOutput<true, true>{pOut, scale});
    } else {
      f(TOutput<true, false>{pOut, scale});
    }
  } else if (pScale) {
    f(TOutput<false, true>{pOut, scale});
  } else {
    f(TOutput<false, false>{pOut, scale});
  }
}

// Four radix-4 butterflies on the planar quads at p, p + nQuarter, ..,
// with one record of W^k, W^2k, W^3k: W^2k on the second quarter, W^k on
// the third, W^3k on the fourth. The results go to the same places of the
// sink, from nOffset on.
template <bool kInv, class TSink>
inline void Butterfly(const Any32f* p, size_t nQuarter, const Any32f* pRecord, const TSink& sink,
                      size_t nOffset) {
  const TQ a = LoadQ(p);
  const TQ b = MulRecord<kInv>(LoadQ(p + nQuarter), pRecord + 8);
  const TQ c = MulRecord<kInv>(LoadQ(p + 2 * nQuarter), pRecord);
  const TQ d = MulRecord<kInv>(LoadQ(p + 3 * nQuarter), pRecord + 16);
  TQ y0, y1, y2, y3;
  Radix4<kInv>(a, b, c, d, y0, y1, y2, y3);
  sink.Put(nOffset, y0);
  sink.Put(nOffset + nQuarter, y1);
  sink.Put(nOffset + 2 * nQuarter, y2);
  sink.Put(nOffset + 3 * nQuarter, y3);
}

inline __m128 Load2(const Any32f* p0, const Any32f* p1) {
  return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p0)),
                      reinterpret_cast<const __m64*>(p1));
}

// The four-point transform of the interleaved values at p0..p3, in planar
// form: s0 = p0+p2, s1 = p1+p3, d0 = p0-p2, d1 = p1-p3; y0 = s0+s1,
// y2 = s0-s1, y1 = d0 -+ j d1, y3 = d0 +- j d1.
template <bool kInv>
inline TQ Dft4(const Any32f* p0, const Any32f* p1, const Any32f* p2, const Any32f* p3) {
  const __m128 A = Load2(p0, p1), B = Load2(p2, p3);
  const __m128 S = _mm_add_ps(A, B), D = _mm_sub_ps(A, B);  // s0 s1, d0 d1
  const __m128 U = _mm_unpacklo_ps(S, D);                    // s0r d0r s0i d0i
  const __m128 V = _mm_unpackhi_ps(S, D);                    // s1r d1r s1i d1i
  const __m128 pre = _mm_movelh_ps(U, U);                    // s0r d0r s0r d0r
  const __m128 pim = _mm_movehl_ps(U, U);                    // s0i d0i s0i d0i
  __m128 qre = _mm_shuffle_ps(V, V, _MM_SHUFFLE(3, 0, 3, 0));  // s1r d1i s1r d1i
  __m128 qim = _mm_shuffle_ps(V, V, _MM_SHUFFLE(1, 2, 1, 2));  // s1i d1r s1i d1r
  // x - y is x + (-y) bit for bit, so the signs can be flipped first.
  if (kInv) {
    qre = _mm_xor_ps(qre, _mm_set_ps(0.0f, -0.0f, -0.0f, 0.0f));
    qim = _mm_xor_ps(qim, _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f));
  } else {
    qre = _mm_xor_ps(qre, _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f));
    qim = _mm_xor_ps(qim, _mm_set_ps(0.0f, -0.0f, -0.0f, 0.0f));
  }
  return {_mm_add_ps(pre, qre), _mm_add_ps(pim, qim)};
}

// n = 2^m with m odd.
inline bool IsOddOrder(size_t n) { return (n & 0xAAAAAAAAu) != 0; }

// The four-point transforms of two neighbouring groups at once: each load
// at p + j s brings the value of one group and, next to it, the value of
// the other. y[k] returns output k of both groups, interleaved.
template <bool kInv>
inline void Dft4Pair(const Any32f* p, size_t s, __m128 y[4]) {
  const __m128 p0 = _mm_loadu_ps(p), p1 = _mm_loadu_ps(p + s);
  const __m128 p2 = _mm_loadu_ps(p + 2 * s), p3 = _mm_loadu_ps(p + 3 * s);
  const __m128 s0 = _mm_add_ps(p0, p2), s1 = _mm_add_ps(p1, p3);
  const __m128 d0 = _mm_sub_ps(p0, p2), d1 = _mm_sub_ps(p1, p3);
  // -j d1 = (d1.im, -d1.re) forward, +j d1 = (-d1.im, d1.re) inverse.
  __m128 rot = _mm_shuffle_ps(d1, d1, _MM_SHUFFLE(2, 3, 0, 1));
  rot = _mm_xor_ps(rot, kInv ? _mm_set_ps(0.0f, -0.0f, 0.0f, -0.0f) : _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f));
  y[0] = _mm_add_ps(s0, s1);
  y[1] = _mm_add_ps(d0, rot);
  y[2] = _mm_sub_ps(s0, s1);
  y[3] = _mm_sub_ps(d0, rot);
}

// Splits four interleaved pairs of values (group a, group b) into the
// planar quads of a and of b.
inline void ToPlanarPair(const __m128 y[4], TQ& a, TQ& b) {
  const __m128 t0 = _mm_unpacklo_ps(y[0], y[1]), t1 = _mm_unpacklo_ps(y[2], y[3]);
  const __m128 t2 = _mm_unpackhi_ps(y[0], y[1]), t3 = _mm_unpackhi_ps(y[2], y[3]);
  a = {_mm_movelh_ps(t0, t1), _mm_movehl_ps(t1, t0)};
  b = {_mm_movelh_ps(t2, t3), _mm_movehl_ps(t3, t2)};
}

// W_8^k, k = 0..3, of the radix-8 first stage; c8 is one unit in the last
// place above the float nearest to sqrt(1/2).
constexpr float kC8 = 0x1.6a09e8p-1f;

template <bool kInv, class TSink>
inline void Radix8Group(TQ y, TQ z, const TSink& sink, size_t nOffset) {
  const TQ w = Mul<kInv>(z, _mm_set_ps(-kC8, 0.0f, kC8, 1.0f), _mm_set_ps(-kC8, -1.0f, -kC8, 0.0f));
  sink.Put(nOffset, Add(y, w));
  sink.Put(nOffset + 8, Sub(y, w));
}

template <bool kInv, class TSink>
inline void Radix16Group(const TQ g[4], const Any32f* pRecord, const TSink& sink, size_t nOffset) {
  TQ y0, y1, y2, y3;
  Radix4<kInv>(g[0], MulRecord<kInv>(g[1], pRecord + 8), MulRecord<kInv>(g[2], pRecord),
               MulRecord<kInv>(g[3], pRecord + 16), y0, y1, y2, y3);
  sink.Put(nOffset, y0);
  sink.Put(nOffset + 8, y1);
  sink.Put(nOffset + 16, y2);
  sink.Put(nOffset + 24, y3);
}

// The first stage of the direct path: groups of 8 (odd m) or 16 (even m)
// read through the index list. From 32 points on, group i is done together
// with the group whose values lie next to its own (i + n/16 or i + n/32).
template <bool kInv, class TSink>
void FirstStageIndexed(const Any32f* pSrc, size_t n, const Any32f* pTw, const Any32s* pIndexList,
                       const TSink& sink) {
  const size_t s = n / 2;  // a quarter of the vector, in floats
  if (n == 8) {
    const Any32f* x1 = pSrc + pIndexList[1];
    Radix8Group<kInv>(Dft4<kInv>(pSrc, pSrc + s, pSrc + 2 * s, pSrc + 3 * s),
                      Dft4<kInv>(x1, x1 + s, x1 + 2 * s, x1 + 3 * s), sink, 0);
    return;
  }
  if (n == 16) {
    TQ g[4];
    for (int r = 0; r < 4; ++r) {
      const Any32f* x = pSrc + pIndexList[r];
      g[r] = Dft4<kInv>(x, x + s, x + 2 * s, x + 3 * s);
    }
    Radix16Group<kInv>(g, pTw, sink, 0);
    return;
  }
  __m128 y[4];
  if (IsOddOrder(n)) {  // odd order
    const size_t nHalf = n / 16;
    for (size_t i = 0; i < nHalf; ++i) {
      TQ ya, yb, za, zb;
      Dft4Pair<kInv>(pSrc + pIndexList[2 * i], s, y);
      ToPlanarPair(y, ya, yb);
      Dft4Pair<kInv>(pSrc + pIndexList[2 * i + 1], s, y);
      ToPlanarPair(y, za, zb);
      Radix8Group<kInv>(ya, za, sink, 16 * i);
      Radix8Group<kInv>(yb, zb, sink, 16 * (i + nHalf));
    }
    return;
  }
  const size_t nHalf = n / 32;
  for (size_t i = 0; i < nHalf; ++i) {
    TQ ga[4], gb[4];
    for (int r = 0; r < 4; ++r) {
      Dft4Pair<kInv>(pSrc + pIndexList[4 * i + r], s, y);
      ToPlanarPair(y, ga[r], gb[r]);
    }
    Radix16Group<kInv>(ga, pTw, sink, 32 * i);
    Radix16Group<kInv>(gb, pTw, sink, 32 * (i + nHalf));
  }
}

// The first stage on a bit-reversed vector: the inputs of each four-point
// transform stand at the places 0, 2, 1, 3 of a group of four.
template <bool kInv, class TSink>
void FirstStageInOrder(const Any32f* pVec, size_t n, const Any32f* pTw, const TSink& sink) {
  if (IsOddOrder(n)) {
    for (size_t i = 0; i < n / 8; ++i) {
      const Any32f* x = pVec + 16 * i;
      Radix8Group<kInv>(Dft4<kInv>(x, x + 4, x + 2, x + 6), Dft4<kInv>(x + 8, x + 12, x + 10, x + 14),
                        sink, 16 * i);
    }
    return;
  }
  for (size_t i = 0; i < n / 16; ++i) {
    TQ g[4];
    for (int r = 0; r < 4; ++r) {
      const Any32f* x = pVec + 32 * i + 8 * r;
      g[r] = Dft4<kInv>(x, x + 4, x + 2, x + 6);
    }
    Radix16Group<kInv>(g, pTw, sink, 32 * i);
  }
}

// The radix-4 passes after the first stage, in place on T; the last one
// (a single group of n values) hands its quads to the output.
template <bool kInv, class TSink>
void PassesTo(Any32f* T, size_t n, const Any32f* pTw, const TSink& out) {
  size_t q = IsOddOrder(n) ? 8 : 16;
  if (q == 16) pTw += 24;  // the first stage took the section of q = 4
  for (; 16 * q <= n; pTw += 6 * q, q *= 4) PassRadix4_32fc<kInv>(T, q, n / (4 * q), pTw);
  for (size_t e = 0; e < q; e += 4) Butterfly<kInv>(T + 2 * e, 2 * q, pTw + 6 * e, out, 2 * e);
}

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

}  // namespace

template <bool kInv>
void PassRadix4_32fc(Any32f* pVec, size_t g, size_t nGroups, const Any32f* pRecords) {
  for (size_t G = 0; G < nGroups; ++G) {
    Any32f* pGroup = pVec + 8 * g * G;
    const TScratch group{pGroup};
    for (size_t e = 0; e < g; e += 4) Butterfly<kInv>(pGroup + 2 * e, 2 * g, pRecords + 6 * e, group, 2 * e);
  }
}

template <bool kInv>
void PassRadix2_32fc(Any32f* pVec, size_t g, const Any32f* pRecords) {
  for (size_t e = 0; e < g; e += 4) {
    Any32f* pA = pVec + 2 * e;
    Any32f* pB = pA + 2 * g;
    const TQ a = LoadQ(pA);
    const TQ w = MulRecord<kInv>(LoadQ(pB), pRecords + 2 * e);
    StoreQ(pA, Add(a, w));
    StoreQ(pB, Sub(a, w));
  }
}

void Interleave_32fc(const Any32f* pSrc, Any32f* pDst, size_t nCount) {
  for (size_t i = 0; i < 2 * nCount; i += 8) {
    const __m128 re = _mm_load_ps(pSrc + i), im = _mm_load_ps(pSrc + i + 4);
    _mm_storeu_ps(pDst + i, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(pDst + i + 4, _mm_unpackhi_ps(re, im));
  }
}

template <bool kInv>
void PermRadix_32fc(const Any32f* pSrc, Any32f* pDst, int m, const Any32f* pTw,
                    const Any32s* pIndexList, Any32f* pWork, const Any32f* pScale) {
  const size_t n = size_t(1) << m;
  Any32f* T = (pSrc == pDst || !Aligned16(pDst)) ? pWork : pDst;
  WithOutput(pDst, true, pScale, [&](const auto& out) {
    if (n <= 16) {
      FirstStageIndexed<kInv>(pSrc, n, pTw, pIndexList, out);
      return;
    }
    FirstStageIndexed<kInv>(pSrc, n, pTw, pIndexList, TScratch{T});
    PassesTo<kInv>(T, n, pTw, out);
  });
}

template <bool kInv>
void RadixQuad_32fc(Any32f* pVec, int m, const Any32f* pTw, Any32f* pWork, bool bInterleave,
                    const Any32f* pScale) {
  const size_t n = size_t(1) << m;
  Any32f* T = Aligned16(pVec) ? pVec : pWork;
  WithOutput(pVec, bInterleave, pScale, [&](const auto& out) {
    if (n <= 16) {
      FirstStageInOrder<kInv>(pVec, n, pTw, out);
      return;
    }
    FirstStageInOrder<kInv>(pVec, n, pTw, TScratch{T});
    PassesTo<kInv>(T, n, pTw, out);
  });
}

namespace {

// Exchanges 1 and 2 of a two-bit index.
constexpr size_t kRev2[4] = {0, 2, 1, 3};

inline void Copy64(const Any32f* pSrc, size_t nFrom, Any32f* pDst, size_t nTo) {
  std::memcpy(pDst + 2 * nTo, pSrc + 2 * nFrom, 8);
}

}  // namespace

// Block k (k < n/16) holds x[h Q + 4k + l] (Q = n/4, h, l < 4); with
// e = 4 rev_(m-4)(k), the value goes to y[rev2(l) Q + e + rev2(h)].
void BitRevCopyBlocks_32fc(const Any32f* pSrc, Any32f* pDst, int m, const Any32s* pIndexList) {
  const size_t n = size_t(1) << m, Q = n / 4;
  if (n == 8) {
    static constexpr size_t kFrom[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (size_t i = 0; i < 8; ++i) Copy64(pSrc, kFrom[i], pDst, i);
    return;
  }
  for (size_t k = n / 16; k-- > 0;) {
    const size_t e = size_t(pIndexList[k]) / 2;
    for (size_t h = 0; h < 4; ++h) {
      for (size_t l = 0; l < 4; ++l) Copy64(pSrc, h * Q + 4 * k + l, pDst, kRev2[l] * Q + e + kRev2[h]);
    }
  }
}

void BitRevSwapBlocks_32fc_I(Any32f* pVec, int m, const Any32s* pIndexList) {
  const size_t n = size_t(1) << m, Q = n / 4;
  if (n == 8) {
    float aTmp[16];
    std::memcpy(aTmp, pVec, sizeof aTmp);
    BitRevCopyBlocks_32fc(aTmp, pVec, m, pIndexList);
    return;
  }
  for (size_t k = n / 16; k-- > 0;) {
    const size_t p = size_t(pIndexList[k]) / 8;
    if (p < k) continue;  // exchanged when the walk was at the partner
    float aBlockK[32], aBlockP[32];
    for (size_t h = 0; h < 4; ++h) {
      std::memcpy(aBlockK + 8 * h, pVec + 2 * (h * Q + 4 * k), 32);
      std::memcpy(aBlockP + 8 * h, pVec + 2 * (h * Q + 4 * p), 32);
    }
    for (size_t h = 0; h < 4; ++h) {
      for (size_t l = 0; l < 4; ++l) {
        Copy64(aBlockK, 4 * h + l, pVec, kRev2[l] * Q + 4 * p + kRev2[h]);
        if (p != k) Copy64(aBlockP, 4 * h + l, pVec, kRev2[l] * Q + 4 * k + kRev2[h]);
      }
    }
  }
}

namespace {

// One bin pair k, n - k of the inverse preprocessing (see the generic form),
// every operation rounded to a float as in the lanes.
inline void RealInvPair(const Any32f* pSrc, Any32f* pDst, int n, int k, float C, float S) {
  const float c = pSrc[2 * k], f = pSrc[2 * k + 1], d = pSrc[2 * (n - k)], g = pSrc[2 * (n - k) + 1];
  const float u = S * (c - d) - C * (f + g), v = C * (c - d) + S * (f + g);
  pDst[2 * k] = (c + d) + u;
  pDst[2 * k + 1] = (f - g) + v;
  pDst[2 * (n - k)] = (c + d) - u;
  pDst[2 * (n - k) + 1] = v - (f - g);
}

}  // namespace

// Four bin pairs per step, k = 4b + 1 .. 4b + 4 against n - k, with the
// table's block b (four cosines, then four negated sines); the last three
// pairs below the middle bin one at a time, then the middle bin.
void RealInvPreprocessQuad_32f(const Any32f* pSrc, Any32f* pDst, int n, const Any32f* pTable) {
  const int h = n / 2;
  const float fMidRe = pSrc[n], fMidIm = pSrc[n + 1];
  int k = 1;
  for (; k + 3 < h; k += 4) {
    const Any32f* pBlock = pTable + 2 * (k - 1);
    const __m128 v0 = _mm_loadu_ps(pSrc + 2 * k), v1 = _mm_loadu_ps(pSrc + 2 * k + 4);
    const __m128 m0 = _mm_loadu_ps(pSrc + 2 * (n - k - 3)), m1 = _mm_loadu_ps(pSrc + 2 * (n - k - 1));
    const __m128 c = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 f = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 d = _mm_shuffle_ps(m1, m0, _MM_SHUFFLE(0, 2, 0, 2));
    const __m128 g = _mm_shuffle_ps(m1, m0, _MM_SHUFFLE(1, 3, 1, 3));
    const __m128 C = _mm_load_ps(pBlock), S = _mm_load_ps(pBlock + 4);
    const __m128 cmd = _mm_sub_ps(c, d), fpg = _mm_add_ps(f, g);
    const __m128 cpd = _mm_add_ps(c, d), fmg = _mm_sub_ps(f, g);
    const __m128 u = _mm_sub_ps(_mm_mul_ps(S, cmd), _mm_mul_ps(C, fpg));
    const __m128 v = _mm_add_ps(_mm_mul_ps(C, cmd), _mm_mul_ps(S, fpg));
    const __m128 reK = _mm_add_ps(cpd, u), imK = _mm_add_ps(fmg, v);
    const __m128 reM = _mm_sub_ps(cpd, u), imM = _mm_sub_ps(v, fmg);
    _mm_storeu_ps(pDst + 2 * k, _mm_unpacklo_ps(reK, imK));
    _mm_storeu_ps(pDst + 2 * k + 4, _mm_unpackhi_ps(reK, imK));
    const __m128 lo = _mm_unpacklo_ps(reM, imM), hi = _mm_unpackhi_ps(reM, imM);
    _mm_storeu_ps(pDst + 2 * (n - k - 3), _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(pDst + 2 * (n - k - 1), _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 0, 3, 2)));
  }
  for (; k < h; ++k) {
    const Any32f* pBlock = pTable + 8 * ((k - 1) / 4) + (k - 1) % 4;
    RealInvPair(pSrc, pDst, n, k, pBlock[0], pBlock[4]);
  }
  pDst[n] = 2.0f * fMidRe;
  pDst[n + 1] = -2.0f * fMidIm;
}

void RealRecombineQuadFwd_32f(Any32f* x, int n, const Any32f* pTable) {
  const size_t nGroups = size_t(n) / 8;
  for (size_t j = 0; j < nGroups; ++j) {
    const size_t k = 4 * j + 1;   // bins k .. k+3 against n-k .. n-k-3
    const size_t km = n - k - 3;  // lowest mirror
    const __m128 lo = _mm_loadu_ps(x + 2 * k), hi = _mm_loadu_ps(x + 2 * k + 4);
    const __m128 a = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 mlo = _mm_loadu_ps(x + 2 * km), mhi = _mm_loadu_ps(x + 2 * km + 4);
    const __m128 c = _mm_shuffle_ps(mhi, mlo, _MM_SHUFFLE(0, 2, 0, 2));
    const __m128 d = _mm_shuffle_ps(mhi, mlo, _MM_SHUFFLE(1, 3, 1, 3));
    const __m128 r = _mm_load_ps(pTable + 8 * j), s = _mm_load_ps(pTable + 8 * j + 4);
    const __m128 bd = _mm_add_ps(b, d), ac = _mm_sub_ps(a, c);
    const __m128 P = _mm_add_ps(_mm_mul_ps(r, bd), _mm_mul_ps(s, ac));
    const __m128 Q = _mm_sub_ps(_mm_mul_ps(s, bd), _mm_mul_ps(r, ac));
    const __m128 xre = _mm_add_ps(c, P), xim = _mm_sub_ps(Q, d);
    const __m128 mre = _mm_sub_ps(a, P), mim = _mm_sub_ps(Q, b);
    // Mirrors in ascending memory order: lanes 3, 2, 1, 0.
    const __m128 mre1 = _mm_shuffle_ps(mre, mre, _MM_SHUFFLE(0, 1, 2, 3));
    const __m128 mim1 = _mm_shuffle_ps(mim, mim, _MM_SHUFFLE(0, 1, 2, 3));
    if (j + 1 < nGroups) {
      _mm_storeu_ps(x + 2 * k, _mm_unpacklo_ps(xre, xim));
      _mm_storeu_ps(x + 2 * k + 4, _mm_unpackhi_ps(xre, xim));
      _mm_storeu_ps(x + 2 * km, _mm_unpacklo_ps(mre1, mim1));
      _mm_storeu_ps(x + 2 * km + 4, _mm_unpackhi_ps(mre1, mim1));
      continue;
    }
    // The fourth bin of the last step is n/2, its own mirror: only its
    // imaginary part is negated.
    _mm_storeu_ps(x + 2 * k, _mm_unpacklo_ps(xre, xim));
    _mm_storel_pi(reinterpret_cast<__m64*>(x + 2 * k + 4), _mm_unpackhi_ps(xre, xim));
    _mm_storeh_pi(reinterpret_cast<__m64*>(x + 2 * km + 2), _mm_unpacklo_ps(mre1, mim1));
    _mm_storeu_ps(x + 2 * km + 4, _mm_unpackhi_ps(mre1, mim1));
    x[n + 1] = -x[n + 1];
  }
}

namespace {

// The record's scale when the direction asks for it, else null.
struct TScaling {
  const Any32f* pScale;
};

// Rows in place (split again when still too long), then the columns in
// strips of the work buffer; leaves planar quads below depth 0.
template <int nForm, bool kInv, int d>
void SplitQuad(const TFftSpec& spec, Any32f* pVec, int m, Any32f* pWork, TScaling scaling) {
  const int t = ColumnOrder(nForm, m), u = StripOrder(nForm, m);
  const size_t R = size_t(1) << t, a = size_t(1) << (m - t), c = size_t(1) << (u - t);
  for (size_t i = 0; i < R; ++i) {
    Any32f* pRow = pVec + 2 * i * a;
    if (m - t > DirectLimit(nForm)) {
      if constexpr (d + 1 < 3)
        SplitQuad<nForm, kInv, d + 1>(spec, pRow, m - t, pWork, scaling);
      else
        assert(!"no split plan goes this deep");
    } else {
      RadixQuad_32fc<kInv>(pRow, m - t, spec.twiddles, pWork, false, scaling.pScale);
    }
  }
  const Any32f* pCursor = spec.levelCrossTwiddles[d];
  for (size_t sigma = 0; sigma < a; sigma += c) {
    for (size_t i = 0; i < R; ++i) std::memcpy(pWork + 2 * i * c, pVec + 2 * (i * a + sigma), 8 * c);
    for (size_t L = 1; 4 * L <= R; L *= 4) {
      PassRadix4_32fc<kInv>(pWork, L * c, R / (4 * L), pCursor);
      pCursor += 6 * L * c;
    }
    if (t % 2) {
      PassRadix2_32fc<kInv>(pWork, R / 2 * c, pCursor);
      pCursor += R * c;
    }
    for (size_t i = 0; i < R; ++i) {
      Any32f* pOut = pVec + 2 * (i * a + sigma);
      if (d == 0) {
        Interleave_32fc(pWork + 2 * i * c, pOut, c);
      } else {
        std::memcpy(pOut, pWork + 2 * i * c, 8 * c);
      }
    }
  }
}

// The orders above the direct path: permutation, then one long pass or the
// split. Kept out of ComplexCore so that the direct path, which the small
// transforms take, does not pay for this one's registers and stack frame.
template <int nForm, bool kInv>
__attribute__((noinline)) void ComplexCoreLarge(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m,
                                                Any32f* pWork, TScaling scaling, int nDirectMax) {
  if (pSrc == pDst) {
    BitRevSwapBlocks_32fc_I(pDst, m, spec.bitRevTable);
  } else {
    BitRevCopyBlocks_32fc(pSrc, pDst, m, spec.bitRevTable);
  }
  if (m == nDirectMax + 1) {
    RadixQuad_32fc<kInv>(pDst, m, spec.twiddles, pWork, true, scaling.pScale);
  } else {
    SplitQuad<nForm, kInv, 0>(spec, pDst, m, pWork, scaling);
  }
}

template <int nForm, bool kInv>
void ComplexCore(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  const int nDirectMax = nForm == 4 ? 15 : 14;
  const TScaling scaling = {(kInv ? spec.scaleInv : spec.scaleFwd) ? &spec.scale : nullptr};
  if (m > nDirectMax) {
    ComplexCoreLarge<nForm, kInv>(spec, pSrc, pDst, m, pWork, scaling, nDirectMax);
  } else if (WideVectors && m >= 5) {
    PermRadixWide_32fc<kInv>(pSrc, pDst, m, spec.twiddles, spec.bitRevTable, pWork, scaling.pScale);
  } else {
    PermRadix_32fc<kInv>(pSrc, pDst, m, spec.twiddles, spec.bitRevTable, pWork, scaling.pScale);
  }
}

}  // namespace

template <int nForm>
void ComplexCoreFwd_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  ComplexCore<nForm, false>(spec, pSrc, pDst, m, pWork);
}

template <int nForm>
void ComplexCoreInv_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork) {
  ComplexCore<nForm, true>(spec, pSrc, pDst, m, pWork);
}

template void ComplexCoreFwd_32fc<3>(const TFftSpec&, const Any32f*, Any32f*, int, Any32f*);
template void ComplexCoreFwd_32fc<4>(const TFftSpec&, const Any32f*, Any32f*, int, Any32f*);
template void ComplexCoreInv_32fc<3>(const TFftSpec&, const Any32f*, Any32f*, int, Any32f*);
template void ComplexCoreInv_32fc<4>(const TFftSpec&, const Any32f*, Any32f*, int, Any32f*);
template void PermRadix_32fc<false>(const Any32f*, Any32f*, int, const Any32f*, const Any32s*, Any32f*,
                                    const Any32f*);
template void PermRadix_32fc<true>(const Any32f*, Any32f*, int, const Any32f*, const Any32s*, Any32f*,
                                   const Any32f*);
template void RadixQuad_32fc<false>(Any32f*, int, const Any32f*, Any32f*, bool, const Any32f*);
template void RadixQuad_32fc<true>(Any32f*, int, const Any32f*, Any32f*, bool, const Any32f*);
template void PassRadix4_32fc<false>(Any32f*, size_t, size_t, const Any32f*);
template void PassRadix4_32fc<true>(Any32f*, size_t, size_t, const Any32f*);
template void PassRadix2_32fc<false>(Any32f*, size_t, const Any32f*);
template void PassRadix2_32fc<true>(Any32f*, size_t, const Any32f*);

}  // namespace Zel::Dsp::Fft::Quad
