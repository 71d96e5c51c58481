// Helpers of the signalling tests: byte strings from hex text, raw frames
// built element by element, and the element types of an encoded message.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "signalling/message.h"

namespace SigTest {

using Bytes = std::vector<uint8_t>;
using M = CVoipSignalingMessageV2;

// "00 25 0a ..." to bytes; anything but hex digits is skipped.
inline Bytes Hex(const std::string& s) {
  Bytes out;
  int nHigh = -1;
  for (char c : s) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (nHigh < 0) {
      nHigh = v;
    } else {
      out.push_back(uint8_t(nHigh << 4 | v));
      nHigh = -1;
    }
  }
  return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes U16(uint32_t n) { return {uint8_t(n >> 8), uint8_t(n)}; }
inline Bytes U32(uint32_t n) { return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}; }
// A wire text: u16 length with the NUL, the characters, the NUL.
inline Bytes Text(const std::string& s) {
  Bytes out = U16(uint32_t(s.size() + 1));
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
  return out;
}
// One element: type, length, value.
inline Bytes Ie(uint16_t nType, const Bytes& value) { return U16(nType) + U16(uint32_t(value.size())) + value; }
// A HeaderV2 value: header word 1, session and sequence 0, the type, no user
// name, the peer flag.
inline Bytes HeaderValue(uint16_t nMessageType, bool bPeer = false) {
  return U16(1) + U32(0) + U32(0) + U16(nMessageType) + Text("") + Bytes{uint8_t(bPeer)};
}
// A frame: flags byte 0, HeaderV2 of the type, the given elements.
inline Bytes Frame(uint16_t nMessageType, const Bytes& elements = {}) {
  return Bytes{0} + Ie(M::eHeaderV2, HeaderValue(nMessageType)) + elements;
}
inline Bytes EndOfMessage() { return Ie(M::eEndOfMessage, {}); }

// The encoded bytes from the flags byte through EndOfMessage.
inline Bytes EncodedBytes(const M& m, uint32_t nStartPos = 0) {
  return Bytes(m.GetBuffer() + nStartPos, m.GetBuffer() + m.GetEncodedLength());
}

// The element types of an encoded message, in order, read from byte 1.
inline std::vector<uint16_t> ElementTypes(const Bytes& wire) {
  std::vector<uint16_t> types;
  size_t i = 1;
  while (i + 4 <= wire.size()) {
    types.push_back(uint16_t(wire[i] << 8 | wire[i + 1]));
    i += 4 + (wire[i + 2] << 8 | wire[i + 3]);
  }
  return types;
}

// The value bytes of the first element of a type.
inline Bytes ElementValue(const Bytes& wire, uint16_t nType) {
  size_t i = 1;
  while (i + 4 <= wire.size()) {
    const uint16_t t = uint16_t(wire[i] << 8 | wire[i + 1]);
    const size_t n = wire[i + 2] << 8 | wire[i + 3];
    if (t == nType) return Bytes(wire.begin() + i + 4, wire.begin() + i + 4 + n);
    i += 4 + n;
  }
  return {};
}

// An IPv4 address as the in-memory value whose bytes are a.b.c.d.
inline uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t ab[4] = {a, b, c, d};
  uint32_t n;
  memcpy(&n, ab, 4);
  return n;
}

}  // namespace SigTest
