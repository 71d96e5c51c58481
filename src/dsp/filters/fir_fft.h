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

}  // namespace Zel::Dsp::Filters
