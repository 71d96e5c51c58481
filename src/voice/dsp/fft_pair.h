// CFft: the real forward and inverse transforms and a complex inverse
// transform of F = 2^order points over the signal library, with the buffers
// they need.
//
// The forward transforms take n <= F input samples, pad them with zeros and
// give the full conjugate-symmetric spectrum of F complex values, without
// scaling. The inverse transforms divide by F.
#pragma once

#include <cstdint>

#include "dsp/core/dsp_types.h"

struct FFTSpec_R_32f;
struct FFTSpec_C_32fc;

class CFft {
 public:
  CFft() = default;
  CFft(const CFft&) = delete;
  CFft& operator=(const CFft&) = delete;
  ~CFft() { Close(); }

  // Sets up the transforms asked for; false (and nothing kept) when the
  // order is outside 1..16, n is outside 1..F or memory is short.
  bool Init(int nOrder, int nInputLength, bool bReal = true, bool bComplex = true);
  void Close();
  bool IsInitialized() const { return m_nSize != 0; }

  // 16-bit samples scaled by 1/32768, then as Forward.
  bool ForwardFrom16(const int16_t* pSrc, TComplex32f* pDst);
  // n floats, zero-padded to F, into F complex values.
  bool Forward(const float* pSrc, TComplex32f* pDst);
  // The F reals of a conjugate-symmetric spectrum, inverse transformed / F.
  // Only bins 0 .. F/2 are read (the others are their conjugates); the
  // imaginary parts of bins 0 and F/2 are not read either.
  bool Inverse(const TComplex32f* pSrc, float* pDst);
  // The whole complex inverse transform / F: two conjugate-symmetric
  // spectra A + jB come back as the real a and the imaginary b at once.
  bool InverseComplex(const TComplex32f* pSrc, TComplex32f* pDst);

  int GetSize() const { return m_nSize; }
  int GetOrder() const { return m_nOrder; }
  int GetInputLength() const { return m_nInput; }

 private:
  bool ForwardPadded(TComplex32f* pDst);

  FFTSpec_R_32f* m_pReal = nullptr;
  FFTSpec_C_32fc* m_pComplex = nullptr;
  float* m_pTime = nullptr;          // F floats: padded input
  float* m_pCcs = nullptr;           // F + 2 floats: packed forward result
  uint8_t* m_pRealBuf = nullptr;
  uint8_t* m_pComplexBuf = nullptr;
  int m_nInput = 0;
  int m_nOrder = 0;
  int m_nSize = 0;
};
