// Helpers of the G.729 kernels' SSE2 bodies. Only files compiled with the
// vector-unit flag include this, and everything here is internal to the
// file that includes it, so no caller on another form can end up in it.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace Zel::Dsp::Form3 {
namespace {

// Eight 16-bit samples from any address.
inline __m128i LoadU(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The four 32-bit lanes added together, modulo 2^32.
inline int32_t HorizontalSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// Two 16-bit values in every 32-bit lane, the first in the low half: the
// partner of a pair of samples in pmaddwd.
inline __m128i PairOf(int16_t a, int16_t b) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(a)) |
                                             (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));
}

}  // namespace
}  // namespace Zel::Dsp::Form3
