// The straight-line kernels of 1 to 8 points, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/fft/fft_small.h"

using namespace Zel::Dsp::Fft;

namespace {

// Copies the float's object representation, so comparisons see what == hides: -0.0f gives
// 0x80000000 and 0.0f gives 0, and a NaN equals itself.
uint32_t Bits(float f) {
  uint32_t n;
  std::memcpy(&n, &f, 4);
  return n;
}

// The kernel reads from this call's own copy of the input. nOut comes from the length of the
// expected list, so each list must be as long as the kernel's output. The output starts as zeros,
// so a float the kernel skipped would show up as +0.
std::vector<uint32_t> RunKernel(PfnSmallDft pfn, std::vector<float> in, size_t nOut) {
  std::vector<float> out(nOut);
  pfn(in.data(), out.data());
  std::vector<uint32_t> bits;
  for (float f : out) bits.push_back(Bits(f));
  return bits;
}

std::vector<uint32_t> BitsOf(std::vector<float> v) {
  std::vector<uint32_t> bits;
  for (float f : v) bits.push_back(Bits(f));
  return bits;
}

TEST(FftSmall, KernelOutputsBitForBit) {
  // The square root of 1/2 as a float, the cosine and sine of an eighth of a turn.
  const float c = 0.70710677f;
  const struct {
    const char* pszName;
    PfnSmallDft pfn;
    std::vector<float> in, out;
  } aCases[] = {
      // I1 of the impulse is a negative zero: (0 + 0) * (-c) - 0.
      {"FwdR8 impulse", DftFwdR8_32f, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, -0.0f, 1, 0, 1, 0}},
      {"FwdR8 ramp", DftFwdR8_32f, {1, 2, 3, 4, 5, 6, 7, 8},
       {36, -4, -4, 9.65685463f, -4, 4, -4, 1.65685415f}},
      {"InvR8 ramp spectrum", DftInvR8_32f, {36, -4, -4, 9.65685463f, -4, 4, -4, 1.65685415f},
       {8, 16, 24, 32, 40, 48, 56, 64}},
      {"FwdR4 ramp", DftFwdR4_32f, {1, 2, 3, 4}, {10, -2, -2, 2}},
      {"InvR4", DftInvR4_32f, {10, -2, -2, 2}, {4, 8, 12, 16}},
      {"R2", DftR2_32f, {3, 5}, {8, -2}},
      {"One real", DftOne_32f, {-0.0f}, {-0.0f}},
      {"Inv8 impulse at 1", DftInv8_32fc, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {1, 0, c, c, 0, 1, -c, c, -1, 0, -c, -c, 0, -1, c, -c}},
      {"Inv4 impulse at 1", DftInv4_32fc, {0, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 0, 1, -1, 0, 0, -1}},
      {"Inv2", DftInv2_32fc, {1, 2, 3, 4}, {4, 6, -2, -2}},
      {"One complex", DftOne_32fc, {1.5f, -0.0f}, {1.5f, -0.0f}},
  };
  for (const auto& k : aCases) {
    SCOPED_TRACE(k.pszName);
    EXPECT_EQ(BitsOf(k.out), RunKernel(k.pfn, k.in, k.out.size()));
  }
  // Pins the two decimal literals used in the tables above to their bit patterns, 4 * sqrt(2) + 4
  // and 4 * sqrt(2) - 4 as floats.
  EXPECT_EQ(0x411A827Au, Bits(9.65685463f));
  EXPECT_EQ(0x3FD413CCu, Bits(1.65685415f));
}

TEST(FftSmall, ScaledKernelsScaleTheirFirstStage) {
  float aOut[8];
  const float aSpectrum[8] = {36, -4, -4, 9.65685463f, -4, 4, -4, 1.65685415f};
  // Unscaled, this spectrum gives 8, 16, ... 64 in the table above; the factor 1/8 must bring back
  // exactly 1 to 8.
  DftInvR8Scaled_32f(aSpectrum, aOut, 0.125f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(float(i + 1), aOut[i]) << i;

  // With scale 1 every scaled kernel gives its unscaled kernel's bits, in
  // place as out of place.
  const SmallDftTable* apTables[] = {&g_smallDftInvComplex, &g_smallDftFwdReal, &g_smallDftInvReal};
  const float aIn[16] = {0.3f, -1.7f, 2.5f, 0.01f, -3.25f, 1e-3f, 7.5f, -0.5f,
                         1.1f, 2.2f, -3.3f, 4.4f, 0.6f, -0.7f, 0.8f, -0.9f};
  for (const SmallDftTable* pTable : apTables) {
    for (int nOrder = 0; nOrder < 4; ++nOrder) {
      SCOPED_TRACE(nOrder);
      // Sixteen floats hold the largest case, 8 complex points at order 3.
      float aPlain[16], aScaled[16], aInPlace[16];
      pTable->apfnPlain[nOrder](aIn, aPlain);
      pTable->apfnScaled[nOrder](aIn, aScaled, 1.0f);
      std::memcpy(aInPlace, aIn, sizeof aIn);
      pTable->apfnPlain[nOrder](aInPlace, aInPlace);
      // A complex point takes two floats and a real one takes one: order 3 compares 16 floats for
      // the complex table and 8 for the real ones. Floats past that count are left out, since
      // aPlain and aScaled start uninitialised.
      const size_t nFloats = (pTable == &g_smallDftInvComplex ? 2 : 1) << nOrder;
      EXPECT_EQ(0, std::memcmp(aPlain, aScaled, 4 * nFloats));
      EXPECT_EQ(0, std::memcmp(aPlain, aInPlace, 4 * nFloats));
    }
  }
}

}  // namespace
