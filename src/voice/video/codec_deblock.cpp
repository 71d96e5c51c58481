/*
 * Softens block edges in place. Lines crossing an edge are loaded in groups, four rows or eight
 * columns, and the group's count of nearly equal neighbours selects one filter for all of them:
 * Smooth for flat groups, FilterEdge for the others. A flat group with a large step across it is
 * left as it is. The horizontal edges work on samples the vertical pass has already changed.
 */
#include "voice/video/codec_deblock.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Ten samples s0..s9 across an edge (s4 and s5 on either side), read from
// the plane with a step; a sample past the plane's last line repeats it.
struct TFilterLine {
  uint8_t* pFirst = nullptr;
  int nStep = 1;
  int32_t s[10] = {};

  // nAvailable: how many of s0.. lie inside the plane (at least 9).
  void Load(uint8_t* pS0, int nStepIn, int nAvailable) {
    pFirst = pS0;
    nStep = nStepIn;
    // For 60 rows and the edge at 56, s0 is row 51 and nAvailable is 9, so s9 repeats row 59.
    // Store writes up to s8, hence the minimum of 9.
    for (int i = 0; i < 10; ++i) s[i] = pFirst[std::min(i, nAvailable - 1) * nStep];
  }
  void Store() {
    for (int i = 1; i <= 8; ++i) pFirst[i * nStep] = uint8_t(s[i]);
  }
  int FlatPairs() const {
    int nFlat = 0;
    for (int i = 1; i < 8; ++i) nFlat += std::abs(s[i] - s[i + 1]) < 2;
    return nFlat;
  }
  int OuterStep() const { return std::abs(s[1] - s[8]); }

  // The taps add up to 16, so the 8 rounds the shift by 4. An end sample that differs by 10 or
  // more is replaced by its neighbour, which keeps foreign detail out. 10 10 10 10 | 12 12 12 12
  // becomes 10 10 11 11 | 11 12 12 12. Results go to aOut first because every sum needs the
  // unfiltered values.
  void Smooth() {
    static constexpr int32_t kTaps[9] = {1, 1, 2, 2, 4, 2, 2, 1, 1};
    int32_t p[10];
    p[0] = std::abs(s[0] - s[1]) < 10 ? s[0] : s[1];
    p[9] = std::abs(s[8] - s[9]) < 10 ? s[9] : s[8];
    for (int i = 1; i <= 8; ++i) p[i] = s[i];
    int32_t aOut[9];
    for (int n = 1; n <= 8; ++n) {
      int32_t nSum = 8;
      for (int k = -4; k <= 4; ++k) nSum += kTaps[k + 4] * p[std::clamp(n + k, 0, 9)];
      aOut[n] = nSum >> 4;
    }
    for (int n = 1; n <= 8; ++n) s[n] = aOut[n];
  }

  // Only the part of the edge's step measure that exceeds the quieter side's own is corrected. For
  // 100s against 108s, a0 is 24 and a1 and a2 are 0, so d is (120 + 32) >> 6 = 2, and the pair
  // becomes 102 and 106.
  void FilterEdge() {
    const int32_t a0 = 2 * s[3] - 5 * s[4] + 5 * s[5] - 2 * s[6];
    if (std::abs(a0) >= 80) return;
    const int32_t a1 = 2 * s[1] - 5 * s[2] + 5 * s[3] - 2 * s[4];
    const int32_t a2 = 2 * s[5] - 5 * s[6] + 5 * s[7] - 2 * s[8];
    const int32_t m = std::abs(a0) - std::min(std::abs(a1), std::abs(a2));
    if (m <= 0) return;
    int32_t d = (5 * m + 32) >> 6;
    if (a0 >= 0) d = -d;
    const int32_t nHalfStep = (s[4] - s[5]) / 2;
    // Limits the move to half the step, so the two samples cannot cross each other or leave the
    // byte range.
    d = std::clamp(d, std::min(0, nHalfStep), std::max(0, nHalfStep));
    s[4] -= d;
    s[5] += d;
  }
};

void FilterVerticalEdges(uint8_t* pPlane, int nWidth, int nHeight) {
  constexpr int kBandRows = 4;
  for (int nTop = 0; nTop + kBandRows <= nHeight; nTop += kBandRows) {
    for (int nEdge = 8; nEdge + 1 <= nWidth; nEdge += 8) {
      // The edge at 8 rewrites columns 4 to 11 and the edge at 16 columns 12 to 19; the second one
      // reads the already filtered column 11 as its s0.
      const int nFirst = nEdge - 5;
      const int nAvailable = nWidth - nFirst;
      TFilterLine aLines[kBandRows];
      for (int i = 0; i < kBandRows; ++i) aLines[i].Load(pPlane + (nTop + i) * nWidth + nFirst, 1, nAvailable);
      int nFlat = 0;
      for (const TFilterLine& line : aLines) nFlat += line.FlatPairs();
      if (nFlat >= 20) {
        if (aLines[0].OuterStep() >= 20) continue;
        for (TFilterLine& line : aLines) line.Smooth();
      } else {
        for (TFilterLine& line : aLines) line.FilterEdge();
      }
      for (TFilterLine& line : aLines) line.Store();
    }
  }
}

void FilterHorizontalEdges(uint8_t* pPlane, int nWidth, int nHeight) {
  constexpr int kSegmentColumns = 8;
  for (int nEdge = 8; nEdge + 1 <= nHeight; nEdge += 8) {
    const int nFirst = nEdge - 5;
    const int nAvailable = nHeight - nFirst;
    for (int nLeft = 0; nLeft + kSegmentColumns <= nWidth; nLeft += kSegmentColumns) {
      TFilterLine aLines[kSegmentColumns];
      for (int i = 0; i < kSegmentColumns; ++i)
        aLines[i].Load(pPlane + nFirst * nWidth + nLeft + i, nWidth, nAvailable);
      int nFlat = 0;
      bool bSmallSteps = true;
      for (const TFilterLine& line : aLines) {
        nFlat += line.FlatPairs();
        bSmallSteps = bSmallSteps && line.OuterStep() <= 20;
      }
      if (nFlat > 40) {
        if (!bSmallSteps) continue;
        for (TFilterLine& line : aLines) line.Smooth();
      } else {
        for (TFilterLine& line : aLines) line.FilterEdge();
      }
      for (TFilterLine& line : aLines) line.Store();
    }
  }
}

}  // namespace

void DeblockPlane(uint8_t* pPlane, int nWidth, int nHeight) {
  FilterVerticalEdges(pPlane, nWidth, nHeight);
  FilterHorizontalEdges(pPlane, nWidth, nHeight);
}
