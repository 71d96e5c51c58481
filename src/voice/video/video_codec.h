// The video codec: a small block-transform coder for pictures of 160 x 120
// and 320 x 240 pixels. The encoder turns a bottom-up RGB picture (15-bit or
// 24-bit) into a frame of a 20-byte header and a bit stream; the decoder
// turns frames back into bottom-up 24-bit pictures. Inter frames code each
// 8 x 8 block as a copy of one of the last references or as transform
// coefficients; key frames code every block.
//
// A plain function interface over a context: one context is either an
// encoder or a decoder. Every function answers 1 for success and 0 for
// failure and logs nothing.
#pragma once

#include <cstdint>

struct TVideoCoder;

// Resolutions of VideoEncoderInit.
constexpr int kVideoResolutionQqvga = 0;  // 160 x 120
constexpr int kVideoResolutionQvga = 1;   // 320 x 240

// The frame header's length; the bit stream follows it in 32-bit words.
constexpr int kVideoFrameHeaderBytes = 20;

// A zeroed context, or null when memory is short.
TVideoCoder* VideoCodecCreate();
// Frees the context and everything its initialisation allocated.
void VideoCodecFree(TVideoCoder* pCoder);

// Makes the context an encoder for a resolution (0 or 1) and an input
// format of 16 (15-bit RGB words) or 24 (bytes blue, green, red) bits per
// pixel. Quality starts at 0.
int VideoEncoderInit(TVideoCoder* pCoder, int nResolution, int nInputBits);
// Makes the context a decoder for the size and quality of a key frame
// (which it does not decode); inter frames and other sizes are refused.
int VideoDecoderInit(TVideoCoder* pCoder, const uint8_t* pFrame, int nFrameBytes);

// Parameters by name: "buffer_size" (16384 for an encoder, the output
// picture's bytes for a decoder), "width", "height", "quality".
int VideoCodecGetParam(TVideoCoder* pCoder, const char* pszName, int* pnValue);
// Encoders only, "quality" only, 0 to 10000.
int VideoCodecSetParam(TVideoCoder* pCoder, const char* pszName, int nValue);

// Encodes one picture of nPictureBytes (at least width x height x input
// bytes per pixel) into pFrame. A frame that would not fit nFrameCapacity
// bytes is refused and leaves the encoder's references as they were.
int VideoEncodeFrame(TVideoCoder* pCoder, const uint8_t* pPicture, int nPictureBytes, uint8_t* pFrame,
                     int nFrameCapacity, int* pnFrameBytes, int bKeyFrame);
// Decodes one frame of nFrameBytes into a bottom-up 24-bit picture of
// width x height x 3 bytes. Fails for a frame of another size, an invalid
// bit stream (a code no table holds, or bits needed past the frame's end)
// or an inter frame before any reference.
int VideoDecodeFrame(TVideoCoder* pCoder, const uint8_t* pFrame, int nFrameBytes, uint8_t* pPicture);
