// Conversions between 16-bit samples and floats of forms 3 and 4, eight
// samples per step. Included by conversion_sse2.cpp and conversion_sse3.cpp
// inside their form's namespace after they define, in an unnamed namespace,
//   __m128i LoadU(const void* p)   unaligned 16-byte load.

namespace {

// MXCSR fields: rounding control, denormals-are-zero, invalid operation.
constexpr unsigned kCsrRounding = 0x6000, kCsrDenormalsAreZero = 0x40, kCsrInvalid = 0x1;

inline __m128 LoadPs(const Any32f* p) { return _mm_castsi128_ps(LoadU(p)); }

// Eight samples widened to two vectors of four floats.
inline void Widen(const Any16s* p, __m128& lo, __m128& hi) {
  const __m128i x = LoadU(p), vSign = _mm_srai_epi16(x, 15);
  lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(x, vSign));
  hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(x, vSign));
}

int Widen(const Any16s* pSrc, Any32f* pDst, int nLen, const __m128* pFactor) {
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    __m128 lo, hi;
    Widen(pSrc + i, lo, hi);
    if (pFactor) {
      lo = _mm_mul_ps(lo, *pFactor);
      hi = _mm_mul_ps(hi, *pFactor);
    }
    _mm_storeu_ps(pDst + i, lo);
    _mm_storeu_ps(pDst + i + 4, hi);
  }
  return i;
}

// 2^-s as a float built by halving or doubling 1.0 s times: exact from
// -127 to 149, infinite below, zero above.
float NarrowingFactor(int s) {
  uint32_t nBits;
  if (s <= -128) nBits = 0x7F800000u;
  else if (s <= 126) nBits = static_cast<uint32_t>(127 - s) << 23;
  else if (s <= 149) nBits = 1u << (149 - s);
  else nBits = 0;
  float f;
  __builtin_memcpy(&f, &nBits, 4);
  return f;
}

}  // namespace

int ippsConvert_16s32f(const Any16s* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const int i = Widen(pSrc, pDst, nLen, nullptr);
  return i < nLen ? Form1::ippsConvert_16s32f(pSrc + i, pDst + i, nLen - i) : eDspOk;
}

int ippsConvert_16s32f_Sfs(const Any16s* pSrc, Any32f* pDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const __m128 vFactor = _mm_set1_ps(Form1::WideningFactor(nScaleFactor));
  const int i = Widen(pSrc, pDst, nLen, nScaleFactor == 0 ? nullptr : &vFactor);
  return i < nLen ? Form1::ippsConvert_16s32f_Sfs(pSrc + i, pDst + i, nLen - i, nScaleFactor) : eDspOk;
}

// Multiply, limit from above to 32767 (a NaN becomes 32767: the minimum
// returns its second operand), convert with the processor's rounding or by
// truncation, pack with saturation.
int ippsConvert_32f16s_Sfs(const Any32f* pSrc, Any16s* pDst, int nLen, int nRoundMode, int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const unsigned nSavedCsr = _mm_getcsr();
  const bool bTruncate = nRoundMode == 0;
  if (!bTruncate && (nSavedCsr & kCsrRounding) != 0)
    _mm_setcsr(nSavedCsr & ~(kCsrRounding | kCsrDenormalsAreZero));
  const bool bScale = nScaleFactor != 0;
  const __m128 vFactor = _mm_set1_ps(NarrowingFactor(nScaleFactor));
  const __m128 vMax = _mm_set1_ps(32767.f);
  auto Convert = [&](__m128 v) {
    if (bScale) v = _mm_mul_ps(v, vFactor);
    v = _mm_min_ps(v, vMax);
    return bTruncate ? _mm_cvttps_epi32(v) : _mm_cvtps_epi32(v);
  };
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    const __m128i lo = Convert(LoadPs(pSrc + i)), hi = Convert(LoadPs(pSrc + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), _mm_packs_epi32(lo, hi));
  }
  for (; i < nLen; ++i) {
    const __m128i x = Convert(LoadSs(pSrc + i));
    pDst[i] = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_packs_epi32(x, x)));
  }
  const unsigned nCsr = _mm_getcsr();
  if ((nCsr ^ nSavedCsr) & (kCsrRounding | kCsrDenormalsAreZero | kCsrInvalid)) _mm_setcsr(nSavedCsr);
  return eDspOk;
}
