// The FFT form of the block FIR filter: the filter's real transforms in
// packed order, the taps' spectrum, and overlap-save convolution.

#include "dsp/filters/fir_fft.h"

#include <algorithm>

#include "dsp/core/memory.h"
#include "dsp/fft/fft_core.h"
#include "dsp/fft/fft_forms.h"
#include "dsp/fft/fft_small.h"

namespace Zel::Dsp::Filters {
namespace {

using Fft::CWorkBuffer;

// Form numbers other than 2, 3 and 4 get form 1. The eFftDivInvByN flag puts the factor 1/N on the
// inverse, so forward, product and inverse together give the convolution with no further scaling.
int InitAllocReal(int nForm, FFTSpec_R_32f** ppSpec, int nOrder) {
  switch (nForm) {
    case 2: return Form2::ippsFFTInitAlloc_R_32f(ppSpec, nOrder, eFftDivInvByN, 0);
    case 3: return Form3::ippsFFTInitAlloc_R_32f(ppSpec, nOrder, eFftDivInvByN, 0);
    case 4: return Form4::ippsFFTInitAlloc_R_32f(ppSpec, nOrder, eFftDivInvByN, 0);
    default: return Form1::ippsFFTInitAlloc_R_32f(ppSpec, nOrder, eFftDivInvByN, 0);
  }
}

// The checks of both transforms; then, for orders up to 3, the straight-line
// kernel of the kind (bDone), else the choice of the work buffer.
int TransformFront(const Any32f* pSrc, Any32f* pDst, const FFTSpec_R_32f* pSpec, uint8_t* pBuffer,
                   bool bInverse, CWorkBuffer& work, bool& bDone) {
  // Set before the first return, so the callers can test bDone whatever the status.
  bDone = false;
  if (!pSpec) return eDspErrNullPtr;
  if (pSpec->kindId != Fft::kKindReal) return eDspErrContext;
  if (!pSrc || !pDst) return eDspErrNullPtr;
  const int nOrder = pSpec->order;
  // The filter's own records have at least 256 points (order 8) and leave here with bDone still
  // false, which tells the caller to run the general transform.
  if (nOrder > 3) return work.Choose(pSpec->bufSize, pBuffer);
  const Fft::SmallDftTable& small = bInverse ? Fft::g_smallDftInvReal : Fft::g_smallDftFwdReal;
  Fft::RunSmallDft(small, nOrder, (bInverse ? pSpec->scaleInv : pSpec->scaleFwd) != 0, pSpec->scale, pSrc, pDst);
  bDone = true;
  return eDspOk;
}

// Forward, product and inverse in place on fftWork.
int Convolve(int nForm, FIRState_32f& st) {
  int nStatus = FIRFFTFwd_R_32f(nForm, st.fftWork, st.fftWork, st.fftSpec, st.fftBuf);
  // The taps' spectrum is only read; the product lands in fftWork, so one spectrum serves every
  // segment until the taps change.
  if (nStatus == eDspOk) nStatus = FIRMulSpectrum_32f_I(nForm, st.fftTaps, st.fftWork, st.fftLen);
  if (nStatus == eDspOk) nStatus = FIRFFTInv_R_32f(nForm, st.fftWork, st.fftWork, st.fftSpec, st.fftBuf);
  return nStatus;
}

}  // namespace

int FIRFFTFwd_R_32f(int nForm, const Any32f* pSrc, Any32f* pDst, const FFTSpec_R_32f* pSpec, uint8_t* pBuffer) {
  CWorkBuffer work;
  bool bDone;
  const int nStatus = TransformFront(pSrc, pDst, pSpec, pBuffer, false, work, bDone);
  if (nStatus != eDspOk || bDone) return nStatus;
  Fft::RealFwdPacked(nForm, *pSpec, pSrc, pDst, work.Get());
  return eDspOk;
}

int FIRFFTInv_R_32f(int nForm, const Any32f* pSrc, Any32f* pDst, const FFTSpec_R_32f* pSpec, uint8_t* pBuffer) {
  CWorkBuffer work;
  bool bDone;
  const int nStatus = TransformFront(pSrc, pDst, pSpec, pBuffer, true, work, bDone);
  if (nStatus != eDspOk || bDone) return nStatus;
  // The first two floats of a packed spectrum are the real bins X[0] and X[N/2], not a complex
  // pair, so they are passed on their own.
  Fft::RealInvPacked(nForm, *pSpec, pSrc[0], pSrc[1], pSrc, pDst, work.Get());
  return eDspOk;
}

int FIRMulSpectrum_32f_I(int nForm, const Any32f* pSrc, Any32f* pSrcDst, int nLen) {
  if (!pSrc || !pSrcDst) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  pSrcDst[0] *= pSrc[0];
  int nFirst = 1;
  // An even length has a second real bin in element 1; multiplying elements 0 and 1 as one complex
  // number would mix the two. For nLen = 256 that leaves 127 pairs from element 2 on, for nLen = 5
  // two pairs from element 1 on.
  if (nLen % 2 == 0) {
    pSrcDst[1] *= pSrc[1];
    nFirst = 2;
  }
  const int nPairs = (nLen - nFirst) / 2;
  if (nPairs > 0) {
    if (nForm == 1)
      Form1::MulComplexKernel_32fc(pSrc + nFirst, pSrcDst + nFirst, nPairs);
    else
      Form2::MulComplexKernel_32fc(pSrc + nFirst, pSrcDst + nFirst, nPairs);
  }
  return eDspOk;
}

int FirTransformCreate(int nForm, int nTapsLen, TFirTransform& fft) {
  // Reset first, so that every early return leaves a null pSpec and nLen = -1. Below 64 taps that
  // is a success, not an error.
  fft = TFirTransform{};
  const int64_t nLen = FirTransformLength(nTapsLen);
  if (nLen < 0) return eDspOk;
  int nOrder = 0;
  while ((int64_t{1} << nOrder) < nLen) ++nOrder;
  FFTSpec_R_32f* pSpec = nullptr;
  // For 100 taps the largest power of two is 64, so N = 256 and nOrder = 8.
  const int nStatus = InitAllocReal(nForm, &pSpec, nOrder);
  if (nStatus != eDspOk) return nStatus;
  int nBufSize = 0;
  const int nQuery = Form1::ippsFFTGetBufSize_R_32f(pSpec, &nBufSize);
  if (nQuery != eDspOk) {
    FirTransformRelease(pSpec);
    return nQuery;
  }
  fft.pSpec = pSpec;
  // The cast loses nothing for FirInitAlloc, which refuses filters whose block would exceed
  // INT32_MAX bytes before it calls this.
  fft.nLen = static_cast<int32_t>(nLen);
  fft.nBufSize = nBufSize;
  return eDspOk;
}

void FirTransformRelease(FFTSpec_R_32f* pSpec) {
  if (pSpec) (void)Form1::ippsFFTFree_R_32f(pSpec);
}

int FirTapsSpectrum(int nForm, const Any32f* pTaps, FIRState_32f& st) {
  if (!st.fftSpec) return eDspOk;
  (void)ippsCopy_32f(pTaps, st.fftTaps, st.tapsLen);
  (void)ippsZero_32f(st.fftTaps + st.tapsLen, st.fftLen - st.tapsLen);
  // The spectrum is made in place from the taps in natural order, as the caller gave them, not
  // from the reversed copy in st.taps.
  const int nStatus = FIRFFTFwd_R_32f(nForm, st.fftTaps, st.fftTaps, st.fftSpec, st.fftBuf);
  if (nStatus != eDspOk) {
    // Without a spectrum the state filters in direct form from now on.
    FirTransformRelease(st.fftSpec);
    // Cleared because FirInitAlloc and ippsFIRFree_32f release fftSpec again later; the length of
    // -1 is what makes FirFilter choose the direct form.
    st.fftSpec = nullptr;
    st.fftLen = -1;
  }
  return nStatus;
}

// Overlap-save with segments of N samples, each yielding P = N - L + 1
// outputs (elements L-1 .. N-1 of its circular convolution with the taps).
// The delay line leaves as the direct form leaves it: the last L inputs at
// offset 0, oldest first.
int FirFftBlock(int nForm, const Any32f* pSrc, Any32f* pDst, int nIters, FIRState_32f& st) {
  // With L = 100 taps and N = 256, each transform yields P = 157 outputs.
  const int nL = st.tapsLen, nN = st.fftLen, nP = nN - nL + 1;
  Any32f* pBlock = st.fftWork;
  // The window is located before dlyIndex is reset. Its oldest sample is skipped below, since the
  // first output needs only L-1 earlier inputs.
  const Any32f* pW = st.dlyLine + st.dlyIndex;
  st.dlyIndex = 0;
  (void)ippsCopy_32f(pW + 1, pBlock, nL - 1);
  // The whole block fits one segment, as with L = 1000, N = 2048, P = 1049 and 512 samples. The
  // new delay line is taken from fftWork before Convolve overwrites it.
  if (nIters <= nP) {
    (void)ippsCopy_32f(pSrc, pBlock + nL - 1, nIters);
    (void)ippsCopy_32f(pBlock + nIters - 1, st.dlyLine, nL);
    (void)ippsZero_32f(pBlock + nIters + nL - 1, nN - nIters - nL + 1);
    if (const int nStatus = Convolve(nForm, st)) return nStatus;
    (void)ippsCopy_32f(pBlock + nL - 1, pDst, nIters);
    return eDspOk;
  }
  (void)ippsCopy_32f(pSrc, pBlock + nL - 1, nP);
  if (const int nStatus = Convolve(nForm, st)) return nStatus;
  (void)ippsCopy_32f(pBlock + nL - 1, pDst, nP);
  (void)ippsCopy_32f(pSrc + nIters - nL, st.dlyLine, nL);
  // Here nIters > P, and N = 4 x the power of two makes P larger than L, so the last L inputs can
  // be copied from the source alone.
  for (int nStart = nP; nStart < nIters; nStart += nP) {
    const int nLeft = nIters - nStart;
    // Each segment starts L-1 samples back in the source, behind outputs already written; this is
    // why the destination must not overlap it. As nStart >= P > L, it never starts before pSrc.
    const Any32f* pSegment = pSrc + nStart - nL + 1;
    if (nLeft < nN) {
      // For 600 samples with L = 100, the rounds start at 157, 314 and 471. The first two have 443
      // and 286 samples left and skip this branch; the last has 129, so it copies 228 samples,
      // adds 28 zeros and delivers 129 outputs.
      const int nCopy = std::min(nLeft + nL - 1, nN);
      (void)ippsCopy_32f(pSegment, pBlock, nCopy);
      if (nCopy < nN) (void)ippsZero_32f(pBlock + nCopy, nN - nCopy);
      if (const int nStatus = FIRFFTFwd_R_32f(nForm, pBlock, pBlock, st.fftSpec, st.fftBuf)) return nStatus;
    } else {
      // A whole segment ahead: transformed straight from the source.
      if (const int nStatus = FIRFFTFwd_R_32f(nForm, pSegment, pBlock, st.fftSpec, st.fftBuf)) return nStatus;
    }
    if (const int nStatus = FIRMulSpectrum_32f_I(nForm, st.fftTaps, pBlock, nN)) return nStatus;
    // The first L-1 results contain the wrapped-around end of the segment, so the copy below
    // starts at element L-1.
    if (const int nStatus = FIRFFTInv_R_32f(nForm, pBlock, pBlock, st.fftSpec, st.fftBuf)) return nStatus;
    (void)ippsCopy_32f(pBlock + nL - 1, pDst + nStart, std::min(nLeft, nP));
  }
  return eDspOk;
}

}  // namespace Zel::Dsp::Filters
