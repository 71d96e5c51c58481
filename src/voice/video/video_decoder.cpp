// The video decoder: one frame into one picture.
#include <algorithm>
#include <cstring>

#include "voice/video/codec_color.h"
#include "voice/video/codec_context.h"
#include "voice/video/codec_deblock.h"
#include "voice/video/codec_transform.h"
#include "voice/video/video_codec.h"

namespace {

uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Reads, dequantises and inverse-transforms a block into the picture,
// storing its first rows clamped to 0..255.
bool DecodeBlock(TVideoCoder& coder, const TBlockPlace& place, CVideoBitReader& reader) {
  int32_t aBlock[64];
  const int nDivisor = int(BlockDivisor(coder.nQuality, place.nPlane != 0));
  if (!ReadBlockCoefficients(reader, coder.nCoefficients, nDivisor, aBlock)) return false;
  InverseTransform8x8(aBlock);
  const int nStride = coder.PlaneWidth(place.nPlane);
  uint8_t* pTopLeft = coder.pPicture + coder.PlaneOffset(place.nPlane) + size_t(place.y) * nStride + place.x;
  for (int nRow = 0; nRow < place.nRows; ++nRow) {
    // A plain cast would wrap values outside the byte range: 260 would be stored as 4 instead of
    // 255. Rows past nRows are dropped because the plane ends there.
    for (int x = 0; x < 8; ++x) pTopLeft[size_t(nRow) * nStride + x] = uint8_t(std::clamp(aBlock[nRow * 8 + x], 0, 255));
  }
  return true;
}

// In an inter frame a block opens with 1 for a copy from the last reference, 01 and a 4-bit number
// for a copy from a recent one, or 00 for coefficients. A key frame has no such bits: bInter is
// tested first, so none are read. The order must mirror CodeLuma in the encoder bit for bit, or
// all that follows is misread.
bool DecodeLuma(TVideoCoder& coder, bool bInter, CVideoBitReader& reader) {
  const uint8_t* pLast = bInter ? coder.apReferences[coder.nLastReference] : nullptr;
  for (int nBlockRow = 0; nBlockRow < coder.nLumaBlockRows; ++nBlockRow) {
    for (int nBlockColumn = 0; nBlockColumn < coder.nLumaBlockColumns; ++nBlockColumn) {
      const TBlockPlace place = {0, nBlockColumn * 8, nBlockRow * 8, 8};
      if (bInter && reader.Get(1) == 1) {
        CopyBlock(coder, coder.pPicture, pLast, place);
      } else if (bInter && reader.Get(1) == 1) {
        CopyBlock(coder, coder.pPicture, coder.SlotOfRecent(int(reader.Get(4))), place);
      } else if (!DecodeBlock(coder, place, reader)) {
        return false;
      }
      // The copy branches do not report a stream that ran out, so the reader is asked after each
      // block.
      if (reader.HasFailed()) return false;
    }
  }
  return true;
}

// The flag is the reverse of luma's: 0 copies from the last reference, 1 brings coefficients, and
// no older reference can be named. In a 120-line picture the eighth block row holds only 4 lines,
// as the chroma plane is 60 lines high.
bool DecodeChroma(TVideoCoder& coder, bool bInter, CVideoBitReader& reader) {
  const uint8_t* pLast = bInter ? coder.apReferences[coder.nLastReference] : nullptr;
  for (int nPlane = 1; nPlane <= 2; ++nPlane) {
    for (int nBlockRow = 0; nBlockRow < coder.nChromaBlockRows; ++nBlockRow) {
      for (int nBlockColumn = 0; nBlockColumn < coder.nChromaBlockColumns; ++nBlockColumn) {
        const TBlockPlace place = {nPlane, nBlockColumn * 8, nBlockRow * 8, coder.BlockRows(nPlane, nBlockRow)};
        if (bInter && reader.Get(1) == 0) {
          CopyBlock(coder, coder.pPicture, pLast, place);
        } else if (!DecodeBlock(coder, place, reader)) {
          return false;
        }
        if (reader.HasFailed()) return false;
      }
    }
  }
  return true;
}

void ConvertToOutput(const TVideoCoder& coder, uint8_t* pPicture) {
  PlanesToRgb24(coder.pPicture, coder.pPicture + coder.PlaneOffset(1), coder.pPicture + coder.PlaneOffset(2),
                coder.nWidth, coder.nHeight, pPicture);
}

}  // namespace

int VideoDecodeFrame(TVideoCoder* pCoder, const uint8_t* pFrame, int nFrameBytes, uint8_t* pPicture) {
  if (!pCoder || !pCoder->bDecoder || !pFrame || !pPicture || nFrameBytes < kVideoFrameHeaderBytes) return 0;
  TVideoCoder& coder = *pCoder;
  if (ReadLe16(pFrame + 4) != coder.nWidth || ReadLe16(pFrame + 6) != coder.nHeight) return 0;
  ++coder.nFrames;
  coder.nQuality = ReadLe16(pFrame + 2);
  // A peer's count beyond the table's 28 positions would walk past the block.
  coder.nCoefficients = std::min<int>(pFrame[16], kVideoCoefficients);
  const bool bInter = (pFrame[12] | pFrame[13] | pFrame[14] | pFrame[15]) != 0;
  if (!bInter) {
    coder.nLastReference = -1;
    coder.nRingIndex = kVideoReferences - 1;
    coder.nCoefficients = kVideoCoefficients;
  } else if (coder.nLastReference < 0) {
    // A key frame that fails part way leads here: it has cleared the references and returned
    // before StoreReference. Inter frames then answer 0, though the picture is still filled from
    // the working planes, until a key frame decodes.
    ConvertToOutput(coder, pPicture);
    return 0;
  }

  CVideoBitReader reader(pFrame + kVideoFrameHeaderBytes, size_t(nFrameBytes - kVideoFrameHeaderBytes));
  // 128 is neutral chroma. Block copies read the references, not this picture, so nothing they
  // need is lost.
  memset(coder.pPicture + coder.PlaneOffset(1), 128, size_t(2 * coder.nChromaSize));
  if (!DecodeLuma(coder, bInter, reader) || !DecodeChroma(coder, bInter, reader)) return 0;

  // The reference stays unfiltered; only the shown picture is deblocked.
  coder.StoreReference();
  // The encoder stores its references unfiltered too, so filtering before the store would make
  // copied blocks drift away from the encoder's.
  DeblockPlane(coder.pPicture, coder.nWidth, coder.nHeight);
  DeblockPlane(coder.pPicture + coder.PlaneOffset(1), coder.nChromaWidth, coder.nChromaHeight);
  DeblockPlane(coder.pPicture + coder.PlaneOffset(2), coder.nChromaWidth, coder.nChromaHeight);
  ConvertToOutput(coder, pPicture);
  return 1;
}
