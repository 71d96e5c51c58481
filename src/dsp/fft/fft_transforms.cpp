// The forward real transform into the CCS layout, its inverse from that
// layout back to reals, the inverse complex transform, and the spectrum
// expansion and real parts around them.
#include <cstring>

#include "dsp/fft/fft_core.h"
#include "dsp/fft/fft_forms.h"
#include "dsp/fft/fft_small.h"

namespace Zel::Dsp::Fft {

CWorkBuffer::~CWorkBuffer() {
  if (m_pOwned) ippsFree(m_pOwned);
}

int CWorkBuffer::Choose(int32_t nBufSize, uint8_t* pCaller) {
  if (nBufSize <= 0) return eDspOk;
  if (pCaller) {
    const uintptr_t nMisalign = reinterpret_cast<uintptr_t>(pCaller) & 15;
    m_pfWork = reinterpret_cast<Any32f*>(pCaller + (16 - nMisalign) % 16);
    return eDspOk;
  }
  m_pOwned = ippsMalloc_8u(nBufSize);
  if (!m_pOwned) return eDspErrNoMemory;
  m_pfWork = reinterpret_cast<Any32f*>(m_pOwned);
  return eDspOk;
}

const TFftCore& CoreOfForm(int nForm) {
  static const TFftCore kCores[5] = {
      {Generic::ComplexCoreFwd_32fc, Generic::ComplexCoreInv_32fc, Generic::RealRecombineFwd_32f,
       Generic::RealInvPreprocess_32f},
      {Generic::ComplexCoreFwd_32fc, Generic::ComplexCoreInv_32fc, Generic::RealRecombineFwd_32f,
       Generic::RealInvPreprocess_32f},
      {V2::ComplexCoreFwd_32fc, V2::ComplexCoreInv_32fc, Quad::RealRecombineQuadFwd_32f,
       Quad::RealInvPreprocessQuad_32f},
      {Quad::ComplexCoreFwd_32fc<3>, Quad::ComplexCoreInv_32fc<3>, Quad::RealRecombineQuadFwd_32f,
       Quad::RealInvPreprocessQuad_32f},
      {Quad::ComplexCoreFwd_32fc<4>, Quad::ComplexCoreInv_32fc<4>, Quad::RealRecombineQuadFwd_32f,
       Quad::RealInvPreprocessQuad_32f}};
  return kCores[nForm];
}

void RealKernel_32fc(const TComplex32f* pSrc, Any32f* pDst, int n) {
  const Any32f* pfSrc = reinterpret_cast<const Any32f*>(pSrc);
  for (int k = 0; k < n; ++k) pDst[k] = pfSrc[2 * k];
}

void RealFwdPacked(int nForm, const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, Any32f* pWork) {
  const TFftCore& core = CoreOfForm(nForm);
  core.pfnFwd(spec, pSrc, pDst, spec.order - 1, pWork);
  // Ends of the spectrum from Z[0] = (p, q): X[0] = p + q, X[N/2] = p - q.
  const float p = pDst[0], q = pDst[1];
  pDst[0] = p + q;
  pDst[1] = p - q;
  core.pfnRecombine(pDst, 1 << (spec.order - 1), spec.realTwiddlesA);
}

void RealInvPacked(int nForm, const TFftSpec& spec, float fFirst, float fHalf, const Any32f* pSrc,
                   Any32f* pDst, Any32f* pWork) {
  const TFftCore& core = CoreOfForm(nForm);
  const int m = spec.order - 1;
  core.pfnInvPreprocess(pSrc, pDst, 1 << m, spec.realTwiddlesB);
  // Twice Z[0] = (X[0] + X[N/2], X[0] - X[N/2]); the complex inverse of
  // twice Z gives N times the reals, which the record's 1/N brings back.
  pDst[0] = fFirst + fHalf;
  pDst[1] = fFirst - fHalf;
  core.pfnInv(spec, pDst, pDst, m, pWork);
}

namespace {

// The argument checks both real transforms make, in the library's order:
// the record first, then its kind, then the buffers.
int CheckRealArguments(const Any32f* pSrc, const Any32f* pDst, const TFftSpec* pSpec) {
  if (!pSpec) return eDspErrNullPtr;
  if (pSpec->kindId != kKindReal) return eDspErrContext;
  if (!pSrc || !pDst) return eDspErrNullPtr;
  return eDspOk;
}

int FwdRToCCS(int nForm, const Any32f* pSrc, Any32f* pDst, const TFftSpec* pSpec, uint8_t* pBuffer) {
  const int nCheck = CheckRealArguments(pSrc, pDst, pSpec);
  if (nCheck != eDspOk) return nCheck;
  const int nOrder = pSpec->order;
  const size_t N = size_t(1) << nOrder;
  if (nOrder <= 3) {
    RunSmallDft(g_smallDftFwdReal, nOrder, pSpec->scaleFwd != 0, pSpec->scale, pSrc, pDst);
  } else {
    CWorkBuffer work;
    const int nStatus = work.Choose(pSpec->bufSize, pBuffer);
    if (nStatus != eDspOk) return nStatus;
    RealFwdPacked(nForm, *pSpec, pSrc, pDst, work.Get());
  }
  // From packed order to CCS: X[N/2] moves from float 1 to float N, and the
  // imaginary parts of X[0] and X[N/2] are written as zeros.
  if (N > 1) {
    pDst[N] = pDst[1];
    pDst[N + 1] = 0;
  }
  pDst[1] = 0;
  return eDspOk;
}

int InvCCSToR(int nForm, const Any32f* pSrc, Any32f* pDst, const TFftSpec* pSpec, uint8_t* pBuffer) {
  const int nCheck = CheckRealArguments(pSrc, pDst, pSpec);
  if (nCheck != eDspOk) return nCheck;
  const int nOrder = pSpec->order;
  const size_t N = size_t(1) << nOrder;
  if (nOrder <= 3) {
    // The small kernels take packed order: X[N/2] moves to float 1.
    Any32f afPacked[8];
    afPacked[0] = pSrc[0];
    if (N > 1) afPacked[1] = pSrc[N];
    for (size_t i = 2; i < N; ++i) afPacked[i] = pSrc[i];
    RunSmallDft(g_smallDftInvReal, nOrder, pSpec->scaleInv != 0, pSpec->scale, afPacked, pDst);
    return eDspOk;
  }
  CWorkBuffer work;
  const int nStatus = work.Choose(pSpec->bufSize, pBuffer);
  if (nStatus != eDspOk) return nStatus;
  RealInvPacked(nForm, *pSpec, pSrc[0], pSrc[N], pSrc, pDst, work.Get());
  return eDspOk;
}

int InvCToC(int nForm, const TComplex32f* pSrc, TComplex32f* pDst, const TFftSpec* pSpec,
            uint8_t* pBuffer) {
  if (!pSpec) return eDspErrNullPtr;
  if (pSpec->kindId != kKindComplex) return eDspErrContext;
  if (!pSrc || !pDst) return eDspErrNullPtr;
  const int nOrder = pSpec->order;
  const Any32f* pfSrc = reinterpret_cast<const Any32f*>(pSrc);
  Any32f* pfDst = reinterpret_cast<Any32f*>(pDst);
  if (nOrder <= 3) {
    RunSmallDft(g_smallDftInvComplex, nOrder, pSpec->scaleInv != 0, pSpec->scale, pfSrc, pfDst);
    return eDspOk;
  }
  CWorkBuffer work;
  const int nStatus = work.Choose(pSpec->bufSize, pBuffer);
  if (nStatus != eDspOk) return nStatus;
  CoreOfForm(nForm).pfnInv(*pSpec, pfSrc, pfDst, nOrder, work.Get());
  return eDspOk;
}

// dst[k] = src[k] for k <= L/2 and dst[L - k] = conj(src[k]) above, walking
// from the middle down so that src may equal dst.
template <bool kSubtract>
int ConjCcs(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  if (!pSrc || !pDst) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  const int h = nLen / 2;
  StoreAny(pDst, 0, LoadAny(pSrc, 0));
  if (nLen % 2 == 0) StoreAny(pDst, h, LoadAny(pSrc, h));
  for (int k = (nLen + 1) / 2 - 1; k >= 1; --k) {
    const TComplex32f v = LoadAny(pSrc, k);
    StoreAny(pDst, k, v);
    StoreAny(pDst, nLen - k, TComplex32f{v.re, kSubtract ? 0.0f - v.im : -v.im});
  }
  return eDspOk;
}

// The same expansion in two moves: the values up to the middle in one copy,
// then the conjugated upper half flipped from the lower one (the ranges are
// disjoint even when src equals dst).
template <void (*pfnCopy)(const uint8_t*, uint8_t*, size_t),
          void (*pfnFlip)(const TComplex32f*, TComplex32f*, int)>
int ConjCcsByFlip(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  if (!pSrc || !pDst) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  const int h = nLen / 2;
  if (pSrc != pDst) {
    pfnCopy(reinterpret_cast<const uint8_t*>(pSrc), reinterpret_cast<uint8_t*>(pDst),
            sizeof(TComplex32f) * (size_t(h) + 1));
  }
  const int nFlip = (nLen + 1) / 2 - 1;
  if (nFlip > 0) pfnFlip(pSrc + 1, pDst + h + 1, nFlip);
  return eDspOk;
}

}  // namespace

}  // namespace Zel::Dsp::Fft

#define FFT_TRANSFORM_FORM(nForm)                                                            \
  int ippsFFTFwd_RToCCS_32f(const Any32f* pSrc, Any32f* pDst, const FFTSpec_R_32f* pSpec,      \
                            uint8_t* pBuffer) {                                              \
    return Fft::FwdRToCCS(nForm, pSrc, pDst, pSpec, pBuffer);                                \
  }                                                                                          \
  int ippsFFTInv_CCSToR_32f(const Any32f* pSrc, Any32f* pDst, const FFTSpec_R_32f* pSpec,      \
                            uint8_t* pBuffer) {                                              \
    return Fft::InvCCSToR(nForm, pSrc, pDst, pSpec, pBuffer);                                \
  }                                                                                          \
  int ippsFFTInv_CToC_32fc(const TComplex32f* pSrc, TComplex32f* pDst,                       \
                           const FFTSpec_C_32fc* pSpec, uint8_t* pBuffer) {                  \
    return Fft::InvCToC(nForm, pSrc, pDst, pSpec, pBuffer);                                  \
  }

namespace Zel::Dsp::Form1 {
FFT_TRANSFORM_FORM(1)

int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  return Fft::ConjCcs<false>(pSrc, pDst, nLen);
}

int ippsReal_32fc(const TComplex32f* pSrc, Any32f* pDst, int nLen) {
  if (!pSrc || !pDst) return eDspErrNullPtr;
  if (nLen <= 0) return eDspErrLength;
  Fft::RealKernel_32fc(pSrc, pDst, nLen);
  return eDspOk;
}
}  // namespace Zel::Dsp::Form1

namespace Zel::Dsp::Form2 {
FFT_TRANSFORM_FORM(2)

int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  return Fft::ConjCcs<true>(pSrc, pDst, nLen);
}
}  // namespace Zel::Dsp::Form2

namespace Zel::Dsp::Form3 {
FFT_TRANSFORM_FORM(3)

int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  return Fft::ConjCcsByFlip<CopyKernel_8u, ConjFlipKernel_32fc>(pSrc, pDst, nLen);
}

int ippsReal_32fc(const TComplex32f* pSrc, Any32f* pDst, int nLen) {
  return Form1::ippsReal_32fc(pSrc, pDst, nLen);
}
}
namespace Zel::Dsp::Form4 {
FFT_TRANSFORM_FORM(4)

int ippsConjCcs_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen) {
  return Fft::ConjCcsByFlip<CopyKernel_8u, ConjFlipKernel_32fc>(pSrc, pDst, nLen);
}
}
