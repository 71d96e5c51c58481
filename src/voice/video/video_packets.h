// The video stream's two wire formats, as the owner's transport carries
// them behind its header room.
//
// Data packet: a 9-byte header and one fragment of a coded frame.
//   0  1  type: 17 for a key frame's packet, 33 for another frame's
//   1  2  packet number, big-endian, counting every data packet (wraps)
//   3  1  fragment index within the frame, from 1
//   4  1  fragment count of the frame
//   5  2  the sender's round-trip time in ms, big-endian (65 before any)
//   7  2  payload length L, big-endian
//   9  L  the fragment
// Feedback message, 13 bytes:
//   0  1  '1'
//   1  2  number of the last data packet received, big-endian
//   3  2  ms from that packet's arrival to this report, big-endian
//   5  4  receive rate in bytes per second, IEEE single, little-endian
//   9  4  loss event rate, IEEE single, little-endian
// Both ends count every data packet as its length plus 42 bytes, the
// headers below it on the wire.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kVideoWireOverheadBytes = 42;

struct TVideoPacketHeader {
  static constexpr int kBytes = 9;
  static constexpr uint8_t kKeyFrameType = 0x11;
  static constexpr uint8_t kOtherFrameType = 0x21;

  uint8_t nType = kOtherFrameType;
  uint16_t nPacketNumber = 0;
  uint8_t nFragmentIndex = 0;
  uint8_t nFragmentCount = 0;
  uint16_t nRoundTripMs = 0;
  uint16_t nPayloadLength = 0;

  bool IsKeyFrame() const { return nType == kKeyFrameType; }
  void Write(uint8_t* pHeader) const;
  // Accepts a packet longer than the header, of either type, holding the
  // whole payload the header announces.
  bool Parse(const uint8_t* pPacket, size_t nBytes);
};

struct TVideoFeedback {
  static constexpr int kBytes = 13;
  static constexpr uint8_t kMarker = '1';

  uint16_t nPacketNumber = 0;
  uint16_t nDelayMs = 0;
  float fReceiveRate = 0;
  float fLossEventRate = 0;

  // Writes the message behind nHeaderRoom bytes of the buffer; the length
  // to send (header room + 13), or 0 when the buffer is too small.
  int Write(uint8_t* pBuffer, int nCapacity, int nHeaderRoom) const;
  static bool IsFeedback(const uint8_t* pMessage, size_t nBytes);
  // Reads a message that IsFeedback accepted.
  void Parse(const uint8_t* pMessage);
};
