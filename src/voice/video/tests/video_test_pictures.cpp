/*
 * Draws synthetic camera pictures by arithmetic alone, so equal arguments give equal bytes and a
 * test can rebuild the picture it expects. A 16-bit picture goes through ToRgb24 before it is
 * scored, because PicturePsnr compares byte by byte and needs one whole channel in each byte.
 */
#include "voice/video/tests/video_test_pictures.h"

#include <cmath>

namespace VideoTest {

namespace {

uint8_t Clamp8(double d) { return uint8_t(d < 0 ? 0 : d > 255 ? 255 : d + 0.5); }

}  // namespace

std::vector<uint8_t> MakePicture(int nWidth, int nHeight, int nBits, int nFrame, uint32_t nNoiseSeed) {
  const int nBytes = nBits / 8;
  std::vector<uint8_t> picture(size_t(nWidth) * nHeight * nBytes);
  uint32_t nState = nNoiseSeed * 2654435761u + uint32_t(nFrame) * 40503u + 7;
  const double dScale = nWidth / 160.0;
  // The square moves 6 columns a frame at width 160 and re-enters at the left: frame 24 gives 20 +
  // 144 = 164, so column 4.
  const int nSquareX = int((20 + 6 * nFrame) * dScale) % nWidth, nSquareY = int(30 * dScale);
  for (int y = 0; y < nHeight; ++y) {
    for (int x = 0; x < nWidth; ++x) {
      const double u = x / dScale, v = y / dScale;  // coordinates at 160 x 120
      double r = 60 + 1.1 * u, g = 40 + 1.3 * v, b = 150 - 0.5 * u + 0.4 * v;
      const double dDisc = std::hypot(u - 110, v - 70);
      if (dDisc < 25) {  // a shaded disc
        r = 200 - 2 * dDisc;
        g = 170 - dDisc;
        b = 60;
      }
      if (u > 15 && u < 55 && v > 75 && v < 110) {  // a patch of fine stripes
        const double s = 100 + 60 * std::sin(u * 0.9) * std::cos(v * 0.4);
        r = g = b = s;
      }
      if (x >= nSquareX && x < nSquareX + int(24 * dScale) && y >= nSquareY && y < nSquareY + int(24 * dScale)) {
        r = 240;
        g = 240;
        b = 220;
      }
      // Stepped once per pixel whatever nBits is, so both formats carry the same noise.
      nState = nState * 1664525u + 1013904223u;
      const double dNoise = double(int32_t(nState) >> 24) / 64.0;  // about +-2 levels
      const uint8_t nRed = Clamp8(r + dNoise), nGreen = Clamp8(g + dNoise), nBlue = Clamp8(b + dNoise);
      // y counts from the top, but the top row is stored last; rows are packed without padding.
      uint8_t* p = picture.data() + (size_t(nHeight - 1 - y) * nWidth + x) * nBytes;
      if (nBits == 24) {
        p[0] = nBlue;
        p[1] = nGreen;
        p[2] = nRed;
      } else {
        const uint16_t nWord = uint16_t((nRed >> 3) << 10 | (nGreen >> 3) << 5 | nBlue >> 3);
        p[0] = uint8_t(nWord);
        p[1] = uint8_t(nWord >> 8);
      }
    }
  }
  return picture;
}

std::vector<uint8_t> ToRgb24(const std::vector<uint8_t>& picture, int nBits) {
  if (nBits == 24) return picture;
  std::vector<uint8_t> rgb(picture.size() / 2 * 3);
  // The three low bits lost in packing come back as zeros: 255 is stored as 31 and returns as 248.
  for (size_t i = 0; i < picture.size() / 2; ++i) {
    const int nWord = picture[2 * i] | picture[2 * i + 1] << 8;
    rgb[3 * i] = uint8_t((nWord & 31) * 8);
    rgb[3 * i + 1] = uint8_t(((nWord >> 5) & 31) * 8);
    rgb[3 * i + 2] = uint8_t(((nWord >> 10) & 31) * 8);
  }
  return rgb;
}

double PicturePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double dSum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    dSum += d * d;
  }
  const double dMean = dSum / double(a.size());
  // Equal pictures would divide by zero, so they score 100. A difference of 1 in every byte gives
  // a mean of 1, about 48.1 dB.
  return dMean == 0 ? 100.0 : 10.0 * std::log10(65025.0 / dMean);
}

}  // namespace VideoTest
