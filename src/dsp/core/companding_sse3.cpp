// G.711 A-law encoder, form 4 (SSE3 lddqu loads).

#include <pmmintrin.h>

#include "dsp/core/companding_forms.h"

namespace Zel::Dsp::Form4 {
namespace {
inline __m128i LoadU(const Any16s* p) { return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)); }
}  // namespace
#include "dsp/core/companding_simd.inl"

int ippsLinToALaw_16s8u(const Any16s* pSrc, uint8_t* pDst, int nLen) {
  return Encode<ALawCodes, Form1::ippsLinToALaw_16s8u>(pSrc, pDst, nLen);
}
}  // namespace Zel::Dsp::Form4
