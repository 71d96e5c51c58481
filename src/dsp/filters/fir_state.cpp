// The FIR state and the parts of the FIR filter that every form shares: the
// state block, the stored forms of the taps and the delay line, and the
// direct form's handling of the delay buffer around the form's kernel.

#include <new>

#include "dsp/core/memory.h"
#include "dsp/filters/fir_fft.h"
#include "dsp/filters/filters_internal.h"

namespace Zel::Dsp::Filters {
namespace {

constexpr int64_t Ceil16(int64_t n) { return (n + 15) & ~int64_t{15}; }

// The taps rounded up to a multiple of four, plus one: the most samples of a
// block the direct form stages in the delay buffer.
int HeadLen(int nTapsLen) { return ((nTapsLen + 3) & ~3) + 1; }

// Stores the taps in every form the state keeps, reversed and (forms 2-4)
// four times each, bit for bit.
void StoreTaps(const Any32f* pTaps, FIRState_32f& st) {
  const int n = st.tapsLen;
  for (int i = 0; i < n; ++i) st.taps[i] = pTaps[n - 1 - i];
  if (st.tapsSplat)
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < 4; ++l) st.tapsSplat[4 * i + l] = pTaps[i];
}

// The delay line given newest first goes to the window at offset 0, oldest
// first; null clears it.
void StoreDlyLine(const Any32f* pDlyLine, FIRState_32f& st) {
  const int n = st.dlyLen;
  st.dlyIndex = 0;
  if (!pDlyLine) {
    (void)ippsZero_32f(st.dlyLine, n);
    return;
  }
  for (int i = 0; i < n; ++i) st.dlyLine[i] = pDlyLine[n - 1 - i];
}

int CheckFir(const FIRState_32f* pState, const void* pVec) {
  if (!pState || !pVec) return eDspErrNullPtr;
  return KindOf(pState) == kFirKind32f ? eDspOk : eDspErrContext;
}

}  // namespace

int FirInitAlloc(const TFirForm& form, FIRState_32f** ppState, const Any32f* pTaps, int nTapsLen,
                 const Any32f* pDlyLine) {
  if (!ppState || !pTaps) return eDspErrNullPtr;
  if (nTapsLen <= 0) return eDspErrTapCount;
  // The block's size, in 64 bits: too large a filter is refused before its
  // transform is made.
  const int64_t n = nTapsLen, nFftLen = FirTransformLength(nTapsLen);
  const int64_t nRecord = Ceil16(sizeof(FIRState_32f));
  const int64_t nTaps = Ceil16(4 * n), nDly = Ceil16(12 * n + 16), nSplat = form.bSplat ? 4 * Ceil16(4 * n) : 0;
  const int64_t nSpectrum = nFftLen > 0 ? Ceil16(4 * nFftLen) : 0;
  int64_t nTotal = nRecord + nTaps + nDly + nSplat + 2 * nSpectrum;
  if (nTotal > INT32_MAX) return eDspErrNoMemory;
  TFirTransform fft;
  const int nFftStatus = FirTransformCreate(form.nForm, nTapsLen, fft);
  if (nFftStatus != eDspOk) return nFftStatus;
  const int64_t nWork = Ceil16(fft.nBufSize);
  nTotal += nWork;
  uint8_t* pBlock = nTotal <= INT32_MAX ? ippsMalloc_8u(static_cast<int>(nTotal)) : nullptr;
  if (!pBlock) {
    FirTransformRelease(fft.pSpec);
    return eDspErrNoMemory;
  }

  auto* pState = new (pBlock) FIRState_32f{};
  uint8_t* pNext = pBlock + nRecord;
  auto take = [&](int64_t nBytes) {
    uint8_t* p = nBytes ? pNext : nullptr;
    pNext += nBytes;
    return p;
  };
  pState->id = kFirKind32f;
  pState->tapsLen = pState->dlyLen = nTapsLen;
  pState->taps = reinterpret_cast<Any32f*>(take(nTaps));
  pState->dlyLine = reinterpret_cast<Any32f*>(take(nDly));
  pState->tapsSplat = reinterpret_cast<Any32f*>(take(nSplat));
  pState->fftSpec = fft.pSpec;
  pState->fftLen = fft.pSpec ? fft.nLen : -1;
  pState->fftTaps = reinterpret_cast<Any32f*>(take(nSpectrum));
  pState->fftBuf = take(nWork);
  pState->fftWork = reinterpret_cast<Any32f*>(take(nSpectrum));
  pState->ownsMemory = 1;
  StoreTaps(pTaps, *pState);
  StoreDlyLine(pDlyLine, *pState);
  const int nStatus = FirTapsSpectrum(form.nForm, pTaps, *pState);
  if (nStatus != eDspOk) {
    FirTransformRelease(pState->fftSpec);
    ippsFree(pBlock);
    return nStatus;
  }
  *ppState = pState;
  return eDspOk;
}

int FirFilter(const TFirForm& form, const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f* pState) {
  if (!pState || !pSrc || !pDst) return eDspErrNullPtr;
  if (nIters <= 0) return eDspErrLength;
  if (KindOf(pState) != kFirKind32f) return eDspErrContext;
  if (nIters >= kFirFftMinBlock && pState->fftLen > 0) return FirFftBlock(form.nForm, pSrc, pDst, nIters, *pState);

  // The direct form. W, the window, holds the last L inputs oldest first;
  // the block is staged behind it (at most headLen samples) so that the
  // first outputs read delay line and block as one sequence, and the rest
  // read the source itself. Afterwards the window lies at offset 0.
  FIRState_32f& st = *pState;
  const int nL = st.tapsLen, nHead = HeadLen(nL), nR = nHead - 1;
  Any32f* pW = st.dlyLine + st.dlyIndex;
  st.dlyIndex = 0;
  if (nIters > nHead) {
    (void)ippsCopy_32f(pSrc, pW + nL, nHead);
    form.pfnDirect(st, pW + 1, pDst, nR);
    (void)ippsCopy_32f(pSrc + nIters - nL, st.dlyLine, nL);
    form.pfnDirect(st, pSrc + nR + 1 - nL, pDst + nR, nIters - nR);
  } else {
    (void)ippsCopy_32f(pSrc, pW + nL, nIters);
    form.pfnDirect(st, pW + 1, pDst, nIters);
    (void)ippsMove_32f(pW + nIters, st.dlyLine, nL);
  }
  return eDspOk;
}

int FirOne(const TFirForm& form, float fSrc, Any32f* pDstVal, FIRState_32f* pState) {
  const int nStatus = CheckFir(pState, pDstVal);
  if (nStatus != eDspOk) return nStatus;
  // The doubled circular line: each sample goes in twice, so that the
  // window dlyLine[dlyIndex .. dlyIndex+L-1] never wraps.
  FIRState_32f& st = *pState;
  const int nL = st.tapsLen;
  st.dlyLine[st.dlyIndex] = fSrc;
  st.dlyLine[st.dlyIndex + nL] = fSrc;
  if (++st.dlyIndex >= nL) st.dlyIndex = 0;
  *pDstVal = form.pfnDot(st.taps, st.dlyLine + st.dlyIndex, nL);
  return eDspOk;
}

int FirSetTaps(const TFirForm& form, const Any32f* pTaps, FIRState_32f* pState) {
  const int nStatus = CheckFir(pState, pTaps);
  if (nStatus != eDspOk) return nStatus;
  StoreTaps(pTaps, *pState);
  return FirTapsSpectrum(form.nForm, pTaps, *pState);
}

}  // namespace Zel::Dsp::Filters

// One body of these serves every form.
namespace Zel::Dsp::Form1 {
using namespace Filters;

int ippsFIRFree_32f(FIRState_32f* pState) {
  if (!pState) return eDspErrNullPtr;
  if (KindOf(pState) != kFirKind32f) return eDspErrContext;
  if (pState->ownsMemory) {
    FirTransformRelease(pState->fftSpec);
    ippsFree(pState);
  }
  return eDspOk;
}

int ippsFIRGetTaps_32f(const FIRState_32f* pState, Any32f* pTaps) {
  const int nStatus = CheckFir(pState, pTaps);
  if (nStatus != eDspOk) return nStatus;
  const int n = pState->tapsLen;
  for (int i = 0; i < n; ++i) pTaps[i] = pState->taps[n - 1 - i];
  return eDspOk;
}

int ippsFIRGetDlyLine_32f(const FIRState_32f* pState, Any32f* pDlyLine) {
  const int nStatus = CheckFir(pState, pDlyLine);
  if (nStatus != eDspOk) return nStatus;
  const int n = pState->dlyLen;
  const Any32f* pWindow = pState->dlyLine + pState->dlyIndex;
  for (int i = 0; i < n; ++i) pDlyLine[i] = pWindow[n - 1 - i];
  return eDspOk;
}

int ippsFIRSetDlyLine_32f(FIRState_32f* pState, const Any32f* pDlyLine) {
  if (!pState) return eDspErrNullPtr;
  if (KindOf(pState) != kFirKind32f) return eDspErrContext;
  StoreDlyLine(pDlyLine, *pState);
  return eDspOk;
}

}  // namespace Zel::Dsp::Form1
