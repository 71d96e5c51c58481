// Processor detection and the choice of form for the signal library.
//
// Every operation of the library exists in up to four forms: form 1 is the
// generic one (plain integer and floating-point code), forms 2 to 4 use the
// processor's vector units (form 3 SSE2, form 4 SSE3). During static
// initialisation, before any other static initialiser of the program runs,
// the library classifies the processor once and chooses the form that every
// later call runs. Until then, and on unknown processors, form 1 runs.
//
// The listed vendor's processors are classified by family and extensions;
// a processor of any other vendor by the instruction sets it reports (and
// the system's support for them), so that it runs the form the listed
// vendor's processor with the same instruction sets runs.
#pragma once

#include <cstdint>

// Facts read from CPUID, each 0 or 1 except the family number.
struct ProcessorFeatures {
  int32_t family;          // leaf 1 EAX bits 8-11 (extended family ignored)
  int32_t mmx;             // leaf 1 EDX bit 23
  int32_t fxsr;            // leaf 1 EDX bit 24: FXSAVE, with which systems keep the vector registers
  int32_t sse;             // leaf 1 EDX bit 25
  int32_t sse2;            // leaf 1 EDX bit 26
  int32_t hyperThreading;  // leaf 1 EDX bit 28 with more than one logical CPU
  int32_t sse3;            // leaf 1 ECX bit 0
  int32_t em64t;           // leaf 0x80000001 EDX bit 29
};

// The four registers one CPUID leaf returns.
struct TCpuidRegs {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};

// Where detection reads the processor from. The default reads the real
// processor; tests put a table of their own in its place.
struct TCpuidReader {
  // 1 when the processor has the CPUID instruction, else 0.
  int (*pfnIsAvailable)();
  // Runs CPUID for one leaf (sub-leaf 0).
  void (*pfnRead)(uint32_t nLeaf, TCpuidRegs& regs);
  // Reads XCR0, the register state the system saves on a switch (XGETBV);
  // called only when CPUID reports that the system has enabled XSAVE. A
  // reader without it reports no saved state.
  uint64_t (*pfnReadXcr0)();
};

// Installs a reader (null restores the real processor) and returns the one
// it replaces. Only detection calls made afterwards see it.
const TCpuidReader* SetCpuidReader(const TCpuidReader* pReader);

int IsCpuidAvailable();
int IsGenuineIntel();
void ReadProcessorFeatures(ProcessorFeatures& features);

// The processor type: 0 without CPUID; for the listed vendor one of 1-9,
// 16, 17, 32 by family and extensions; for another vendor 9 (SSE2), 5 (SSE),
// 4 (MMX) or 3, as the listed vendor's family-6 processor with the same
// instruction sets.
int DetectProcessorType();

// 1 when the processor has AVX2 (CPUID leaf 7) and FMA (leaf 1) and the
// system saves the 256-bit registers (XCR0 bits 1 and 2), else 0. Forms 3
// and 4 then run 256-bit bodies with fused multiply-adds in some of their
// kernels (the FFT's direct path).
int DetectWideVectors();

// Sets the form from the detected type; 20 when the processor has no CPUID
// (form 1 is then chosen), else 0.
int SelectVariantAutomatic();

// Sets the form for a given processor type (-1..9); 21 and no change for
// any other type, else 0.
int SelectVariantForType(int nType);

// The form every call runs now (1..4; 0 only after SelectVariantForType(-1)).
int GetProcessorVariant();
