/*
 * Carries 8 x 8 blocks to frequency coefficients and back, each way as a row pass followed by a
 * column pass. The scales of the two directions cancel: a block of 100s gives row sums of 800 and
 * a DC of 200; the inverse's row pass makes 400 of it and its column pass 100 again. No state is
 * kept between calls.
 */
#include "voice/video/codec_transform.h"

#include <cstring>

// The factors are fixed-point cosines: 1004 and 200 (1204 - 1004) are 1024
// cos and sin of pi/16, 851 and 569 those of 3pi/16, 1337 and 554 are 1024
// sqrt 2 cos and sin of pi/8, and 181 is 256 / sqrt 2. Each pass shifts its
// sums back to the scale of the next.

void ForwardTransform8x8(const int32_t* pSamples, int32_t* pCoefficients) {
  // Rows: the first six outputs of each row.
  int32_t aRows[8][6];
  for (int nRow = 0; nRow < 8; ++nRow) {
    const int32_t* x = pSamples + nRow * 8;
    const int32_t s07 = x[0] + x[7], s16 = x[1] + x[6], s25 = x[2] + x[5], s34 = x[3] + x[4];
    const int32_t d07 = x[0] - x[7], d16 = x[1] - x[6], d25 = x[2] - x[5], d34 = x[3] - x[4];
    const int32_t k1 = 851 * d34 + 569 * d07;
    // Sharing the product 1004 * (d16 + d25) saves a multiplication: k2 equals 200 * d16 + 1004 *
    // d25, and k3 equals 1004 * d16 - 200 * d25.
    const int32_t k2 = 1004 * (d16 + d25) - 804 * d16;
    const int32_t k3 = 1004 * (d16 + d25) - 1204 * d25;
    const int32_t k4 = 851 * d07 - 569 * d34;
    // Every sample of the block is in aRows before the output is cleared, so both pointers may
    // name the same block.
    int32_t* r = aRows[nRow];
    r[0] = s07 + s16 + s25 + s34;
    r[1] = (k1 + k2 + k3 + k4) >> 10;
    r[2] = (1337 * (s07 - s34) + 554 * (s16 - s25)) >> 10;
    r[3] = (181 * (k4 - k2)) >> 17;
    r[4] = s07 + s34 - s16 - s25;
    r[5] = (181 * (k1 - k3)) >> 17;
  }

  // Columns 0 to 5: only the rows j with j + column <= 6.
  memset(pCoefficients, 0, 64 * sizeof(int32_t));
  for (int nColumn = 0; nColumn < 6; ++nColumn) {
    int32_t c[8];
    for (int j = 0; j < 8; ++j) c[j] = aRows[j][nColumn];
    const int32_t a = c[1] + c[6], b = c[2] + c[5], d = c[3] + c[4], e = c[0] + c[7];
    // v is shared by outputs 2 and 6: 783 * (e - d) + v equals 1337 * (e - d) + 554 * (a - b). A,
    // B2, C and w2 play the parts of k1 to k4 in the row pass.
    const int32_t v = 554 * (a + e - b - d);
    const int32_t w = 851 * ((c[0] - c[7]) + (c[3] - c[4]));
    const int32_t A = w - 282 * (c[0] - c[7]);
    const int32_t B = 1004 * ((c[1] - c[6]) + (c[2] - c[5]));
    const int32_t C = B - 1204 * (c[2] - c[5]);
    const int32_t w2 = w - 1420 * (c[3] - c[4]);
    const int32_t B2 = B - 804 * (c[1] - c[6]);
    // The row pass drops its fractions, while here half of each divisor is added before the shift,
    // such as 16 before >> 5.
    const int32_t aOut[7] = {
        (a + e + b + d + 16) >> 5,
        (A + B2 + C + w2 + 16384) >> 15,
        (783 * (e - d) + v + 16384) >> 15,
        (181 * ((w2 - B2) >> 8) + 8192) >> 14,
        (e + d - a - b + 16) >> 5,
        (181 * ((A - C) >> 8) + 8192) >> 14,
        (v - 1891 * (a - b) + 16384) >> 15,
    };
    // Column 0 keeps seven rows and column 5 two, 27 values in all; with the zero at row 0, column
    // 6 they cover the 28 coded positions.
    for (int j = 0; j + nColumn <= 6; ++j) pCoefficients[j * 8 + nColumn] = aOut[j];
  }
}

void InverseTransform8x8(int32_t* pBlock) {
  for (int nRow = 0; nRow < 8; ++nRow) {
    int32_t* p = pBlock + nRow * 8;
    const int32_t E0 = 2048 * (p[0] + p[4]), E1 = 2048 * (p[0] - p[4]);
    const int32_t T = 1568 * p[2] + 1108 * (p[2] + p[6]);
    const int32_t T2 = 1108 * (p[2] + p[6]) - 3784 * p[6];
    // The rounding 512 sits in the even terms only, so it enters each sum A + B or A - B exactly
    // once.
    const int32_t A0 = E0 + T + 512, A3 = E0 - T + 512, A1 = E1 + T2 + 512, A2 = E1 - T2 + 512;
    const int32_t X = 512 * p[1] + 724 * p[3] + 512 * p[7];
    const int32_t Y = 512 * p[1] + 724 * p[5] - 512 * p[7];
    const int32_t X2 = 512 * p[1] - 724 * p[3] + 512 * p[7];
    const int32_t Y2 = 512 * p[1] - 724 * p[5] - 512 * p[7];
    // B0 to B3 are finished before p[0] is written, because the row is overwritten in place.
    const int32_t B0 = (213 * (X + Y) - 71 * Y) >> 6, B3 = (213 * (X + Y) - 355 * X) >> 6;
    const int32_t B1 = (251 * (X2 + Y2) - 201 * X2) >> 6, B2 = (251 * (X2 + Y2) - 301 * Y2) >> 6;
    p[0] = (A0 + B0) >> 10;
    p[1] = (A1 + B1) >> 10;
    p[2] = (A2 + B2) >> 10;
    p[3] = (A3 + B3) >> 10;
    p[4] = (A3 - B3) >> 10;
    p[5] = (A2 - B2) >> 10;
    p[6] = (A1 - B1) >> 10;
    p[7] = (A0 - B0) >> 10;
  }
  for (int nColumn = 0; nColumn < 8; ++nColumn) {
    int32_t* c = pBlock + nColumn;
    const int32_t E0 = 512 * (c[0] + c[32]), E1 = 512 * (c[0] - c[32]);
    const int32_t T = 277 * (c[16] + c[48]) + 392 * c[16];
    const int32_t T2 = 277 * (c[16] + c[48]) - 946 * c[48];
    const int32_t A0 = E0 + T + 1024, A3 = E0 - T + 1024, A1 = E1 + T2 + 1024, A2 = E1 - T2 + 1024;
    // Shifting before the multiplications, not after them as in the row pass, keeps these products
    // smaller.
    const int32_t X = (128 * c[8] + 181 * c[24] + 128 * c[56]) >> 6;
    const int32_t Y = (128 * c[8] + 181 * c[40] - 128 * c[56]) >> 6;
    const int32_t X2 = (128 * c[8] - 181 * c[24] + 128 * c[56]) >> 6;
    const int32_t Y2 = (128 * c[8] - 181 * c[40] - 128 * c[56]) >> 6;
    const int32_t B0 = 213 * (X + Y) - 71 * Y, B3 = 213 * (X + Y) - 355 * X;
    const int32_t B1 = 251 * (X2 + Y2) - 201 * X2, B2 = 251 * (X2 + Y2) - 301 * Y2;
    // Results are not limited to 0..255, so a caller that stores them as bytes has to clamp them.
    c[0] = (A0 + B0) >> 11;
    c[8] = (A1 + B1) >> 11;
    c[16] = (A2 + B2) >> 11;
    c[24] = (A3 + B3) >> 11;
    c[32] = (A3 - B3) >> 11;
    c[40] = (A2 - B2) >> 11;
    c[48] = (A1 - B1) >> 11;
    c[56] = (A0 - B0) >> 11;
  }
}
