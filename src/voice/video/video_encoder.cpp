// The video encoder: one picture into one frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "voice/video/codec_color.h"
#include "voice/video/codec_context.h"
#include "voice/video/codec_transform.h"
#include "voice/video/video_codec.h"

namespace {

// A block matches a reference when its PSNR is above these.
constexpr double kLumaMatchDb = 32.0;
constexpr double kChromaMatchDb = 36.0;
// Luma samples this close to the last reference take its value.
constexpr int kLumaSnap = 7;

double Psnr(double dMeanSquaredError) {
  return dMeanSquaredError == 0 ? 100.0 : 10.0 * std::log10(65025.0 / dMeanSquaredError);
}

double LumaPsnr(const TVideoCoder& coder, const uint8_t* pReference, const TBlockPlace& place) {
  return Psnr(double(BlockSquaredError(coder, coder.pPicture, pReference, place) / 64));
}

double ChromaPsnr(const TVideoCoder& coder, const uint8_t* pReference, const TBlockPlace& place) {
  const double dSamples = place.nRows == 8 ? 64.0 : 32.0;
  return Psnr(double(BlockSquaredError(coder, coder.pPicture, pReference, place)) / dSamples);
}

// Transforms, quantises and writes a block of the working picture; a
// 4-row block is coded as 8 rows with its last row repeated.
void CodeBlock(const TVideoCoder& coder, const TBlockPlace& place, CVideoBitWriter& writer) {
  const int nStride = coder.PlaneWidth(place.nPlane);
  const uint8_t* pTopLeft = coder.pPicture + coder.PlaneOffset(place.nPlane) + size_t(place.y) * nStride + place.x;
  int32_t aSamples[64];
  for (int nRow = 0; nRow < 8; ++nRow) {
    const uint8_t* pRow = pTopLeft + size_t(std::min(nRow, place.nRows - 1)) * nStride;
    for (int x = 0; x < 8; ++x) aSamples[nRow * 8 + x] = pRow[x];
  }
  int32_t aCoefficients[64], aLevels[64];
  ForwardTransform8x8(aSamples, aCoefficients);
  QuantiseBlock(aCoefficients, coder.nCoefficients, BlockDivisor(coder.nQuality, place.nPlane != 0), aLevels);
  WriteBlockLevels(writer, aLevels, coder.nCoefficients);
}

// Inter frames: luma samples within the snap distance of the last
// reference take its value, so that noise does not defeat block copies.
void SnapLumaToReference(TVideoCoder& coder, const uint8_t* pReference) {
  for (int i = 0; i < coder.nLumaSize; ++i) {
    if (std::abs(int(coder.pPicture[i]) - int(pReference[i])) < kLumaSnap) coder.pPicture[i] = pReference[i];
  }
}

// The most recent reference (f = 1 the last) whose block beats the match
// threshold best, the first among equals; 0 when none does.
int FindRecentMatch(const TVideoCoder& coder, const TBlockPlace& place, int nMostRecent) {
  int nBest = 0;
  double dBest = kLumaMatchDb;
  for (int f = 1; f <= nMostRecent; ++f) {
    const double dPsnr = LumaPsnr(coder, coder.SlotOfRecent(f), place);
    if (dPsnr > dBest) {
      dBest = dPsnr;
      nBest = f;
    }
  }
  return nBest;
}

void CodeLuma(TVideoCoder& coder, bool bInter, CVideoBitWriter& writer) {
  const uint8_t* pLast = bInter ? coder.apReferences[coder.nLastReference] : nullptr;
  // Only references since the last key frame: a receiver that starts at
  // that key frame holds no older ones.
  const int nMostRecent =
      std::min({int(coder.nFrames) - 1, kVideoReferences - 1, coder.nReferencesSinceKey});
  for (int nBlockRow = 0; nBlockRow < coder.nLumaBlockRows; ++nBlockRow) {
    for (int nBlockColumn = 0; nBlockColumn < coder.nLumaBlockColumns; ++nBlockColumn) {
      const TBlockPlace place = {0, nBlockColumn * 8, nBlockRow * 8, 8};
      if (bInter) {
        if (LumaPsnr(coder, pLast, place) > kLumaMatchDb) {
          writer.Put(1, 1);
          CopyBlock(coder, coder.pPicture, pLast, place);
          continue;
        }
        const int f = FindRecentMatch(coder, place, nMostRecent);
        if (f > 0) {
          writer.Put(1, 2);
          writer.Put(uint32_t(f), 4);
          CopyBlock(coder, coder.pPicture, coder.SlotOfRecent(f), place);
          continue;
        }
        writer.Put(0, 2);
      }
      CodeBlock(coder, place, writer);
    }
  }
}

void CodeChroma(TVideoCoder& coder, bool bInter, CVideoBitWriter& writer) {
  const uint8_t* pLast = bInter ? coder.apReferences[coder.nLastReference] : nullptr;
  for (int nPlane = 1; nPlane <= 2; ++nPlane) {
    for (int nBlockRow = 0; nBlockRow < coder.nChromaBlockRows; ++nBlockRow) {
      for (int nBlockColumn = 0; nBlockColumn < coder.nChromaBlockColumns; ++nBlockColumn) {
        const TBlockPlace place = {nPlane, nBlockColumn * 8, nBlockRow * 8, coder.BlockRows(nPlane, nBlockRow)};
        if (bInter) {
          if (ChromaPsnr(coder, pLast, place) > kChromaMatchDb) {
            writer.Put(0, 1);
            CopyBlock(coder, coder.pPicture, pLast, place);
            continue;
          }
          writer.Put(1, 1);
        }
        CodeBlock(coder, place, writer);
      }
    }
  }
}

void WriteLe16(uint8_t* p, uint32_t nValue) {
  p[0] = uint8_t(nValue);
  p[1] = uint8_t(nValue >> 8);
}

void WriteHeader(const TVideoCoder& coder, bool bInter, uint8_t* pFrame) {
  std::fill(pFrame, pFrame + kVideoFrameHeaderBytes, 0);
  WriteLe16(pFrame, 0x0100);
  WriteLe16(pFrame + 2, uint32_t(coder.nQuality));
  WriteLe16(pFrame + 4, uint32_t(coder.nWidth));
  WriteLe16(pFrame + 6, uint32_t(coder.nHeight));
  pFrame[12] = bInter ? 1 : 0;
  pFrame[16] = uint8_t(coder.nCoefficients);
}

}  // namespace

int VideoEncodeFrame(TVideoCoder* pCoder, const uint8_t* pPicture, int nPictureBytes, uint8_t* pFrame,
                     int nFrameCapacity, int* pnFrameBytes, int bKeyFrame) {
  if (!pCoder || !pCoder->bEncoder || !pPicture || !pFrame || !pnFrameBytes) return 0;
  TVideoCoder& coder = *pCoder;
  if (nPictureBytes < coder.nWidth * coder.nHeight * ((coder.nInputBits + 7) / 8)) return 0;
  if (nFrameCapacity < kVideoFrameHeaderBytes) return 0;

  // The prediction state changes only when the frame is stored.
  const int nRingIndex = coder.nRingIndex, nLastReference = coder.nLastReference;
  if (bKeyFrame) {
    coder.nLastReference = -1;
    coder.nRingIndex = kVideoReferences - 1;
    coder.nCoefficients = kVideoCoefficients;
  }
  const bool bInter = !bKeyFrame && coder.nFrames > 0 && coder.nLastReference >= 0;
  WriteHeader(coder, bInter, pFrame);

  RgbToPlanes(pPicture, coder.nInputBits, coder.nWidth, coder.nHeight, coder.pPicture,
              coder.pPicture + coder.PlaneOffset(1), coder.pPicture + coder.PlaneOffset(2));
  if (bInter) SnapLumaToReference(coder, coder.apReferences[coder.nLastReference]);

  CVideoBitWriter writer(pFrame + kVideoFrameHeaderBytes, size_t(nFrameCapacity - kVideoFrameHeaderBytes));
  CodeLuma(coder, bInter, writer);
  CodeChroma(coder, bInter, writer);
  writer.Put(0, 32);  // flushes the last word
  if (writer.HasOverflowed()) {
    coder.nRingIndex = nRingIndex;
    coder.nLastReference = nLastReference;
    return 0;
  }

  coder.StoreReference();
  coder.nReferencesSinceKey = bInter ? coder.nReferencesSinceKey + 1 : 1;
  ++coder.nFrames;
  *pnFrameBytes = kVideoFrameHeaderBytes + int(writer.GetBytes());
  return 1;
}
