// G.711 encoders of forms 3 and 4, eight samples per step. Included by
// companding_sse2.cpp and companding_sse3.cpp inside their form's namespace
// after they define, in an unnamed namespace,
//   __m128i LoadU(const Any16s* p)   unaligned load of eight samples.
//
// A variable shift right by the segment number is a multiplication by
// 2^(16 - shift) keeping the high half; the multiplier starts at 2^15 and
// halves once for every segment bound the magnitude passes.

namespace {

// Codes of eight samples in the low halves of eight 16-bit lanes.
inline __m128i ALawCodes(__m128i x) {
  const __m128i vNeg = _mm_srai_epi16(x, 15);
  const __m128i m = _mm_xor_si128(_mm_srai_epi16(x, 3), vNeg);  // one's complement folds negatives
  __m128i g = _mm_setzero_si128();
  __m128i vMult = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  constexpr int16_t kBounds[7] = {31, 63, 127, 255, 511, 1023, 2047};
  for (int k = 0; k < 7; ++k) {
    const __m128i vAbove = _mm_cmpgt_epi16(m, _mm_set1_epi16(kBounds[k]));
    g = _mm_sub_epi16(g, vAbove);
    if (k > 0)  // segments 0 and 1 share the shift by 1
      vMult = _mm_or_si128(_mm_and_si128(vAbove, _mm_srli_epi16(vMult, 1)), _mm_andnot_si128(vAbove, vMult));
  }
  const __m128i vStep = _mm_and_si128(_mm_mulhi_epu16(m, vMult), _mm_set1_epi16(15));
  const __m128i vMask = _mm_xor_si128(_mm_set1_epi16(0xD5), _mm_and_si128(vNeg, _mm_set1_epi16(0x80)));
  return _mm_xor_si128(_mm_or_si128(_mm_slli_epi16(g, 4), vStep), vMask);
}

inline __m128i MuLawCodes(__m128i x) {
  const __m128i vNeg = _mm_srai_epi16(x, 15);
  __m128i a = _mm_add_epi16(_mm_srli_epi16(_mm_xor_si128(x, vNeg), 2), _mm_set1_epi16(33));
  a = _mm_min_epi16(a, _mm_set1_epi16(8191));
  __m128i g = _mm_setzero_si128();
  __m128i vMult = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  constexpr int16_t kBounds[7] = {63, 127, 255, 511, 1023, 2047, 4095};
  for (int k = 0; k < 7; ++k) {
    const __m128i vAbove = _mm_cmpgt_epi16(a, _mm_set1_epi16(kBounds[k]));
    g = _mm_sub_epi16(g, vAbove);
    vMult = _mm_or_si128(_mm_and_si128(vAbove, _mm_srli_epi16(vMult, 1)), _mm_andnot_si128(vAbove, vMult));
  }
  const __m128i vStep = _mm_and_si128(_mm_mulhi_epu16(a, vMult), _mm_set1_epi16(15));
  const __m128i vMask = _mm_xor_si128(_mm_set1_epi16(0xFF), _mm_and_si128(vNeg, _mm_set1_epi16(0x80)));
  return _mm_xor_si128(_mm_or_si128(_mm_slli_epi16(g, 4), vStep), vMask);
}

// Sixteen samples per step, then eight, then the generic form for the
// rest.
template <__m128i (*Codes)(__m128i), int (*Tail)(const Any16s*, uint8_t*, int)>
int Encode(const Any16s* pSrc, uint8_t* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  int i = 0;
  for (; i + 16 <= nLen; i += 16) {
    const __m128i a = Codes(LoadU(pSrc + i)), b = Codes(LoadU(pSrc + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), _mm_packus_epi16(a, b));
  }
  if (i + 8 <= nLen) {
    const __m128i a = Codes(LoadU(pSrc + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pDst + i), _mm_packus_epi16(a, a));
    i += 8;
  }
  return i < nLen ? Tail(pSrc + i, pDst + i, nLen - i) : eDspOk;
}

}  // namespace
