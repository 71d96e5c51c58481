// Complex-vector operations of forms 3 and 4, two complex values per
// vector. Included by complex_sse2.cpp (form 3) and complex_sse3.cpp
// (form 4) inside namespace Zel::Dsp::Form3 / Form4 after they define, in
// an unnamed namespace:
//   __m128 LoadU(const Any32f* p)            unaligned load of four floats
//   __m128 SubAdd(__m128 a, __m128 b)       (a0 - b0, a1 + b1, a2 - b2, a3 + b3)
//
// Magnitudes, powers, the polar-to-Cartesian conversion and the
// two-frequency DFT repeat the generic form's double-precision steps lane by
// lane and so give its results bit for bit; products are formed in single
// precision and may differ from the generic ones in the last bit, and the
// phase of the Cartesian-to-polar conversion comes from a single-precision
// polynomial within a few units in the last place of the generic one.

namespace {

inline __m128 SignMask() { return _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN)); }
// The sign bits of the imaginary lanes (1 and 3).
inline __m128 ImagSignMask() { return _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0)); }
inline void StoreU(Any32f* p, __m128 v) { _mm_storeu_ps(p, v); }
// The interleaved floats of a complex vector (its real part first).
inline Any32f* Floats(Any32fc* p) { return reinterpret_cast<Any32f*>(p); }
inline const Any32f* Floats(const Any32fc* p) { return reinterpret_cast<const Any32f*>(p); }

float FlipSign(float f) {
  uint32_t n;
  __builtin_memcpy(&n, &f, 4);
  n ^= 0x80000000u;
  __builtin_memcpy(&f, &n, 4);
  return f;
}

// (a0 a1)(b0 b1) for the two complex values in each vector.
inline __m128 MulPairs(__m128 a, __m128 b) {
  const __m128 bRe = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128 bIm = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128 aSwap = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
  return SubAdd(_mm_mul_ps(a, bRe), _mm_mul_ps(aSwap, bIm));
}

// The same product for one value, in the same single-precision steps.
inline TComplex32f MulOne(TComplex32f a, TComplex32f b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

// re^2 + im^2 in double precision for the two complex values of v.
inline __m128d SquaredNorms(__m128 v) {
  const __m128d lo = _mm_cvtps_pd(v), hi = _mm_cvtps_pd(_mm_movehl_ps(v, v));
  const __m128d sqLo = _mm_mul_pd(lo, lo), sqHi = _mm_mul_pd(hi, hi);
  return _mm_add_pd(_mm_unpacklo_pd(sqLo, sqHi), _mm_unpackhi_pd(sqLo, sqHi));
}

inline __m128d SquaredNormOne(const Any32fc* p) {
  const __m128d c = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  const __m128d sq = _mm_mul_pd(c, c);
  return _mm_add_sd(sq, _mm_unpackhi_pd(sq, sq));
}

// Applies fn (double vector to double vector) to the squared norms and
// stores the results rounded to single precision.
template <typename TFn>
void NormKernel(const Any32fc* pSrc, Any32f* pDst, int nLen, TFn fn) {
  int n = 0;
  for (; n + 4 <= nLen; n += 4) {
    const __m128 a = _mm_cvtpd_ps(fn(SquaredNorms(LoadU(Floats(pSrc + n)))));
    const __m128 b = _mm_cvtpd_ps(fn(SquaredNorms(LoadU(Floats(pSrc + n + 2)))));
    StoreU(pDst + n, _mm_movelh_ps(a, b));
  }
  for (; n < nLen; ++n) StoreSs(pDst + n, _mm_cvtpd_ps(fn(SquaredNormOne(pSrc + n))));
}

// sin x on [-pi/2, pi/2] for four floats: the generic form's polynomial in
// double precision, lane by lane.
inline __m128d SinPoly2(__m128d x) {
  const __m128d x2 = _mm_mul_pd(x, x);
  __m128d p = _mm_add_pd(_mm_set1_pd(-0.00019820663968799938),
                         _mm_mul_pd(x2, _mm_set1_pd(2.630033909762885e-06)));
  p = _mm_add_pd(_mm_set1_pd(0.008333215738643764), _mm_mul_pd(x2, p));
  p = _mm_add_pd(_mm_set1_pd(-0.16666665094466732), _mm_mul_pd(x2, p));
  return _mm_add_pd(x, _mm_mul_pd(_mm_mul_pd(x, x2), p));
}
inline __m128 SinPoly4(__m128 x) {
  const __m128 lo = _mm_cvtpd_ps(SinPoly2(_mm_cvtps_pd(x)));
  const __m128 hi = _mm_cvtpd_ps(SinPoly2(_mm_cvtps_pd(_mm_movehl_ps(x, x))));
  return _mm_movelh_ps(lo, hi);
}

// Four elements of a polar-to-Cartesian pair run; see the generic form.
void PolarToCart4(const Any32f* pMagn, const Any32f* pPhase, Any32fc* pDst) {
  const float kPi = 3.14159265358979323846f;
  const __m128 vPi = _mm_set1_ps(kPi), vHalfPi = _mm_set1_ps(kPi / 2);
  const __m128 vSign = SignMask();
  const __m128 p = LoadU(pPhase), m = LoadU(pMagn);
  const __m128i k = _mm_cvttps_epi32(_mm_mul_ps(p, _mm_set1_ps(static_cast<float>(1 / 3.14159265358979323846))));
  const __m128 r = _mm_sub_ps(p, _mm_mul_ps(_mm_cvtepi32_ps(k), vPi));
  const __m128 s = _mm_or_ps(_mm_set1_ps(1.f), _mm_and_ps(p, vSign));
  const __m128 big = _mm_cmpgt_ps(_mm_andnot_ps(vSign, r), vHalfPi);
  const __m128 tBig = _mm_sub_ps(_mm_mul_ps(s, vPi), r);
  const __m128 t = _mm_or_ps(_mm_and_ps(big, tBig), _mm_andnot_ps(big, r));
  const __m128 kOdd = _mm_castsi128_ps(_mm_slli_epi32(k, 31));
  const __m128 vSin = _mm_xor_ps(SinPoly4(t), kOdd);
  const __m128 vCosArg = _mm_andnot_ps(vSign, _mm_sub_ps(_mm_mul_ps(s, vHalfPi), t));
  const __m128 vCos = _mm_xor_ps(SinPoly4(vCosArg), kOdd);
  const __m128 re = _mm_xor_ps(_mm_mul_ps(m, vCos), _mm_and_ps(big, vSign));
  const __m128 im = _mm_mul_ps(m, vSin);
  StoreU(Floats(pDst), _mm_unpacklo_ps(re, im));
  StoreU(Floats(pDst + 2), _mm_unpackhi_ps(re, im));
}

// atan2(y, x) for four lanes in single precision, with atan2's results for
// zeros, infinities and not-a-number. The angle of the smaller magnitude
// over the larger (0 .. 1) is reduced to |z| <= tan(pi/8), where an odd
// polynomial of degree 11 holds it within 3e-9 relative; octant, half-plane
// and sign are then restored.
inline __m128 Atan2Poly4(__m128 y, __m128 x) {
  const __m128 vSign = SignMask();
  const __m128 vOne = _mm_set1_ps(1.f);
  const __m128 ax = _mm_andnot_ps(vSign, x), ay = _mm_andnot_ps(vSign, y);
  const __m128 mn = _mm_min_ps(ax, ay), mx = _mm_max_ps(ax, ay);
  __m128 t = _mm_div_ps(mn, mx);
  // Both zero (0 / 0): ratio 0; both infinite (inf / inf): ratio 1.
  t = _mm_andnot_ps(_mm_cmpeq_ps(mx, _mm_setzero_ps()), t);
  const __m128 vInf = _mm_set1_ps(__builtin_inff());
  const __m128 bothInf = _mm_and_ps(_mm_cmpeq_ps(ax, vInf), _mm_cmpeq_ps(ay, vInf));
  t = _mm_or_ps(_mm_andnot_ps(bothInf, t), _mm_and_ps(bothInf, vOne));
  // Above tan(pi/8): atan t = pi/4 + atan((t - 1) / (t + 1)).
  const __m128 big = _mm_cmpgt_ps(t, _mm_set1_ps(0.41421356f));
  const __m128 z = _mm_or_ps(_mm_andnot_ps(big, t), _mm_and_ps(big, _mm_div_ps(_mm_sub_ps(t, vOne), _mm_add_ps(t, vOne))));
  const __m128 u = _mm_mul_ps(z, z);
  __m128 p = _mm_add_ps(_mm_set1_ps(1.074630014e-01f), _mm_mul_ps(u, _mm_set1_ps(-6.459380659e-02f)));
  p = _mm_add_ps(_mm_set1_ps(-1.426423277e-01f), _mm_mul_ps(u, p));
  p = _mm_add_ps(_mm_set1_ps(1.999955009e-01f), _mm_mul_ps(u, p));
  p = _mm_add_ps(_mm_set1_ps(-3.333333181e-01f), _mm_mul_ps(u, p));
  __m128 a = _mm_add_ps(z, _mm_mul_ps(_mm_mul_ps(z, u), p));
  a = _mm_add_ps(a, _mm_and_ps(big, _mm_set1_ps(0.785398163f)));
  // The larger magnitude in y: pi/2 - a; x negative (its sign bit): pi - a.
  const __m128 steep = _mm_cmpgt_ps(ay, ax);
  a = _mm_or_ps(_mm_andnot_ps(steep, a), _mm_and_ps(steep, _mm_sub_ps(_mm_set1_ps(1.570796327f), a)));
  const __m128 left = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(x), 31));
  a = _mm_or_ps(_mm_andnot_ps(left, a), _mm_and_ps(left, _mm_sub_ps(_mm_set1_ps(3.141592654f), a)));
  // a is not negative here: it takes y's sign. A not-a-number in either
  // input gives one.
  a = _mm_or_ps(a, _mm_and_ps(y, vSign));
  const __m128 nan = _mm_cmpunord_ps(x, y);
  return _mm_or_ps(_mm_andnot_ps(nan, a), _mm_and_ps(nan, _mm_add_ps(x, y)));
}

// The phases of four complex values.
inline __m128 Phase4(const Any32fc* pSrc) {
  const __m128 v0 = LoadU(Floats(pSrc)), v1 = LoadU(Floats(pSrc + 2));
  const __m128 re = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 im = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
  return Atan2Poly4(im, re);
}

int Phase_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  int n = 0;
  for (; n + 4 <= nLen; n += 4) StoreU(pDst + n, Phase4(pSrc + n));
  if (n < nLen) {
    // The last one to three values, padded to four lanes.
    TComplex32f ac[4] = {};
    for (int i = n; i < nLen; ++i) ac[i - n] = LoadAny(pSrc, i);
    float af[4];
    _mm_storeu_ps(af, Phase4(ac));
    for (int i = n; i < nLen; ++i) pDst[i] = af[i - n];
  }
  return eDspOk;
}

}  // namespace

void ConjFlipKernel_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen) {
  const __m128 vSign = ImagSignMask();
  int n = 0;
  for (; n + 2 <= nLen; n += 2) {
    const __m128 v = LoadU(Floats(pSrc + nLen - 2 - n));
    StoreU(Floats(pDst + n), _mm_xor_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)), vSign));
  }
  if (n < nLen) {
    const TComplex32f c = LoadAny(pSrc, 0);
    StoreAny(pDst, n, TComplex32f{c.re, FlipSign(c.im)});
  }
}

int ippsConjFlip_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  ConjFlipKernel_32fc(pSrc, pDst, nLen);
  return eDspOk;
}

int ippsConj_32fc(const Any32fc* pSrc, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  const __m128 vSign = ImagSignMask();
  int n = 0;
  for (; n + 2 <= nLen; n += 2) StoreU(Floats(pDst + n), _mm_xor_ps(LoadU(Floats(pSrc + n)), vSign));
  if (n < nLen) {
    const TComplex32f c = LoadAny(pSrc, n);
    StoreAny(pDst, n, TComplex32f{c.re, FlipSign(c.im)});
  }
  return eDspOk;
}

int ippsConj_32fc_I(Any32fc* pSrcDst, int nLen) { return ippsConj_32fc(pSrcDst, pSrcDst, nLen); }

int ippsMul_32fc(const Any32fc* pSrc1, const Any32fc* pSrc2, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc1, pSrc2, pDst, nLen)) return nStatus;
  int n = 0;
  for (; n + 4 <= nLen; n += 4) {
    const __m128 a = MulPairs(LoadU(Floats(pSrc1 + n)), LoadU(Floats(pSrc2 + n)));
    const __m128 b = MulPairs(LoadU(Floats(pSrc1 + n + 2)), LoadU(Floats(pSrc2 + n + 2)));
    StoreU(Floats(pDst + n), a);
    StoreU(Floats(pDst + n + 2), b);
  }
  for (; n < nLen; ++n) StoreAny(pDst, n, MulOne(LoadAny(pSrc1, n), LoadAny(pSrc2, n)));
  return eDspOk;
}

int ippsMul_32fc_I(const Any32fc* pSrc, Any32fc* pSrcDst, int nLen) {
  return ippsMul_32fc(pSrc, pSrcDst, pSrcDst, nLen);
}

int ippsMagnitude_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  NormKernel(pSrc, pDst, nLen, [](__m128d d) { return _mm_sqrt_pd(d); });
  return eDspOk;
}

int ippsPowerSpectr_32fc(const Any32fc* pSrc, Any32f* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrc, pDst, nLen)) return nStatus;
  NormKernel(pSrc, pDst, nLen, [](__m128d d) { return d; });
  return eDspOk;
}

int ippsCartToPolar_32fc(const Any32fc* pSrc, Any32f* pDstMagn, Any32f* pDstPhase, int nLen) {
  const int nMagn = ippsMagnitude_32fc(pSrc, pDstMagn, nLen);
  const int nPhase = Phase_32fc(pSrc, pDstPhase, nLen);
  return nMagn != eDspOk ? nMagn : nPhase;
}

int ippsPolarToCart_32fc(const Any32f* pSrcMagn, const Any32f* pSrcPhase, Any32fc* pDst, int nLen) {
  if (int nStatus = CheckVectors(pSrcMagn, pSrcPhase, pDst, nLen)) return nStatus;
  const int nPaired = nLen & ~1;
  int n = 0;
  for (; n + 4 <= nPaired; n += 4) PolarToCart4(pSrcMagn + n, pSrcPhase + n, pDst + n);
  if (n < nPaired) {
    // The last pair, padded to four lanes.
    float afMagn[4] = {pSrcMagn[n], pSrcMagn[n + 1], 0, 0};
    float afPhase[4] = {pSrcPhase[n], pSrcPhase[n + 1], 0, 0};
    TComplex32f ac[4];
    PolarToCart4(afMagn, afPhase, ac);
    StoreAny(pDst, n, ac[0]);
    StoreAny(pDst, n + 1, ac[1]);
  }
  if (nPaired < nLen) StoreAny(pDst, nPaired, Form1::PolarToCartLibm(pSrcMagn[nPaired], pSrcPhase[nPaired]));
  return eDspOk;
}

int ippsRealToCplx_32f(const Any32f* pSrcRe, const Any32f* pSrcIm, Any32fc* pDst, int nLen) {
  if (!pDst) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  if (!pSrcRe && !pSrcIm) return eDspErrNullPtr;
  int n = 0;
  for (; n + 4 <= nLen; n += 4) {
    const __m128 re = pSrcRe ? LoadU(pSrcRe + n) : _mm_setzero_ps();
    const __m128 im = pSrcIm ? LoadU(pSrcIm + n) : _mm_setzero_ps();
    StoreU(Floats(pDst + n), _mm_unpacklo_ps(re, im));
    StoreU(Floats(pDst + n + 2), _mm_unpackhi_ps(re, im));
  }
  for (; n < nLen; ++n) StoreAny(pDst, n, TComplex32f{pSrcRe ? pSrcRe[n] : 0.f, pSrcIm ? pSrcIm[n] : 0.f});
  return eDspOk;
}

// Both frequencies run side by side, each complex accumulator one vector
// of two doubles: Y = x + co * Y + (sn, -sn) * swap(Y), the generic form's
// operations in its order.
int ippsGoertzTwo_32fc(const Any32fc* pSrc, int nLen, TComplex32f aResult[2],
                       const float rFreq[2]) {
  if (int nStatus = Form1::CheckGoertzTwo(pSrc, nLen, aResult, rFreq)) return nStatus;
  double co0, sn0, co1, sn1;
  Form1::GoertzCoefficients(rFreq[0], co0, sn0);
  Form1::GoertzCoefficients(rFreq[1], co1, sn1);
  const __m128d vCo0 = _mm_set1_pd(co0), vSn0 = _mm_set_pd(-sn0, sn0);
  const __m128d vCo1 = _mm_set1_pd(co1), vSn1 = _mm_set_pd(-sn1, sn1);
  __m128d y0 = _mm_setzero_pd(), y1 = _mm_setzero_pd();
  for (int n = nLen - 1; n >= 0; --n) {
    const __m128d x = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pSrc + n))));
    const __m128d s0 = _mm_shuffle_pd(y0, y0, 1), s1 = _mm_shuffle_pd(y1, y1, 1);
    y0 = _mm_add_pd(_mm_add_pd(x, _mm_mul_pd(vCo0, y0)), _mm_mul_pd(vSn0, s0));
    y1 = _mm_add_pd(_mm_add_pd(x, _mm_mul_pd(vCo1, y1)), _mm_mul_pd(vSn1, s1));
  }
  _mm_storeu_ps(Floats(aResult), _mm_movelh_ps(_mm_cvtpd_ps(y0), _mm_cvtpd_ps(y1)));
  return eDspOk;
}
