// CIppFastCorrelation: cross- and autocorrelation through the FFT.
//
// Set up for inputs of n samples, it transforms over F = 2^ceil(log2(2n))
// points, so the circular correlation it computes equals the linear one
// for every lag below n: out[k] = sum over i of a[i] * b[i + k].
// Each input may be 16-bit samples (read as sample / 32768) or floats (read
// as they are), in any pairing.
#pragma once

#include <cstdint>

#include "voice/dsp/fft_pair.h"

class CIppFastCorrelation {
 public:
  CIppFastCorrelation() = default;
  CIppFastCorrelation(const CIppFastCorrelation&) = delete;
  CIppFastCorrelation& operator=(const CIppFastCorrelation&) = delete;
  ~CIppFastCorrelation() { Close(); }

  bool Init(int nLength);
  void Close();

  // a and b are n samples each; out gets F floats.
  bool Cross(const int16_t* pA, const int16_t* pB, float* pOut) { return CrossOf(pA, pB, pOut); }
  bool Cross(const float* pA, const float* pB, float* pOut) { return CrossOf(pA, pB, pOut); }
  bool Cross(const int16_t* pA, const float* pB, float* pOut) { return CrossOf(pA, pB, pOut); }
  bool Cross(const float* pA, const int16_t* pB, float* pOut) { return CrossOf(pA, pB, pOut); }
  // a is n samples; out gets F floats, the autocorrelation in its first n.
  bool Auto(const float* pA, float* pOut) { return AutoOf(pA, pOut); }
  bool Auto(const int16_t* pA, float* pOut) { return AutoOf(pA, pOut); }

  int GetSize() const { return m_nSize; }

 private:
  template <typename TA, typename TB>
  bool CrossOf(const TA* pA, const TB* pB, float* pOut);
  template <typename TA>
  bool AutoOf(const TA* pA, float* pOut);
  bool Spectrum(const int16_t* pSrc, TComplex32f* pDst) { return m_fft.ForwardFrom16(pSrc, pDst); }
  bool Spectrum(const float* pSrc, TComplex32f* pDst) { return m_fft.Forward(pSrc, pDst); }

  CFft m_fft;
  TComplex32f* m_pA = nullptr;  // F values (the full spectrum of a)
  TComplex32f* m_pB = nullptr;  // F values
  int m_nSize = 0;
  int m_nBins = 0;
};
