// Block operations of forms 3 and 4, 16 bytes per store. Included by
// memory_sse2.cpp (form 3) and memory_sse3.cpp (form 4) inside
// namespace Zel::Dsp::Form3 / Form4 after they define, in an unnamed
// namespace:
//   __m128i LoadU(const uint8_t* p)      the unaligned 16-byte load
//   constexpr size_t kCopyStreamFrom     first byte count copied with
//                                        non-temporal stores
// Everything works on bytes, so any element alignment is accepted.

namespace {

// Fills and clears above this many bytes bypass the caches.
constexpr size_t kFillStreamAbove = 0x80000;
// Large copies read the source ahead in blocks of this size.
constexpr size_t kReadAheadBlock = 0x40000;

inline __m128i Load(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void StoreU(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Stream(uint8_t* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }

// The first 16-byte boundary above p (p + 1 .. p + 16).
inline uint8_t* NextBoundary(uint8_t* p) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 16) & ~uintptr_t{15});
}

// Fewer than 16 bytes, every load before any store (safe for overlaps).
void CopySmall(const uint8_t* pSrc, uint8_t* pDst, size_t n) {
  if (n >= 8) {
    uint64_t a, b;
    __builtin_memcpy(&a, pSrc, 8);
    __builtin_memcpy(&b, pSrc + n - 8, 8);
    __builtin_memcpy(pDst, &a, 8);
    __builtin_memcpy(pDst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    __builtin_memcpy(&a, pSrc, 4);
    __builtin_memcpy(&b, pSrc + n - 4, 4);
    __builtin_memcpy(pDst, &a, 4);
    __builtin_memcpy(pDst + n - 4, &b, 4);
  } else if (n >= 2) {
    uint16_t a, b;
    __builtin_memcpy(&a, pSrc, 2);
    __builtin_memcpy(&b, pSrc + n - 2, 2);
    __builtin_memcpy(pDst, &a, 2);
    __builtin_memcpy(pDst + n - 2, &b, 2);
  } else if (n == 1) {
    pDst[0] = pSrc[0];
  }
}

// Sixteen bytes repeating one element of kElem bytes (1, 2 or 4).
template <size_t kElem>
__m128i Broadcast(const uint8_t* pElem) {
  if constexpr (kElem == 1) {
    return _mm_set1_epi8(static_cast<char>(*pElem));
  } else if constexpr (kElem == 2) {
    int16_t n;
    __builtin_memcpy(&n, pElem, 2);
    return _mm_set1_epi16(n);
  } else {
    int32_t n;
    __builtin_memcpy(&n, pElem, 4);
    return _mm_set1_epi32(n);
  }
}

// A repeating pattern moved on by r bytes (r < 4): byte j becomes byte
// j + r.
inline __m128i RotateBytes(__m128i v, size_t r) {
  switch (r) {
    case 1: return _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(v, 15));
    case 2: return _mm_or_si128(_mm_srli_si128(v, 2), _mm_slli_si128(v, 14));
    case 3: return _mm_or_si128(_mm_srli_si128(v, 3), _mm_slli_si128(v, 13));
    default: return v;
  }
}

// Repeats an element of kElem bytes over n bytes from p: an unaligned
// first 16 bytes, then aligned stores 64 bytes per step.
template <size_t kElem>
void FillKernel(uint8_t* p, size_t n, const uint8_t* pElem) {
  if (n < 16) {
    for (size_t i = 0; i < n; i += kElem) __builtin_memcpy(p + i, pElem, kElem);
    return;
  }
  const __m128i vHead = Broadcast<kElem>(pElem);
  uint8_t* q = NextBoundary(p);
  const __m128i v = RotateBytes(vHead, static_cast<size_t>(q - p) % kElem);
  StoreU(p, vHead);
  uint8_t* const pEnd = p + n;
  if (n > kFillStreamAbove) {
    for (; pEnd - q >= 64; q += 64) {
      Stream(q, v);
      Stream(q + 16, v);
      Stream(q + 32, v);
      Stream(q + 48, v);
    }
    _mm_sfence();
  } else {
    for (; pEnd - q >= 64; q += 64) {
      Store(q, v);
      Store(q + 16, v);
      Store(q + 32, v);
      Store(q + 48, v);
    }
  }
  for (; pEnd - q >= 16; q += 16) Store(q, v);
  // The last bytes: an unaligned store ending at the end, at its phase.
  if (q < pEnd) StoreU(pEnd - 16, RotateBytes(vHead, (n - 16) % kElem));
}

// Copies [s, s + n) to the aligned q .. with non-temporal stores, reading
// each block of the source ahead first (one byte in every 128).
void CopyStreaming(const uint8_t* s, uint8_t* q, size_t n) {
  while (n >= 64) {
    const size_t nBlock = (n < kReadAheadBlock ? n : kReadAheadBlock) & ~size_t{63};
    uint8_t nTouch = 0;
    for (size_t k = 0; k < nBlock; k += 128) nTouch ^= s[k];
    __asm__ volatile("" : : "r"(nTouch));
    for (size_t k = 0; k < nBlock; k += 64) {
      const __m128i a = LoadU(s + k), b = LoadU(s + k + 16);
      const __m128i c = LoadU(s + k + 32), d = LoadU(s + k + 48);
      Stream(q + k, a);
      Stream(q + k + 16, b);
      Stream(q + k + 32, c);
      Stream(q + k + 48, d);
    }
    s += nBlock;
    q += nBlock;
    n -= nBlock;
  }
  _mm_sfence();
  for (; n >= 16; n -= 16, s += 16, q += 16) Store(q, LoadU(s));
}

}  // namespace

void CopyKernel_8u(const uint8_t* pSrc, uint8_t* pDst, size_t n) {
  if (n < 16) {
    CopySmall(pSrc, pDst, n);
    return;
  }
  // First and last 16 bytes are read before anything is stored and written
  // last, unaligned; the aligned stores cover what lies between.
  const __m128i vHead = LoadU(pSrc), vTail = LoadU(pSrc + n - 16);
  uint8_t* q = NextBoundary(pDst);
  const uint8_t* s = pSrc + (q - pDst);
  uint8_t* const pEnd = pDst + n;
  size_t nInner = static_cast<size_t>(pEnd - q) & ~size_t{15};
  if (n >= kCopyStreamFrom) {
    CopyStreaming(s, q, nInner);
  } else {
    for (; nInner >= 64; nInner -= 64, s += 64, q += 64) {
      const __m128i a = LoadU(s), b = LoadU(s + 16), c = LoadU(s + 32), d = LoadU(s + 48);
      Store(q, a);
      Store(q + 16, b);
      Store(q + 32, c);
      Store(q + 48, d);
    }
    for (; nInner >= 16; nInner -= 16, s += 16, q += 16) Store(q, LoadU(s));
  }
  StoreU(pDst, vHead);
  StoreU(pEnd - 16, vTail);
}

namespace {

// Overlap-safe copy: the first and last 16 bytes are held in registers from
// the start; the aligned middle runs away from the overlap, every group of
// loads finishing before its stores.
void MoveKernel(const uint8_t* pSrc, uint8_t* pDst, size_t n) {
  if (n < 16) {
    CopySmall(pSrc, pDst, n);
    return;
  }
  const __m128i vHead = LoadU(pSrc), vTail = LoadU(pSrc + n - 16);
  uint8_t* const pEnd = pDst + n;
  const ptrdiff_t nOffset = pSrc - pDst;
  if (reinterpret_cast<uintptr_t>(pDst) < reinterpret_cast<uintptr_t>(pSrc)) {
    uint8_t* q = NextBoundary(pDst);
    for (; pEnd - q >= 64; q += 64) {
      const __m128i a = LoadU(q + nOffset), b = LoadU(q + nOffset + 16);
      const __m128i c = LoadU(q + nOffset + 32), d = LoadU(q + nOffset + 48);
      Store(q, a);
      Store(q + 16, b);
      Store(q + 32, c);
      Store(q + 48, d);
    }
    for (; pEnd - q >= 16; q += 16) Store(q, LoadU(q + nOffset));
  } else {
    // q is the aligned end of the aligned middle; it walks down to pDst.
    uint8_t* q = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(pEnd) & ~uintptr_t{15});
    for (; q - pDst >= 64; q -= 64) {
      const __m128i a = LoadU(q + nOffset - 16), b = LoadU(q + nOffset - 32);
      const __m128i c = LoadU(q + nOffset - 48), d = LoadU(q + nOffset - 64);
      Store(q - 16, a);
      Store(q - 32, b);
      Store(q - 48, c);
      Store(q - 64, d);
    }
    for (; q - pDst >= 16; q -= 16) Store(q - 16, LoadU(q + nOffset - 16));
  }
  StoreU(pDst, vHead);
  StoreU(pEnd - 16, vTail);
}

template <size_t kElem>
int Fill(void* pDst, int nLen, const void* pElem) {
  if (int nStatus = CheckVector(pDst, nLen)) return nStatus;
  FillKernel<kElem>(static_cast<uint8_t*>(pDst), static_cast<size_t>(nLen) * kElem,
                    static_cast<const uint8_t*>(pElem));
  return eDspOk;
}

int Zero(void* pDst, int nLen, size_t nElem) {
  static const uint8_t kZero = 0;
  if (int nStatus = CheckVector(pDst, nLen)) return nStatus;
  FillKernel<1>(static_cast<uint8_t*>(pDst), static_cast<size_t>(nLen) * nElem, &kZero);
  return eDspOk;
}

int Copy(const void* pSrc, void* pDst, int nLen, size_t nElem) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  CopyKernel_8u(static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(pDst),
                static_cast<size_t>(nLen) * nElem);
  return eDspOk;
}

int Move(const void* pSrc, void* pDst, int nLen, size_t nElem) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  if (pSrc != pDst)
    MoveKernel(static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(pDst),
               static_cast<size_t>(nLen) * nElem);
  return eDspOk;
}

}  // namespace

int ippsZero_8u(uint8_t* pDst, int nLen) { return Zero(pDst, nLen, 1); }
int ippsZero_16s(Any16s* pDst, int nLen) { return Zero(pDst, nLen, 2); }
int ippsZero_32f(Any32f* pDst, int nLen) { return Zero(pDst, nLen, 4); }
int ippsZero_32fc(Any32fc* pDst, int nLen) { return Zero(pDst, nLen, 8); }
int ippsSet_16s(int16_t nVal, Any16s* pDst, int nLen) { return Fill<2>(pDst, nLen, &nVal); }
int ippsSet_32f(float fVal, Any32f* pDst, int nLen) { return Fill<4>(pDst, nLen, &fVal); }
int ippsCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen) { return Copy(pSrc, pDst, nLen, 1); }
int ippsCopy_16s(const Any16s* pSrc, Any16s* pDst, int nLen) { return Copy(pSrc, pDst, nLen, 2); }
int ippsCopy_32f(const Any32f* pSrc, Any32f* pDst, int nLen) { return Copy(pSrc, pDst, nLen, 4); }
int ippsMove_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen) { return Move(pSrc, pDst, nLen, 1); }
int ippsMove_16s(const Any16s* pSrc, Any16s* pDst, int nLen) { return Move(pSrc, pDst, nLen, 2); }
int ippsMove_32f(const Any32f* pSrc, Any32f* pDst, int nLen) { return Move(pSrc, pDst, nLen, 4); }
int ippsMove_64f(const Any64f* pSrc, Any64f* pDst, int nLen) { return Move(pSrc, pDst, nLen, 8); }
