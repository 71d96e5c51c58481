// The video codec's context and what its encoder and decoder share: the
// picture layout, the reference ring and the coding of one block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/video/codec_bits.h"

constexpr int kVideoReferences = 16;
constexpr int kVideoCoefficients = 28;     // zig-zag positions coded a block
constexpr int kVideoWorkingBytes = 115200;  // the largest picture's three planes

struct TVideoCoder {
  bool bEncoder = false;
  bool bDecoder = false;
  int nWidth = 0, nHeight = 0;
  int nChromaWidth = 0, nChromaHeight = 0;
  int nLumaSize = 0, nChromaSize = 0;
  int nLumaBlockRows = 0, nLumaBlockColumns = 0;
  int nChromaBlockRows = 0, nChromaBlockColumns = 0;
  int nQuality = 0;  // 0 to 10000
  int nCoefficients = kVideoCoefficients;
  int nInputBits = 0;    // encoder: 16 or 24
  uint32_t nFrames = 0;  // frames coded so far

  // Y plane, U plane, V plane.
  uint8_t* pPicture = nullptr;
  // The ring of references, each laid out like the picture. The next
  // reference goes to slot nRingIndex, which counts down (15 follows 0), so
  // the f-th most recent one is in slot (nRingIndex + f) mod 16.
  uint8_t* apReferences[kVideoReferences] = {};
  int nRingIndex = kVideoReferences - 1;
  int nLastReference = -1;  // its slot; none after a key frame
  // Encoder: references stored since the last key frame, the only ones a
  // receiver that starts at that key frame holds.
  int nReferencesSinceKey = 0;

  int PictureBytes() const { return nLumaSize + 2 * nChromaSize; }
  // Plane 0 is Y, 1 is U, 2 is V.
  size_t PlaneOffset(int nPlane) const {
    return nPlane == 0 ? 0 : size_t(nLumaSize) + size_t(nPlane - 1) * nChromaSize;
  }
  int PlaneWidth(int nPlane) const { return nPlane == 0 ? nWidth : nChromaWidth; }
  // Rows of a block of a plane (4 in the last chroma block row at 160 x 120).
  int BlockRows(int nPlane, int nBlockRow) const;
  uint8_t* SlotOfRecent(int f) const { return apReferences[(nRingIndex + f) % kVideoReferences]; }
  // Stores the picture as the newest reference.
  void StoreReference();
};

// Zig-zag position -> index row x 8 + column.
extern const uint8_t kZigZag[64];

// Block of nRows (8 or 4) rows at (x, y) of a plane.
struct TBlockPlace {
  int nPlane;
  int x, y;
  int nRows;
};

void CopyBlock(const TVideoCoder& coder, uint8_t* pTo, const uint8_t* pFrom, const TBlockPlace& place);
// The sum of squared differences of a block between two pictures.
int64_t BlockSquaredError(const TVideoCoder& coder, const uint8_t* pA, const uint8_t* pB,
                          const TBlockPlace& place);

// The quantiser's divisor for a quality: (10000 - quality) / 1000, at most
// 10 and at least 2 (luma) or 1 (chroma).
double BlockDivisor(int nQuality, bool bChroma);
// Transform coefficients (by index) to levels (by zig-zag position): the DC
// halved, positions 1 and 2 divided by 4, the rest by the divisor with its
// rounding, all limited to -120..120; positions from nCount on are 0.
void QuantiseBlock(const int32_t* pCoefficients, int nCount, double dDivisor, int32_t* pLevels);
// The DC in 8 bits and the run-length codes of positions 1 to nCount - 1;
// the walk stops after 15 zeros in a row, and a final run of zeros ends
// with the end-of-block code.
void WriteBlockLevels(CVideoBitWriter& writer, const int32_t* pLevels, int nCount);
// Reads one block into coefficients by index (dequantised); false for an
// invalid code or a read past the frame.
bool ReadBlockCoefficients(CVideoBitReader& reader, int nCount, int nDivisor, int32_t* pCoefficients);
