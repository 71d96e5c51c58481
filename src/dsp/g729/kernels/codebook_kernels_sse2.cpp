// The fixed-codebook table, form 3 (SSE2): the correlations of the impulse
// response behind it (the products of a lag eight at a time and their
// running sums four at a time, all modulo 2^32 as the plain body forms
// them), Annex A's sign factors, four words at a time, and the energies
// and correlations of the tree search's candidates, a row of eight at a
// time.

#include <emmintrin.h>

#include "dsp/g729/fixed_point.h"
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

void G729ASignTableKernel(int32_t* pMatrix, const bool* pPositive) {
  auto fnLoad = [](const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto fnStore = [](int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  for (int p = 0; p < 40; p += 4) fnStore(pMatrix + p, _mm_srai_epi32(fnLoad(pMatrix + p), 15));
  // After the shift a word has at most 17 bits, so (w 32767) >> 15 is
  // w + ((-w) >> 15) and (w -32768) >> 15 is -w, both exact.
  for (int ta = 0; ta < 5; ++ta)
    for (int tb = ta + 1; tb < 5; ++tb) {
      if (ta == 3) continue;  // tracks 3 and 4 are never combined
      int32_t* pBlock = pMatrix + Form1::G729TableWord(ta, tb);
      alignas(16) int32_t anNegative[8];
      for (int y = 0; y < 8; ++y) anNegative[y] = pPositive[5 * y + tb] ? 0 : -1;
      const __m128i nNegLo = _mm_load_si128(reinterpret_cast<const __m128i*>(anNegative));
      const __m128i nNegHi = _mm_load_si128(reinterpret_cast<const __m128i*>(anNegative + 4));
      for (int x = 0; x < 8; ++x) {
        const __m128i nFlip = _mm_set1_epi32(pPositive[5 * x + ta] ? 0 : -1);
        for (int h = 0; h < 2; ++h) {
          int32_t* pWords = pBlock + 8 * x + 4 * h;
          const __m128i nOpposite = _mm_xor_si128(h ? nNegHi : nNegLo, nFlip);
          const __m128i w = _mm_srai_epi32(fnLoad(pWords), 15);
          const __m128i nNeg = _mm_sub_epi32(_mm_setzero_si128(), w);
          const __m128i nSame = _mm_add_epi32(w, _mm_srai_epi32(nNeg, 15));
          fnStore(pWords, _mm_or_si128(_mm_and_si128(nOpposite, nNeg), _mm_andnot_si128(nOpposite, nSame)));
        }
      }
    }
}

void G729ACandidatesKernel(const int32_t* pMatrix, const int16_t* pMagnitude, int f1, int f2, int32_t nPsA,
                           int32_t nAlphaA, int nTrackA, int nTrackB, int32_t* pC, int32_t* pAlpha) {
  // The words of a on track A with the eight b on track B stand in a row of
  // the block of the two tracks when A < B, which the search always asks.
  if (nTrackA >= nTrackB) {
    Form1::G729ACandidatesKernel(pMatrix, pMagnitude, f1, f2, nPsA, nAlphaA, nTrackA, nTrackB, pC, pAlpha);
    return;
  }
  const int16_t(*w)[40] = Form1::G729TableWords();
  const int16_t* m = pMagnitude;
  // With words of at most 17 bits every sum below stays far inside 32 bits.
  alignas(16) int32_t anV[8], anMb[8];
  for (int n = 0; n < 8; ++n) {
    const int b = 5 * n + nTrackB;
    anV[n] = (pMatrix[w[b][b]] + 2 * (pMatrix[w[f1][b]] + pMatrix[w[f2][b]]) + 4) & ~7;
    anMb[n] = m[b];
  }
  const __m128i anVv[2] = {_mm_load_si128(reinterpret_cast<const __m128i*>(anV)),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(anV + 4))};
  const __m128i anM[2] = {_mm_load_si128(reinterpret_cast<const __m128i*>(anMb)),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(anMb + 4))};
  const __m128i nEvenLanes = _mm_set_epi32(0, -1, 0, -1);
  const int32_t* pBlock = pMatrix + w[nTrackA][nTrackB];
  for (int mi = 0; mi < 8; ++mi) {
    const int a = 5 * mi + nTrackA;
    const __m128i nBase =
        _mm_set1_epi32(4 * nAlphaA + 2 * pMatrix[w[f1][a]] + 2 * pMatrix[w[f2][a]] + pMatrix[w[a][a]] + 8);
    const __m128i nPs1 = _mm_set1_epi32(G729::Low16(nPsA + m[a]));
    for (int h = 0; h < 2; ++h) {
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock + 8 * mi + 4 * h));
      __m128i nAlpha = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(anVv[h], _mm_add_epi32(r, r)), nBase), 4);
      nAlpha = _mm_srai_epi32(_mm_slli_epi32(nAlpha, 16), 16);
      // ps lies in -32768 .. 65534: its square, of at most 32 bits, in two
      // pairs of 64-bit lanes; bits 15 to 30 of it kept as a signed word.
      const __m128i ps = _mm_add_epi32(nPs1, anM[h]);
      const __m128i nSign = _mm_srai_epi32(ps, 31);
      const __m128i nAbs = _mm_sub_epi32(_mm_xor_si128(ps, nSign), nSign);
      const __m128i nOdd = _mm_srli_epi64(nAbs, 32);
      const __m128i nSqEven = _mm_srli_epi64(_mm_mul_epu32(nAbs, nAbs), 15);
      const __m128i nSqOdd = _mm_srli_epi64(_mm_mul_epu32(nOdd, nOdd), 15);
      __m128i c = _mm_or_si128(_mm_and_si128(nSqEven, nEvenLanes), _mm_slli_epi64(nSqOdd, 32));
      c = _mm_srai_epi32(_mm_slli_epi32(c, 16), 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pC + 8 * mi + 4 * h), c);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pAlpha + 8 * mi + 4 * h), nAlpha);
    }
  }
}

}  // namespace Zel::Dsp::Form3
