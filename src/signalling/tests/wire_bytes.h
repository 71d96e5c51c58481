// Helpers of the signalling tests: byte strings from hex text, raw frames
// built element by element, and the element types of an encoded message.
#pragma once

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "signalling/message.h"

namespace SigTest {

using Bytes = std::vector<uint8_t>;
using M = CVoipSignalingMessageV2;

// The builders live in wire_bytes.cpp: inlined at every call site, gcc 12
// warns about vector copies it cannot follow.

// "00 25 0a ..." to bytes; anything but hex digits is skipped.
Bytes Hex(const std::string& s);
Bytes operator+(Bytes a, const Bytes& b);
Bytes U16(uint32_t n);
Bytes U32(uint32_t n);
// A wire text: u16 length with the NUL, the characters, the NUL.
Bytes Text(const std::string& s);
// One element: type, length, value.
Bytes Ie(uint16_t nType, const Bytes& value);
// A HeaderV2 value: header word 1, session and sequence 0, the type, no user
// name, the peer flag.
Bytes HeaderValue(uint16_t nMessageType, bool bPeer = false);
// A frame: flags byte 0, HeaderV2 of the type, the given elements.
Bytes Frame(uint16_t nMessageType, const Bytes& elements = {});
Bytes EndOfMessage();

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
