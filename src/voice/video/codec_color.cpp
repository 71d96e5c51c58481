/*
 * Converts pictures between packed RGB and planar Y, U, V in 16.16 fixed point. Towards the planes
 * it walks 2 x 2 squares: each pixel yields its own luma, and the square's colour and luma sums
 * yield one U and one V. The way back works pixel by pixel, four pixels sharing one chroma pair.
 * Rows are packed without padding in both directions.
 */
#include "voice/video/codec_color.h"

#include <cstddef>

namespace {

struct TRgb {
  int32_t nRed, nGreen, nBlue;
};

// The pixel at column x of the bottom-up row that holds top-down row y.
TRgb ReadPixel(const uint8_t* pPicture, int nInputBits, int nWidth, int nHeight, int x, int y) {
  const int nRow = nHeight - 1 - y;
  if (nInputBits == 16) {
    const uint8_t* p = pPicture + (size_t(nRow) * nWidth + x) * 2;
    const int32_t nWord = p[0] | p[1] << 8;
    return {((nWord >> 10) & 31) * 8, ((nWord >> 5) & 31) * 8, (nWord & 31) * 8};
  }
  const uint8_t* p = pPicture + (size_t(nRow) * nWidth + x) * 3;
  return {p[2], p[1], p[0]};
}

// Needed because chroma can overshoot: a pure red square (255) gives 157 + 128 = 285 for V, stored
// as 255.
uint8_t Clamp8(int32_t nValue) { return uint8_t(nValue < 0 ? 0 : nValue > 255 ? 255 : nValue); }

// The chroma of a 2 x 2 square from its sum of one colour and its sum of
// unshifted luma products.
uint8_t Chroma(int32_t nColourSum, int32_t nLumaSum, int32_t nFactor) {
  // The sums cover four pixels, so the shift by 18 below removes both the factor's 16 fraction
  // bits and the 4. For pure blue (255), nDifference is 905, and 905 * 32244 >> 18 is 111, giving
  // U = 239.
  const int32_t nDifference = ((nColourSum << 16) - nLumaSum + 0x1FFFF) >> 16;
  return Clamp8(((nDifference * nFactor) >> 18) + 128);
}

}  // namespace

void RgbToPlanes(const uint8_t* pPicture, int nInputBits, int nWidth, int nHeight, uint8_t* pY, uint8_t* pU,
                 uint8_t* pV) {
  if (nInputBits != 16 && nInputBits != 24) return;
  const int nChromaWidth = nWidth / 2;
  // Width and height must be even, since each step reads and writes a whole square. Another bit
  // depth has already returned with the planes untouched.
  for (int y = 0; y < nHeight; y += 2) {
    for (int x = 0; x < nWidth; x += 2) {
      int32_t nLumaSum = 0, nBlueSum = 0, nRedSum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const TRgb rgb = ReadPixel(pPicture, nInputBits, nWidth, nHeight, x + dx, y + dy);
          // The weights add up to 65536, so the luma of white is exactly 255 and needs no clamp.
          const int32_t nProduct = 19595 * rgb.nRed + 38470 * rgb.nGreen + 7471 * rgb.nBlue;
          pY[(y + dy) * nWidth + x + dx] = uint8_t(nProduct >> 16);
          nLumaSum += nProduct;
          nBlueSum += rgb.nBlue;
          nRedSum += rgb.nRed;
        }
      }
      const int nChroma = (y / 2) * nChromaWidth + x / 2;
      pU[nChroma] = Chroma(nBlueSum, nLumaSum, 32244);
      pV[nChroma] = Chroma(nRedSum, nLumaSum, 57475);
    }
  }
}

void PlanesToRgb24(const uint8_t* pY, const uint8_t* pU, const uint8_t* pV, int nWidth, int nHeight,
                   uint8_t* pPicture) {
  const int nChromaWidth = nWidth / 2;
  for (int y = 0; y < nHeight; ++y) {
    uint8_t* pRow = pPicture + size_t(nHeight - 1 - y) * nWidth * 3;
    for (int x = 0; x < nWidth; ++x) {
      const int32_t nLuma = int32_t(pY[y * nWidth + x]) * 65536;
      const int32_t u = pU[(y / 2) * nChromaWidth + x / 2];
      const int32_t v = pV[(y / 2) * nChromaWidth + x / 2];
      // The constants subtract the chroma midpoint (133169 * 128 = 17045632), so u = v = 128
      // leaves a grey equal to the luma.
      pRow[x * 3 + 0] = Clamp8((nLuma + 133169 * u - 17045632) / 65536);
      pRow[x * 3 + 1] = Clamp8((nLuma - 25821 * u - 38076 * v + 8178816) / 65536);
      pRow[x * 3 + 2] = Clamp8((nLuma + 74711 * v - 9563008) / 65536);
    }
  }
}
