// The video codec's contexts: creation, initialisation and parameters.
#include "voice/video/video_codec.h"

#include <cstring>
#include <new>

#include "voice/video/codec_context.h"

namespace {

constexpr int kEncoderBufferSize = 16384;

bool IsSupportedSize(int nWidth, int nHeight) {
  return (nWidth == 160 && nHeight == 120) || (nWidth == 320 && nHeight == 240);
}

// Nulling each pointer lets this run twice on one context: once when SetSizes fails, again when
// VideoCodecFree gets the same context.
void FreePictures(TVideoCoder& coder) {
  delete[] coder.pPicture;
  coder.pPicture = nullptr;
  for (uint8_t*& pReference : coder.apReferences) {
    delete[] pReference;
    pReference = nullptr;
  }
}

// Sets the sizes, the key-frame state, and allocates the working picture
// and the reference ring (zeroed).
bool SetSizes(TVideoCoder& coder, int nWidth, int nHeight) {
  coder.nWidth = nWidth;
  coder.nHeight = nHeight;
  coder.nChromaWidth = nWidth / 2;
  coder.nChromaHeight = nHeight / 2;
  coder.nLumaSize = nWidth * nHeight;
  coder.nChromaSize = coder.nChromaWidth * coder.nChromaHeight;
  coder.nLumaBlockRows = nHeight / 8;
  coder.nLumaBlockColumns = nWidth / 8;
  // Chroma has half the height, and a picture height that is not a multiple of 16 leaves a short
  // last block row, so the count rounds up: 240 gives 15 full rows; 120 gives 7 + 1 = 8, the last
  // covering only 4 of the 60 chroma lines.
  coder.nChromaBlockRows = nHeight / 16 + (nHeight % 16 != 0 ? 1 : 0);
  coder.nChromaBlockColumns = nWidth / 16;
  coder.nLastReference = -1;
  coder.nRingIndex = kVideoReferences - 1;
  coder.nCoefficients = kVideoCoefficients;

  coder.pPicture = new (std::nothrow) uint8_t[kVideoWorkingBytes]();
  bool bAllocated = coder.pPicture != nullptr;
  // A failed allocation does not end the loop; the other slots are still tried, and FreePictures
  // then drops those that succeeded, so a context holds either all its buffers or none.
  for (uint8_t*& pReference : coder.apReferences) {
    pReference = new (std::nothrow) uint8_t[size_t(coder.PictureBytes())]();
    bAllocated = bAllocated && pReference != nullptr;
  }
  if (!bAllocated) FreePictures(coder);
  return bAllocated;
}

// Low byte first: the bytes 40 01 (hex) give 0x140 = 320.
uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

TVideoCoder* VideoCodecCreate() { return new (std::nothrow) TVideoCoder(); }

void VideoCodecFree(TVideoCoder* pCoder) {
  if (!pCoder) return;
  FreePictures(*pCoder);
  delete pCoder;
}

int VideoEncoderInit(TVideoCoder* pCoder, int nResolution, int nInputBits) {
  // A context takes one role for life, since a second initialisation would allocate over the
  // buffers it holds. The role flag is set only after SetSizes succeeds, so a failed call can be
  // repeated.
  if (!pCoder || pCoder->bEncoder || pCoder->bDecoder) return 0;
  if (nResolution != kVideoResolutionQqvga && nResolution != kVideoResolutionQvga) return 0;
  const bool bLarge = nResolution == kVideoResolutionQvga;
  if (!SetSizes(*pCoder, bLarge ? 320 : 160, bLarge ? 240 : 120)) return 0;
  pCoder->nInputBits = nInputBits;
  pCoder->nQuality = 0;
  pCoder->bEncoder = true;
  return 1;
}

int VideoDecoderInit(TVideoCoder* pCoder, const uint8_t* pFrame, int nFrameBytes) {
  if (!pCoder || !pFrame || pCoder->bEncoder || pCoder->bDecoder) return 0;
  if (nFrameBytes < kVideoFrameHeaderBytes) return 0;
  const int nWidth = ReadLe16(pFrame + 4), nHeight = ReadLe16(pFrame + 6);
  // A decoder cannot begin with an inter frame, whose copied blocks need references it does not
  // have yet.
  const bool bInter = (pFrame[12] | pFrame[13] | pFrame[14] | pFrame[15]) != 0;
  if (!IsSupportedSize(nWidth, nHeight) || bInter) return 0;
  if (!SetSizes(*pCoder, nWidth, nHeight)) return 0;
  pCoder->nQuality = ReadLe16(pFrame + 2);
  pCoder->bDecoder = true;
  return 1;
}

int VideoCodecGetParam(TVideoCoder* pCoder, const char* pszName, int* pnValue) {
  if (!pCoder || !pszName || !pnValue || !(pCoder->bEncoder || pCoder->bDecoder)) return 0;
  // A decoder's picture takes three bytes per pixel: 160 x 120 gives 57600, 320 x 240 gives
  // 230400.
  if (strcmp(pszName, "buffer_size") == 0)
    *pnValue = pCoder->bEncoder ? kEncoderBufferSize : pCoder->nWidth * pCoder->nHeight * 3;
  else if (strcmp(pszName, "width") == 0)
    *pnValue = pCoder->nWidth;
  else if (strcmp(pszName, "height") == 0)
    *pnValue = pCoder->nHeight;
  else if (strcmp(pszName, "quality") == 0)
    *pnValue = pCoder->nQuality;
  else
    return 0;
  return 1;
}

int VideoCodecSetParam(TVideoCoder* pCoder, const char* pszName, int nValue) {
  if (!pCoder || !pszName || !pCoder->bEncoder || strcmp(pszName, "quality") != 0) return 0;
  if (nValue < 0 || nValue > 10000) return 0;
  pCoder->nQuality = nValue;
  return 1;
}
