#include "dsp/core/conversion.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;

TEST(DspConversionTest, NarrowingWorkedValues) {
  const struct { float f; int nMode, s; int16_t r; } aCases[] = {
      {2.5f, 1, 0, 2}, {3.5f, 1, 0, 4}, {-2.5f, 1, 0, -2}, {0.5f, 1, 0, 0}, {-0.5f, 1, 0, 0},
      {1.5f, 1, 0, 2}, {32766.5f, 1, 0, 32766}, {32767.4f, 1, 0, 32767}, {40000.f, 1, 0, 32767},
      {-32768.4f, 1, 0, -32768}, {-40000.f, 1, 0, -32768}, {INFINITY, 1, 0, 32767},
      {-INFINITY, 1, 0, -32768}, {-32767.5f, 1, 0, -32768}, {2.9f, 0, 0, 2}, {-2.9f, 0, 0, -2},
      {32767.9f, 0, 0, 32767}, {5.f, 1, 1, 2}, {7.f, 1, 1, 4}, {20000.f, 1, -1, 32767},
      {1.f, 1, -127, 32767}, {3.f, 1, 149, 0}, {-0.f, 1, 0, 0}, {5.877471754e-39f /* 2^-127, denormal */, 1, -127, 1},
  };
  ForEachForm([&](int) {
    for (const auto& c : aCases) {
      int16_t n = 99;
      ASSERT_EQ(0, ippsConvert_32f16s_Sfs(&c.f, &n, 1, c.nMode, c.s));
      EXPECT_EQ(c.r, n) << c.f << " mode " << c.nMode << " s " << c.s;
    }
    // The same values in one vector, past the eight-sample blocks.
    std::vector<float> af;
    std::vector<int16_t> anExpect;
    for (const auto& c : aCases)
      if (c.nMode == 1 && c.s == 0) {
        af.push_back(c.f);
        anExpect.push_back(c.r);
      }
    std::vector<int16_t> an(af.size());
    ASSERT_EQ(0, ippsConvert_32f16s_Sfs(af.data(), an.data(), static_cast<int>(af.size()), 1, 0));
    EXPECT_EQ(anExpect, an);
  });
}

// Where the forms may differ: NaN, and rounding modes other than 0 and 1.
TEST(DspConversionTest, FormDifferences) {
  ForEachForm([](int nForm) {
    const bool bVector = nForm >= 3;
    const float af[9] = {NAN, 2.7f, -2.7f, NAN, 1.5f, 2.5f, NAN, -NAN, NAN};
    int16_t an[9];
    ASSERT_EQ(0, ippsConvert_32f16s_Sfs(af, an, 9, 7, 0));
    EXPECT_EQ(bVector ? 32767 : -32768, an[0]);
    EXPECT_EQ(bVector ? 3 : 2, an[1]);
    EXPECT_EQ(bVector ? -3 : -2, an[2]);
    EXPECT_EQ(bVector ? 32767 : -32768, an[8]);
  });
}

TEST(DspConversionTest, Widening) {
  ForEachForm([](int) {
    const int16_t an[10] = {32767, -32768, 1, 0, -1, 2, 3, 4, 5, 6};
    float af[10];
    ASSERT_EQ(0, ippsConvert_16s32f(an, af, 10));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<float>(an[i]), af[i]);
    ASSERT_EQ(0, ippsConvert_16s32f_Sfs(an, af, 10, 15));
    EXPECT_EQ(0.999969482421875f, af[0]);
    EXPECT_EQ(-1.f, af[1]);
    ASSERT_EQ(0, ippsConvert_16s32f_Sfs(an, af, 10, 200));
    EXPECT_EQ(std::ldexp(1.f, -126), af[2]);
    EXPECT_EQ(std::ldexp(-32768.f, -126), af[1]);
    ASSERT_EQ(0, ippsConvert_16s32f_Sfs(an, af, 10, -200));
    EXPECT_EQ(std::ldexp(1.f, 112), af[2]);
    EXPECT_EQ(std::ldexp(-1.f, 127), af[1]);
    ASSERT_EQ(0, ippsConvert_16s32f_Sfs(an, af, 10, 0));
    EXPECT_EQ(32767.f, af[0]);
  });
}

// Forms 2 to 4 against form 1 for modes 0 and 1 and every scale factor
// from -127 to 149, over random, tied, tiny, huge and infinite values.
TEST(DspConversionTest, FormsAgreeOnNumbers) {
  CTestRandom rnd(77);
  std::vector<float> af;
  for (int i = 0; i < 300; ++i) af.push_back(rnd.Uniform(-70000.f, 70000.f));
  for (int i = 0; i < 100; ++i) af.push_back(std::ldexp(static_cast<float>(static_cast<int>(rnd.Next() % 4001) - 2000), -1));
  for (float f : {0.f, -0.f, 1e-40f, -1e-40f, 1e-30f, 3e38f, -3e38f, INFINITY, -INFINITY, 32767.5f, -32768.5f})
    af.push_back(f);
  const int nLen = static_cast<int>(af.size());
  ForEachForm([&](int) {
    for (int nMode : {0, 1}) {
      for (int s = -127; s <= 149; ++s) {
        std::vector<int16_t> anRef(nLen), an(nLen);
        {
          CFormScope generic(1);
          ASSERT_EQ(0, ippsConvert_32f16s_Sfs(af.data(), anRef.data(), nLen, nMode, s));
        }
        ASSERT_EQ(0, ippsConvert_32f16s_Sfs(af.data(), an.data(), nLen, nMode, s));
        ASSERT_EQ(anRef, an) << "mode " << nMode << " s " << s;
      }
    }
  });
}

// Every form rounds to nearest even whatever the caller's rounding mode and
// leaves the caller's rounding, denormal and exception-mask settings as
// they were; the vector forms, which switch the register, also restore the
// invalid-operation flag their conversions raise. (The generic form may
// leave it raised for a NaN, as IEEE arithmetic does; the Windows build's
// does.)
TEST(DspConversionTest, ControlRegisterRestored) {
  const unsigned nOriginal = _mm_getcsr();
  ForEachForm([&](int nForm) {
    const unsigned nCaller = (nOriginal & ~0x603Fu) | 0x6000u | 0x40u;  // toward zero, DAZ, no flags
    _mm_setcsr(nCaller);
    const float af[10] = {2.5f, 3.5f, -2.5f, 1.7f, NAN, 5e9f, 0.5f, 1.5f, -3.5f, 4.5f};
    int16_t an[10];
    const int nStatus = ippsConvert_32f16s_Sfs(af, an, 10, 1, 0);
    const unsigned nAfter = _mm_getcsr();
    _mm_setcsr(nOriginal);
    ASSERT_EQ(0, nStatus);
    EXPECT_EQ((std::vector<int16_t>{2, 4, -2, 2}), std::vector<int16_t>(an, an + 4));
    EXPECT_EQ((std::vector<int16_t>{0, 2, -4, 4}), std::vector<int16_t>(an + 6, an + 10));
    const unsigned nMask = nForm >= 3 ? 0xFFC1u : 0xFFC0u;
    EXPECT_EQ(nCaller & nMask, nAfter & nMask);
  });
}

TEST(DspConversionTest, Statuses) {
  ForEachForm([](int) {
    int16_t an[2] = {7, 7};
    float af[2] = {7, 7};
    EXPECT_EQ(-8, ippsConvert_16s32f(an, nullptr, 2));
    EXPECT_EQ(-6, ippsConvert_16s32f_Sfs(an, af, 0, 3));
    EXPECT_EQ(-6, ippsConvert_16s32f_Sfs(an, af, 0, 0));
    EXPECT_EQ(-8, ippsConvert_32f16s_Sfs(nullptr, an, 0, 1, 0));
    EXPECT_EQ(-6, ippsConvert_32f16s_Sfs(af, an, -1, 1, 0));
    EXPECT_EQ(0, ippsConvert_32f16s_Sfs(af, an, 2, 7, 1000));
    EXPECT_EQ(7.f, af[0]);
  });
}

}  // namespace
