// The complex transform cores of each form, as the public transforms and
// the FFT form of the FIR filter call them. A core transforms n = 2^m
// complex values (m >= 3, interleaved floats) with the tables of a record
// of its own form: the bit-reversal permutation from pSrc into pDst (in
// place when they are equal), the passes, and the record's scaling of that
// direction (scaleFwd or scaleInv). pWork is the record's work buffer,
// 16-byte aligned, or null when bufSize is 0.
#pragma once

#include "dsp/core/dsp_internal.h"

#include <cstddef>

#include "dsp/fft/fft_spec.h"

namespace Zel::Dsp::Fft {

using PfnComplexCore = void (*)(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m,
                                Any32f* pWork);
// Recombines bins 1 .. n-1 of the forward transform Z of the n complex
// values z[j] = x[2j] + i x[2j+1] of N = 2n reals into the spectrum X of
// the reals, in place, with the record's realTwiddlesA (n >= 8). Element 0
// is left alone.
using PfnRealRecombine = void (*)(Any32f* pVec, int n, const Any32f* pTable);
// The inverse's first step: from bins 1 .. n-1 of the spectrum X of N = 2n
// reals (floats 2 .. N-1, where packed order and the CCS layout agree),
// twice the transform Z of the n complex values x[2j] + i x[2j+1], bins
// 1 .. n-1, with the record's realTwiddlesB (n >= 8). pSrc may equal pDst;
// floats 0 and 1 of pDst are left alone.
using PfnRealInvPreprocess = void (*)(const Any32f* pSrc, Any32f* pDst, int n, const Any32f* pTable);

// One form's cores.
struct TFftCore {
  PfnComplexCore pfnFwd;
  PfnComplexCore pfnInv;
  PfnRealRecombine pfnRecombine;
  PfnRealInvPreprocess pfnInvPreprocess;
};

// The cores of form 1..4.
const TFftCore& CoreOfForm(int nForm);

// The forward real transform of a real record of order 4 or more up to the
// spectrum in packed order (X[0], X[N/2], then X[1] .. X[N/2-1] as pairs):
// the complex core on the N/2 values x[2j] + i x[2j+1], the ends, and the
// recombination, in the given form. pSrc may equal pDst.
void RealFwdPacked(int nForm, const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, Any32f* pWork);

// The inverse real transform of a real record of order 4 or more: the N
// reals whose spectrum has the ends X[0] = fFirst and X[N/2] = fHalf and
// bins 1 .. N/2-1 at floats 2 .. N-1 of pSrc (packed order and the CCS
// layout both put them there), multiplied by the record's scale when it
// scales the inverse. A half-length complex inverse after a preprocessing
// sweep, in the given form; pSrc may equal pDst.
void RealInvPacked(int nForm, const TFftSpec& spec, float fFirst, float fHalf, const Any32f* pSrc,
                   Any32f* pDst, Any32f* pWork);

// Multiplies nCount floats in place.
void ScaleBy_32f(float fScale, Any32f* pVec, size_t nCount);

// The real parts of n values, bit for bit.
void RealKernel_32fc(const TComplex32f* pSrc, Any32f* pDst, int n);

}  // namespace Zel::Dsp::Fft

namespace Zel::Dsp::Fft::Generic {
void ComplexCoreFwd_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork);
void ComplexCoreInv_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork);
void RealRecombineFwd_32f(Any32f* pVec, int n, const Any32f* pTable);
void RealInvPreprocess_32f(const Any32f* pSrc, Any32f* pDst, int n, const Any32f* pTable);
}  // namespace Zel::Dsp::Fft::Generic

namespace Zel::Dsp::Fft::Quad {
// Forms 3 and 4 (nForm selects the limits of the paths).
template <int nForm>
void ComplexCoreFwd_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork);
template <int nForm>
void ComplexCoreInv_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork);
void RealRecombineQuadFwd_32f(Any32f* pVec, int n, const Any32f* pTable);
void RealInvPreprocessQuad_32f(const Any32f* pSrc, Any32f* pDst, int n, const Any32f* pTable);
}  // namespace Zel::Dsp::Fft::Quad

namespace Zel::Dsp::Fft {

// The work buffer of one transform: the caller's, from its first 16-byte
// boundary, or one of bufSize bytes allocated for the call; none when the
// record needs none.
class CWorkBuffer {
 public:
  CWorkBuffer() = default;
  CWorkBuffer(const CWorkBuffer&) = delete;
  CWorkBuffer& operator=(const CWorkBuffer&) = delete;
  ~CWorkBuffer();

  // 0, or -9 when a buffer was needed and could not be allocated.
  int Choose(int32_t nBufSize, uint8_t* pCaller);
  Any32f* Get() const { return m_pfWork; }

 private:
  uint8_t* m_pOwned = nullptr;
  Any32f* m_pfWork = nullptr;
};

}  // namespace Zel::Dsp::Fft

namespace Zel::Dsp::Fft::V2 {
void ComplexCoreFwd_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork);
void ComplexCoreInv_32fc(const TFftSpec& spec, const Any32f* pSrc, Any32f* pDst, int m, Any32f* pWork);
}  // namespace Zel::Dsp::Fft::V2
