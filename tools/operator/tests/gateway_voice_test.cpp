// The gateway's voice: its tone survives each telephone codec it may be
// given, and what it hears is kept where its sequence numbers put it, so
// that loss, reordering and the wrap of the numbers leave the measures
// sound.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "operator/gateway_voice.h"

namespace loopop {
namespace {

// A second of one voice's tone, coded, as the frames another voice hears.
std::vector<std::vector<uint8_t>> Frames(int nCodec, double fHz, int nCount) {
  CGatewayVoice speaker(nCodec);
  speaker.SetTone(fHz, 8000);
  std::vector<std::vector<uint8_t>> frames(static_cast<size_t>(nCount));
  for (auto& frame : frames) EXPECT_TRUE(speaker.NextFrame(frame));
  return frames;
}

TEST(GatewayVoice, ItsToneIsHeardAtItsFrequencyThroughEachTelephoneCodec) {
  const struct {
    int nCodec;
    double fHz;
    size_t nFrameBytes;
  } aCases[] = {{1, 1000, 160}, {4, 600, 160}, {2, 900, 80}, {10, 1400, 80}, {16, 700, 20}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nCodec);
    CGatewayVoice listener(c.nCodec);
    ASSERT_TRUE(listener.IsOpen());
    uint64_t nSequence = 40;
    for (const auto& frame : Frames(c.nCodec, c.fHz, 60)) {
      EXPECT_EQ(c.nFrameBytes, frame.size());
      listener.Hear(nSequence++, frame.data(), uint32_t(frame.size()));
    }
    const CGatewayVoice::THeard heard = listener.Measure(1000, c.fHz);
    EXPECT_EQ(50, heard.nFrames);
    EXPECT_NEAR(c.fHz, heard.fDominantHz, 10.0);
    EXPECT_GT(heard.fShare, 0.8);
    EXPECT_NEAR(8000 / std::sqrt(2.0), heard.fRms, 1500.0);
  }
}

// Every tenth frame lost, neighbours swapped, and the numbers running
// across the wrap (extended): the second still holds 45 frames in their
// places, and the tone.
TEST(GatewayVoice, LostAndReorderedFramesKeepTheirPlaces) {
  const std::vector<std::vector<uint8_t>> frames = Frames(1, 1000, 50);
  std::vector<uint64_t> order;
  for (uint64_t n = 0; n < 50; ++n) order.push_back(n);
  for (size_t i = 0; i + 1 < order.size(); i += 4) std::swap(order[i], order[i + 1]);
  CGatewayVoice listener(1);
  const uint64_t nFirst = 65536 - 20;
  for (uint64_t n : order)
    if (n % 10 != 3) listener.Hear(nFirst + n, frames[n].data(), uint32_t(frames[n].size()));
  const CGatewayVoice::THeard heard = listener.Measure(1000, 1000);
  EXPECT_EQ(45, heard.nFrames);
  EXPECT_NEAR(1000.0, heard.fDominantHz, 10.0);
  EXPECT_GT(heard.fShare, 0.7);
  // A bare header is no sound, and a codec without a coder plays nothing.
  CGatewayVoice silent(1);
  silent.Hear(7, nullptr, 0);
  EXPECT_EQ(0, silent.Measure(1000, 1000).nFrames);
  CGatewayVoice none(13);
  none.SetTone(1000, 8000);
  std::vector<uint8_t> frame;
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(none.NextFrame(frame));
}

}  // namespace
}  // namespace loopop
