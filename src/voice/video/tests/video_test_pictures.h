// What the video tests share: generated camera-like pictures, the quality
// of a decoded picture, and a tick source the test advances.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ticksource.h"

namespace VideoTest {

// A bottom-up picture of nBits (16 or 24) per pixel: smooth gradients, a
// few discs and stripes of detail, a little sensor noise, and a bright
// square that moves with nFrame (a camera picture's ingredients).
std::vector<uint8_t> MakePicture(int nWidth, int nHeight, int nBits, int nFrame, uint32_t nNoiseSeed = 1);
// The 24-bit form of a picture of either format (what a perfect codec
// would give back).
std::vector<uint8_t> ToRgb24(const std::vector<uint8_t>& picture, int nBits);
// The PSNR in dB of two 24-bit pictures over all three colour channels.
double PicturePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

class CFakeTicks : public ITickSource {
 public:
  uint32_t GetTickMs() override { return m_nNow; }
  void Advance(uint32_t nMs) { m_nNow += nMs; }
  uint32_t m_nNow = 5000;
};

}  // namespace VideoTest
