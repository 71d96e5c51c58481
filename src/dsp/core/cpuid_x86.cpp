// The processor's own CPUID, the default source of processor detection.

#include <cpuid.h>

#include "dsp/core/cpu_dispatch.h"

namespace {

// CPUID exists when bit 21 (ID) of the flags register can be toggled. Every
// 64-bit x86 processor has it; there the stack is not touched, because
// pushes from inline assembly would clobber the red zone.
int HardwareIsAvailable() {
#if defined(__x86_64__)
  return 1;
#else
  uint32_t nOriginal, nToggled;
  __asm__ volatile(
      "pushfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %0\n\t"
      "pushl %0\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "popfl"
      : "=&r"(nToggled), "=&r"(nOriginal)
      :
      : "cc");
  return ((nToggled ^ nOriginal) & 0x200000u) ? 1 : 0;
#endif
}

void HardwareRead(uint32_t nLeaf, TCpuidRegs& regs) {
  __cpuid_count(nLeaf, 0, regs.eax, regs.ebx, regs.ecx, regs.edx);
}

// XGETBV with ECX = 0, spelled as bytes so that no target option is needed.
uint64_t HardwareReadXcr0() {
  uint32_t nLow, nHigh;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(nLow), "=d"(nHigh) : "c"(0u));
  return (uint64_t(nHigh) << 32) | nLow;
}

}  // namespace

extern const TCpuidReader g_HardwareCpuidReader;
const TCpuidReader g_HardwareCpuidReader = {&HardwareIsAvailable, &HardwareRead, &HardwareReadXcr0};
