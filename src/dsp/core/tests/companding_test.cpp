/*
 * Checks the A-law and mu-law conversions in every form that ForEachForm selects. Fixed codes and
 * decoded values pin the results down, a decode and encode round trip links the two directions,
 * and a full sweep compares each form with form 1 at shifted starts. The last test covers the
 * error statuses and that failed calls leave their buffers alone.
 */
#include "dsp/core/companding.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/core/tests/dsp_forms.h"

namespace {

using namespace Zel::Dsp::Test;

TEST(DspCompandingTest, EncodesTheStatedCodes) {
  // Ranges of inputs that share one code in each law.
  const struct { int nFrom, nTo; uint8_t nALaw, nMuLaw; } aRanges[] = {
      {32767, 32767, 0xAA, 0x80}, {-32768, -32768, 0x2A, 0x00}, {0, 3, 0xD5, 0xFF},
      {-4, -1, 0x55, 0x7F}, {4, 11, 0xD5, 0xFE}, {-12, -5, 0x55, 0x7E},
  };
  // A failed ASSERT returns from the lambda only, not from the test body around it.
  ForEachForm([&](int) {
    for (const auto& r : aRanges) {
      for (int x = r.nFrom; x <= r.nTo; ++x) {
        SCOPED_TRACE(x);
        const int16_t n = static_cast<int16_t>(x);
        uint8_t a, u;
        ASSERT_EQ(0, ippsLinToALaw_16s8u(&n, &a, 1));
        ASSERT_EQ(0, ippsLinToMuLaw_16s8u(&n, &u, 1));
        EXPECT_EQ(r.nALaw, a);
        EXPECT_EQ(r.nMuLaw, u);
      }
    }
    // A-law: 16..31 give 0xD4, -32..-17 give 0x54; mu-law clips at
    // 31612 and -31613.
    std::vector<int16_t> an = {16, 31, -32, -17, 15, -16, 31612, 32000, -31613, -32000, 31611, -31612};
    std::vector<uint8_t> a(an.size()), u(an.size());
    ASSERT_EQ(0, ippsLinToALaw_16s8u(an.data(), a.data(), static_cast<int>(an.size())));
    ASSERT_EQ(0, ippsLinToMuLaw_16s8u(an.data(), u.data(), static_cast<int>(an.size())));
    // The list serves both laws: its first six values probe A-law and its last six mu-law, so each
    // comparison takes its own half.
    EXPECT_EQ((std::vector<uint8_t>{0xD4, 0xD4, 0x54, 0x54, 0xD5, 0x55}), std::vector<uint8_t>(a.begin(), a.begin() + 6));
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0x80, 0x00, 0x00, 0x81, 0x01}), std::vector<uint8_t>(u.begin() + 6, u.end()));
  });
}

TEST(DspCompandingTest, DecodesAndRoundTrips) {
  const std::vector<uint8_t> anCodes = AllCodes();
  ForEachForm([&](int) {
    std::vector<int16_t> a(256), u(256);
    ASSERT_EQ(0, ippsALawToLin_8u16s(anCodes.data(), a.data(), 256));
    ASSERT_EQ(0, ippsMuLawToLin_8u16s(anCodes.data(), u.data(), 256));
    EXPECT_EQ(-8, a[0x55]);
    EXPECT_EQ(8, a[0xD5]);
    EXPECT_EQ(32256, a[0xAA]);
    EXPECT_EQ(-32256, a[0x2A]);
    EXPECT_EQ(32124, u[0x80]);
    EXPECT_EQ(-32124, u[0x00]);
    EXPECT_EQ(0, u[0xFF]);
    EXPECT_EQ(0, u[0x7F]);
    EXPECT_EQ(8, u[0xFE]);
    EXPECT_EQ(-8, u[0x7E]);
    std::vector<uint8_t> a2(256), u2(256);
    // Encoding the decoded values must give back the code, which shows that each decoded value
    // lies inside the input range of its own code.
    ASSERT_EQ(0, ippsLinToALaw_16s8u(a.data(), a2.data(), 256));
    ASSERT_EQ(0, ippsLinToMuLaw_16s8u(u.data(), u2.data(), 256));
    for (int c = 0; c < 256; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(c, a2[c]);
      EXPECT_EQ(c == 0x7F ? 0xFF : c, u2[c]);  // mu-law's negative zero comes back positive
    }
  });
}

// The vector encoders against the generic ones over every sample value,
// at every start offset of the eight-sample blocks.
TEST(DspCompandingTest, FormsAgreeOnEverySample) {
  const std::vector<int16_t> an = AllSamples();
  std::vector<uint8_t> aRef(65536), uRef(65536);
  {
    // The inner block ends the generic scope before ForEachForm starts choosing forms.
    CFormScope generic(1);
    ASSERT_EQ(0, ippsLinToALaw_16s8u(an.data(), aRef.data(), 65536));
    ASSERT_EQ(0, ippsLinToMuLaw_16s8u(an.data(), uRef.data(), 65536));
  }
  ForEachForm([&](int) {
    for (int nOffset = 0; nOffset < 8; ++nOffset) {
      SCOPED_TRACE(nOffset);
      // The filler 0x33 marks bytes outside the requested range, so a write before the start or
      // past the end shows up.
      std::vector<uint8_t> a(65536, 0x33), u(65536, 0x33);
      // Five samples stay unused at the end as a guard. Over the eight offsets the length runs
      // from 65531 down to 65524, so every remainder modulo 8 occurs once.
      const int nLen = 65536 - nOffset - 5;
      ASSERT_EQ(0, ippsLinToALaw_16s8u(an.data() + nOffset, a.data() + nOffset, nLen));
      ASSERT_EQ(0, ippsLinToMuLaw_16s8u(an.data() + nOffset, u.data() + nOffset, nLen));
      for (int i = 0; i < 65536; ++i) {
        const bool bInside = i >= nOffset && i < nOffset + nLen;
        ASSERT_EQ(bInside ? aRef[i] : 0x33, a[i]) << i;
        ASSERT_EQ(bInside ? uRef[i] : 0x33, u[i]) << i;
      }
    }
  });
}

TEST(DspCompandingTest, Statuses) {
  ForEachForm([](int) {
    int16_t n[2] = {1, 2};
    uint8_t c[2] = {7, 7};
    EXPECT_EQ(-6, ippsLinToALaw_16s8u(n, c, 0));
    EXPECT_EQ(-8, ippsLinToMuLaw_16s8u(n, nullptr, 2));
    // Both arguments are wrong here, and the null pointer wins over the zero length.
    EXPECT_EQ(-8, ippsALawToLin_8u16s(nullptr, n, 0));
    EXPECT_EQ(-6, ippsMuLawToLin_8u16s(c, n, -3));
    EXPECT_EQ(7, c[0]);
    EXPECT_EQ(1, n[0]);
  });
}

}  // namespace
