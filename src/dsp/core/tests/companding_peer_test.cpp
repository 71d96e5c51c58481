// G.711 against an independent implementation (spandsp), every sample and
// every code.

#include <gtest/gtest.h>

#include "dsp/core/companding.h"
#include "dsp/core/tests/dsp_forms.h"

// Last: the peer's headers define names that clash with <cmath>'s.
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>

namespace {

using Zel::Dsp::Test::AllCodes;
using Zel::Dsp::Test::AllSamples;
using Zel::Dsp::Test::ForEachForm;

// A-law agrees on every sample. The peer's mu-law encoder negates negative
// samples where ours takes the one's complement (as the G.711 decision
// values fold), so the two differ exactly at the 127 negative decision
// values, where our code for x is the peer's code for x + 1.
TEST(DspCompandingPeerTest, EncodersMatchOnEverySample) {
  const std::vector<int16_t> an = AllSamples();
  ForEachForm([&](int) {
    std::vector<uint8_t> a(65536), u(65536);
    ASSERT_EQ(0, ippsLinToALaw_16s8u(an.data(), a.data(), 65536));
    ASSERT_EQ(0, ippsLinToMuLaw_16s8u(an.data(), u.data(), 65536));
    int nFolded = 0;
    for (int i = 0; i < 65536; ++i) {
      const int x = an[i];
      ASSERT_EQ(linear_to_alaw(x), a[i]) << x;
      if (linear_to_ulaw(x) != u[i]) {
        ASSERT_LT(x, -1);
        ASSERT_EQ(linear_to_ulaw(x + 1), u[i]) << x;
        ++nFolded;
      }
    }
    EXPECT_EQ(127, nFolded);
  });
}

TEST(DspCompandingPeerTest, DecodersMatchOnEveryCode) {
  const std::vector<uint8_t> anCodes = AllCodes();
  ForEachForm([&](int) {
    std::vector<int16_t> a(256), u(256);
    ASSERT_EQ(0, ippsALawToLin_8u16s(anCodes.data(), a.data(), 256));
    ASSERT_EQ(0, ippsMuLawToLin_8u16s(anCodes.data(), u.data(), 256));
    for (int c = 0; c < 256; ++c) {
      EXPECT_EQ(alaw_to_linear(static_cast<uint8_t>(c)), a[c]) << c;
      EXPECT_EQ(ulaw_to_linear(static_cast<uint8_t>(c)), u[c]) << c;
    }
  });
}

}  // namespace
