// CVideoCodec: the video codec's functions behind one object, an encoder
// context or a decoder context (or both). The frame queue encodes with it,
// the renderer decodes with it.
#pragma once

#include <cstdint>

struct TVideoCoder;

class CVideoCodec {
 public:
  // Parameters by number.
  enum EParam { eParamBufferSize = 0, eParamWidth = 1, eParamHeight = 2, eParamQuality = 3 };

  CVideoCodec() = default;
  CVideoCodec(const CVideoCodec&) = delete;
  CVideoCodec& operator=(const CVideoCodec&) = delete;
  ~CVideoCodec();

  // An encoder for a resolution (0 or 1) and input bits (16 or 24); true
  // at once when it exists. nBufferSize receives its "buffer_size".
  bool InitEncoder(int nResolution, int nInputBits, int& nBufferSize);
  // A decoder context, set up by the first key frame given to Decode.
  bool InitDecoder();
  bool GetEncoderParam(int nParam, int& nValue);
  bool SetEncoderParam(int nParam, int nValue);
  bool GetDecoderParam(int nParam, int& nValue);

  bool Encode(const uint8_t* pPicture, int nPictureBytes, uint8_t* pFrame, int nFrameCapacity, int& nFrameBytes,
              bool bKeyFrame);
  // Decodes into the object's picture buffer (width x height x 3 bytes,
  // bottom-up 24-bit) and gives its address. Until a key frame has set up
  // the decoder every frame fails.
  bool Decode(const uint8_t* pFrame, int nFrameBytes, const uint8_t*& pPicture);
  bool IsDecoderStarted() const { return m_bDecoderStarted; }

  void ReleaseEncoder();
  void ReleaseDecoder();

 private:
  TVideoCoder* m_pEncoder = nullptr;
  TVideoCoder* m_pDecoder = nullptr;
  bool m_bDecoderStarted = false;
  uint8_t* m_pDecodeBuffer = nullptr;
};
