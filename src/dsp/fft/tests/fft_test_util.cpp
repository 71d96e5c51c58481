/*
 * Lets one test body run against all four processor forms and judge the results numerically. A
 * test loops over g_aForms, makes records through the owners, which release them through the same
 * form, and runs the transforms on seeded data. Results land in buffers whose alignment the test
 * picks. They are then compared with a radix-2 transform in long double, as an error relative to
 * the size of the reference.
 */
#include "fft_test_util.h"

#include <cmath>
#include <cstring>

namespace fft_test {

// The entries are positional and must follow the field order of TForm. The compiler does not catch
// every mix-up: the forward real and inverse real functions have the same signature, so swapping
// them would still build.
#define FFT_TEST_FORM(n)                                                                  \
  {n,                                                                                     \
   Zel::Dsp::Form##n::ippsFFTInitAlloc_C_32fc,                                            \
   Zel::Dsp::Form##n::ippsFFTInitAlloc_R_32f,                                             \
   Zel::Dsp::Form##n::ippsFFTGetBufSize_C_32fc,                                           \
   Zel::Dsp::Form##n::ippsFFTGetBufSize_R_32f,                                            \
   Zel::Dsp::Form##n::ippsFFTFree_C_32fc,                                                 \
   Zel::Dsp::Form##n::ippsFFTFree_R_32f,                                                  \
   Zel::Dsp::Form##n::ippsFFTFwd_RToCCS_32f,                                              \
   Zel::Dsp::Form##n::ippsFFTInv_CToC_32fc,                                               \
   Zel::Dsp::Form##n::ippsFFTInv_CCSToR_32f,                                              \
   Zel::Dsp::Form##n::ippsConjCcs_32fc,                                                   \
   Zel::Dsp::Form##n::ippsReal_32fc}

// Form n is at index n - 1.
const TForm g_aForms[4] = {FFT_TEST_FORM(1), FFT_TEST_FORM(2), FFT_TEST_FORM(3), FFT_TEST_FORM(4)};

// The status is dropped. After a refused init p keeps its null initialiser, so a test that needs
// the record asserts on p.
TSpecC::TSpecC(const TForm& form, int nOrder, int nFlag) : pForm(&form) {
  form.pfnInitC(&p, nOrder, nFlag, 0);
}
TSpecC::~TSpecC() {
  if (p) pForm->pfnFreeC(p);
}
TSpecR::TSpecR(const TForm& form, int nOrder, int nFlag) : pForm(&form) {
  form.pfnInitR(&p, nOrder, nFlag, 0);
}
TSpecR::~TSpecR() {
  if (p) pForm->pfnFreeR(p);
}

std::vector<Cplx> ReferenceDft(const std::vector<Cplx>& x, bool bInverse) {
  using Wide = std::complex<long double>;
  const size_t n = x.size();
  std::vector<Wide> y(n);
  int nBits = 0;
  while ((size_t(1) << nBits) < n) ++nBits;
  for (size_t i = 0; i < n; ++i) {
    size_t r = 0;
    // Mirrors the nBits low bits of i: for n = 8, i = 3 (011) goes to 6 (110). The butterflies
    // below need this order to leave the result in natural order.
    for (int b = 0; b < nBits; ++b) r |= ((i >> b) & 1) << (nBits - 1 - b);
    y[r] = Wide(x[i].real(), x[i].imag());
  }
  const long double ldSign = bInverse ? 1.0L : -1.0L;
  const long double ldPi = 3.141592653589793238462643383279502884L;
  std::vector<Wide> w(n / 2 + 1);
  for (size_t k = 0; k < n / 2; ++k) {
    w[k] = std::polar(1.0L, ldSign * 2 * ldPi * static_cast<long double>(k) / static_cast<long double>(n));
  }
  for (size_t L = 2; L <= n; L *= 2) {
    // One table of n-th roots serves every stage, since e^(2 pi i k / L) is entry k * n / L. For n
    // = 8 and L = 4 the stride is 2, and k = 1 reads w[2], a quarter turn.
    const size_t nStride = n / L;
    for (size_t g = 0; g < n; g += L) {
      for (size_t k = 0; k < L / 2; ++k) {
        const Wide t = y[g + k + L / 2] * w[k * nStride];
        // The upper half is written first because it needs the old y[g + k], which the next line
        // changes.
        y[g + k + L / 2] = y[g + k] - t;
        y[g + k] += t;
      }
    }
  }
  std::vector<Cplx> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = Cplx(double(y[i].real()), double(y[i].imag()));
  return out;
}

std::vector<float> RandomFloats(size_t nCount, uint32_t nSeed) {
  std::vector<float> v(nCount);
  uint32_t s = nSeed * 2654435761u + 1;
  for (float& f : v) {
    s = s * 1664525u + 1013904223u;
    // The top 24 bits, shifted to -2^23 .. 2^23 - 1, convert to float exactly, so -1 can occur and
    // 1 cannot.
    f = float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
  }
  return v;
}

double RelativeRmsError(const float* pY, const std::vector<Cplx>& ref, size_t nCount,
                        double dScale) {
  double dErr = 0, dRef = 0;
  for (size_t k = 0; k < nCount; ++k) {
    const Cplx r = ref[k] * dScale;
    dErr += std::norm(Cplx(pY[2 * k], pY[2 * k + 1]) - r);
    dRef += std::norm(r);
  }
  // With an all-zero reference there is nothing to divide by, so the absolute error is returned.
  return dRef > 0 ? std::sqrt(dErr / dRef) : std::sqrt(dErr);
}

// The 64 spare bytes cover the up to 31 lost in rounding up the start. m_pf points into m_storage,
// so a copied buffer would still point at the original's bytes.
CBuffer::CBuffer(size_t nFloats, size_t nOffsetBytes) : m_storage(nFloats * 4 + 64 + nOffsetBytes) {
  // Rounds up to a multiple of 32: an address ending in 0x28 becomes 0x40.
  const uintptr_t nBase = (reinterpret_cast<uintptr_t>(m_storage.data()) + 31) & ~uintptr_t(31);
  m_pf = reinterpret_cast<float*>(m_storage.data() + (nBase - reinterpret_cast<uintptr_t>(m_storage.data())) +
                                  nOffsetBytes);
}

}  // namespace fft_test
