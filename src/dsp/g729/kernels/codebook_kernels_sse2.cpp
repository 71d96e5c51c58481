// The correlations of the impulse response behind the fixed-codebook
// table, form 3 (SSE2): the products of a lag eight at a time and their
// running sums four at a time, all modulo 2^32 as the plain body forms them.

#include <emmintrin.h>

#include "dsp/g729/g729_forms.h"

namespace Zel::Dsp::Form3 {

void G729ImpulseCorrelations(const int16_t* pImpulse, int32_t nEnergy, Form1::TG729Correlations& corr) {
  // The scaled response with zeros behind it, so that whole blocks of eight
  // can be read past its end; products there are 0 and the sums stand still.
  alignas(16) int16_t hs[88] = {};
  Form1::G729ScaledImpulse(pImpulse, nEnergy, hs);
  for (int d = 0; d < 40; ++d) {
    int32_t* pRow = corr.prefix[d];
    __m128i nCarry = _mm_setzero_si128();
    for (int m = 0; m + d < 40; m += 8) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(hs + m));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hs + m + d));
      const __m128i lo = _mm_mullo_epi16(a, b), hi = _mm_mulhi_epi16(a, b);
      __m128i p0 = _mm_unpacklo_epi16(lo, hi), p1 = _mm_unpackhi_epi16(lo, hi);
      // Running sums inside each group of four, then the carry of the
      // groups before.
      p0 = _mm_add_epi32(p0, _mm_slli_si128(p0, 4));
      p0 = _mm_add_epi32(p0, _mm_slli_si128(p0, 8));
      p0 = _mm_add_epi32(p0, nCarry);
      nCarry = _mm_shuffle_epi32(p0, _MM_SHUFFLE(3, 3, 3, 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pRow + m), p0);
      if (m + 4 + d >= 40) break;
      p1 = _mm_add_epi32(p1, _mm_slli_si128(p1, 4));
      p1 = _mm_add_epi32(p1, _mm_slli_si128(p1, 8));
      p1 = _mm_add_epi32(p1, nCarry);
      nCarry = _mm_shuffle_epi32(p1, _MM_SHUFFLE(3, 3, 3, 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pRow + m + 4), p1);
    }
  }
}

}  // namespace Zel::Dsp::Form3
