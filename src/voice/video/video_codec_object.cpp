/*
 * Owns up to one encoder and one decoder context and calls the codec's functions on them,
 * answering false where the context is missing. The two sides share no state. Encoding needs
 * InitEncoder first; decoding needs InitDecoder, after which the first key frame passed to Decode
 * sizes the context and the picture buffer, and later frames reuse both until the decoder is
 * released.
 */
#include "voice/video/video_codec_object.h"

#include <cstddef>
#include <new>

#include "voice/video/video_codec.h"

namespace {

const char* ParamName(int nParam) {
  static const char* const apszNames[] = {"buffer_size", "width", "height", "quality"};
  return nParam >= 0 && nParam < 4 ? apszNames[nParam] : nullptr;
}

}  // namespace

CVideoCodec::~CVideoCodec() {
  ReleaseEncoder();
  ReleaseDecoder();
}

bool CVideoCodec::InitEncoder(int nResolution, int nInputBits, int& nBufferSize) {
  // An existing encoder keeps its settings and nBufferSize is not written; a change of resolution
  // or input bits needs ReleaseEncoder first.
  if (m_pEncoder) return true;
  m_pEncoder = VideoCodecCreate();
  if (!m_pEncoder || !VideoEncoderInit(m_pEncoder, nResolution, nInputBits) ||
      !VideoCodecGetParam(m_pEncoder, ParamName(eParamBufferSize), &nBufferSize)) {
    ReleaseEncoder();
    return false;
  }
  return true;
}

bool CVideoCodec::InitDecoder() {
  ReleaseDecoder();
  m_pDecoder = VideoCodecCreate();
  return m_pDecoder != nullptr;
}

bool CVideoCodec::GetEncoderParam(int nParam, int& nValue) {
  return m_pEncoder && ParamName(nParam) && VideoCodecGetParam(m_pEncoder, ParamName(nParam), &nValue);
}

bool CVideoCodec::SetEncoderParam(int nParam, int nValue) {
  return m_pEncoder && ParamName(nParam) && VideoCodecSetParam(m_pEncoder, ParamName(nParam), nValue);
}

bool CVideoCodec::GetDecoderParam(int nParam, int& nValue) {
  return m_pDecoder && ParamName(nParam) && VideoCodecGetParam(m_pDecoder, ParamName(nParam), &nValue);
}

bool CVideoCodec::Encode(const uint8_t* pPicture, int nPictureBytes, uint8_t* pFrame, int nFrameCapacity,
                         int& nFrameBytes, bool bKeyFrame) {
  return m_pEncoder &&
         VideoEncodeFrame(m_pEncoder, pPicture, nPictureBytes, pFrame, nFrameCapacity, &nFrameBytes, bKeyFrame);
}

bool CVideoCodec::Decode(const uint8_t* pFrame, int nFrameBytes, const uint8_t*& pPicture) {
  if (!m_pDecoder) return false;
  if (!m_bDecoderStarted) {
    int nBufferSize = 0;
    // VideoDecoderInit reads only the header, so the same key frame goes on to VideoDecodeFrame
    // below.
    if (!VideoDecoderInit(m_pDecoder, pFrame, nFrameBytes)) return false;
    if (VideoCodecGetParam(m_pDecoder, ParamName(eParamBufferSize), &nBufferSize))
      m_pDecodeBuffer = new (std::nothrow) uint8_t[size_t(nBufferSize)];
    if (!m_pDecodeBuffer) {
      // The context is already a decoder at this point, and VideoDecoderInit would refuse it a
      // second time.
      InitDecoder();  // a fresh context for the next key frame
      return false;
    }
    m_bDecoderStarted = true;
  }
  if (!VideoDecodeFrame(m_pDecoder, pFrame, nFrameBytes, m_pDecodeBuffer)) return false;
  // The picture stays the object's: the next Decode overwrites it and ReleaseDecoder frees it.
  pPicture = m_pDecodeBuffer;
  return true;
}

void CVideoCodec::ReleaseEncoder() {
  VideoCodecFree(m_pEncoder);
  m_pEncoder = nullptr;
}

void CVideoCodec::ReleaseDecoder() {
  VideoCodecFree(m_pDecoder);
  m_pDecoder = nullptr;
  delete[] m_pDecodeBuffer;
  m_pDecodeBuffer = nullptr;
  m_bDecoderStarted = false;
}
