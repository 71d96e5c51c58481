// Big-endian byte reader and writer under the signalling codec. Both work on
// a caller's array with a 32-bit cursor and never touch a byte outside it:
// a reader that lacks bytes fails with error 2, a writer that lacks room
// with error 1, and neither moves or copies anything then. The first failure
// is kept in the error variable the caller hands in.
#pragma once

#include <cstdint>
#include <cstring>

#include "signalling/message_types.h"

namespace Zel::Ng::Signalling {

// Every encoded message, including the bytes in front of its flags byte,
// and every decoded input fit in 16 bits.
constexpr uint32_t kMaxWireBytes = 0xFFFF;

class CWireReader {
 public:
  CWireReader(const uint8_t* pData, uint32_t nLength, uint32_t nPos, uint32_t* pnError)
      : m_pData(pData), m_nLength(nLength), m_nPos(nPos), m_pnError(pnError) {}

  uint32_t Position() const { return m_nPos; }
  uint32_t Length() const { return m_nLength; }
  uint32_t Remaining() const { return m_nPos < m_nLength ? m_nLength - m_nPos : 0; }
  void Seek(uint32_t nPos) { m_nPos = nPos; }

  // Hands out n bytes where they lie and moves past them; null (error 2)
  // when fewer are left.
  const uint8_t* Take(uint32_t n) {
    if (Remaining() < n) {
      Fail(eSigReadUnderrun);
      return nullptr;
    }
    const uint8_t* p = m_pData + m_nPos;
    m_nPos += n;
    return p;
  }

  bool ReadUInt8(uint8_t& n) {
    const uint8_t* p = Take(1);
    if (!p) return false;
    n = p[0];
    return true;
  }
  bool ReadUInt16(uint16_t& n) {
    const uint8_t* p = Take(2);
    if (!p) return false;
    n = Get16(p);
    return true;
  }
  bool ReadUInt32(uint32_t& n) {
    const uint8_t* p = Take(4);
    if (!p) return false;
    n = Get32(p);
    return true;
  }
  bool ReadUInt64(uint64_t& n) {
    const uint8_t* p = Take(8);
    if (!p) return false;
    n = (uint64_t(Get32(p)) << 32) | Get32(p + 4);
    return true;
  }

  // A text: u16 L (characters plus NUL), the characters, a NUL. nMax 0 reads
  // any L from 1 up. Fails with error 2 when fewer than 3 bytes are left or L
  // runs past the data, with error 3 when L is 0, above nMax, or its last
  // byte is not a NUL. The text is the characters up to the first NUL; the
  // cursor moves past all L bytes.
  bool ReadText(const char*& pText, uint32_t& nChars, uint32_t nMax) {
    if (Remaining() < 3) return Fail(eSigReadUnderrun);
    const uint32_t nLen = Get16(m_pData + m_nPos);
    if (nLen == 0 || (nMax != 0 && nLen > nMax)) return Fail(eSigBadText);
    if (Remaining() - 2 < nLen) return Fail(eSigReadUnderrun);
    const uint8_t* p = m_pData + m_nPos + 2;
    if (p[nLen - 1] != 0) return Fail(eSigBadText);
    pText = reinterpret_cast<const char*>(p);
    nChars = static_cast<uint32_t>(strnlen(pText, nLen));
    m_nPos += 2 + nLen;
    return true;
  }

  static uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
  static uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }

  // Records a failure found by a caller's own check of the data.
  bool Fail(uint32_t nError) {
    if (m_pnError) *m_pnError = nError;
    return false;
  }

 private:
  const uint8_t* m_pData;
  uint32_t m_nLength;
  uint32_t m_nPos;
  uint32_t* m_pnError;
};

class CWireWriter {
 public:
  CWireWriter(uint8_t* pBuffer, uint32_t nCapacity, uint32_t nPos, uint32_t* pnError)
      : m_pBuffer(pBuffer), m_nCapacity(nCapacity), m_nPos(nPos), m_pnError(pnError) {}

  uint32_t Position() const { return m_nPos; }
  uint32_t Remaining() const { return m_nPos < m_nCapacity ? m_nCapacity - m_nPos : 0; }
  uint8_t* At(uint32_t nPos) { return m_pBuffer + nPos; }
  uint32_t* ErrorSink() const { return m_pnError; }

  // Room for n bytes at the cursor, which moves past them; null (error 1)
  // when fewer are left.
  uint8_t* Reserve(uint32_t n) {
    if (Remaining() < n) {
      if (m_pnError) *m_pnError = eSigWriteOverflow;
      return nullptr;
    }
    uint8_t* p = m_pBuffer + m_nPos;
    m_nPos += n;
    return p;
  }

  bool WriteUInt8(uint8_t n) {
    uint8_t* p = Reserve(1);
    if (!p) return false;
    p[0] = n;
    return true;
  }
  bool WriteUInt16(uint16_t n) {
    uint8_t* p = Reserve(2);
    if (!p) return false;
    Put16(p, n);
    return true;
  }
  bool WriteUInt32(uint32_t n) {
    uint8_t* p = Reserve(4);
    if (!p) return false;
    Put32(p, n);
    return true;
  }
  bool WriteUInt64(uint64_t n) {
    uint8_t* p = Reserve(8);
    if (!p) return false;
    Put32(p, uint32_t(n >> 32));
    Put32(p + 4, uint32_t(n));
    return true;
  }
  bool WriteBytes(const void* pSource, uint32_t n) {
    uint8_t* p = Reserve(n);
    if (!p) return false;
    if (n) memcpy(p, pSource, n);
    return true;
  }
  // u16 L = n + 1, the n characters, a NUL; needs n + 3 bytes of room.
  bool WriteText(const char* pText, uint32_t nChars) {
    uint8_t* p = Reserve(nChars + 3);
    if (!p) return false;
    Put16(p, uint16_t(nChars + 1));
    if (nChars) memcpy(p + 2, pText, nChars);
    p[2 + nChars] = 0;
    return true;
  }

  static void Put16(uint8_t* p, uint16_t n) {
    p[0] = uint8_t(n >> 8);
    p[1] = uint8_t(n);
  }
  static void Put32(uint8_t* p, uint32_t n) {
    p[0] = uint8_t(n >> 24);
    p[1] = uint8_t(n >> 16);
    p[2] = uint8_t(n >> 8);
    p[3] = uint8_t(n);
  }

 private:
  uint8_t* m_pBuffer;
  uint32_t m_nCapacity;
  uint32_t m_nPos;
  uint32_t* m_pnError;
};

}  // namespace Zel::Ng::Signalling
