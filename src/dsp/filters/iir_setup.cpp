// IIR state set-up for every form: state sizes, the record's layout in the
// caller's buffer, the normalised taps and the block tables of forms 2-4,
// and the delay-line exchange.

#include <cmath>

#include "dsp/core/memory.h"
#include "dsp/filters/filters_internal.h"

namespace Zel::Dsp::Filters {
namespace {

constexpr int32_t kHeaderBytes = 48;
constexpr int64_t kBlockBytes = kIirBlockMax * 4;

constexpr int64_t Floor16(int64_t n) { return n & ~int64_t{15}; }

// Where the regions of one state go, as offsets from the header, and the
// bytes the caller must allocate (the regions plus the header plus up to 15
// bytes lost to aligning the header, with the slack the sizes have always
// had).
struct TLayout {
  int64_t nSize = 0;
  int32_t nTaps = 0, nDlyLine = 0, nSplat = 0, nBlockCoeffs = 0, nBqRows = 0, nWorkBuf = 0,
          nConvBuf = 0;
};

// Order N: taps (8N + 19) & ~15 bytes, delay line (4N + 19) & ~15; forms
// 2-4 then 16(N + 1) bytes of splat rows, 16(N + 3) of look-ahead rows and
// one or two 4096-byte buffers.
bool LayoutOrder(int nOrder, uint32_t nKind, bool bTables, TLayout& lay) {
  const int64_t n = nOrder;
  const int64_t nTapBytes = Floor16(8 * n + 19), nDlyBytes = Floor16(4 * n + 19);
  const bool bConv = nKind != kIirKind32f;
  lay.nSize = bTables ? 32 * n + nTapBytes + nDlyBytes + 168 + kBlockBytes * (bConv ? 2 : 1)
                      : nTapBytes + nDlyBytes + 64;
  if (lay.nSize > INT32_MAX) return false;
  lay.nTaps = kHeaderBytes;
  lay.nDlyLine = static_cast<int32_t>(kHeaderBytes + nTapBytes);
  if (bTables) {
    lay.nSplat = static_cast<int32_t>(lay.nDlyLine + nDlyBytes);
    lay.nBlockCoeffs = static_cast<int32_t>(lay.nSplat + 16 * (n + 1));
    lay.nWorkBuf = static_cast<int32_t>(lay.nBlockCoeffs + 16 * (n + 3));
    lay.nConvBuf = bConv ? static_cast<int32_t>(lay.nWorkBuf + kBlockBytes) : 0;
  }
  return true;
}

// K sections: taps ceil16(20K), delay line ceil16(8K); forms 2-4 then 48K
// bytes of splat rows, 80K of look-ahead rows, 32K of section rows and the
// two buffers.
bool LayoutBiQuad(int nNumBq, bool bTables, TLayout& lay) {
  const int64_t k = nNumBq;
  const int64_t nTapBytes = Floor16(20 * k + 15), nDlyBytes = Floor16(8 * k + 15);
  lay.nSize = bTables ? 160 * k + nTapBytes + nDlyBytes + 8296 : nTapBytes + nDlyBytes + 64;
  if (lay.nSize > INT32_MAX) return false;
  lay.nTaps = kHeaderBytes;
  lay.nDlyLine = static_cast<int32_t>(kHeaderBytes + nTapBytes);
  if (bTables) {
    lay.nSplat = static_cast<int32_t>(lay.nDlyLine + nDlyBytes);
    lay.nBlockCoeffs = static_cast<int32_t>(lay.nSplat + 48 * k);
    lay.nBqRows = static_cast<int32_t>(lay.nSplat + 128 * k);
    lay.nWorkBuf = static_cast<int32_t>(lay.nSplat + 160 * k);
    lay.nConvBuf = static_cast<int32_t>(lay.nWorkBuf + kBlockBytes);
  }
  return true;
}

// Places the header at the first 16-byte boundary of the buffer and fills it.
IIRState_32f* PlaceHeader(uint8_t* pBuf, const TLayout& lay, uint32_t nKind, int nDlyLen,
                          int nNumBq) {
  const uintptr_t nAddr = (reinterpret_cast<uintptr_t>(pBuf) + 15) & ~uintptr_t{15};
  auto* pState = reinterpret_cast<IIRState_32f*>(pBuf + (nAddr - reinterpret_cast<uintptr_t>(pBuf)));
  *pState = IIRState_32f{};
  pState->id = nKind;
  pState->taps = lay.nTaps;
  pState->dlyLine = lay.nDlyLine;
  pState->dlyLen = nDlyLen;
  pState->tapsSplat = lay.nSplat;
  pState->blockCoeffs = lay.nBlockCoeffs;
  pState->numBq = nNumBq;
  pState->bqRows = lay.nBqRows;
  pState->workBuf = lay.nWorkBuf;
  pState->convBuf = lay.nConvBuf;
  pState->ownsMemory = 0;
  return pState;
}

// Copies dlyLen values in, or clears them for a null vector. A state of
// order 0 has nothing to copy; the statuses underneath are not passed on.
void LoadDlyLine(IIRState_32f* pState, const Any32f* pDlyLine) {
  Any32f* pDly = Region(pState, pState->dlyLine);
  if (pDlyLine)
    (void)ippsCopy_32f(pDlyLine, pDly, pState->dlyLen);
  else
    (void)ippsZero_32f(pDly, pState->dlyLen);
}

// The look-ahead rows of an order-N filter (N >= 1) from its normalised
// feedback taps a1' .. aN', in single precision: N rows (c0, c1, c2, c3),
// then T0, T1, T2. g(j) = -aj' is exactly aj (0 - 1/a0) rounded once.
void BuildLookAhead(const Any32f* pA, int nOrder, Any32f* pRows) {
  auto g = [&](int j) { return j <= nOrder ? -pA[j - 1] : 0.0f; };
  const float g1 = g(1), g2 = g(2), g3 = g(3);
  for (int j = 1; j <= nOrder; ++j) {
    Any32f* pRow = pRows + 4 * (j - 1);
    const float c0 = g(j);
    float c1 = g1 * g(j);
    if (j <= nOrder - 1) c1 = c1 + g(j + 1);
    float c2 = c1 * g1;
    if (nOrder >= 2) c2 = c2 + c0 * g2;
    if (j <= nOrder - 2) c2 = c2 + g(j + 2);
    float c3 = c2 * g1;
    if (nOrder >= 2) c3 = c3 + c1 * g2;
    if (nOrder >= 3) c3 = c3 + c0 * g3;
    if (j <= nOrder - 3) c3 = c3 + g(j + 3);
    pRow[0] = c0;
    pRow[1] = c1;
    pRow[2] = c2;
    pRow[3] = c3;
  }
  const float h1 = pRows[0], h2 = pRows[1], h3 = pRows[2];
  Any32f* pT = pRows + 4 * nOrder;
  const float aT[12] = {1, h1, h2, h3, 0, 1, h1, h2, 0, 0, 1, h1};
  std::memcpy(pT, aT, sizeof aT);
}

void Splat(float f, Any32f* pRow) { pRow[0] = pRow[1] = pRow[2] = pRow[3] = f; }

// The reciprocal of a0 and one tap times it: form 1 keeps the reciprocal in
// double precision, forms 2-4 round it to a float. The product is rounded
// once to a float.
struct TNormaliser {
  double dRecip;
  float fRecip;
  bool bTables;
  TNormaliser(float fA0, bool bTablesIn)
      : dRecip(1.0 / static_cast<double>(fA0)), fRecip(1.0f / fA0), bTables(bTablesIn) {}
  float operator()(float f) const {
    return bTables ? f * fRecip : static_cast<float>(static_cast<double>(f) * dRecip);
  }
};

int PrepareTaps(const Any32f* pTaps, IIRState_32f* pState, bool bTables) {
  const int nOrder = pState->dlyLen;
  const float fA0 = pTaps[nOrder + 1];
  if (IsNullOrNan(fA0)) return eDspErrDivisor;
  const TNormaliser norm(fA0, bTables);
  Any32f* pOut = Region(pState, pState->taps);
  for (int k = 0; k <= nOrder; ++k) pOut[k] = norm(pTaps[k]);
  for (int k = 1; k <= nOrder; ++k) pOut[nOrder + k] = norm(pTaps[nOrder + 1 + k]);
  if (!bTables) return eDspOk;
  Any32f* pSplat = Region(pState, pState->tapsSplat);
  for (int k = 0; k <= nOrder; ++k) Splat(pOut[k], pSplat + 4 * k);
  if (nOrder > 0) BuildLookAhead(pOut + nOrder + 1, nOrder, Region(pState, pState->blockCoeffs));
  return eDspOk;
}

int PrepareBqTaps(const Any32f* pTaps, IIRState_32f* pState, bool bTables) {
  const int nNumBq = pState->numBq;
  Any32f* pOut = Region(pState, pState->taps);
  for (int s = 0; s < nNumBq; ++s) {
    const Any32f* pIn = pTaps + 6 * s;
    if (IsNullOrNan(pIn[3]) || IsNullOrNan(pIn[0])) return eDspErrDivisor;
    const TNormaliser norm(pIn[3], bTables);
    Any32f* pSec = pOut + 5 * s;
    pSec[0] = norm(pIn[0]);
    pSec[1] = norm(pIn[1]);
    pSec[2] = norm(pIn[2]);
    pSec[3] = norm(pIn[4]);
    pSec[4] = norm(pIn[5]);
  }
  if (!bTables) return eDspOk;
  for (int s = 0; s < nNumBq; ++s) {
    const Any32f* pSec = pOut + 5 * s;
    Any32f* pSplat = Region(pState, pState->tapsSplat) + 12 * s;
    for (int k = 0; k < 3; ++k) Splat(pSec[k], pSplat + 4 * k);
    Any32f* pRow = Region(pState, pState->bqRows) + 8 * s;
    const float aRow[8] = {pSec[0], pSec[1], pSec[2], 0.0f, -pSec[3], -pSec[4], 0.0f, 0.0f};
    std::memcpy(pRow, aRow, sizeof aRow);
    BuildLookAhead(pSec + 3, 2, Region(pState, pState->blockCoeffs) + 20 * s);
  }
  return eDspOk;
}

}  // namespace

int CheckIirFilter(const void* pData, int nLen, const IIRState_32f* pState, uint32_t nKind) {
  if (!pState || !pData) return eDspErrNullPtr;
  if (nLen < 1) return eDspErrLength;
  return KindOf(pState) == nKind ? eDspOk : eDspErrContext;
}

int CheckIirFilter16s(const Any16s* pData, int nLen, const IIRState_32f* pState, int nScaleFactor) {
  if (!pState || !pData) return eDspErrNullPtr;
  if (nLen < 1) return eDspErrLength;
  const uint32_t nKind = KindOf(pState);
  if (nKind != kIirKind16s && nKind != kIirKindBiQuad16s) return eDspErrContext;
  return nScaleFactor >= -127 && nScaleFactor <= 127 ? eDspOk : eDspErrScale;
}

int IirGetStateSize(int nOrder, int* pSize, uint32_t nKind, bool bTables) {
  if (!pSize) return eDspErrNullPtr;
  TLayout lay;
  if (nOrder < 0 || !LayoutOrder(nOrder, nKind, bTables, lay)) return eDspErrFilterOrder;
  *pSize = static_cast<int>(lay.nSize);
  return eDspOk;
}

int IirGetStateSizeBiQuad(int nNumBq, int* pSize, bool bTables) {
  if (!pSize) return eDspErrNullPtr;
  TLayout lay;
  if (nNumBq < 1 || !LayoutBiQuad(nNumBq, bTables, lay)) return eDspErrFilterOrder;
  *pSize = static_cast<int>(lay.nSize);
  return eDspOk;
}

int IirInit(IIRState_32f** ppState, const Any32f* pTaps, int nOrder, const Any32f* pDlyLine,
            uint8_t* pBuf, uint32_t nKind, bool bTables) {
  if (!ppState || !pTaps || !pBuf) return eDspErrNullPtr;
  TLayout lay;
  if (nOrder < 0 || !LayoutOrder(nOrder, nKind, bTables, lay)) return eDspErrFilterOrder;
  IIRState_32f* pState = PlaceHeader(pBuf, lay, nKind, nOrder, 0);
  *ppState = pState;
  if (nOrder > 0) {
    LoadDlyLine(pState, pDlyLine);
    Region(pState, pState->dlyLine)[nOrder] = 0.0f;
  }
  return PrepareTaps(pTaps, pState, bTables);
}

int IirInitBiQuad(IIRState_32f** ppState, const Any32f* pTaps, int nNumBq, const Any32f* pDlyLine,
                  uint8_t* pBuf, bool bTables) {
  if (!ppState || !pTaps || !pBuf) return eDspErrNullPtr;
  TLayout lay;
  if (nNumBq < 1 || !LayoutBiQuad(nNumBq, bTables, lay)) return eDspErrFilterOrder;
  IIRState_32f* pState = PlaceHeader(pBuf, lay, kIirKindBiQuad16s, 2 * nNumBq, nNumBq);
  *ppState = pState;
  LoadDlyLine(pState, pDlyLine);
  return PrepareBqTaps(pTaps, pState, bTables);
}

int IirSetTaps(const Any32f* pTaps, IIRState_32f* pState, bool bTables) {
  if (!pTaps || !pState) return eDspErrNullPtr;
  if (KindOf(pState) != kIirKind32f) return eDspErrContext;
  return PrepareTaps(pTaps, pState, bTables);
}

}  // namespace Zel::Dsp::Filters

// ---------------------------------------------------------------------------
// Entry bodies: form 1 without tables, form 2 (and so 3 and 4) with them;
// the delay-line exchange and Free have one body for every form.
// ---------------------------------------------------------------------------
namespace Zel::Dsp {
using namespace Filters;

#define DSP_IIR_SETUP_BODIES(bTables)                                                              \
  int ippsIIRGetStateSize_32f(int nOrder, int* pSize) {                                           \
    return IirGetStateSize(nOrder, pSize, kIirKind32f, bTables);                                  \
  }                                                                                               \
  int ippsIIRGetStateSize32f_16s(int nOrder, int* pSize) {                                        \
    return IirGetStateSize(nOrder, pSize, kIirKind16s, bTables);                                  \
  }                                                                                               \
  int ippsIIRGetStateSize32f_BiQuad_16s(int nNumBq, int* pSize) {                                 \
    return IirGetStateSizeBiQuad(nNumBq, pSize, bTables);                                         \
  }                                                                                               \
  int ippsIIRInit_32f(IIRState_32f** ppState, const Any32f* pTaps, int nOrder,                     \
                      const Any32f* pDlyLine, uint8_t* pBuf) {                                     \
    return IirInit(ppState, pTaps, nOrder, pDlyLine, pBuf, kIirKind32f, bTables);                 \
  }                                                                                               \
  int ippsIIRInit32f_16s(IIRState32f_16s** ppState, const Any32f* pTaps, int nOrder,               \
                         const Any32f* pDlyLine, uint8_t* pBuf) {                                  \
    return IirInit(ppState, pTaps, nOrder, pDlyLine, pBuf, kIirKind16s, bTables);                 \
  }                                                                                               \
  int ippsIIRInit32f_BiQuad_16s(IIRState32f_16s** ppState, const Any32f* pTaps, int nNumBq,        \
                                const Any32f* pDlyLine, uint8_t* pBuf) {                           \
    return IirInitBiQuad(ppState, pTaps, nNumBq, pDlyLine, pBuf, bTables);                        \
  }                                                                                               \
  int ippsIIRSetTaps_32f(const Any32f* pTaps, IIRState_32f* pState) {                              \
    return IirSetTaps(pTaps, pState, bTables);                                                    \
  }
namespace Form2 { DSP_IIR_SETUP_BODIES(true) }

namespace Form1 {
DSP_IIR_SETUP_BODIES(false)

int ippsIIRSetDlyLine_32f(IIRState_32f* pState, const Any32f* pDlyLine) {
  if (!pState) return eDspErrNullPtr;
  if (KindOf(pState) != kIirKind32f) return eDspErrContext;
  LoadDlyLine(pState, pDlyLine);
  return eDspOk;
}

namespace {
int GetDlyLine(const IIRState_32f* pState, Any32f* pDlyLine, bool bKindOk) {
  if (!bKindOk) return eDspErrContext;
  (void)ippsCopy_32f(Region(pState, pState->dlyLine), pDlyLine, pState->dlyLen);
  return eDspOk;
}
bool Is16sKind(const IIRState_32f* pState) {
  const uint32_t nKind = KindOf(pState);
  return nKind == kIirKind16s || nKind == kIirKindBiQuad16s;
}
}  // namespace

int ippsIIRGetDlyLine_32f(const IIRState_32f* pState, Any32f* pDlyLine) {
  if (!pState || !pDlyLine) return eDspErrNullPtr;
  return GetDlyLine(pState, pDlyLine, KindOf(pState) == kIirKind32f);
}
int ippsIIRGetDlyLine32f_16s(const IIRState32f_16s* pState, Any32f* pDlyLine) {
  if (!pState || !pDlyLine) return eDspErrNullPtr;
  return GetDlyLine(pState, pDlyLine, Is16sKind(pState));
}

// The memory is the caller's: Free only checks the kind.
int ippsIIRFree_32f(IIRState_32f* pState) {
  if (!pState) return eDspErrNullPtr;
  return KindOf(pState) == kIirKind32f ? eDspOk : eDspErrContext;
}
int ippsIIRFree32f_16s(IIRState32f_16s* pState) {
  if (!pState) return eDspErrNullPtr;
  return Is16sKind(pState) ? eDspOk : eDspErrContext;
}

}  // namespace Form1

}  // namespace Zel::Dsp

#undef DSP_IIR_SETUP_BODIES
