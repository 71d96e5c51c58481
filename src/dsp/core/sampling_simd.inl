// Up- and down-sampling of forms 3 and 4. Included by sampling_sse2.cpp
// and sampling_sse3.cpp inside their form's namespace after they define,
// in an unnamed namespace,
//   __m128i LoadU(const void* p)   unaligned 16-byte load
// and the alias Self for their form's namespace. Factor 2 runs eight
// samples per step; other factors clear the destination and then place
// the samples.

int ippsSampleUp_16s(const Any16s* pSrc, int nLen, Any16s* pDst, int* pDstLen, int nFactor, int* pPhase) {
  if (int nStatus = Form1::CheckSampling(pSrc, nLen, pDst, pDstLen, nFactor, pPhase, true)) return nStatus;
  *pDstLen = nLen * nFactor;
  if (nFactor == 1) return Self::ippsCopy_16s(pSrc, pDst, nLen);
  const int nPhase = *pPhase;
  if (nFactor == 2) {
    int k = 0;
    const __m128i vZero = _mm_setzero_si128();
    for (; k + 8 <= nLen; k += 8) {
      const __m128i x = LoadU(pSrc + k);
      // Phase 0 gives sample-and-zero pairs, phase 1 zero-and-sample.
      const __m128i lo = nPhase ? _mm_unpacklo_epi16(vZero, x) : _mm_unpacklo_epi16(x, vZero);
      const __m128i hi = nPhase ? _mm_unpackhi_epi16(vZero, x) : _mm_unpackhi_epi16(x, vZero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 2 * k), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 2 * k + 8), hi);
    }
    for (; k < nLen; ++k) {
      pDst[2 * k] = nPhase ? 0 : pSrc[k];
      pDst[2 * k + 1] = nPhase ? pSrc[k] : 0;
    }
    return eDspOk;
  }
  Self::ippsZero_16s(pDst, nLen * nFactor);
  Any16s* pOut = pDst + nPhase;
  for (int k = 0; k < nLen; ++k, pOut += nFactor) *pOut = pSrc[k];
  return eDspOk;
}

int ippsSampleDown_16s(const Any16s* pSrc, int nLen, Any16s* pDst, int* pDstLen, int nFactor, int* pPhase) {
  if (int nStatus = Form1::CheckSampling(pSrc, nLen, pDst, pDstLen, nFactor, pPhase, false)) return nStatus;
  if (nFactor != 2 || nLen < 16) return Form1::ippsSampleDown_16s(pSrc, nLen, pDst, pDstLen, nFactor, pPhase);
  // Factor 2: the even or odd lanes of sixteen samples, sign-extended to
  // 32 bits and packed back (they fit, so the packing is exact).
  const int nPhase = *pPhase;
  const Any16s* p = pSrc + nPhase;
  const int nOut = (nLen - nPhase + 1) / 2;
  int j = 0;
  for (; 2 * j + 16 <= nLen - nPhase; j += 8) {
    const __m128i a = LoadU(p + 2 * j), b = LoadU(p + 2 * j + 8);
    const __m128i ea = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16), eb = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + j), _mm_packs_epi32(ea, eb));
  }
  for (; j < nOut; ++j) pDst[j] = p[2 * j];
  *pDstLen = nOut;
  *pPhase = nPhase + 2 * nOut - nLen;
  return eDspOk;
}
