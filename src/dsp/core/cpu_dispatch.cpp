// Processor classification and the choice of form, made once during static
// initialisation.

#include "dsp/core/cpu_dispatch.h"

#include "dsp/core/dsp_internal.h"

// The processor itself (cpuid_x86.cpp).
extern const TCpuidReader g_HardwareCpuidReader;

namespace Zel::Dsp {
// Constant-initialised, so every operation already runs form 1 before any
// code of the process has run.
int ProcessorVariant = 1;
int WideVectors = 0;
}  // namespace Zel::Dsp

namespace {

const TCpuidReader* g_pCpuidReader = &g_HardwareCpuidReader;

constexpr uint32_t kLeafBasic = 0;
constexpr uint32_t kLeafFeatures = 1;
constexpr uint32_t kLeafStructuredFeatures = 7;
constexpr uint32_t kLeafExtendedMax = 0x80000000u;
constexpr uint32_t kLeafExtendedFeatures = 0x80000001u;

int Bit(uint32_t nValue, int nBit) { return static_cast<int>((nValue >> nBit) & 1u); }

// The form SelectVariantForType gives each processor type -1..9 (at index
// type + 1).
constexpr int kExplicitForm[11] = {0, 1, 1, 1, 1, 1, 2, 3, 3, 4, 3};

int AutomaticFormForType(int nType) {
  switch (nType) {
    case 5: return 2;
    case 6: case 7: return 3;
    case 8: return 2;
    case 9: return 3;
    case 16: case 17: return 2;
    case 32: return 4;
    default: return 1;  // 0..4 and every unknown type
  }
}

// Runs before the default-priority static initialisers of every other
// translation unit (the codecs' tables among them), so those already see
// the chosen form.
__attribute__((constructor(101))) void SelectFormAtStartUp() {
  (void)SelectVariantForType(DetectProcessorType());
  Zel::Dsp::WideVectors = DetectWideVectors();
}

}  // namespace

const TCpuidReader* SetCpuidReader(const TCpuidReader* pReader) {
  const TCpuidReader* pOld = g_pCpuidReader;
  g_pCpuidReader = pReader ? pReader : &g_HardwareCpuidReader;
  return pOld;
}

int IsCpuidAvailable() { return g_pCpuidReader->pfnIsAvailable() ? 1 : 0; }

int IsGenuineIntel() {
  TCpuidRegs regs{};
  g_pCpuidReader->pfnRead(kLeafBasic, regs);
  // "GenuineIntel" spelled across EBX, EDX, ECX.
  return regs.ebx == 0x756E6547u && regs.edx == 0x49656E69u && regs.ecx == 0x6C65746Eu;
}

void ReadProcessorFeatures(ProcessorFeatures& features) {
  TCpuidRegs regs{};
  g_pCpuidReader->pfnRead(kLeafFeatures, regs);
  features.family = static_cast<int32_t>((regs.eax >> 8) & 0xF);
  features.mmx = Bit(regs.edx, 23);
  features.fxsr = Bit(regs.edx, 24);
  features.sse = Bit(regs.edx, 25);
  features.sse2 = Bit(regs.edx, 26);
  features.hyperThreading = (Bit(regs.edx, 28) && ((regs.ebx >> 16) & 0xFF) > 1u) ? 1 : 0;
  features.sse3 = Bit(regs.ecx, 0);

  TCpuidRegs ext{};
  g_pCpuidReader->pfnRead(kLeafExtendedMax, ext);
  features.em64t = 0;
  if (ext.eax >= kLeafExtendedFeatures) {
    g_pCpuidReader->pfnRead(kLeafExtendedFeatures, ext);
    features.em64t = Bit(ext.edx, 29);
  }
}

namespace {

// Another vendor's processor is classified by its instruction sets alone,
// as the listed vendor's family-6 processor with the same sets would be
// (other vendors' family numbers mean other things). The vector forms also
// need the system to save the vector registers, which it does with the
// FXSAVE instruction the processor reports.
int TypeFromInstructionSets(const ProcessorFeatures& f) {
  if (f.sse && f.fxsr) {
    if (f.sse2) return 9;
    return 5;
  }
  return f.mmx ? 4 : 3;
}

}  // namespace

int DetectProcessorType() {
  if (!IsCpuidAvailable()) return 0;
  ProcessorFeatures f{};
  ReadProcessorFeatures(f);
  if (!IsGenuineIntel()) return TypeFromInstructionSets(f);
  switch (f.family) {
    case 7:
      return 16;
    case 15:
      if (!f.sse2) return 17;
      if (f.sse3) return f.em64t ? 32 : 8;
      return f.hyperThreading ? 7 : 6;
    case 5:
      return f.mmx ? 2 : 1;
    case 6:
      if (f.sse2) return 9;
      if (f.sse) return 5;
      return f.mmx ? 4 : 3;
    default:
      return 0;
  }
}

int DetectWideVectors() {
  if (!IsCpuidAvailable()) return 0;
  TCpuidRegs regs{};
  g_pCpuidReader->pfnRead(kLeafBasic, regs);
  if (regs.eax < kLeafStructuredFeatures) return 0;
  g_pCpuidReader->pfnRead(kLeafFeatures, regs);
  if (!Bit(regs.ecx, 27) || !Bit(regs.ecx, 28)) return 0;  // OSXSAVE, AVX
  if (!Bit(regs.ecx, 12)) return 0;                         // FMA
  // The system must save the SSE (bit 1) and the upper AVX (bit 2) halves.
  const uint64_t nXcr0 = g_pCpuidReader->pfnReadXcr0 ? g_pCpuidReader->pfnReadXcr0() : 0;
  if ((nXcr0 & 6) != 6) return 0;
  g_pCpuidReader->pfnRead(kLeafStructuredFeatures, regs);
  return Bit(regs.ebx, 5);  // AVX2
}

int SelectVariantAutomatic() {
  Zel::Dsp::ProcessorVariant = AutomaticFormForType(DetectProcessorType());
  if (!IsCpuidAvailable()) {
    Zel::Dsp::ProcessorVariant = 1;
    return eDspNoCpuid;
  }
  return eDspOk;
}

int SelectVariantForType(int nType) {
  if (nType < -1 || nType > 9) return eDspTypeRefused;
  Zel::Dsp::ProcessorVariant = kExplicitForm[nType + 1];
  return eDspOk;
}

int GetProcessorVariant() { return Zel::Dsp::ProcessorVariant; }

const char* GetDspStatusName(int nStatus) {
  switch (nStatus) {
#define DSP_STATUS_NAME(e) case e: return #e;
    DSP_STATUS_NAME(eDspOk)
    DSP_STATUS_NAME(eDspWarnDivByZero)
    DSP_STATUS_NAME(eDspWarnOverflow)
    DSP_STATUS_NAME(eDspNoCpuid)
    DSP_STATUS_NAME(eDspTypeRefused)
    DSP_STATUS_NAME(eDspErrLength)
    DSP_STATUS_NAME(eDspErrRange)
    DSP_STATUS_NAME(eDspErrNullPtr)
    DSP_STATUS_NAME(eDspErrNoMemory)
    DSP_STATUS_NAME(eDspErrDivisor)
    DSP_STATUS_NAME(eDspErrIndex)
    DSP_STATUS_NAME(eDspErrDomain)
    DSP_STATUS_NAME(eDspErrScale)
    DSP_STATUS_NAME(eDspErrFftOrder)
    DSP_STATUS_NAME(eDspErrFlag)
    DSP_STATUS_NAME(eDspErrContext)
    DSP_STATUS_NAME(eDspErrFilterOrder)
    DSP_STATUS_NAME(eDspErrTapCount)
    DSP_STATUS_NAME(eDspErrRelFreq)
    DSP_STATUS_NAME(eDspErrSamplePhase)
    DSP_STATUS_NAME(eDspErrSampleFactor)
    DSP_STATUS_NAME(eDspErrShift)
    DSP_STATUS_NAME(eDspErrPhase)
    DSP_STATUS_NAME(eDspErrRelFreqHalf)
    DSP_STATUS_NAME(eDspErrMagnitude)
#undef DSP_STATUS_NAME
  }
  return "unknown";
}
