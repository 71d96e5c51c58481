// Temporary stand-in for the primitives library's shared internals (types,
// statuses, allocator, dispatch) until that library lands. Deleted then.
#pragma once

#include <cstddef>
#include <cstdint>

struct TComplex32f {
  float re;
  float im;
};

enum EDspStatus : int {
  eDspOk = 0,
  eDspErrLength = -6,
  eDspErrNullPtr = -8,
  eDspErrNoMemory = -9,
  eDspErrFftOrder = -15,
  eDspErrFlag = -16,
  eDspErrContext = -17,
};

// Gives null for a length below 1 as well as on a failed allocation. Release a block with
// ippsFree, not free: the address returned is not the heap's.
uint8_t* ippsMalloc_8u(int nLen);
void ippsFree(void* p);

namespace Zel::Dsp {
extern int ProcessorVariant;
namespace Form1 {}
namespace Form2 { using namespace Form1; }
namespace Form3 { using namespace Form2; }
namespace Form4 { using namespace Form3; }
}  // namespace Zel::Dsp

// A form that does not declare a name itself gets the nearest lower form's through the using
// directives above. Entries 0 and 1 are both Form1, so variant 3 means Form3.
#define DSP_TABLE(name)                                                         \
  constexpr decltype(&::Zel::Dsp::Form1::name) g_apfn_##name[5] = {            \
      &::Zel::Dsp::Form1::name, &::Zel::Dsp::Form1::name,                      \
      &::Zel::Dsp::Form2::name, &::Zel::Dsp::Form3::name,                      \
      &::Zel::Dsp::Form4::name}
// The index is read at each call and not checked; it must lie in 0 to 4.
#define DSP_DISPATCH(name) (g_apfn_##name[::Zel::Dsp::ProcessorVariant])
