// The video codec's 8 x 8 transforms in 32-bit integer arithmetic. Blocks
// are 64 values in rows of 8.
#pragma once

#include <cstdint>

// The DCT-II at one quarter of the orthonormal scale (the DC is twice the
// block mean). Only the coefficients of the first seven anti-diagonals
// (row + column <= 6) are computed, and the one at row 0, column 6 is 0;
// the others are left 0.
void ForwardTransform8x8(const int32_t* pSamples, int32_t* pCoefficients);
// Four times the orthonormal inverse DCT, in place.
void InverseTransform8x8(int32_t* pBlock);
