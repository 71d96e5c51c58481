#include "voice/video/video_packets.h"

#include <cstring>

namespace {

void PutBe16(uint8_t* p, uint16_t nValue) {
  p[0] = uint8_t(nValue >> 8);
  p[1] = uint8_t(nValue);
}

uint16_t GetBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

void PutLeFloat(uint8_t* p, float fValue) {
  uint32_t nBits;
  memcpy(&nBits, &fValue, 4);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(nBits >> (8 * i));
}

float GetLeFloat(const uint8_t* p) {
  const uint32_t nBits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float fValue;
  memcpy(&fValue, &nBits, 4);
  return fValue;
}

}  // namespace

void TVideoPacketHeader::Write(uint8_t* pHeader) const {
  pHeader[0] = nType;
  PutBe16(pHeader + 1, nPacketNumber);
  pHeader[3] = nFragmentIndex;
  pHeader[4] = nFragmentCount;
  PutBe16(pHeader + 5, nRoundTripMs);
  PutBe16(pHeader + 7, nPayloadLength);
}

bool TVideoPacketHeader::Parse(const uint8_t* pPacket, size_t nBytes) {
  if (!pPacket || nBytes <= size_t(kBytes)) return false;
  if (pPacket[0] != kKeyFrameType && pPacket[0] != kOtherFrameType) return false;
  const uint16_t nLength = GetBe16(pPacket + 7);
  if (nBytes < size_t(kBytes) + nLength) return false;
  nType = pPacket[0];
  nPacketNumber = GetBe16(pPacket + 1);
  nFragmentIndex = pPacket[3];
  nFragmentCount = pPacket[4];
  nRoundTripMs = GetBe16(pPacket + 5);
  nPayloadLength = nLength;
  return true;
}

int TVideoFeedback::Write(uint8_t* pBuffer, int nCapacity, int nHeaderRoom) const {
  if (!pBuffer || nHeaderRoom < 0 || nCapacity - nHeaderRoom < kBytes) return 0;
  uint8_t* p = pBuffer + nHeaderRoom;
  p[0] = kMarker;
  PutBe16(p + 1, nPacketNumber);
  PutBe16(p + 3, nDelayMs);
  PutLeFloat(p + 5, fReceiveRate);
  PutLeFloat(p + 9, fLossEventRate);
  return nHeaderRoom + kBytes;
}

bool TVideoFeedback::IsFeedback(const uint8_t* pMessage, size_t nBytes) {
  return pMessage && nBytes == size_t(kBytes) && pMessage[0] == kMarker;
}

void TVideoFeedback::Parse(const uint8_t* pMessage) {
  nPacketNumber = GetBe16(pMessage + 1);
  nDelayMs = GetBe16(pMessage + 3);
  fReceiveRate = GetLeFloat(pMessage + 5);
  fLossEventRate = GetLeFloat(pMessage + 9);
}
