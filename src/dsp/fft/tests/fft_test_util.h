// Helpers of the FFT tests: the four forms side by side, a long double
// reference transform, seeded data, and buffers at chosen alignments.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "dsp/fft/fft_forms.h"

namespace fft_test {

// The public functions of one processor form.
struct TForm {
  int nForm;
  int (*pfnInitC)(FFTSpec_C_32fc**, int, int, int);
  int (*pfnInitR)(FFTSpec_R_32f**, int, int, int);
  int (*pfnBufSizeC)(const FFTSpec_C_32fc*, int*);
  int (*pfnBufSizeR)(const FFTSpec_R_32f*, int*);
  int (*pfnFreeC)(FFTSpec_C_32fc*);
  int (*pfnFreeR)(FFTSpec_R_32f*);
  int (*pfnFwd)(const float*, float*, const FFTSpec_R_32f*, uint8_t*);
  int (*pfnInv)(const TComplex32f*, TComplex32f*, const FFTSpec_C_32fc*, uint8_t*);
  int (*pfnInvR)(const float*, float*, const FFTSpec_R_32f*, uint8_t*);
  int (*pfnConjCcs)(const TComplex32f*, TComplex32f*, int);
  int (*pfnReal)(const TComplex32f*, float*, int);
};

extern const TForm g_aForms[4];

// A record that frees itself.
struct TSpecC {
  const TForm* pForm;
  FFTSpec_C_32fc* p = nullptr;
  TSpecC(const TForm& form, int nOrder, int nFlag);
  ~TSpecC();
};
struct TSpecR {
  const TForm* pForm;
  FFTSpec_R_32f* p = nullptr;
  TSpecR(const TForm& form, int nOrder, int nFlag);
  ~TSpecR();
};

using Cplx = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

// X[k] = sum x[j] e^(-+2 pi i jk / N), computed in long double and
// rounded to double; N a power of 2.
std::vector<Cplx> ReferenceDft(const std::vector<Cplx>& x, bool bInverse);

// Uniform values in [-1, 1) from a fixed seed.
std::vector<float> RandomFloats(size_t nCount, uint32_t nSeed);

// sqrt(sum |y - ref|^2 / sum |ref|^2) over the first nCount complex values
// (interleaved floats in pY), with ref multiplied by dScale.
double RelativeRmsError(const float* pY, const std::vector<Cplx>& ref, size_t nCount,
                        double dScale = 1.0);

// Floats at an address that is nOffsetBytes past a 32-byte boundary.
class CBuffer {
 public:
  CBuffer(size_t nFloats, size_t nOffsetBytes = 0);
  float* Get() { return m_pf; }
  TComplex32f* Complex() { return reinterpret_cast<TComplex32f*>(m_pf); }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_pf); }

 private:
  std::vector<uint8_t> m_storage;
  float* m_pf;
};

}  // namespace fft_test
