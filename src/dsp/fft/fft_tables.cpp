#include "dsp/fft/fft_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Zel::Dsp::Fft {

namespace {

// Per core order m = 11..30: the column order of the row/column split of
// forms 1 and 2 (0: the blocked path).
constexpr int kColumnOrder12[20] = {0, 0, 5, 6, 7, 8, 8, 8, 10, 10,
                                    10, 10, 8, 8, 10, 10, 10, 10, 10, 10};

// Forms 3 and 4, per m from the first order of their large-size path to 21;
// from 22 on the last entry holds.
constexpr int kColumnOrder3[6] = {4, 4, 4, 5, 6, 6};  // m = 16..21, then 8
constexpr int kStripOrder3[6] = {9, 10, 10, 13, 13, 13};  // then 14
constexpr int kColumnOrder4[5] = {3, 4, 4, 4, 5};  // m = 17..21, then 8
constexpr int kStripOrder4[5] = {9, 10, 10, 10, 13};  // then 15

float* AllocFloats(int64_t nCount) {
  return static_cast<float*>(AllocBytes(nCount * int64_t(sizeof(float))));
}

// Radix-4 blocks or pass sections, as the form's passes read them.
float* MakeDirectTwiddles(int nForm, int o, const float* pSine, int s) {
  return nForm == 1 ? MakeRadix4Twiddles(o, pSine, s) : MakePassTwiddles(o, pSine, s);
}

// Cross factors of a split level of forms 1 and 2: per group of four
// columns k1, per row r, W_{2^p}^(rev_t(r) k1) for the four columns;
// interleaved (form 1) or one planar quad (form 2).
float* MakeCrossTwiddles(int nForm, int p, int t, const float* pSine, int s) {
  float* pTable = AllocFloats(int64_t(2) << p);
  if (!pTable) return nullptr;
  const int64_t nRows = int64_t(1) << t;
  const int64_t nCols = int64_t(1) << (p - t);
  float* pOut = pTable;
  for (int64_t g = 0; g < nCols / 4; ++g) {
    for (int64_t r = 0; r < nRows; ++r, pOut += 8) {
      const int64_t nRev = ReverseBits(uint32_t(r), t);
      for (int c = 0; c < 4; ++c) {
        const TComplex32f w = Factor(pSine, s, p, nRev * (4 * g + c));
        if (nForm == 1) {
          pOut[2 * c] = w.re;
          pOut[2 * c + 1] = w.im;
        } else {
          pOut[c] = w.re;
          pOut[4 + c] = w.im;
        }
      }
    }
  }
  return pTable;
}

// nLanes lanes of factors W_{2^o}^(r x_j), x_j = x + j: real parts, then
// imaginary parts.
float* PutLanes(float* pOut, int nLanes, const float* pSine, int s, int o, int64_t r, int64_t x) {
  for (int j = 0; j < nLanes; ++j) {
    const TComplex32f w = Factor(pSine, s, o, r * (x + j));
    pOut[j] = w.re;
    pOut[nLanes + j] = w.im;
  }
  return pOut + 2 * nLanes;
}

float* PutQuad(float* pOut, const float* pSine, int s, int o, int64_t r, int64_t x) {
  return PutLanes(pOut, 4, pSine, s, o, r, x);
}

// Cross factors of a split level of forms 3 and 4: the factor records of
// the column passes, strip after strip and pass after pass, in the order
// the strips read them.
float* MakeStripTwiddles(int p, int t, int u, const float* pSine, int s) {
  float* pTable = AllocFloats(int64_t(2) << p);
  if (!pTable) return nullptr;
  const int64_t nRows = int64_t(1) << t;
  const int64_t a = int64_t(1) << (p - t);
  const int64_t c = int64_t(1) << (u - t);
  float* pOut = pTable;
  for (int64_t sigma = 0; sigma < a; sigma += c) {
    int i = p - t + 2;
    for (int64_t L = 1; 4 * L <= nRows; L *= 4, i += 2) {
      for (int64_t k = 0; k < L; ++k) {
        for (int64_t tau = 0; tau < c; tau += 4) {
          for (int r = 1; r <= 3; ++r) pOut = PutQuad(pOut, pSine, s, i, r, sigma + k * a + tau);
        }
      }
    }
    if (t % 2) {
      for (int64_t k = 0; k < nRows / 2; ++k) {
        for (int64_t tau = 0; tau < c; tau += 4) pOut = PutQuad(pOut, pSine, s, p, 1, sigma + k * a + tau);
      }
    }
  }
  return pTable;
}

// One split level of core order p at depth d: the rows' tables first (or
// the next level), then the level's own; raises *pNeed to the level's work.
int InitSplitLevel(int nForm, TFftSpec& spec, int p, const float* pSine, int s, int d,
                   int64_t* pNeed) {
  const int t = ColumnOrder(nForm, p);
  const int nRowOrder = p - t;
  if (nForm <= 2) {
    if (nRowOrder <= 10) {
      if (!(spec.twiddles = MakeDirectTwiddles(nForm, nRowOrder, pSine, s))) return eDspErrNoMemory;
    } else if (ColumnOrder(nForm, nRowOrder) != 0) {
      const int nStatus = InitSplitLevel(nForm, spec, nRowOrder, pSine, s, d + 1, pNeed);
      if (nStatus != eDspOk) return nStatus;
    } else {
      spec.quarterTwiddles = nForm == 1 ? MakeQuarterTwiddles(nRowOrder, pSine, s)
                                        : MakeQuarterSections(nRowOrder, pSine, s);
      if (!spec.quarterTwiddles) return eDspErrNoMemory;
      if (!(spec.twiddles = MakeDirectTwiddles(nForm, 10, pSine, s))) return eDspErrNoMemory;
    }
    if (!(spec.levelTwiddles[d] = MakeDirectTwiddles(nForm, t, pSine, s))) return eDspErrNoMemory;
    if (!(spec.levelCrossTwiddles[d] = MakeCrossTwiddles(nForm, p, t, pSine, s)))
      return eDspErrNoMemory;
    *pNeed = std::max(*pNeed, int64_t(32) << t);
    return eDspOk;
  }
  if (nRowOrder <= DirectLimit(nForm)) {
    if (!(spec.twiddles = MakePassTwiddles(nRowOrder, pSine, s))) return eDspErrNoMemory;
  } else {
    const int nStatus = InitSplitLevel(nForm, spec, nRowOrder, pSine, s, d + 1, pNeed);
    if (nStatus != eDspOk) return nStatus;
  }
  const int u = StripOrder(nForm, p);
  if (!(spec.levelCrossTwiddles[d] = MakeStripTwiddles(p, t, u, pSine, s))) return eDspErrNoMemory;
  *pNeed = std::max(*pNeed, int64_t(8) << u);
  return eDspOk;
}

// The tables of the large-size paths; *pNeed receives the largest work of
// its split levels.
int InitLargeTables(int nForm, TFftSpec& spec, int m, const float* pSine, int s, int64_t* pNeed) {
  if (nForm <= 2 && ColumnOrder(nForm, m) == 0) {
    spec.quarterTwiddles = nForm == 1 ? MakeQuarterTwiddles(m, pSine, s)
                                      : MakeQuarterSections(m, pSine, s);
    if (!spec.quarterTwiddles) return eDspErrNoMemory;
    if (!(spec.twiddles = MakeDirectTwiddles(nForm, 10, pSine, s))) return eDspErrNoMemory;
    return eDspOk;
  }
  return InitSplitLevel(nForm, spec, m, pSine, s, 0, pNeed);
}

}  // namespace

void* AllocBytes(int64_t nBytes) {
  if (nBytes <= 0 || nBytes > INT32_MAX) return nullptr;
  return ippsMalloc_8u(int(nBytes));
}

float* MakeSineTable(int o) {
  const int64_t M = int64_t(1) << o;
  float* pSine = AllocFloats(M / 4 + 1);
  if (!pSine) return nullptr;
  // Every argument stays within pi/4: the upper half comes from cosines.
  const double dStep = 6.283185307179586 / double(M);
  for (int64_t k = 0; k <= M / 8; ++k) pSine[k] = float(std::sin(double(k) * dStep));
  for (int64_t k = M / 8 + 1; k <= M / 4; ++k) pSine[k] = float(std::cos(double(M / 4 - k) * dStep));
  return pSine;
}

TComplex32f Factor(const float* pSine, int s, int o, int64_t a) {
  const int nShift = s - o;
  const int64_t Q = (int64_t(1) << o) / 4;
  auto S = [&](int64_t k) { return pSine[k << nShift]; };
  if (a <= Q) return {S(Q - a), -S(a)};
  if (a <= 2 * Q) return {-S(a - Q), -S(2 * Q - a)};
  if (a <= 3 * Q) return {-S(3 * Q - a), S(a - 2 * Q)};
  return {S(a - 3 * Q), S(4 * Q - a)};
}

float* MakeRadix4Twiddles(int o, const float* pSine, int s) {
  const int64_t nBlocks = ((int64_t(1) << o) / 4) + 1;
  float* pTable = AllocFloats(6 * nBlocks);
  if (!pTable) return nullptr;
  for (int64_t i = 0; i < nBlocks; ++i) {
    for (int r = 1; r <= 3; ++r) {
      const TComplex32f w = Factor(pSine, s, o, r * i);
      pTable[6 * i + 2 * (r - 1)] = w.re;
      pTable[6 * i + 2 * (r - 1) + 1] = w.im;
    }
  }
  return pTable;
}

namespace {

// The four-lane pass sections of order o (o >= 4) from pOut on.
void PutPassSections(float* pOut, int o, const float* pSine, int s) {
  for (int nPass = 4 + o % 2; nPass <= o; nPass += 2) {
    const int64_t q = (int64_t(1) << nPass) / 4;
    for (int64_t i = 0; i < q; i += 4) {
      for (int r = 1; r <= 3; ++r) pOut = PutQuad(pOut, pSine, s, nPass, r, i);
    }
  }
}

}  // namespace

float* MakePassTwiddles(int o, const float* pSine, int s) {
  const int64_t M = int64_t(1) << o;
  if (M <= 8) return AllocFloats(2);  // the radix-8 stage alone reads no table
  float* pTable = AllocFloats(2 * M);
  if (!pTable) return nullptr;
  PutPassSections(pTable, o, pSine, s);
  return pTable;
}

namespace {

// The sections of one pass of radix 2^nRadixBits on sub-transforms of 2^l
// values.
float* PutWidePass(float* pOut, const float* pSine, int s, int l, int nRadixBits) {
  const int64_t L = int64_t(1) << l;
  for (int64_t e = 0; e < L; e += 8) {
    for (int r = 1; r < (1 << nRadixBits); ++r) {
      for (int j = 0; j < 8; ++j) {
        const TComplex32f w = Factor(pSine, s, l + nRadixBits, r * (e + kWideOctLanes[j]));
        pOut[j] = w.re;
        pOut[8 + j] = w.im;
      }
      pOut += 16;
    }
  }
  return pOut;
}

}  // namespace

float* MakePassTwiddlesWithWide(int o, const float* pSine, int s, float fScale) {
  const int64_t M = int64_t(1) << o;
  // Both parts fit in 2M floats each (the wide one in fewer), and so does
  // the scaled copy of the last section.
  float* pTable = AllocFloats((fScale != 0 ? 6 : 4) * M);
  if (!pTable) return nullptr;
  PutPassSections(pTable, o, pSine, s);
  const TWidePlan plan = WidePlan(o);
  float* pOut = pTable + 2 * M;
  if (plan.nFirstLevels == 4) {
    for (int r = 1; r <= 3; ++r) pOut = PutQuad(pOut, pSine, s, 4, r, 0);
  }
  int l = plan.nFirstLevels;
  float* pLast = pOut;
  for (int i = 0; i < plan.nRadix4; ++i, l += 2) pOut = PutWidePass(pLast = pOut, pSine, s, l, 2);
  for (int i = 0; i < plan.nRadix8; ++i, l += 3) pOut = PutWidePass(pLast = pOut, pSine, s, l, 3);
  if (fScale != 0) {
    const float* pEnd = pOut;
    for (const float* p = pLast; p != pEnd; ++p) *pOut++ = *p * fScale;
  }
  return pTable;
}

float* MakeQuarterTwiddles(int q, const float* pSine, int s) {
  const int64_t nCount = (int64_t(1) << q) / 4;
  float* pTable = AllocFloats(2 * nCount);
  if (!pTable) return nullptr;
  for (int64_t k = 0; k < nCount; ++k) {
    const TComplex32f w = Factor(pSine, s, q, k);
    pTable[2 * k] = w.re;
    pTable[2 * k + 1] = w.im;
  }
  return pTable;
}

float* MakeQuarterSections(int q, const float* pSine, int s) {
  float* pTable = AllocFloats(int64_t(1) << q);
  if (!pTable) return nullptr;
  float* pOut = pTable;
  for (int r = q; r >= 11; --r) {
    for (int64_t k = 0; k < (int64_t(1) << r) / 4; k += 4) pOut = PutQuad(pOut, pSine, s, r, 1, k);
  }
  return pTable;
}

namespace {

// Entry k of a real recombination table: A = (cos/2, 1/2 - sin/2) with one
// rounding, B = (cos, -sin).
TComplex32f RealEntry(const float* pSine, int n, int64_t k, bool bHalf) {
  const TComplex32f w = Factor(pSine, n, n, k);
  if (!bHalf) return w;
  return {0.5f * w.re, float(0.5 - 0.5 * double(-w.im))};
}

float* MakeRealTwiddles(int n, const float* pSine, bool bQuad, bool bHalf) {
  const int64_t nQuarter = (int64_t(1) << n) / 4;
  float* pTable = AllocFloats(2 * nQuarter);
  if (!pTable) return nullptr;
  if (!bQuad) {
    for (int64_t k = 0; k < nQuarter; ++k) {
      const TComplex32f v = RealEntry(pSine, n, k, bHalf);
      pTable[2 * k] = v.re;
      pTable[2 * k + 1] = v.im;
    }
    return pTable;
  }
  for (int64_t k = 1; k <= nQuarter; ++k) {
    const TComplex32f v = RealEntry(pSine, n, k, bHalf);
    float* pQuad = pTable + 8 * ((k - 1) / 4);
    pQuad[(k - 1) % 4] = v.re;
    pQuad[4 + (k - 1) % 4] = v.im;
  }
  return pTable;
}

}  // namespace

float* MakeRealTwiddlesA(int n, const float* pSine, bool bQuad) {
  return MakeRealTwiddles(n, pSine, bQuad, true);
}

float* MakeRealTwiddlesB(int n, const float* pSine, bool bQuad) {
  return MakeRealTwiddles(n, pSine, bQuad, false);
}

namespace {

// rev(k + 1) from j = rev(k), both reversals of log2 B bits: the reversed
// increment.
int32_t NextReversed(int32_t j, int32_t B) {
  int32_t h = B / 2;
  while (h > 0 && h <= j) {
    j -= h;
    h /= 2;
  }
  return j + h;
}

}  // namespace

int32_t* MakeBitRevSwapList(int m) {
  const int32_t B = int32_t(1) << (m - 2);
  int32_t* pList = static_cast<int32_t*>(AllocBytes(4 * (int64_t(B) + 1)));
  if (!pList) return nullptr;
  int32_t nFront = 0, nBack = B - 1, j = 0;
  for (int32_t k = 1; k < B; ++k) {
    j = NextReversed(j, B);
    if (k < j) {
      pList[nFront++] = 4 * k;
      pList[nFront++] = 4 * j;
    } else if (k == j) {
      pList[nBack--] = 4 * k;
    }
  }
  pList[nFront] = 0;
  pList[B] = 0;
  return pList;
}

int32_t* MakeBitRevIndexList(int m) {
  const int32_t B = int32_t(1) << (m - 2);
  int32_t* pList = static_cast<int32_t*>(AllocBytes(4 * (int64_t(B) + 1)));
  if (!pList) return nullptr;
  int32_t j = 0;
  pList[0] = 0;
  for (int32_t k = 1; k < B; ++k) {
    j = NextReversed(j, B);
    pList[k] = 2 * j;
  }
  pList[B] = 0;
  return pList;
}

namespace {

inline void CopyValue(const Any32f* pSrc, size_t nFrom, Any32f* pDst, size_t nTo) {
  pDst[2 * nTo] = pSrc[2 * nFrom];
  pDst[2 * nTo + 1] = pSrc[2 * nFrom + 1];
}

inline void SwapValues(Any32f* pVec, size_t a, size_t b) {
  const float re = pVec[2 * a], im = pVec[2 * a + 1];
  pVec[2 * a] = pVec[2 * b];
  pVec[2 * a + 1] = pVec[2 * b + 1];
  pVec[2 * b] = re;
  pVec[2 * b + 1] = im;
}

}  // namespace

// Each list entry 2s stands for the positions s, s+1, s+h, s+h+1 (h = n/2),
// which go to r, r+h, r+1, r+h+1 with r = rev(s).
void BitRevCopy_32fc(const Any32f* pSrc, Any32f* pDst, int n, const int32_t* pTable) {
  if (n < 8) {
    CopyValue(pSrc, 0, pDst, 0);
    CopyValue(pSrc, n - 1, pDst, n - 1);
    if (n == 4) {
      CopyValue(pSrc, 1, pDst, 2);
      CopyValue(pSrc, 2, pDst, 1);
    }
    return;
  }
  const size_t h = size_t(n) / 2;
  const int32_t* p = pTable;
  for (; p[0] >= 2; p += 2) {
    const size_t s = size_t(p[0]) / 2, r = size_t(p[1]) / 2;
    const size_t aFrom[4] = {s, s + 1, s + h, s + h + 1};
    const size_t aTo[4] = {r, r + h, r + 1, r + h + 1};
    for (int i = 0; i < 4; ++i) {
      CopyValue(pSrc, aFrom[i], pDst, aTo[i]);
      CopyValue(pSrc, aTo[i], pDst, aFrom[i]);
    }
  }
  // The entry that ended the pairs stands for the self-reversed index 0;
  // the further self-reversed indices follow it one at a time.
  for (size_t s = 0;; s = size_t(*p) / 2) {
    CopyValue(pSrc, s, pDst, s);
    CopyValue(pSrc, s + h + 1, pDst, s + h + 1);
    CopyValue(pSrc, s + 1, pDst, s + h);
    CopyValue(pSrc, s + h, pDst, s + 1);
    if (*++p < 2) break;
  }
}

void BitRevSwap_32fc_I(Any32f* pVec, int n, const int32_t* pTable) {
  if (n < 4) return;
  const size_t h = size_t(n) / 2;
  const int32_t* p = pTable;
  for (; p[0] >= 2; p += 2) {
    const size_t s = size_t(p[0]) / 2, r = size_t(p[1]) / 2;
    SwapValues(pVec, s, r);
    SwapValues(pVec, s + 1, r + h);
    SwapValues(pVec, s + h, r + 1);
    SwapValues(pVec, s + h + 1, r + h + 1);
  }
  for (size_t s = 0;; s = size_t(*p) / 2) {
    SwapValues(pVec, s + 1, s + h);
    if (*++p < 2) break;
  }
}

void BitRevPermute_32fc(const Any32f* pSrc, Any32f* pDst, int n, const int32_t* pTable) {
  if (pSrc == pDst) {
    BitRevSwap_32fc_I(pDst, n, pTable);
  } else {
    BitRevCopy_32fc(pSrc, pDst, n, pTable);
  }
}

int DirectLimit(int nForm) {
  static constexpr int kLimit[5] = {10, 10, 10, 15, 16};
  return kLimit[nForm];
}

int ColumnOrder(int nForm, int m) {
  if (nForm <= 2) return kColumnOrder12[m - 11];
  if (nForm == 3) return m >= 22 ? 8 : kColumnOrder3[m - 16];
  return m >= 22 ? 8 : kColumnOrder4[m - 17];
}

int StripOrder(int nForm, int m) {
  if (nForm == 3) return m >= 22 ? 14 : kStripOrder3[m - 16];
  return m >= 22 ? 15 : kStripOrder4[m - 17];
}

int InitComplexTables(int nForm, TFftSpec& spec, int m, const float* pSine, int s) {
  const bool bSwapList = nForm == 1 || (nForm == 2 && m >= 10);
  spec.bitRevTable = bSwapList ? MakeBitRevSwapList(m) : MakeBitRevIndexList(m);
  if (!spec.bitRevTable) return eDspErrNoMemory;
  float* pOwnSine = nullptr;
  if (!pSine) {
    if (!(pOwnSine = MakeSineTable(m))) return eDspErrNoMemory;
    pSine = pOwnSine;
    s = m;
  }
  int nStatus = eDspOk;
  int64_t nBufSize = 0;
  if (m <= DirectLimit(nForm)) {
    spec.twiddles = nForm >= 3 && m >= 5 ? MakePassTwiddlesWithWide(m, pSine, s, spec.scale)
                                         : MakeDirectTwiddles(nForm, m, pSine, s);
    if (!spec.twiddles) nStatus = eDspErrNoMemory;
    nBufSize = nForm == 1 ? 0 : (int64_t(8) << m) + 16;
  } else {
    static constexpr int64_t kLargeSlack[5] = {0, 16, 8208, 262160, 524304};
    nStatus = InitLargeTables(nForm, spec, m, pSine, s, &nBufSize);
    nBufSize += kLargeSlack[nForm];
  }
  ippsFree(pOwnSine);
  if (nStatus == eDspOk && nBufSize > INT32_MAX) nStatus = eDspErrNoMemory;
  if (nStatus == eDspOk) spec.bufSize = int32_t(nBufSize);
  return nStatus;
}

void ReleaseSpec(TFftSpec* pSpec) {
  ippsFree(pSpec->bitRevTable);
  ippsFree(pSpec->twiddles);
  ippsFree(pSpec->quarterTwiddles);
  ippsFree(pSpec->reservedTable);
  ippsFree(pSpec->realTwiddlesA);
  ippsFree(pSpec->realTwiddlesB);
  for (float* pTable : pSpec->levelTwiddles) ippsFree(pTable);
  for (float* pTable : pSpec->levelCrossTwiddles) ippsFree(pTable);
  pSpec->kindId = 0;
  ippsFree(pSpec);
}

}  // namespace Zel::Dsp::Fft
