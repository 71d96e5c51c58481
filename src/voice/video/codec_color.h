// The video codec's colour conversions between bottom-up RGB pictures and
// top-down Y, U (Cb) and V (Cr) planes, U and V at half the width and half
// the height.
#pragma once

#include <cstdint>

// nInputBits 16: 15-bit words (red in bits 14-10, green 9-5, blue 4-0);
// 24: bytes blue, green, red.
void RgbToPlanes(const uint8_t* pPicture, int nInputBits, int nWidth, int nHeight, uint8_t* pY, uint8_t* pU,
                 uint8_t* pV);
// A bottom-up 24-bit picture (bytes blue, green, red).
void PlanesToRgb24(const uint8_t* pY, const uint8_t* pU, const uint8_t* pV, int nWidth, int nHeight,
                   uint8_t* pPicture);
