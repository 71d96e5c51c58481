#include "voice/video/sar_video_encoder.h"

#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/memory.h"
#include "voice/video/video_packets.h"

namespace {

constexpr int kMaxFragments = 255;

}  // namespace

CSarVideoEncoder::~CSarVideoEncoder() { Close(); }

bool CSarVideoEncoder::Init(CZelBase* pLog, CString& errorText, int nMaxMessageBytes, int nPacketBytes,
                            int nHeaderRoom, void* pUser, TSendFunction pSend) {
  Close();
  m_pLog = pLog;
  m_pUser = pUser;
  m_pSend = pSend;
  m_nPacketBytes = nPacketBytes;
  const int nPayloadBytes = nPacketBytes - nHeaderRoom - TVideoPacketHeader::kBytes;
  if (nHeaderRoom < 0 || nPayloadBytes < 1 || kMaxFragments * nPayloadBytes < nMaxMessageBytes) {
    errorText.Append("CSarVideoEncoder::Init - MaxMessageSize should be less than 256*(PacketSize-HeaderSize+9)");
    return false;
  }
  m_pPacket = ippsMalloc_8u(nPacketBytes);
  if (!m_pPacket) {
    errorText.Append("CSarVideoEncoder::Init - not enough memory");
    return false;
  }
  memset(m_pPacket, 0, size_t(nPacketBytes));
  m_nPacketNumber = 0;
  m_nHeaderRoom = nHeaderRoom;
  m_nPayloadBytes = nPayloadBytes;
  m_bInitialised = true;
  return true;
}

void CSarVideoEncoder::Close() {
  if (!m_bInitialised) return;
  ippsFree(m_pPacket);
  m_pPacket = nullptr;
  m_bInitialised = false;
}

void CSarVideoEncoder::SendFrame(bool bKeyFrame, uint16_t nValue, const uint8_t* pFrame, int nBytes) {
  if (!m_bInitialised || !pFrame || nBytes <= 0) return;
  const int nFragments = (nBytes + m_nPayloadBytes - 1) / m_nPayloadBytes;
  if (nFragments > kMaxFragments) {
    if (m_pLog) m_pLog->Log("CSarVideoEncoder::SendFrame - frame of %d bytes needs more than 255 packets", nBytes);
    return;
  }
  TVideoPacketHeader header;
  header.nType = bKeyFrame ? TVideoPacketHeader::kKeyFrameType : TVideoPacketHeader::kOtherFrameType;
  header.nFragmentCount = uint8_t(nFragments);
  header.nRoundTripMs = nValue;
  for (int i = 1; i <= nFragments; ++i) {
    const int nOffset = (i - 1) * m_nPayloadBytes;
    const int nLength = nBytes - nOffset < m_nPayloadBytes ? nBytes - nOffset : m_nPayloadBytes;
    header.nPacketNumber = m_nPacketNumber++;
    header.nFragmentIndex = uint8_t(i);
    header.nPayloadLength = uint16_t(nLength);
    header.Write(m_pPacket + m_nHeaderRoom);
    memcpy(m_pPacket + m_nHeaderRoom + TVideoPacketHeader::kBytes, pFrame + nOffset, size_t(nLength));
    if (m_pSend) m_pSend(m_pUser, header.nPacketNumber, m_pPacket, m_nPacketBytes);
  }
}
