#include "signalling/tests/wire_bytes.h"

namespace SigTest {

Bytes Hex(const std::string& s) {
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

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes U16(uint32_t n) { return {uint8_t(n >> 8), uint8_t(n)}; }
Bytes U32(uint32_t n) { return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}; }
Bytes Text(const std::string& s) {
  Bytes out(s.size() + 3, 0);
  out[0] = uint8_t((s.size() + 1) >> 8);
  out[1] = uint8_t(s.size() + 1);
  std::copy(s.begin(), s.end(), out.begin() + 2);
  return out;
}
Bytes Ie(uint16_t nType, const Bytes& value) { return U16(nType) + U16(uint32_t(value.size())) + value; }
Bytes HeaderValue(uint16_t nMessageType, bool bPeer) {
  return U16(1) + U32(0) + U32(0) + U16(nMessageType) + Text("") + Bytes{uint8_t(bPeer)};
}
Bytes Frame(uint16_t nMessageType, const Bytes& elements) {
  return Bytes{0} + Ie(M::eHeaderV2, HeaderValue(nMessageType)) + elements;
}
Bytes EndOfMessage() { return Ie(M::eEndOfMessage, {}); }

}  // namespace SigTest
