// CMD5Checksum: MD5 digests (RFC 1321) of buffers, texts and files, handed
// out as 32 lower-case hexadecimal characters, 16 raw bytes, or one or two
// 64-bit numbers (the digest bytes read big-endian, the first byte most
// significant). An object serves one digest at a time: every final
// operation resets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "afx/afxstr.h"

class CMD5Checksum {
 public:
  CMD5Checksum() { Reset(); }
  virtual ~CMD5Checksum() = default;

  void Reset();
  void Update(const void* pData, size_t nLength);
  CString FinalHex();
  void FinalRaw(uint8_t abDigest[16]);
  // The first 64-bit value as its low word, then its high word.
  void Final64(uint32_t anWords[2]);
  // Both 64-bit values, each as low word then high word.
  void FinalHalves(uint32_t anFirst[2], uint32_t anSecond[2]);

  // One call each.
  // The file's contents; false (and hex untouched) when it cannot be opened or read.
  static bool HexDigestOfFileName(LPCTSTR pszPath, CString& hex);
  // The rest of an open file; false when reading fails.
  static bool HexDigestOfFile(FILE* pFile, CString& hex);
  static CString HexDigestOfBuffer(const void* pData, size_t nLength);
  static void HexDigestOfText(const CString& text, CString& hex);
  static void RawDigestOfBuffer(const void* pData, size_t nLength, uint8_t abDigest[16]);
  // 0 without a byte pointer.
  static uint64_t Digest64OfBuffer(const void* pData, size_t nLength);
  static uint64_t Digest64OfString(const char* psz);
  static uint64_t Digest64OfText(const CString& text);
  static void Digest128OfBuffer(const void* pData, size_t nLength, uint64_t& nFirst, uint64_t& nSecond);

 private:
  void Transform(const uint8_t* pBlock);
  void Finish(uint8_t abDigest[16]);

  uint8_t m_abBuffer[64];
  uint32_t m_anCount[2];  // bits of input: low word, high word
  uint32_t m_anState[4];  // A, B, C, D
};
