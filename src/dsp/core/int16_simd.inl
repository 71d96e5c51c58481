// 16-bit vector arithmetic and reductions of forms 3 and 4, eight samples
// per vector. Included by int16_sse2.cpp (form 3) and int16_sse3.cpp
// (form 4) inside their form's namespace after they define, in an unnamed
// namespace,
//   __m128i LoadU(const void* p)   unaligned 16-byte load.
// What is left over after the whole vectors goes to the generic form, so
// every result is the generic one bit for bit.

namespace {

inline void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Runs op over whole vectors of eight samples (sixteen per step while it
// can) and returns how many samples it did. Each step loads before it
// stores, so a destination may be one of the sources.
template <typename TOp>
int Map1(const Any16s* pA, Any16s* pD, int n, TOp op) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = op(LoadU(pA + i)), y = op(LoadU(pA + i + 8));
    StoreU(pD + i, x);
    StoreU(pD + i + 8, y);
  }
  if (i + 8 <= n) {
    StoreU(pD + i, op(LoadU(pA + i)));
    i += 8;
  }
  return i;
}

template <typename TOp>
int Map2(const Any16s* pA, const Any16s* pB, Any16s* pD, int n, TOp op) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = op(LoadU(pA + i), LoadU(pB + i));
    const __m128i y = op(LoadU(pA + i + 8), LoadU(pB + i + 8));
    StoreU(pD + i, x);
    StoreU(pD + i + 8, y);
  }
  if (i + 8 <= n) {
    StoreU(pD + i, op(LoadU(pA + i), LoadU(pB + i)));
    i += 8;
  }
  return i;
}

inline __m128i SignOf16(__m128i x) { return _mm_srai_epi16(x, 15); }
inline __m128i WidenLo(__m128i x) { return _mm_unpacklo_epi16(x, SignOf16(x)); }
inline __m128i WidenHi(__m128i x) { return _mm_unpackhi_epi16(x, SignOf16(x)); }

// The exact 32-bit products k * x of eight samples, low and high halves.
inline void Products(__m128i x, __m128i k, __m128i& lo, __m128i& hi) {
  const __m128i pl = _mm_mullo_epi16(x, k), ph = _mm_mulhi_epi16(x, k);
  lo = _mm_unpacklo_epi16(pl, ph);
  hi = _mm_unpackhi_epi16(pl, ph);
}

// t * 2^-s rounded to nearest, ties to even, for 32-bit lanes, s >= 1.
inline __m128i RoundShift32(__m128i t, int s) {
  const __m128i vCount = _mm_cvtsi32_si128(s);
  const __m128i vOdd = _mm_and_si128(_mm_sra_epi32(t, vCount), _mm_set1_epi32(1));
  const __m128i vBias = _mm_add_epi32(_mm_set1_epi32((1 << (s - 1)) - 1), vOdd);
  return _mm_sra_epi32(_mm_add_epi32(t, vBias), vCount);
}

inline int16_t HorizontalMin(__m128i v) {
  v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}
inline int16_t HorizontalMax(__m128i v) {
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}

// The smallest and (or) the largest sample, sixteen per step in two
// accumulators each.
template <bool kMin, bool kMax>
void MinMax(const Any16s* p, int n, int16_t& nMin, int16_t& nMax) {
  __m128i vMin0 = _mm_set1_epi16(p[0]), vMin1 = vMin0, vMax0 = vMin0, vMax1 = vMin0;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = LoadU(p + i), y = LoadU(p + i + 8);
    if (kMin) vMin0 = _mm_min_epi16(vMin0, x), vMin1 = _mm_min_epi16(vMin1, y);
    if (kMax) vMax0 = _mm_max_epi16(vMax0, x), vMax1 = _mm_max_epi16(vMax1, y);
  }
  if (i + 8 <= n) {
    const __m128i x = LoadU(p + i);
    if (kMin) vMin0 = _mm_min_epi16(vMin0, x);
    if (kMax) vMax0 = _mm_max_epi16(vMax0, x);
    i += 8;
  }
  nMin = HorizontalMin(_mm_min_epi16(vMin0, vMin1));
  nMax = HorizontalMax(_mm_max_epi16(vMax0, vMax1));
  for (; i < n; ++i) {
    if (p[i] < nMin) nMin = p[i];
    if (p[i] > nMax) nMax = p[i];
  }
}

int64_t Sum64(__m128i v) {
  alignas(16) int32_t an[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(an), v);
  return int64_t{an[0]} + an[1] + an[2] + an[3];
}

}  // namespace

int ippsAdd_16s_I(const Any16s* pSrc, Any16s* pSrcDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pSrcDst, nLen)) return nStatus;
  const int i = Map2(pSrc, pSrcDst, pSrcDst, nLen, [](__m128i a, __m128i d) { return _mm_adds_epi16(a, d); });
  return i < nLen ? Form1::ippsAdd_16s_I(pSrc + i, pSrcDst + i, nLen - i) : eDspOk;
}

int Add_16s(const Any16s* pSrc1, const Any16s* pSrc2, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  const int i = Map2(pSrc1, pSrc2, pDst, nLen, [](__m128i a, __m128i b) { return _mm_adds_epi16(a, b); });
  return i < nLen ? Form1::Add_16s(pSrc1 + i, pSrc2 + i, pDst + i, nLen - i) : eDspOk;
}

int ippsAdd_16s_ISfs(const Any16s* pSrc, Any16s* pSrcDst, int nLen, int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc, pSrcDst, nLen)) return nStatus;
  const int s = nScaleFactor;
  int i;
  if (s > 16) {
    return ippsZero_16s(pSrcDst, nLen);
  } else if (s == 0) {
    i = Map2(pSrc, pSrcDst, pSrcDst, nLen, [](__m128i a, __m128i d) { return _mm_adds_epi16(a, d); });
  } else if (s == 1) {
    // (a + d) / 2 without widening: the floor is (a >> 1) + (d >> 1) +
    // (a & d & 1), and a remainder of one half (a, d of different parity)
    // rounds an odd floor up to the even neighbour.
    i = Map2(pSrc, pSrcDst, pSrcDst, nLen, [](__m128i a, __m128i d) {
      const __m128i vOne = _mm_set1_epi16(1);
      const __m128i vFloor = _mm_add_epi16(_mm_add_epi16(_mm_srai_epi16(a, 1), _mm_srai_epi16(d, 1)),
                                           _mm_and_si128(_mm_and_si128(a, d), vOne));
      const __m128i vHalf = _mm_xor_si128(a, d);
      return _mm_add_epi16(vFloor, _mm_and_si128(_mm_and_si128(vHalf, vFloor), vOne));
    });
  } else if (s > 0) {
    i = Map2(pSrc, pSrcDst, pSrcDst, nLen, [s](__m128i a, __m128i d) {
      const __m128i lo = RoundShift32(_mm_add_epi32(WidenLo(a), WidenLo(d)), s);
      const __m128i hi = RoundShift32(_mm_add_epi32(WidenHi(a), WidenHi(d)), s);
      return _mm_packs_epi32(lo, hi);
    });
  } else {
    // A shift up by 15 already saturates every non-zero sum.
    const __m128i vCount = _mm_cvtsi32_si128(s < -15 ? 15 : -s);
    i = Map2(pSrc, pSrcDst, pSrcDst, nLen, [vCount](__m128i a, __m128i d) {
      const __m128i lo = _mm_sll_epi32(_mm_add_epi32(WidenLo(a), WidenLo(d)), vCount);
      const __m128i hi = _mm_sll_epi32(_mm_add_epi32(WidenHi(a), WidenHi(d)), vCount);
      return _mm_packs_epi32(lo, hi);
    });
  }
  return i < nLen ? Form1::ippsAdd_16s_ISfs(pSrc + i, pSrcDst + i, nLen - i, s) : eDspOk;
}

int ippsSub_16s(const Any16s* pSrc1, const Any16s* pSrc2, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  const int i = Map2(pSrc1, pSrc2, pDst, nLen, [](__m128i a, __m128i b) { return _mm_subs_epi16(b, a); });
  return i < nLen ? Form1::ippsSub_16s(pSrc1 + i, pSrc2 + i, pDst + i, nLen - i) : eDspOk;
}

int ippsSub_16s_I(const Any16s* pSrc, Any16s* pSrcDst, int nLen) {
  return ippsSub_16s(pSrc, pSrcDst, pSrcDst, nLen);
}

int ippsAddC_16s_I(int nVal, Any16s* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  const int16_t k = static_cast<int16_t>(nVal);
  if (k == 0) return eDspOk;
  const __m128i vK = _mm_set1_epi16(k);
  const int i = Map1(pSrcDst, pSrcDst, nLen, [vK](__m128i d) { return _mm_adds_epi16(d, vK); });
  return i < nLen ? Form1::ippsAddC_16s_I(nVal, pSrcDst + i, nLen - i) : eDspOk;
}

int ippsMulC_16s_I(int nVal, Any16s* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  const int16_t k = static_cast<int16_t>(nVal);
  if (k == 1) return eDspOk;
  if (k == 0) return ippsZero_16s(pSrcDst, nLen);
  const __m128i vK = _mm_set1_epi16(k);
  const int i = Map1(pSrcDst, pSrcDst, nLen, [vK](__m128i d) {
    __m128i lo, hi;
    Products(d, vK, lo, hi);
    return _mm_packs_epi32(lo, hi);
  });
  return i < nLen ? Form1::ippsMulC_16s_I(nVal, pSrcDst + i, nLen - i) : eDspOk;
}

int Abs_16s(const Any16s* pSrc, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const int i = Map1(pSrc, pDst, nLen, [](__m128i x) {
    return _mm_max_epi16(x, _mm_subs_epi16(_mm_setzero_si128(), x));  // -(-32768) saturates
  });
  return i < nLen ? Form1::Abs_16s(pSrc + i, pDst + i, nLen - i) : eDspOk;
}

int ippsAbs_16s_I(Any16s* pSrcDst, int nLen) { return Abs_16s(pSrcDst, pSrcDst, nLen); }

int ippsLShiftC_16s(const Any16s* pSrc, int nShift, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  if (nShift < 0) return eDspErrShift;
  if (nShift >= 16) return ippsZero_16s(pDst, nLen);
  const __m128i vCount = _mm_cvtsi32_si128(nShift);
  const int i = Map1(pSrc, pDst, nLen, [vCount](__m128i x) { return _mm_sll_epi16(x, vCount); });
  return i < nLen ? Form1::ippsLShiftC_16s(pSrc + i, nShift, pDst + i, nLen - i) : eDspOk;
}

int ippsLShiftC_16s_I(int nShift, Any16s* pSrcDst, int nLen) {
  return ippsLShiftC_16s(pSrcDst, nShift, pSrcDst, nLen);
}

int ippsRShiftC_16s(const Any16s* pSrc, int nShift, Any16s* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  if (nShift < 0) return eDspErrShift;
  const __m128i vCount = _mm_cvtsi32_si128(nShift > 15 ? 15 : nShift);
  const int i = Map1(pSrc, pDst, nLen, [vCount](__m128i x) { return _mm_sra_epi16(x, vCount); });
  return i < nLen ? Form1::ippsRShiftC_16s(pSrc + i, nShift, pDst + i, nLen - i) : eDspOk;
}

int ippsRShiftC_16s_I(int nShift, Any16s* pSrcDst, int nLen) {
  return ippsRShiftC_16s(pSrcDst, nShift, pSrcDst, nLen);
}

int RShiftC_32s_I(int nShift, Any32s* pSrcDst, int nLen) {
  if (int nStatus = CheckVector(pSrcDst, nLen)) return nStatus;
  if (nShift < 0) return eDspErrShift;
  const __m128i vCount = _mm_cvtsi32_si128(nShift > 31 ? 31 : nShift);
  int i = 0;
  for (; i + 4 <= nLen; i += 4) StoreU(pSrcDst + i, _mm_sra_epi32(LoadU(pSrcDst + i), vCount));
  return i < nLen ? Form1::RShiftC_32s_I(nShift, pSrcDst + i, nLen - i) : eDspOk;
}

// Pairs of samples summed into 32-bit lanes, blocks of at most 65536
// samples (no lane can overflow), each block's total carried into 64 bits.
int ippsSum_16s32s_Sfs(const Any16s* pSrc, int nLen, Any32s* pSum, int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc, pSum, nLen)) return nStatus;
  const __m128i vOnes = _mm_set1_epi16(1);
  int64_t nTotal = 0;
  int i = 0;
  while (i + 8 <= nLen) {
    const int nBlockEnd = (nLen - i > 65536 ? i + 65536 : nLen) - 7;
    __m128i vAcc = _mm_setzero_si128();
    for (; i < nBlockEnd; i += 8) vAcc = _mm_add_epi32(vAcc, _mm_madd_epi16(LoadU(pSrc + i), vOnes));
    nTotal += Sum64(vAcc);
  }
  for (; i < nLen; ++i) nTotal += pSrc[i];
  *pSum = Form1::ScaleSum64(nTotal, nScaleFactor);
  return eDspOk;
}

// Each 32-bit lane holds a[i]b[i] + a[i+1]b[i+1]; only two products of
// -32768 * -32768 overflow it, wrapping 2^31 to -2^31. Taking 1 from every
// lane before widening makes that value 2^31 - 1, exact; the ones taken
// are added back at the end.
int ippsDotProd_16s32s_Sfs(const Any16s* pSrc1, const Any16s* pSrc2, int nLen, Any32s* pDotProd,
                           int nScaleFactor) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDotProd, nLen)) return nStatus;
  const __m128i vOne = _mm_set1_epi32(1);
  __m128i vAcc = _mm_setzero_si128();  // two 64-bit lanes
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    const __m128i v = _mm_sub_epi32(_mm_madd_epi16(LoadU(pSrc1 + i), LoadU(pSrc2 + i)), vOne);
    const __m128i vSign = _mm_srai_epi32(v, 31);
    vAcc = _mm_add_epi64(vAcc, _mm_unpacklo_epi32(v, vSign));
    vAcc = _mm_add_epi64(vAcc, _mm_unpackhi_epi32(v, vSign));
  }
  alignas(16) int64_t an[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(an), vAcc);
  int64_t nTotal = an[0] + an[1] + int64_t{i / 2};  // four lanes of 1 per eight samples
  for (; i < nLen; ++i) nTotal += static_cast<int32_t>(pSrc1[i]) * pSrc2[i];
  const int s = nScaleFactor > 31 ? 31 : (nScaleFactor < -31 ? -31 : nScaleFactor);
  *pDotProd = Form1::ScaleSum64(nTotal, s);
  return eDspOk;
}

int ippsMin_16s(const Any16s* pSrc, int nLen, Any16s* pMin) {
  if (int nStatus = CheckVectors(pSrc, pMin, nLen)) return nStatus;
  int16_t nMax;
  MinMax<true, false>(pSrc, nLen, *pMin, nMax);
  return eDspOk;
}

int ippsMax_16s(const Any16s* pSrc, int nLen, Any16s* pMax) {
  if (int nStatus = CheckVectors(pSrc, pMax, nLen)) return nStatus;
  int16_t nMin;
  MinMax<false, true>(pSrc, nLen, nMin, *pMax);
  return eDspOk;
}

// The larger of the maximum and the negated minimum, -32768 giving 32767.
int ippsMaxAbs_16s(const Any16s* pSrc, int nLen, Any16s* pMaxAbs) {
  if (int nStatus = CheckVectors(pSrc, pMaxAbs, nLen)) return nStatus;
  int16_t nMin, nMax;
  MinMax<true, true>(pSrc, nLen, nMin, nMax);
  const int nNegMin = nMin == INT16_MIN ? INT16_MAX : -nMin;
  const int nAbsMax = nMax < 0 ? -nMax : nMax;
  *pMaxAbs = static_cast<int16_t>(nNegMin > nAbsMax ? nNegMin : nAbsMax);
  return eDspOk;
}

// The minimum first, then the first position that holds it.
int MinIndex_16s(const Any16s* pSrc, int nLen, Any16s* pMin, int* pIndex) {
  if (int nStatus = CheckVectors(pSrc, pMin, nLen)) return nStatus;
  int16_t nMin, nMax;
  MinMax<true, false>(pSrc, nLen, nMin, nMax);
  *pMin = nMin;
  if (!pIndex) return eDspOk;
  const __m128i vMin = _mm_set1_epi16(nMin);
  int i = 0;
  for (; i + 8 <= nLen; i += 8) {
    const int nMask = _mm_movemask_epi8(_mm_cmpeq_epi16(LoadU(pSrc + i), vMin));
    if (nMask) {
      *pIndex = i + __builtin_ctz(static_cast<unsigned>(nMask)) / 2;
      return eDspOk;
    }
  }
  while (pSrc[i] != nMin) ++i;
  *pIndex = i;
  return eDspOk;
}
