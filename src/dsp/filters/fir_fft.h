// The FFT form of the block FIR filter: from 64 taps on, a state carries a
// real transform of N = 4 x (the largest power of two <= L) points and the
// spectrum of its taps, and blocks of 512 samples or more are convolved by
// overlap-save, P = N - L + 1 outputs per transform.
#pragma once

#include <cstdint>

#include "dsp/filters/filters_internal.h"

namespace Zel::Dsp::Filters {

constexpr int kFirFftMinTaps = 64;
constexpr int kFirFftMinBlock = 512;

// N for L taps: 4 x the largest power of two <= L from 64 taps on, else -1.
inline int64_t FirTransformLength(int nTapsLen) {
  if (nTapsLen < kFirFftMinTaps) return -1;
  int64_t nPow = 1;
  while (nPow * 2 <= nTapsLen) nPow *= 2;
  return 4 * nPow;
}

// A transform made for a new state, not yet owned by it.
struct TFirTransform {
  FFTSpec_R_32f* pSpec = nullptr;  // null: no FFT form
  int32_t nLen = -1;               // N
  int32_t nBufSize = 0;            // work-buffer bytes the transforms want
};

// Makes the transform of the given form for nTapsLen >= 64 taps (nothing
// below). 0, or the status of the failed step with nothing left allocated
// (-8 when the transform itself could not be made).
int FirTransformCreate(int nForm, int nTapsLen, TFirTransform& fft);
// Releases a transform; null is ignored.
void FirTransformRelease(FFTSpec_R_32f* pSpec);
// The spectrum of the zero-padded taps into fftTaps, when the state has a
// transform. When the transform fails, it is released and the state drops
// its FFT form (filtering in direct form from then on); the status is
// returned.
int FirTapsSpectrum(int nForm, const float* pTaps, FIRState_32f& st);
// Filters a block of at least 512 samples by overlap-save (fftLen > 0).
int FirFftBlock(int nForm, const float* pSrc, float* pDst, int nIters, FIRState_32f& st);

// The filter's own real transforms, which keep spectra in packed order:
// X[0], X[N/2], then X[1] .. X[N/2-1] as (re, im) pairs. The forward
// transform writes the packed spectrum of N = 2^order reals; the inverse
// writes the reals whose packed spectrum it is given, multiplied by the
// record's factor when the record scales the inverse (1/N for the filter's
// record). Source and destination may be the same. pBuffer is the record's
// work buffer (any address; used from its first 16-byte boundary) or null,
// in which case one is allocated for the call. Status -8 for a null record,
// -17 for a record that is not a real one, -8 for a null vector, -9 when a
// needed buffer cannot be had.
int FIRFFTFwd_R_32f(int nForm, const float* pSrc, float* pDst, const FFTSpec_R_32f* pSpec, uint8_t* pBuffer);
int FIRFFTInv_R_32f(int nForm, const float* pSrc, float* pDst, const FFTSpec_R_32f* pSpec, uint8_t* pBuffer);
// srcDst = src x srcDst, element by element, of two packed spectra of nLen
// floats: element 0 (and element 1 for an even nLen) as reals, the rest as
// complex pairs. -8 for a null pointer, -6 for nLen < 1.
int FIRMulSpectrum_32f_I(int nForm, const float* pSrc, float* pSrcDst, int nLen);

}  // namespace Zel::Dsp::Filters

// The kernels in which the forms' transforms differ (no checks).
#define DSP_FIR_SPECTRUM_KERNELS                                                          \
  /* dst[k] = src[k] x dst[k] for nCount complex values (interleaved floats). */          \
  void MulComplexKernel_32fc(const float* pSrc, float* pDst, int nCount);
namespace Zel::Dsp::Form1 { DSP_FIR_SPECTRUM_KERNELS }
namespace Zel::Dsp::Form2 { DSP_FIR_SPECTRUM_KERNELS }
#undef DSP_FIR_SPECTRUM_KERNELS
