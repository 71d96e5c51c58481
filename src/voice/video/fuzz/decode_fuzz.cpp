// Received video frames through the decoder. Byte 0 chooses the picture
// size (bit 0) and whether each frame gets a header made for it (bit 1: a
// header of the right size, whose inter flag, quality and coefficient count
// come from the input, so the bit streams reach deep). The rest is cut
// into frames, each led by a 16-bit length. The first frame that sets up
// the decoder is a key frame header of the chosen size. Every frame and
// picture is exactly as large as given, so any access past it is caught.
//
// Setting a decoder up allocates and clears its sixteen references, which
// costs far more than most inputs' frames: one decoder of each size lives
// for the whole run and is put back before every input into the state its
// set-up left, references and working picture cleared, so an input never
// sees what the one before it decoded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_reader.h"
#include "voice/video/codec_context.h"
#include "voice/video/video_codec.h"

namespace {

std::vector<uint8_t> Header(int nWidth, int nHeight, bool bInter, uint16_t nQuality, uint8_t nCount) {
  std::vector<uint8_t> header(kVideoFrameHeaderBytes, 0);
  header[0] = 0x00;
  header[1] = 0x01;
  header[2] = uint8_t(nQuality);
  header[3] = uint8_t(nQuality >> 8);
  header[4] = uint8_t(nWidth);
  header[5] = uint8_t(nWidth >> 8);
  header[6] = uint8_t(nHeight);
  header[12] = bInter ? 1 : 0;
  header[16] = nCount;
  return header;
}

// The decoder of a size, as its set-up from a key frame leaves it.
TVideoCoder* FreshDecoder(bool bLarge) {
  static TVideoCoder* apDecoders[2] = {};
  const int nWidth = bLarge ? 320 : 160, nHeight = bLarge ? 240 : 120;
  TVideoCoder*& pDecoder = apDecoders[bLarge ? 1 : 0];
  if (!pDecoder) {
    pDecoder = VideoCodecCreate();
    const std::vector<uint8_t> key = Header(nWidth, nHeight, false, 9000, 28);
    if (!VideoDecoderInit(pDecoder, key.data(), int(key.size()))) __builtin_trap();
    return pDecoder;
  }
  TVideoCoder& coder = *pDecoder;
  coder.nQuality = 9000;
  coder.nCoefficients = kVideoCoefficients;
  coder.nFrames = 0;
  coder.nRingIndex = kVideoReferences - 1;
  coder.nLastReference = -1;
  memset(coder.pPicture, 0, size_t(kVideoWorkingBytes));
  for (uint8_t* pReference : coder.apReferences) memset(pReference, 0, size_t(coder.PictureBytes()));
  return pDecoder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  Zel::Fuzz::CFuzzReader reader(pData, nSize);
  const uint8_t nChoice = reader.Byte();
  const bool bLarge = nChoice & 1, bMakeHeaders = nChoice & 2;
  const int nWidth = bLarge ? 320 : 160, nHeight = bLarge ? 240 : 120;

  TVideoCoder* pDecoder = FreshDecoder(bLarge);
  // Only written, never read back: kept for the run, exactly as large as the picture.
  static std::vector<uint8_t> aPictures[2] = {std::vector<uint8_t>(160 * 120 * 3), std::vector<uint8_t>(320 * 240 * 3)};
  std::vector<uint8_t>& picture = aPictures[bLarge ? 1 : 0];
  while (!reader.Empty()) {
    std::vector<uint8_t> frame;
    if (bMakeHeaders) {
      const uint8_t nFlags = reader.Byte();
      const uint16_t nQuality = reader.U16();
      frame = Header(nWidth, nHeight, nFlags & 1, nQuality, reader.Byte());
    }
    const size_t nLength = reader.U16();
    for (size_t i = 0; i < nLength && !reader.Empty(); ++i) frame.push_back(reader.Byte());
    const std::vector<uint8_t> exact(frame.begin(), frame.end());
    VideoDecodeFrame(pDecoder, exact.data(), int(exact.size()), picture.data());
  }
  return 0;
}
