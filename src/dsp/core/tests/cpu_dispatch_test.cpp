/*
 * Checks how the library identifies a processor and chooses the form its operations run in, mostly
 * against made-up CPUID tables instead of the real hardware. Such a test builds a TFakeCpu,
 * installs it with Use, calls detection and selection, and reads the outcome back through
 * GetProcessorVariant. The reader table holds plain function pointers, so its callbacks reach the
 * fake through a global pointer. Selection changes process-wide state, which the fixture and
 * CFormScope put back afterwards.
 */
#include "dsp/core/cpu_dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "dsp/core/memory.h"
#include "dsp/core/tests/dsp_forms.h"

extern int g_nFormSeenByStaticInit;

namespace {

using Zel::Dsp::Test::CFormScope;

// A made-up processor: CPUID leaves as a table, every read recorded.
struct TFakeCpu {
  bool bHasCpuid = true;
  // A leaf not in the table reads as four zero registers, so a test lists just the leaves that
  // matter to it.
  std::map<uint32_t, TCpuidRegs> leaves;
  std::vector<uint32_t> anRead;
  uint64_t nXcr0 = 0;
  // Counted apart from the leaf reads, so that a test can prove XCR0 was not touched.
  int nXcr0Reads = 0;
};
// Not owned. The callbacks use it without a check, so it must point to a live fake for as long as
// kFakeReader is installed.
TFakeCpu* g_pFake = nullptr;

int FakeIsAvailable() { return g_pFake->bHasCpuid ? 1 : 0; }
void FakeRead(uint32_t nLeaf, TCpuidRegs& regs) {
  g_pFake->anRead.push_back(nLeaf);
  auto it = g_pFake->leaves.find(nLeaf);
  regs = it == g_pFake->leaves.end() ? TCpuidRegs{} : it->second;
}
uint64_t FakeReadXcr0() {
  ++g_pFake->nXcr0Reads;
  return g_pFake->nXcr0;
}
const TCpuidReader kFakeReader = {&FakeIsAvailable, &FakeRead, &FakeReadXcr0};

enum : uint32_t {
  kMmx = 1u << 23, kFxsr = 1u << 24, kSse = 1u << 25, kSse2 = 1u << 26, kHtt = 1u << 28,
};

// Filled by position in the test tables, so the order of the fields matters. nLogical must stay
// below 256, or its shift by 16 spills into the next field of EBX.
struct TCpuSpec {
  bool bIntel;
  uint32_t nFamily;
  uint32_t nEdx;        // leaf 1 EDX feature bits
  bool bSse3;
  uint32_t nLogical;    // leaf 1 EBX bits 16-23
  uint32_t nExtMax;     // leaf 0x80000000 EAX
  bool bEm64t;
};

TFakeCpu MakeCpu(const TCpuSpec& spec) {
  TFakeCpu cpu;
  // CPUID spells the vendor name in EBX, EDX, ECX order, while the registers here are listed as
  // EAX, EBX, ECX, EDX; the last two words therefore look swapped. EAX is the highest basic leaf.
  cpu.leaves[0] = spec.bIntel ? TCpuidRegs{1, 0x756E6547, 0x6C65746E, 0x49656E69}
                              : TCpuidRegs{1, 0x68747541, 0x444D4163, 0x69746E65};
  // Extended family and model bits set too: detection must ignore them.
  cpu.leaves[1] = {0x0FF00000u | (spec.nFamily << 8) | 0x0A7u, spec.nLogical << 16,
                   spec.bSse3 ? 1u : 0u, spec.nEdx};
  // Leaf 0x80000001 is filled in even when nExtMax says it does not exist. Detection that skips
  // the check of the maximum would then see the 64-bit bit and fail the "no ext leaf" row.
  cpu.leaves[0x80000000u] = {spec.nExtMax, 0, 0, 0};
  cpu.leaves[0x80000001u] = {0, 0, 0, spec.bEm64t ? (1u << 29) : 0u};
  return cpu;
}

class CpuDispatchTest : public ::testing::Test {
 protected:
  // Keeps a pointer to the caller's object, which must outlive every detection call; in the table
  // loops each pass installs its own.
  void Use(TFakeCpu& cpu) {
    g_pFake = &cpu;
    SetCpuidReader(&kFakeReader);
  }
  void TearDown() override {
    // The fake reader goes first, since its callbacks dereference the pointer cleared next.
    SetCpuidReader(nullptr);
    g_pFake = nullptr;
  }
  // Writing the current form back changes nothing by itself; the point is the destructor, which
  // runs after TearDown and undoes whatever the test selected.
  CFormScope m_Restore{GetProcessorVariant()};
};

TEST_F(CpuDispatchTest, ClassifiesProcessorsAndChoosesForms) {
  // The two routes differ: automatic selection succeeds in each row, while selection by type
  // refuses types 16, 17 and 32 with status 21 and keeps the current form. Type 8 is accepted by
  // both, but gives form 2 automatically and form 4 explicitly.
  const struct {
    const char* pszName;
    TCpuSpec spec;
    int nType;
    int nAutoForm;
    int nExplicitStatus;
    int nExplicitForm;  // after starting from form 1
  } aCases[] = {
      // Another vendor's processor: by its instruction sets, as the listed
      // vendor's family-6 processor with the same sets, whatever its family.
      {"other vendor sse2", {false, 6, kMmx | kFxsr | kSse | kSse2, true, 1, 0x80000008, true}, 9, 3, 0, 3},
      {"other vendor family 15 sse3 64-bit", {false, 15, kMmx | kFxsr | kSse | kSse2, true, 1, 0x80000008, true},
       9, 3, 0, 3},
      {"other vendor sse", {false, 6, kMmx | kFxsr | kSse, false, 1, 0, false}, 5, 2, 0, 2},
      {"other vendor sse without fxsave", {false, 6, kMmx | kSse | kSse2, false, 1, 0, false}, 4, 1, 0, 1},
      {"other vendor mmx", {false, 5, kMmx, false, 1, 0, false}, 4, 1, 0, 1},
      {"other vendor plain", {false, 4, 0, false, 1, 0, false}, 3, 1, 0, 1},
      {"family 5", {true, 5, 0, false, 1, 0, false}, 1, 1, 0, 1},
      {"family 5 mmx", {true, 5, kMmx, false, 1, 0, false}, 2, 1, 0, 1},
      {"family 6 plain", {true, 6, 0, false, 1, 0, false}, 3, 1, 0, 1},
      {"family 6 mmx", {true, 6, kMmx, false, 1, 0, false}, 4, 1, 0, 1},
      {"family 6 sse", {true, 6, kMmx | kSse, false, 1, 0, false}, 5, 2, 0, 2},
      {"family 6 sse2 and more", {true, 6, kMmx | kSse | kSse2, true, 2, 0x80000008, true}, 9, 3, 0, 3},
      {"family 7", {true, 7, kMmx | kSse | kSse2, false, 1, 0, false}, 16, 2, 21, 1},
      {"family 15 no sse2", {true, 15, kMmx | kSse, false, 1, 0, false}, 17, 2, 21, 1},
      {"family 15 sse3 64-bit", {true, 15, kMmx | kSse | kSse2, true, 1, 0x80000008, true}, 32, 4, 21, 1},
      // The 64-bit bit does not count when the extended leaf is missing.
      {"family 15 sse3 no ext leaf", {true, 15, kSse | kSse2, true, 1, 0x80000000, true}, 8, 2, 0, 4},
      {"family 15 sse3 32-bit", {true, 15, kSse | kSse2, true, 1, 0x80000008, false}, 8, 2, 0, 4},
      {"family 15 sse2 ht", {true, 15, kSse | kSse2 | kHtt, false, 2, 0x80000008, false}, 7, 3, 0, 3},
      // Hyper-threading needs more than one logical processor.
      {"family 15 sse2 ht one cpu", {true, 15, kSse | kSse2 | kHtt, false, 1, 0x80000008, false}, 6, 3, 0, 3},
      {"family 15 sse2", {true, 15, kSse | kSse2, false, 1, 0x80000008, false}, 6, 3, 0, 3},
      {"family 4", {true, 4, 0, false, 1, 0, false}, 0, 1, 0, 1},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TFakeCpu cpu = MakeCpu(c.spec);
    Use(cpu);
    EXPECT_EQ(c.nType, DetectProcessorType());

    EXPECT_EQ(0, SelectVariantAutomatic());
    EXPECT_EQ(c.nAutoForm, GetProcessorVariant());

    // Automatic selection has just left its own form behind. Restarting from 1 makes a refusal
    // visible: for "family 7" the form must be 1, not the 2 chosen above.
    CFormScope start(1);
    EXPECT_EQ(c.nExplicitStatus, SelectVariantForType(DetectProcessorType()));
    EXPECT_EQ(c.nExplicitForm, GetProcessorVariant());
  }
}

TEST_F(CpuDispatchTest, ReadsFeatureBits) {
  // Family 15 must come out as 15, although adding the extended family 0xFF would give 270. The
  // extended maximum 0x80000001 is the lowest that still covers the leaf with the 64-bit bit.
  TFakeCpu cpu = MakeCpu({true, 15, kMmx | kFxsr | kSse | kSse2 | kHtt, true, 4, 0x80000001, true});
  Use(cpu);
  ProcessorFeatures f{};
  ReadProcessorFeatures(f);
  EXPECT_EQ(15, f.family);
  EXPECT_EQ(1, f.mmx);
  EXPECT_EQ(1, f.fxsr);
  EXPECT_EQ(1, f.sse);
  EXPECT_EQ(1, f.sse2);
  EXPECT_EQ(1, f.hyperThreading);
  EXPECT_EQ(1, f.sse3);
  EXPECT_EQ(1, f.em64t);
}

// The 256-bit bodies need AVX2, FMA and a system that saves the upper
// halves; XGETBV is not run unless the system reports XSAVE enabled (it
// would fault).
TEST_F(CpuDispatchTest, WideVectorsNeedAvx2FmaAndTheSystemsSupport) {
  constexpr uint32_t kOsXsave = 1u << 27, kAvx = 1u << 28, kFma = 1u << 12, kAvx2 = 1u << 5;
  // Each row after the first breaks one condition. XCR0 value 7 includes the upper-half state (bit
  // 2) and 3 lacks it. The last column shows that a missing leaf 7, XSAVE, AVX or FMA must stop
  // detection before XCR0 is read, while a missing AVX2 need not.
  const struct {
    const char* pszName;
    uint32_t nMaxLeaf, nLeaf1Ecx, nXcr0, nLeaf7Ebx;
    int nWide;
    bool bReadsXcr0;
  } aCases[] = {
      {"everything", 7, kOsXsave | kAvx | kFma, 7, kAvx2, 1, true},
      {"no leaf 7", 6, kOsXsave | kAvx | kFma, 7, kAvx2, 0, false},
      {"system without xsave", 7, kAvx | kFma, 7, kAvx2, 0, false},
      {"no avx", 7, kOsXsave | kFma, 7, kAvx2, 0, false},
      {"no fma", 7, kOsXsave | kAvx, 7, kAvx2, 0, false},
      {"system does not save the upper halves", 7, kOsXsave | kAvx | kFma, 3, kAvx2, 0, true},
      {"no avx2", 7, kOsXsave | kAvx | kFma, 7, 0, 0, true},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    TFakeCpu cpu = MakeCpu({false, 6, kMmx | kFxsr | kSse | kSse2, true, 1, 0x80000008, true});
    cpu.leaves[0].eax = c.nMaxLeaf;
    // Or-ed in, to keep the SSE3 bit MakeCpu has already set in the same register.
    cpu.leaves[1].ecx |= c.nLeaf1Ecx;
    cpu.leaves[7] = {0, c.nLeaf7Ebx, 0, 0};
    cpu.nXcr0 = c.nXcr0;
    Use(cpu);
    EXPECT_EQ(c.nWide, DetectWideVectors());
    EXPECT_EQ(c.bReadsXcr0, cpu.nXcr0Reads > 0);
  }
  // Without CPUID the answer must be 0 before any leaf is read, even though the table describes a
  // capable processor.
  TFakeCpu none = MakeCpu({true, 6, kMmx | kSse | kSse2, true, 1, 0x80000008, true});
  none.bHasCpuid = false;
  Use(none);
  EXPECT_EQ(0, DetectWideVectors());
  EXPECT_TRUE(none.anRead.empty());
}

TEST_F(CpuDispatchTest, NoCpuidMeansGenericWithoutReadingLeaves) {
  TFakeCpu cpu = MakeCpu({true, 6, kMmx | kSse | kSse2, true, 1, 0x80000008, true});
  cpu.bHasCpuid = false;
  Use(cpu);
  EXPECT_EQ(0, IsCpuidAvailable());
  EXPECT_EQ(0, DetectProcessorType());
  EXPECT_TRUE(cpu.anRead.empty());
  // Starting from 3 shows that status 20, unlike 21, still changes the form: it falls back to 1.
  CFormScope start(3);
  EXPECT_EQ(20, SelectVariantAutomatic());
  EXPECT_EQ(1, GetProcessorVariant());
}

TEST_F(CpuDispatchTest, ExplicitSelectionRange) {
  // The start form is 2, so a refused type leaves 2. Type 5 also ends at 2, and there the status
  // alone tells acceptance from refusal.
  const struct { int nType, nStatus, nForm; } aCases[] = {
      {-2, 21, 2}, {10, 21, 2}, {32, 21, 2}, {9, 0, 3}, {8, 0, 4}, {5, 0, 2}, {0, 0, 1}, {-1, 0, 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nType);
    CFormScope start(2);
    EXPECT_EQ(c.nStatus, SelectVariantForType(c.nType));
    EXPECT_EQ(c.nForm, GetProcessorVariant());
  }
}

// Form 0 selects no form of its own; operations still run (the generic
// body) instead of jumping through an empty slot.
TEST_F(CpuDispatchTest, FormZeroStillRuns) {
  CFormScope start(1);
  ASSERT_EQ(0, SelectVariantForType(-1));
  int16_t an[3] = {1, 2, 3};
  EXPECT_EQ(0, ippsZero_16s(an, 3));
  EXPECT_EQ(0, an[2]);
  uint8_t* p = ippsMalloc_8u(1);
  EXPECT_NE(nullptr, p);
  ippsFree(p);
}

// The form is chosen before ordinary static initialisers run, from the
// real processor.
TEST_F(CpuDispatchTest, ChosenBeforeStaticInitialisers) {
  const int nAtStart = g_nFormSeenByStaticInit;
  CFormScope restore(GetProcessorVariant());
  // No fake is installed here, so the type comes from the real processor. If selection refuses
  // that type, the current form stands and is what gets compared.
  SelectVariantForType(DetectProcessorType());
  EXPECT_EQ(GetProcessorVariant(), nAtStart);
}

TEST(DspStatusNameTest, NamesStatuses) {
  EXPECT_STREQ("eDspErrNullPtr", GetDspStatusName(-8));
  EXPECT_STREQ("eDspWarnDivByZero", GetDspStatusName(6));
  // An unlisted code yields a printable name, not a null pointer.
  EXPECT_STREQ("unknown", GetDspStatusName(-99));
}

}  // namespace
