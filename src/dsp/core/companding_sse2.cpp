// G.711 encoders, form 3 (SSE2); form 4 shares the mu-law body.

#include <emmintrin.h>

#include "dsp/core/companding_forms.h"

namespace Zel::Dsp::Form3 {
namespace {
inline __m128i LoadU(const Any16s* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
}  // namespace
#include "dsp/core/companding_simd.inl"

int ippsLinToALaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen) {
  return Encode<ALawCodes, Form1::ippsLinToALaw_16s8u>(pSrc, pDst, nLen);
}
int ippsLinToMuLaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen) {
  return Encode<MuLawCodes, Form1::ippsLinToMuLaw_16s8u>(pSrc, pDst, nLen);
}
}  // namespace Zel::Dsp::Form3
