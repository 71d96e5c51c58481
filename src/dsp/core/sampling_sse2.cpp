// Up- and down-sampling, form 3 (SSE2).

#include <emmintrin.h>

#include "dsp/core/sampling_forms.h"

namespace Zel::Dsp::Form3 {
namespace Self = Zel::Dsp::Form3;
namespace {
inline __m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
}  // namespace
#include "dsp/core/sampling_simd.inl"
}  // namespace Zel::Dsp::Form3
