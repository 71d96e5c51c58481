// Builders of the twiddle and permutation tables of the FFT records, the
// generic bit-reversal permutations, and the split plans of the large sizes.
//
// Every table is one block of the library's allocator; a builder returns
// null when its block cannot be had (byte counts are computed in 64 bits and
// refused above INT32_MAX). Apart from the sine table, no builder evaluates
// a trigonometric function: every factor is a sine-table entry or its
// negation, so the tables of different orders agree bit for bit.
#pragma once

#include <cstdint>

#include "dsp/fft/fft_spec.h"

namespace Zel::Dsp::Fft {

// A block of nBytes from the library's allocator, or null (also above
// INT32_MAX).
void* AllocBytes(int64_t nBytes);

// S(k) = sin(2 pi k / M) for k = 0 .. M/4, M = 2^o, rounded to float.
float* MakeSineTable(int o);

// W_M^a = e^(-2 pi i a / M), M = 2^o, 0 <= a < M, taken by quadrant from a
// sine table of order s >= o.
TComplex32f Factor(const float* pSine, int s, int o, int64_t a);

// Form 1: blocks i = 0 .. M/4 of W_M^i, W_M^2i, W_M^3i (six floats each).
float* MakeRadix4Twiddles(int o, const float* pSine, int s);
// Forms 2-4: one section per radix-4 pass of an order-o transform, records
// of four butterflies in planar-quad form (see fft_quad.h).
float* MakePassTwiddles(int o, const float* pSine, int s);
// The passes of the 256-bit direct path of order m (5 and up): a first
// stage of radix 16 (radix 8 at m = 5, 8 and 9), then nRadix4 radix-4
// passes, then nRadix8 radix-8 passes, as few passes as the order allows.
// At m = 9, 8-8-8 runs 2 to 4 % faster than 16-4-8: the radix-8 passes
// cost less a level than the radix-16 first stage and the radix-4 pass;
// for the same reason 8-4-8 runs 2 to 3 % faster than 16-4-4 at m = 8.
struct TWidePlan {
  int nFirstLevels;  // 4, or 3 at m = 5, 8 and 9
  int nRadix4;
  int nRadix8;
};
constexpr TWidePlan WidePlan(int m) {
  if (m == 5) return {3, 1, 0};
  if (m == 8) return {3, 1, 1};
  if (m == 9) return {3, 0, 2};
  const int r = m - 4;
  if (r % 3 == 0) return {4, 0, r / 3};
  if (r % 3 == 1) return {4, 2, (r - 4) / 3};
  return {4, 1, (r - 2) / 3};
}

// Forms 3 and 4 at the orders of their 256-bit direct path (5 and up): the
// pass sections above, followed by those of the 256-bit path
// (WideSections). A record that scales a direction (fScale not 0) also gets
// a copy of the last pass's section multiplied by fScale, right behind it:
// that pass then scales its results through its factors.
float* MakePassTwiddlesWithWide(int o, const float* pSine, int s, float fScale);
// Which of its eight values each lane of a planar oct of the 256-bit path
// holds: with values 0, 1 | 2, 3 in the lower lanes of each 128-bit half,
// one unpack of the real and imaginary parts gives four consecutive
// interleaved values, so the last pass writes its results without
// crossing halves.
constexpr int kWideOctLanes[8] = {0, 1, 4, 5, 2, 3, 6, 7};
// The twiddle sections of the 256-bit direct path of order o that
// MakePassTwiddlesWithWide puts behind the four-lane ones, in the order of
// its passes (WidePlan): for a radix-16 first stage the four-lane record of
// its factors (W_16^k, W_16^2k, W_16^3k, k < 4); then for each pass that
// combines sub-transforms of length L, per eight butterflies e .. e + 7 of
// it, the factors W_{RL}^(r e) of the residues r = 1 .. R-1 (radix R), each
// as eight real parts, then eight imaginary parts, in the lane order below.
inline const float* WideSections(const float* pTwiddles, int o) { return pTwiddles + (size_t(2) << o); }

// W_{2^q}^k for k < 2^q/4: one interleaved section (form 1), or planar-quad
// sections of the orders q, q-1, .., 11 (form 2).
float* MakeQuarterTwiddles(int q, const float* pSine, int s);
float* MakeQuarterSections(int q, const float* pSine, int s);
// The recombination tables of a real record of order n (sine table of order
// n): A holds (cos/2, 1/2 - sin/2), B (cos, -sin) of 2 pi k / N. Form 1:
// k = 0 .. N/4 - 1 interleaved; forms 2-4: k = 1 .. N/4 in planar quads.
float* MakeRealTwiddlesA(int n, const float* pSine, bool bQuad);
float* MakeRealTwiddlesB(int n, const float* pSine, bool bQuad);

// Permutation tables of the complex order m (B = 2^(m-2); values count
// floats). Swap list: the pairs (4k, 4 rev(k)) for k < rev(k), a 0, the
// self-reversed 4k in descending k, a 0. Index list: 2 rev(k) for k < B,
// then a 0.
int32_t* MakeBitRevSwapList(int m);
int32_t* MakeBitRevIndexList(int m);

// n complex values in bit-reversed order of their index, driven by a swap
// list: out of place (pSrc and pDst disjoint) or in place.
void BitRevCopy_32fc(const Any32f* pSrc, Any32f* pDst, int n, const int32_t* pTable);
void BitRevSwap_32fc_I(Any32f* pVec, int n, const int32_t* pTable);
// The one of the two that fits: in place when pSrc equals pDst.
void BitRevPermute_32fc(const Any32f* pSrc, Any32f* pDst, int n, const int32_t* pTable);

// b-bit reversal of k.
inline uint32_t ReverseBits(uint32_t k, int b) {
  uint32_t r = 0;
  for (int i = 0; i < b; ++i, k >>= 1) r = (r << 1) | (k & 1);
  return r;
}

// Split plans. The largest core order each form transforms with the tables
// of that very order (10, 10, 15, 16 for forms 1-4).
int DirectLimit(int nForm);
// Forms 1, 2 (m = 11..30): rows 2^t, 0 for the blocked path. Forms 3, 4
// (m above the mid path): rows 2^t and strips of 2^u complex values.
int ColumnOrder(int nForm, int m);
int StripOrder(int nForm, int m);

// Fills the complex tables of core order m into the record and sets
// bufSize (the sine table, when given, has order s >= m). 0 or -9; tables
// already attached stay with the record on failure.
int InitComplexTables(int nForm, TFftSpec& spec, int m, const float* pSine, int s);

// Releases every table and the record itself.
void ReleaseSpec(TFftSpec* pSpec);

}  // namespace Zel::Dsp::Fft
