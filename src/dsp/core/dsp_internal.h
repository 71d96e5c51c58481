// Internals shared by the families of the signal library (core, fft,
// filters, speech-coding blocks): the chosen form, the dispatch tables, and
// the per-form bodies that one family calls in another.
//
// Forms live in the namespaces Zel::Dsp::Form1 .. Form4. A form without a
// body of its own for some operation falls back to the next lower form:
// Form4 names Form3's body, Form3 Form2's, Form2 Form1's. So
// Zel::Dsp::Form4::ippsZero_32f is always the body that form 4 runs, and a
// form of one operation calls another operation of its own form by naming it
// in its own namespace (qualified, so that the fallback chain resolves it).
//
// Files compiled with vector-unit flags (-msse2, -msse3) must keep every
// helper they define internal (static or in an unnamed namespace): an inline
// function with external linkage compiled there could be picked by the
// linker for callers that run on processors without those units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/core/dsp_types.h"

// The element types through which the forms read and write vectors. The
// library accepts vectors at any address, also one that is no multiple of
// the element's size; these types say so to the compiler (alignment 1), so
// every access is one the language allows wherever the vector lies, and on
// this processor it costs nothing.
typedef int16_t Any16s __attribute__((aligned(1)));
typedef int32_t Any32s __attribute__((aligned(1)));
typedef float Any32f __attribute__((aligned(1)));
typedef double Any64f __attribute__((aligned(1)));
// A typedef cannot lower a structure's alignment: complex elements are read
// and written whole, through LoadAny and StoreAny.
typedef TComplex32f Any32fc;

// An element read or written by copying its bytes, right at any address;
// for complex elements, and inside templates (which lose the alignment of
// the Any types when they deduce an element type).
template <class T>
inline T LoadAny(const T* p, ptrdiff_t i) {
  T value;
  __builtin_memcpy(&value, reinterpret_cast<const unsigned char*>(p) + i * ptrdiff_t(sizeof(T)), sizeof(T));
  return value;
}
template <class T>
inline void StoreAny(T* p, ptrdiff_t i, const T& value) {
  __builtin_memcpy(reinterpret_cast<unsigned char*>(p) + i * ptrdiff_t(sizeof(T)), &value, sizeof(T));
}

namespace Zel::Dsp {

// The form every dispatched call runs: 1 (generic) until static
// initialisation chooses, then 1..4 for the rest of the process.
extern int ProcessorVariant;

// 1 when forms 3 and 4 may run their 256-bit bodies (the processor has AVX2
// and FMA and the system saves its registers), chosen with the form. The
// FFT's 256-bit direct path fuses its products and sums, so its results
// differ from the four-lane path's within rounding.
extern int WideVectors;

namespace Form1 {}
namespace Form2 { using namespace Form1; }
namespace Form3 { using namespace Form2; }
namespace Form4 { using namespace Form3; }

}  // namespace Zel::Dsp

// One float of a vector to and from the low lane of a vector register,
// wherever it lies (the compiler's single-float loads and stores assume the
// float's own alignment).
#if defined(__SSE__)
#include <xmmintrin.h>
inline __m128 LoadSs(const Any32f* p) { return _mm_set_ss(*p); }
inline void StoreSs(Any32f* p, __m128 v) { *p = _mm_cvtss_f32(v); }
#endif

// The dispatch table of one operation: slot i holds the body of form i.
// Slot 0 (only selected after SelectVariantForType(-1)) runs form 1, so that
// a call there still does something sound.
#define DSP_TABLE(name)                                                         \
  constexpr decltype(&::Zel::Dsp::Form1::name) g_apfn_##name[5] = {            \
      &::Zel::Dsp::Form1::name, &::Zel::Dsp::Form1::name,                      \
      &::Zel::Dsp::Form2::name, &::Zel::Dsp::Form3::name,                      \
      &::Zel::Dsp::Form4::name}

// The body that the chosen form runs; the entry point calls it with its own
// arguments untouched: one memory read and one indirect jump.
#define DSP_DISPATCH(name) (g_apfn_##name[::Zel::Dsp::ProcessorVariant])

// The argument checks that most vector operations make first: a null
// pointer (-8) before a length below 1 (-6).
static inline int CheckVector(const void* p, int nLen) {
  if (!p) return eDspErrNullPtr;
  return nLen > 0 ? eDspOk : eDspErrLength;
}
static inline int CheckVectors(const void* p1, const void* p2, int nLen) {
  if (!p1 || !p2) return eDspErrNullPtr;
  return nLen > 0 ? eDspOk : eDspErrLength;
}
static inline int CheckVectors(const void* p1, const void* p2, const void* p3, int nLen) {
  if (!p1 || !p2 || !p3) return eDspErrNullPtr;
  return nLen > 0 ? eDspOk : eDspErrLength;
}

// ---------------------------------------------------------------------------
// Bodies that other families call at their own form.
// ---------------------------------------------------------------------------

// Block operations (fill, copy); every form has them. Lengths count elements.
#define DSP_BLOCK_FORMS                                                        \
  int ippsZero_8u(uint8_t* pDst, int nLen);                                    \
  int ippsZero_16s(int16_t* pDst, int nLen);                                   \
  int ippsZero_32f(float* pDst, int nLen);                                     \
  int ippsZero_32fc(TComplex32f* pDst, int nLen);                              \
  int ippsSet_16s(int16_t nVal, int16_t* pDst, int nLen);                      \
  int ippsSet_32f(float fVal, float* pDst, int nLen);                          \
  int ippsCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen);               \
  int ippsCopy_16s(const int16_t* pSrc, int16_t* pDst, int nLen);              \
  int ippsCopy_32f(const float* pSrc, float* pDst, int nLen);                  \
  int ippsMove_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen);               \
  int ippsMove_16s(const int16_t* pSrc, int16_t* pDst, int nLen);              \
  int ippsMove_32f(const float* pSrc, float* pDst, int nLen);                  \
  int ippsMove_64f(const double* pSrc, double* pDst, int nLen);

namespace Zel::Dsp::Form1 { DSP_BLOCK_FORMS }
namespace Zel::Dsp::Form2 {
// Form 2 moves through the C run-time memmove; the rest is form 1.
int ippsMove_8u(const uint8_t* pSrc, uint8_t* pDst, int nLen);
int ippsMove_16s(const int16_t* pSrc, int16_t* pDst, int nLen);
int ippsMove_32f(const float* pSrc, float* pDst, int nLen);
int ippsMove_64f(const double* pSrc, double* pDst, int nLen);
}  // namespace Zel::Dsp::Form2
namespace Zel::Dsp::Form3 {
DSP_BLOCK_FORMS
// The forward copy behind ippsCopy_* of forms 3 and 4: any byte count,
// source and destination disjoint or equal; no checks.
void CopyKernel_8u(const uint8_t* pSrc, uint8_t* pDst, size_t nBytes);
}  // namespace Zel::Dsp::Form3
namespace Zel::Dsp::Form4 {
DSP_BLOCK_FORMS
void CopyKernel_8u(const uint8_t* pSrc, uint8_t* pDst, size_t nBytes);
}  // namespace Zel::Dsp::Form4
#undef DSP_BLOCK_FORMS

// dst[n] = (src[L-1-n].re, src[L-1-n].im with its sign bit flipped) for
// n = 0 .. L-1, the real part copied bit for bit: the conjugates in reverse
// order. L >= 1, pointers valid, ranges disjoint; no checks. Serves
// ippsConjFlip_32fc and the FFT's expansion of conjugate-symmetric spectra.
namespace Zel::Dsp::Form1 {
void ConjFlipKernel_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
}
namespace Zel::Dsp::Form3 {
void ConjFlipKernel_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
}
namespace Zel::Dsp::Form4 {
void ConjFlipKernel_32fc(const TComplex32f* pSrc, TComplex32f* pDst, int nLen);
}

// 16-bit routines without a dispatcher entry, for the speech-coding blocks
// (each block form calls the routine of its own form). Statuses as the
// dispatched 16-bit operations: -8, -6, then -32 for a negative shift.
//   Add_16s        dst = sat(src1 + src2)
//   Abs_16s        dst = |src|, -32768 giving 32767
//   RShiftC_32s_I  arithmetic shift right of 32-bit values; 32 and more
//                  give the sign
//   MinIndex_16s   the minimum and the index of its first occurrence
//                  (pIndex may be null)
//   MulC_16s_ISfs  srcDst = sat(round(k * srcDst * 2^-s)), ties to even;
//                  generic form only
#define DSP_INT16_ROUTINES                                                         \
  int Add_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int nLen); \
  int Abs_16s(const int16_t* pSrc, int16_t* pDst, int nLen);                       \
  int RShiftC_32s_I(int nShift, int32_t* pSrcDst, int nLen);                       \
  int MinIndex_16s(const int16_t* pSrc, int nLen, int16_t* pMin, int* pIndex);
namespace Zel::Dsp::Form1 {
DSP_INT16_ROUTINES
int MulC_16s_ISfs(int nVal, int16_t* pSrcDst, int nLen, int nScaleFactor);
}  // namespace Zel::Dsp::Form1
namespace Zel::Dsp::Form3 { DSP_INT16_ROUTINES }
namespace Zel::Dsp::Form4 { DSP_INT16_ROUTINES }
#undef DSP_INT16_ROUTINES

// dst = src * k in single precision; a k of 1 or NaN copies, 0 zeroes
// (ippsMulC_32f). Statuses -8, -6, 0.
namespace Zel::Dsp::Form1 {
int ippsMulC_32f(const float* pSrc, float fVal, float* pDst, int nLen);
}
namespace Zel::Dsp::Form3 {
int ippsMulC_32f(const float* pSrc, float fVal, float* pDst, int nLen);
}
namespace Zel::Dsp::Form4 {
int ippsMulC_32f(const float* pSrc, float fVal, float* pDst, int nLen);
}

// The in-place clamp behind ippsThreshold_LT_32f_I (selector 0) and
// ippsThreshold_GT_32f_I (selector 4; every other selector means less
// than): -8 for a null vector, -6 for a length below 1, else 0. Less than
// keeps x where x > level and stores the level otherwise (NaN elements
// too). Greater than: the generic form stores the level where x >= level
// (NaN elements stay); forms 3 and 4 store min(x, level) as the vector unit
// forms it (NaN elements become the level) through ThresholdRelKernel_32f
// (bGreater 1 for greater than; length >= 1; no checks).
namespace Zel::Dsp::Form1 {
int ThresholdRel_32f_I(float* pSrcDst, int nLen, float fLevel, int nSelector);
}
namespace Zel::Dsp::Form3 {
int ThresholdRel_32f_I(float* pSrcDst, int nLen, float fLevel, int nSelector);
void ThresholdRelKernel_32f(float fLevel, float* pSrcDst, int nLen, int bGreater);
}
