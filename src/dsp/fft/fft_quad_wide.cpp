// The direct path of forms 3 and 4 in 256-bit bodies: the first stage four
// groups at a time, then radix-4 and radix-8 passes of eight butterflies at
// once on planar octs (eight real parts, then eight imaginary parts, in the
// lane order kWideOctLanes), as few passes as the order allows (WidePlan,
// fft_tables.h), each reading its factors with one 256-bit load apiece from
// the path's own twiddle sections. Each complex product is one product and one fused multiply-add
// a part, so the results agree with the four-lane kernels' (fft_quad.cpp)
// within rounding, not bit for bit. Vectors are 16-byte aligned at most:
// every access is an unaligned one.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/fft/fft_quad.h"
#include "dsp/fft/fft_tables.h"

namespace Zel::Dsp::Fft::Quad {

namespace {

// Eight complex values in planar form.
struct TO {
  __m256 re;
  __m256 im;
};

// A loaded value the compiler must keep in a register. Left to itself it
// folds the load into each use as a memory operand, so a value used twice
// is loaded twice, and the loads, not the arithmetic, bound the passes.
inline __m256 InRegister(__m256 v) {
  __asm__("" : "+x"(v));
  return v;
}
inline __m256 LoadReg(const Any32f* p) { return InRegister(_mm256_loadu_ps(p)); }
// The butterflies are inlined into their passes whatever the compiler
// makes of their size (the register loads above make it think them large).
#define WIDE_ALWAYS_INLINE __attribute__((always_inline)) inline
inline TO LoadO(const Any32f* p) { return {LoadReg(p), LoadReg(p + 8)}; }
inline void StoreO(Any32f* p, TO v) {
  _mm256_storeu_ps(p, v.re);
  _mm256_storeu_ps(p + 8, v.im);
}
inline TO Add(TO a, TO b) { return {_mm256_add_ps(a.re, b.re), _mm256_add_ps(a.im, b.im)}; }
inline TO Sub(TO a, TO b) { return {_mm256_sub_ps(a.re, b.re), _mm256_sub_ps(a.im, b.im)}; }

inline __m256 Both(__m128 v) { return _mm256_insertf128_ps(_mm256_castps128_ps256(v), v, 1); }

// u * w, or u * conj(w) for the inverse, each part as one product and one
// fused multiply-add.
template <bool kInv>
inline TO Mul(TO u, __m256 wr, __m256 wi) {
  if (kInv) {
    return {_mm256_fmadd_ps(u.re, wr, _mm256_mul_ps(u.im, wi)), _mm256_fmsub_ps(u.im, wr, _mm256_mul_ps(u.re, wi))};
  }
  return {_mm256_fmsub_ps(u.re, wr, _mm256_mul_ps(u.im, wi)), _mm256_fmadd_ps(u.im, wr, _mm256_mul_ps(u.re, wi))};
}

// The radix-4 combination of a and the factored b, c, d:
// y0 = (a+b)+(c+d), y2 = (a+b)-(c+d), y1 = (a-b) -+ j(c-d), y3 = (a-b) +- j(c-d).
template <bool kInv>
inline void Radix4(TO a, TO b, TO c, TO d, TO& y0, TO& y1, TO& y2, TO& y3) {
  const TO s = Add(a, b), t = Sub(a, b), u = Add(c, d), v = Sub(c, d);
  y0 = Add(s, u);
  y2 = Sub(s, u);
  if (kInv) {
    y1 = {_mm256_sub_ps(t.re, v.im), _mm256_add_ps(t.im, v.re)};
    y3 = {_mm256_add_ps(t.re, v.im), _mm256_sub_ps(t.im, v.re)};
  } else {
    y1 = {_mm256_add_ps(t.re, v.im), _mm256_sub_ps(t.im, v.re)};
    y3 = {_mm256_sub_ps(t.re, v.im), _mm256_add_ps(t.im, v.re)};
  }
}

// The four-point transforms of four groups at once: each load at p + j s
// brings one value of each group, interleaved. y[k] returns output k of the
// four groups, interleaved.
template <bool kInv>
inline void Dft4Quad(const Any32f* p, size_t s, __m256 y[4]) {
  const __m256 p0 = LoadReg(p), p1 = LoadReg(p + s);
  const __m256 p2 = LoadReg(p + 2 * s), p3 = LoadReg(p + 3 * s);
  const __m256 s0 = _mm256_add_ps(p0, p2), s1 = _mm256_add_ps(p1, p3);
  const __m256 d0 = _mm256_sub_ps(p0, p2), d1 = _mm256_sub_ps(p1, p3);
  // -j d1 = (d1.im, -d1.re) forward, +j d1 = (-d1.im, d1.re) inverse: d0
  // plus or minus the swapped parts of d1, with the signs alternating
  // between real and imaginary parts, as the alternating fused forms
  // compute them (the product by one is exact, so each is the plain sum).
  const __m256 swapped = _mm256_shuffle_ps(d1, d1, _MM_SHUFFLE(2, 3, 0, 1));
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 plusJ = _mm256_fmaddsub_ps(d0, one, swapped);    // d0.re - d1.im, d0.im + d1.re
  const __m256 minusJ = _mm256_fmsubadd_ps(d0, one, swapped);   // d0.re + d1.im, d0.im - d1.re
  y[0] = _mm256_add_ps(s0, s1);
  y[1] = kInv ? plusJ : minusJ;
  y[2] = _mm256_sub_ps(s0, s1);
  y[3] = kInv ? minusJ : plusJ;
}

// Splits the outputs of four groups (values of groups 0, 1 | 2, 3 in each
// register) into planar quads: a holds group 0 in its lower half and group
// 2 in its upper half, b groups 1 and 3.
inline void ToPlanarQuads(const __m256 y[4], TO& a, TO& b) {
  const __m256 t0 = _mm256_unpacklo_ps(y[0], y[1]), t1 = _mm256_unpacklo_ps(y[2], y[3]);
  const __m256 t2 = _mm256_unpackhi_ps(y[0], y[1]), t3 = _mm256_unpackhi_ps(y[2], y[3]);
  a = {_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2))};
  b = {_mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2))};
}

// Stores the octs of two groups from halves lo (values 0-3) and hi (4-7),
// each holding the first group in its lower half and the second in its
// upper half, in the lane order kWideOctLanes: values 0, 1, 4, 5 | 2, 3,
// 6, 7.
inline void StoreOctPair(Any32f* pFirst, Any32f* pSecond, TO lo, TO hi) {
  auto StorePart = [](Any32f* pFirstPart, Any32f* pSecondPart, __m256 lo4, __m256 hi4) {
    const __m256 a = _mm256_shuffle_ps(lo4, hi4, _MM_SHUFFLE(1, 0, 1, 0));  // 0, 1, 4, 5 of both groups
    const __m256 b = _mm256_shuffle_ps(lo4, hi4, _MM_SHUFFLE(3, 2, 3, 2));  // 2, 3, 6, 7
    _mm256_storeu_ps(pFirstPart, _mm256_permute2f128_ps(a, b, 0x20));
    _mm256_storeu_ps(pSecondPart, _mm256_permute2f128_ps(a, b, 0x31));
  };
  StorePart(pFirst, pSecond, lo.re, hi.re);
  StorePart(pFirst + 8, pSecond + 8, lo.im, hi.im);
}

// W_8^k, k = 0..3, of the radix-8 first stage, as the four-lane kernels
// have it.
constexpr float kC8 = 0x1.6a09e8p-1f;

// Radix 8 on two groups at once (y, z: their two four-point transforms):
// the octs of the groups go to pFirst and pSecond.
template <bool kInv>
inline void Radix8Pair(TO y, TO z, Any32f* pFirst, Any32f* pSecond) {
  const TO w = Mul<kInv>(z, Both(_mm_set_ps(-kC8, 0.0f, kC8, 1.0f)), Both(_mm_set_ps(-kC8, -1.0f, -kC8, 0.0f)));
  StoreOctPair(pFirst, pSecond, Add(y, w), Sub(y, w));
}

// Radix 16 on two groups at once (g: their four four-point transforms) with
// the first record of the section of q = 4: the sixteen values of each
// group are two octs from pFirst and pSecond.
template <bool kInv>
inline void Radix16Pair(const TO g[4], const Any32f* pRecord, Any32f* pFirst, Any32f* pSecond) {
  // The record's four factors of each power, in both halves.
  auto Factor = [&](int nOffset) {
    return InRegister(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(pRecord + nOffset)));
  };
  TO y0, y1, y2, y3;
  Radix4<kInv>(g[0], Mul<kInv>(g[1], Factor(8), Factor(12)), Mul<kInv>(g[2], Factor(0), Factor(4)),
               Mul<kInv>(g[3], Factor(16), Factor(20)), y0, y1, y2, y3);
  StoreOctPair(pFirst, pSecond, y0, y1);
  StoreOctPair(pFirst + 16, pSecond + 16, y2, y3);
}

// The first stage: groups of 8 or 16 read through the index list, four
// groups at a time. The four values a load brings belong to groups i,
// i + n/16, i + n/32, i + 3n/32 (groups of 8; of 16: i + n/32, i + n/64,
// i + 3n/64), since neighbouring sources lie half, a quarter and three
// quarters of the vector apart after the permutation.
//
// The stage runs in chunks of up to kStageChunk steps (four groups a step)
// and in two sweeps over each chunk: the four-point transforms of its steps,
// in planar form, into a buffer on the stack, then the radix-8 or radix-16
// combinations from there. A step that did both waited on its own loads and
// transposes with the processor's queues full of the combinations behind
// them; the short, independent steps of each sweep overlap.
constexpr size_t kStageChunk = 4;

template <bool kInv>
void FirstStage(const Any32f* pSrc, size_t n, bool bRadix16, const Any32f* pTw, const Any32s* pIndexList,
                Any32f* T) {
  const size_t s = n / 2;  // a quarter of the vector, in floats
  // A step's four-point transforms (four for groups of 16, two for groups
  // of 8) give two planar quads each (ToPlanarQuads): the first of
  // transform r at quad r of the step, the second at quad nQuads + r.
  const size_t nQuads = bRadix16 ? 4 : 2;
  const size_t nStepFloats = 2 * 16 * nQuads;
  const size_t nQuarter = n / (bRadix16 ? 64 : 32);  // steps
  const size_t nChunk = nQuarter < kStageChunk ? nQuarter : kStageChunk;
  float aBuffer[kStageChunk * 2 * 16 * 4];
  __m256 y[4];
  for (size_t i0 = 0; i0 < nQuarter; i0 += nChunk) {
    for (size_t c = 0; c < nChunk; ++c) {
      float* pStep = aBuffer + nStepFloats * c;
      for (size_t r = 0; r < nQuads; ++r) {
        TO a, b;
        Dft4Quad<kInv>(pSrc + pIndexList[nQuads * (i0 + c) + r], s, y);
        ToPlanarQuads(y, a, b);
        StoreO(pStep + 16 * r, a);
        StoreO(pStep + 16 * (nQuads + r), b);
      }
    }
    for (size_t c = 0; c < nChunk; ++c) {
      const size_t i = i0 + c;
      const float* pStep = aBuffer + nStepFloats * c;
      if (bRadix16) {
        TO g[4];
        for (int r = 0; r < 4; ++r) g[r] = LoadO(pStep + 16 * r);
        Radix16Pair<kInv>(g, pTw, T + 32 * i, T + 32 * (i + nQuarter));
        for (int r = 0; r < 4; ++r) g[r] = LoadO(pStep + 64 + 16 * r);
        Radix16Pair<kInv>(g, pTw, T + 32 * (i + 2 * nQuarter), T + 32 * (i + 3 * nQuarter));
      } else {
        Radix8Pair<kInv>(LoadO(pStep), LoadO(pStep + 16), T + 16 * i, T + 16 * (i + nQuarter));
        Radix8Pair<kInv>(LoadO(pStep + 32), LoadO(pStep + 48), T + 16 * (i + 2 * nQuarter),
                         T + 16 * (i + 3 * nQuarter));
      }
    }
  }
}

// u * w, or u * conj(w) for the inverse, with the eight factors at pFactor:
// their real parts, then their imaginary parts.
template <bool kInv>
inline TO MulFactors(TO u, const Any32f* pFactor) {
  return Mul<kInv>(u, LoadReg(pFactor), LoadReg(pFactor + 8));
}

struct TOctScratch {
  Any32f* p;
  void Put(size_t nOffset, TO v) const {
    _mm256_storeu_ps(p + nOffset, v.re);
    _mm256_storeu_ps(p + nOffset + 8, v.im);
  }
};

// The interleaved result: with the oct's lanes in the order
// kWideOctLanes, the unpacks give values 0-3 and 4-7.
struct TInterleavedOutput {
  Any32f* p;
  void Put(size_t nOffset, TO v) const {
    _mm256_storeu_ps(p + nOffset, _mm256_unpacklo_ps(v.re, v.im));
    _mm256_storeu_ps(p + nOffset + 8, _mm256_unpackhi_ps(v.re, v.im));
  }
};

// The untwiddled input of a butterfly, multiplied by the scale in the last
// pass of a scaling transform (whose factors carry the scale for the
// others).
template <bool kScale>
inline TO LoadScaled(const Any32f* p, __m256 scale) {
  const TO v = LoadO(p);
  if (!kScale) return v;
  return {_mm256_mul_ps(v.re, scale), _mm256_mul_ps(v.im, scale)};
}

// Eight radix-4 butterflies on the octs at p, p + nQuarter, .., as the
// four-lane Butterfly does four: W^2k on the second quarter, W^k on the
// third, W^3k on the fourth, then the radix-4 combination. pRecord is the
// butterflies' record of the eight-lane sections (fft_tables.h).
template <bool kInv, bool kScale, class TSink>
WIDE_ALWAYS_INLINE void Butterfly(const Any32f* p, size_t nQuarter, const Any32f* pRecord, const TSink& sink,
                             size_t nOffset, __m256 scale) {
  const TO a = LoadScaled<kScale>(p, scale);
  const TO b = MulFactors<kInv>(LoadO(p + nQuarter), pRecord + 16);
  const TO c = MulFactors<kInv>(LoadO(p + 2 * nQuarter), pRecord);
  const TO d = MulFactors<kInv>(LoadO(p + 3 * nQuarter), pRecord + 32);
  TO y0, y1, y2, y3;
  Radix4<kInv>(a, b, c, d, y0, y1, y2, y3);
  sink.Put(nOffset, y0);
  sink.Put(nOffset + nQuarter, y1);
  sink.Put(nOffset + 2 * nQuarter, y2);
  sink.Put(nOffset + 3 * nQuarter, y3);
}

// (1 - i)/sqrt(2) and its kin: the factors W_8^k of a radix-8 butterfly.
constexpr float kHalfSqrt2 = 0x1.6a09e6p-1f;

// e + x c and e - x c, each part one fused multiply-add; kNegRe and
// kNegIm take -x.re and -x.im in place of x.re and x.im.
template <bool kNegRe, bool kNegIm>
inline void FusedPair(TO e, TO x, __m256 c, TO& sum, TO& diff) {
  auto Plus = [&](__m256 v, __m256 a, bool bNeg) {
    return bNeg ? _mm256_fnmadd_ps(v, c, a) : _mm256_fmadd_ps(v, c, a);
  };
  sum = {Plus(x.re, e.re, kNegRe), Plus(x.im, e.im, kNegIm)};
  diff = {Plus(x.re, e.re, !kNegRe), Plus(x.im, e.im, !kNegIm)};
}

// e + W_8^2 o and e - W_8^2 o: W_8^2 o is (o.im, -o.re) forward and
// (-o.im, o.re) inverse.
template <bool kInv>
inline void QuarterTurnPair(TO e, TO o, TO& sum, TO& diff) {
  const TO lo = {_mm256_sub_ps(e.re, o.im), _mm256_add_ps(e.im, o.re)};
  const TO hi = {_mm256_add_ps(e.re, o.im), _mm256_sub_ps(e.im, o.re)};
  sum = kInv ? lo : hi;
  diff = kInv ? hi : lo;
}

// Eight radix-8 butterflies on the octs at p, p + nEighth, .., p + 7 nEighth,
// which hold the sub-transforms of the residues 0, 4, 2, 6, 1, 5, 3, 7 (the
// order the passes before leave them in). pRecord holds the factors of the
// residues 1 to 7, 16 floats each. The even residues make a radix-4
// transform E, the odd ones O; y_k = E_k + W_8^k O_k, y_(k+4) = E_k -
// W_8^k O_k, to the places p + k nEighth of the sink.
template <bool kInv, bool kScale, class TSink>
WIDE_ALWAYS_INLINE void Butterfly8(const Any32f* p, size_t nEighth, const Any32f* pRecord, const TSink& sink,
                              size_t nOffset, __m256 scale) {
  auto Twiddled = [&](int j, int r) { return MulFactors<kInv>(LoadO(p + j * nEighth), pRecord + 16 * (r - 1)); };
  TO e0, e1, e2, e3, o0, o1, o2, o3;
  Radix4<kInv>(LoadScaled<kScale>(p, scale), Twiddled(1, 4), Twiddled(2, 2), Twiddled(3, 6), e0, e1, e2, e3);
  Radix4<kInv>(Twiddled(4, 1), Twiddled(5, 5), Twiddled(6, 3), Twiddled(7, 7), o0, o1, o2, o3);
  const __m256 c = _mm256_set1_ps(kHalfSqrt2);
  // Forward: W_8 = (1 - i) c, W_8^2 = -i, W_8^3 = -(1 + i) c; the inverse
  // takes their conjugates. So W_8 o1 = p1 c and W_8^3 o3 = (-+q3.re c,
  // +-q3.im c), whose products by c fuse into the sums and differences.
  const __m256 s1 = _mm256_add_ps(o1.re, o1.im);
  const __m256 d1 = kInv ? _mm256_sub_ps(o1.re, o1.im) : _mm256_sub_ps(o1.im, o1.re);
  const __m256 s3 = _mm256_add_ps(o3.re, o3.im);
  const __m256 d3 = kInv ? _mm256_sub_ps(o3.re, o3.im) : _mm256_sub_ps(o3.im, o3.re);
  TO y1, y5, y2, y6, y3, y7;
  FusedPair<false, false>(e1, kInv ? TO{d1, s1} : TO{s1, d1}, c, y1, y5);
  QuarterTurnPair<kInv>(e2, o2, y2, y6);
  FusedPair<kInv, !kInv>(e3, kInv ? TO{s3, d3} : TO{d3, s3}, c, y3, y7);
  sink.Put(nOffset, Add(e0, o0));
  sink.Put(nOffset + nEighth, y1);
  sink.Put(nOffset + 2 * nEighth, y2);
  sink.Put(nOffset + 3 * nEighth, y3);
  sink.Put(nOffset + 4 * nEighth, Sub(e0, o0));
  sink.Put(nOffset + 5 * nEighth, y5);
  sink.Put(nOffset + 6 * nEighth, y6);
  sink.Put(nOffset + 7 * nEighth, y7);
}

// One pass of radix 4 (nRadixBits 2) or 8 (3) on the sub-transforms of L
// values in T, with the pass's twiddle sections at pTw: in place, or to the
// output when it is the last pass (one group of n values), there scaled
// (kScale: the sections at pTw carry the scale fScale). No 256-bit value
// crosses a call: the compiler leaves the upper register halves dirty on
// return from a function that takes one, and the four-lane code that may
// follow then runs at half speed.
template <bool kInv, int nRadixBits, bool kScale = false, class TSink>
void Pass(Any32f* T, size_t n, size_t L, const Any32f* pTw, const TSink& sinkOf, float fScale = 0) {
  const __m256 scale = _mm256_set1_ps(fScale);
  constexpr size_t kRecordFloats = 16 * ((size_t(1) << nRadixBits) - 1);
  // A copy of its own, so that the stores cannot change its pointer and
  // the compiler need not reload it after each one.
  const TSink sink = sinkOf;
  for (size_t nGroup = 0; nGroup < n; nGroup += L << nRadixBits) {
    Any32f* pGroup = T + 2 * nGroup;
    for (size_t e = 0; e < L; e += 8) {
      const Any32f* pRecord = pTw + e / 8 * kRecordFloats;
      if constexpr (nRadixBits == 2) {
        Butterfly<kInv, kScale>(pGroup + 2 * e, 2 * L, pRecord, sink, 2 * (nGroup + e), scale);
      } else {
        Butterfly8<kInv, kScale>(pGroup + 2 * e, 2 * L, pRecord, sink, 2 * (nGroup + e), scale);
      }
    }
  }
}

// The passes after the first stage, in the order of the plan, in place on
// T (planar octs); the last one hands its results to the output, scaled
// (kScale) with the scaled copy of its section that follows the plain one.
template <bool kInv, bool kScale, class TSink>
void PassesTo(Any32f* T, size_t n, const TWidePlan& plan, const Any32f* pTw, const TSink& out, float fScale) {
  const TOctScratch scratch{T};
  size_t L = size_t(1) << plan.nFirstLevels;
  if (plan.nFirstLevels == 4) pTw += 24;  // the first stage's record
  const int nPasses = plan.nRadix4 + plan.nRadix8;
  for (int i = 0; i < nPasses; ++i) {
    const bool bLast = i + 1 == nPasses;
    if (i < plan.nRadix4) {
      if (bLast) {
        Pass<kInv, 2, kScale>(T, n, L, kScale ? pTw + 6 * L : pTw, out, fScale);
      } else {
        Pass<kInv, 2>(T, n, L, pTw, scratch);
      }
      pTw += 6 * L;
      L *= 4;
    } else {
      if (bLast) {
        Pass<kInv, 3, kScale>(T, n, L, kScale ? pTw + 14 * L : pTw, out, fScale);
      } else {
        Pass<kInv, 3>(T, n, L, pTw, scratch);
      }
      pTw += 14 * L;
      L *= 8;
    }
  }
}

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// The first stage from pSrc into T, then the passes to pDst.
template <bool kInv>
inline void Transform(const Any32f* pSrc, Any32f* T, Any32f* pDst, size_t n, const TWidePlan& plan,
                      const Any32f* pTw, const Any32s* pIndexList, const Any32f* pScale) {
  FirstStage<kInv>(pSrc, n, plan.nFirstLevels == 4, pTw, pIndexList, T);
  if (pScale) {
    PassesTo<kInv, true>(T, n, plan, pTw, TInterleavedOutput{pDst}, *pScale);
  } else {
    PassesTo<kInv, false>(T, n, plan, pTw, TInterleavedOutput{pDst}, 0.0f);
  }
}

// The whole transform at one small order in a single body: with the order
// a constant, the plan and every loop bound are constants too, and the
// first stage and the passes are inlined (flatten), so the transform runs
// without the calls, plan arithmetic and loop set-up of the general path,
// which cost a tenth of the time at 64 points and a few hundredths up to
// 1024 (orders 5 to 10; above, the passes' own loops outweigh it).
template <bool kInv, int m>
__attribute__((flatten)) void WideOfOrder(const Any32f* pSrc, Any32f* T, Any32f* pDst, const Any32f* pTw,
                                          const Any32s* pIndexList, const Any32f* pScale) {
  constexpr TWidePlan plan = WidePlan(m);
  Transform<kInv>(pSrc, T, pDst, size_t(1) << m, plan, pTw, pIndexList, pScale);
}

}  // namespace

template <bool kInv>
void PermRadixWide_32fc(const Any32f* pSrc, Any32f* pDst, int m, const Any32f* pTw,
                        const Any32s* pIndexList, Any32f* pWork, const Any32f* pScale) {
  Any32f* T = (pSrc == pDst || !Aligned16(pDst)) ? pWork : pDst;
  pTw = WideSections(pTw, m);
  using PfnOrder = void (*)(const Any32f*, Any32f*, Any32f*, const Any32f*, const Any32s*, const Any32f*);
  static constexpr PfnOrder kOrders[] = {WideOfOrder<kInv, 5>, WideOfOrder<kInv, 6>, WideOfOrder<kInv, 7>,
                                         WideOfOrder<kInv, 8>, WideOfOrder<kInv, 9>, WideOfOrder<kInv, 10>};
  if (m <= 10) return kOrders[m - 5](pSrc, T, pDst, pTw, pIndexList, pScale);
  Transform<kInv>(pSrc, T, pDst, size_t(1) << m, WidePlan(m), pTw, pIndexList, pScale);
}

template void PermRadixWide_32fc<false>(const Any32f*, Any32f*, int, const Any32f*, const Any32s*, Any32f*,
                                        const Any32f*);
template void PermRadixWide_32fc<true>(const Any32f*, Any32f*, int, const Any32f*, const Any32s*, Any32f*,
                                       const Any32f*);

}  // namespace Zel::Dsp::Fft::Quad
