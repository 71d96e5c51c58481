// What the video encoder and decoder share: the picture's blocks and the
// coding of one block's levels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "voice/video/codec_context.h"

// The first 28 positions are exactly the anti-diagonals with row + column <= 6, the region
// ForwardTransform8x8 fills. Position 1 is index 8 and position 2 is index 1, so the walk goes
// down before it goes right.
const uint8_t kZigZag[64] = {0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40,
                             33, 26, 19, 12, 5,  6,  13, 20, 27, 34, 41, 48, 56, 49, 42, 35,
                             28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58, 51, 44, 37, 30,
                             23, 31, 38, 45, 52, 59, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The rows left in the plane cap the block: with 60 chroma rows, block row 7 has min(8, 60 - 56) =
// 4.
int TVideoCoder::BlockRows(int nPlane, int nBlockRow) const {
  const int nPlaneHeight = nPlane == 0 ? nHeight : nChromaHeight;
  return std::min(8, nPlaneHeight - nBlockRow * 8);
}

void TVideoCoder::StoreReference() {
  memcpy(apReferences[nRingIndex], pPicture, size_t(PictureBytes()));
  // Recorded before the index moves on to the slot that is overwritten next. Adding 16 before
  // taking 1 away keeps the remainder from going negative: 0 becomes 15.
  nLastReference = nRingIndex;
  nRingIndex = (nRingIndex + kVideoReferences - 1) % kVideoReferences;
}

// One offset serves both pictures, so both must have the coder's plane layout.
void CopyBlock(const TVideoCoder& coder, uint8_t* pTo, const uint8_t* pFrom, const TBlockPlace& place) {
  const int nStride = coder.PlaneWidth(place.nPlane);
  const size_t nOffset = coder.PlaneOffset(place.nPlane) + size_t(place.y) * nStride + place.x;
  for (int nRow = 0; nRow < place.nRows; ++nRow)
    memcpy(pTo + nOffset + size_t(nRow) * nStride, pFrom + nOffset + size_t(nRow) * nStride, 8);
}

int64_t BlockSquaredError(const TVideoCoder& coder, const uint8_t* pA, const uint8_t* pB,
                          const TBlockPlace& place) {
  const int nStride = coder.PlaneWidth(place.nPlane);
  const size_t nOffset = coder.PlaneOffset(place.nPlane) + size_t(place.y) * nStride + place.x;
  int64_t nSum = 0;
  for (int nRow = 0; nRow < place.nRows; ++nRow) {
    const uint8_t* a = pA + nOffset + size_t(nRow) * nStride;
    const uint8_t* b = pB + nOffset + size_t(nRow) * nStride;
    for (int x = 0; x < 8; ++x) {
      const int nDifference = int(a[x]) - int(b[x]);
      nSum += nDifference * nDifference;
    }
  }
  return nSum;
}

double BlockDivisor(int nQuality, bool bChroma) {
  // A quality of 9000 gives 1.0, kept for chroma and raised to 2.0 for luma; 5000 gives 5.0 for
  // both.
  const double dDivisor = (10000 - nQuality) / 1000.0;
  return std::clamp(dDivisor, bChroma ? 1.0 : 2.0, 10.0);
}

void QuantiseBlock(const int32_t* pCoefficients, int nCount, double dDivisor, int32_t* pLevels) {
  constexpr int32_t kLimit = 120;
  // The output is cleared before the input is read, so the two arrays must not overlap.
  std::fill(pLevels, pLevels + 64, 0);
  pLevels[0] = pCoefficients[0] / 2;
  for (int nPosition = 1; nPosition < nCount; ++nPosition) {
    const int32_t nCoefficient = pCoefficients[kZigZag[nPosition]];
    int32_t nLevel;
    if (nPosition <= 2) {
      nLevel = nCoefficient / 4;
    } else {
      const double dQuotient = nCoefficient / dDivisor;
      // The magnitude rounds up only from a fraction of 0.6: with divisor 5, 14 (2.8) becomes 3,
      // while with divisor 2, 5 (2.5) stays 2. Negative values mirror this.
      nLevel = int32_t(dQuotient);  // toward zero
      if (dQuotient - nLevel >= 0.6)
        ++nLevel;
      else if (dQuotient - nLevel <= -0.6)
        --nLevel;
    }
    pLevels[nPosition] = std::clamp(nLevel, -kLimit, kLimit);
  }
}

void WriteBlockLevels(CVideoBitWriter& writer, const int32_t* pLevels, int nCount) {
  writer.Put(uint32_t(pLevels[0]) & 0xFF, 8);
  int nRun = 0;
  for (int nPosition = 1; nPosition < nCount && nRun <= kMaxRun; ++nPosition) {
    if (pLevels[nPosition] == 0) {
      ++nRun;
      continue;
    }
    WriteRunLevel(writer, nRun, pLevels[nPosition]);
    nRun = 0;
  }
  // When the last position holds a level, no end code is written, so the reader must be given the
  // same nCount to stop there.
  if (nRun > 0) writer.Put(kEndOfBlockCode, kEndOfBlockBits);
}

bool ReadBlockCoefficients(CVideoBitReader& reader, int nCount, int nDivisor, int32_t* pCoefficients) {
  std::fill(pCoefficients, pCoefficients + 64, 0);
  pCoefficients[0] = int32_t(reader.Get(8)) * 2;
  for (int nPosition = 1; nPosition < nCount; ++nPosition) {
    TRunCode code;
    const ERunCodeRead eRead = ReadRunCode(reader, code);
    if (eRead == eRunCodeInvalid) return false;
    if (eRead == eRunCodeEndOfBlock) break;
    // The run skips the zeros and the loop's increment then steps past the coefficient: from
    // position 5 a run of 3 fills position 8, and the next code starts at 9.
    nPosition += code.nRun;
    if (nPosition >= 64) return false;
    const int nIndex = kZigZag[nPosition];
    const int32_t nLevel = AmplitudeLevel(code.nSize, reader.Get(code.nSize));
    // Indices 8 and 1 are positions 1 and 2, which QuantiseBlock divides by 4 whatever the
    // quality.
    pCoefficients[nIndex] = nLevel * (nIndex == 1 || nIndex == 8 ? 4 : nDivisor);
  }
  return !reader.HasFailed();
}
