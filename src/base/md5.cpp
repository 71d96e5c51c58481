/*
 * Computes MD5 digests piece by piece. Update counts the input in bits, gathers it into 64-byte
 * blocks and passes each full block to Transform, which mixes it into the four state words. Finish
 * pads the input, appends the bit count, writes the state out as bytes and resets the object; the
 * Final methods reshape its 16 bytes. The static helpers each work on a local object, so their
 * calls share no state. Words are assembled byte by byte, which makes the digest independent of
 * the host's byte order.
 */
#include "base/md5.h"

#include <cstring>

namespace {

// The per-step additive constants: the integer part of 2^32 * |sin(i)|, i = 1..64.
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// n must be 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The bytes 78 56 34 12 give 0x12345678 on any host, and p needs no alignment.
uint32_t LoadLittleEndian(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t n = 0;
  for (int i = 0; i < 8; ++i) n = n << 8 | p[i];
  return n;
}

}  // namespace

void CMD5Checksum::Reset() {
  memset(m_abBuffer, 0, sizeof m_abBuffer);
  m_anCount[0] = m_anCount[1] = 0;
  m_anState[0] = 0x67452301;
  m_anState[1] = 0xefcdab89;
  m_anState[2] = 0x98badcfe;
  m_anState[3] = 0x10325476;
}

// One step: a += F(b, c, d) + x[k] + t; a = b + (a rotated left by s).
#define MD5_STEP(F, a, b, c, d, k, t, s) a = b + RotateLeft(a + F(b, c, d) + x[k] + t, s)
// Bit by bit, b selects c where it is 1 and d where it is 0. The arguments stand without
// parentheses, so pass plain variables.
#define MD5_F(b, c, d) ((b & c) | (~b & d))
// Here d selects: b where its bit is 1, c where it is 0.
#define MD5_G(b, c, d) ((b & d) | (c & ~d))
#define MD5_H(b, c, d) (b ^ c ^ d)
#define MD5_I(b, c, d) (c ^ (b | ~d))

void CMD5Checksum::Transform(const uint8_t* pBlock) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(pBlock + 4 * i);
  uint32_t a = m_anState[0], b = m_anState[1], c = m_anState[2], d = m_anState[3];
  // Each round: sixteen steps whose roles of a, b, c, d rotate by one; the
  // message word of step i is (1 + 5i), (5 + 3i) or 7i modulo 16 after the
  // first round, and each round has its four rotations.
  for (int i = 0; i < 16; i += 4) {
    // Each step writes the variable that the next step takes as its b, so the four lines depend on
    // their order.
    MD5_STEP(MD5_F, a, b, c, d, i, kT[i], 7);
    MD5_STEP(MD5_F, d, a, b, c, i + 1, kT[i + 1], 12);
    MD5_STEP(MD5_F, c, d, a, b, i + 2, kT[i + 2], 17);
    MD5_STEP(MD5_F, b, c, d, a, i + 3, kT[i + 3], 22);
  }
  for (int i = 16; i < 32; i += 4) {
    // For i = 16 the words are 1, 6, 11 and 0 (81, 86, 91 and 96 modulo 16).
    MD5_STEP(MD5_G, a, b, c, d, (5 * i + 1) % 16, kT[i], 5);
    MD5_STEP(MD5_G, d, a, b, c, (5 * i + 6) % 16, kT[i + 1], 9);
    MD5_STEP(MD5_G, c, d, a, b, (5 * i + 11) % 16, kT[i + 2], 14);
    MD5_STEP(MD5_G, b, c, d, a, (5 * i + 16) % 16, kT[i + 3], 20);
  }
  for (int i = 32; i < 48; i += 4) {
    MD5_STEP(MD5_H, a, b, c, d, (3 * i + 5) % 16, kT[i], 4);
    MD5_STEP(MD5_H, d, a, b, c, (3 * i + 8) % 16, kT[i + 1], 11);
    MD5_STEP(MD5_H, c, d, a, b, (3 * i + 11) % 16, kT[i + 2], 16);
    MD5_STEP(MD5_H, b, c, d, a, (3 * i + 14) % 16, kT[i + 3], 23);
  }
  for (int i = 48; i < 64; i += 4) {
    MD5_STEP(MD5_I, a, b, c, d, (7 * i) % 16, kT[i], 6);
    MD5_STEP(MD5_I, d, a, b, c, (7 * i + 7) % 16, kT[i + 1], 10);
    MD5_STEP(MD5_I, c, d, a, b, (7 * i + 14) % 16, kT[i + 2], 15);
    MD5_STEP(MD5_I, b, c, d, a, (7 * i + 21) % 16, kT[i + 3], 21);
  }
  // Adding to the old state, rather than replacing it, chains this block to those before it.
  m_anState[0] += a;
  m_anState[1] += b;
  m_anState[2] += c;
  m_anState[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

void CMD5Checksum::Update(const void* pData, size_t nLength) {
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  // Bytes already waiting in the buffer: after 70 bytes the count is 560 bits, and 560 / 8 modulo
  // 64 is 6.
  size_t nIndex = (m_anCount[0] >> 3) & 0x3F;
  const uint64_t nBits = uint64_t(nLength) << 3;
  const uint32_t nOldLow = m_anCount[0];
  m_anCount[0] += uint32_t(nBits);
  // An unsigned sum smaller than its old value has wrapped, so one is carried into the high word.
  m_anCount[1] += uint32_t(nBits >> 32) + (m_anCount[0] < nOldLow ? 1 : 0);

  const size_t nRoom = 64 - nIndex;
  size_t i = 0;
  // With 10 bytes waiting and 150 new ones, 54 fill the buffer, 64 are transformed straight from
  // the input, and the last 32 wait in the buffer for the next call.
  if (nLength >= nRoom) {
    memcpy(m_abBuffer + nIndex, p, nRoom);
    Transform(m_abBuffer);
    for (i = nRoom; i + 63 < nLength; i += 64) Transform(p + i);
    nIndex = 0;
  }
  if (nLength > i) memcpy(m_abBuffer + nIndex, p + i, nLength - i);
}

void CMD5Checksum::Finish(uint8_t abDigest[16]) {
  // Taken before the padding, because Update adds the padding to the count as well.
  uint8_t abBits[8];
  for (int i = 0; i < 8; ++i) abBits[i] = uint8_t(m_anCount[i / 4] >> (8 * (i % 4)));
  // Pad to 56 bytes modulo 64: a one bit, then zeros; then the bit count.
  static const uint8_t kPadding[64] = {0x80};
  const size_t nIndex = (m_anCount[0] >> 3) & 0x3F;
  // With 3 bytes waiting this adds 53; with 60 it adds 60 and runs into another block. At least
  // one byte is added, so the one bit has its place.
  Update(kPadding, nIndex < 56 ? 56 - nIndex : 120 - nIndex);
  // These eight bytes complete the block, so Transform has run on everything before the state is
  // read.
  Update(abBits, 8);
  for (int i = 0; i < 16; ++i) abDigest[i] = uint8_t(m_anState[i / 4] >> (8 * (i % 4)));
  Reset();
}

CString CMD5Checksum::FinalHex() {
  uint8_t abDigest[16];
  Finish(abDigest);
  CString hex;
  for (uint8_t b : abDigest) hex.AppendFormat("%02x", b);
  return hex;
}

void CMD5Checksum::FinalRaw(uint8_t abDigest[16]) { Finish(abDigest); }

void CMD5Checksum::Final64(uint32_t anWords[2]) {
  uint8_t abDigest[16];
  Finish(abDigest);
  // For empty input the digest starts d4 1d 8c d9 8f 00 b2 04, so the low word is 0x8f00b204 and
  // the high word 0xd41d8cd9.
  const uint64_t n = LoadBigEndian64(abDigest);
  anWords[0] = uint32_t(n);
  anWords[1] = uint32_t(n >> 32);
}

void CMD5Checksum::FinalHalves(uint32_t anFirst[2], uint32_t anSecond[2]) {
  uint8_t abDigest[16];
  Finish(abDigest);
  const uint64_t nFirst = LoadBigEndian64(abDigest);
  const uint64_t nSecond = LoadBigEndian64(abDigest + 8);
  anFirst[0] = uint32_t(nFirst);
  anFirst[1] = uint32_t(nFirst >> 32);
  anSecond[0] = uint32_t(nSecond);
  anSecond[1] = uint32_t(nSecond >> 32);
}

bool CMD5Checksum::HexDigestOfFileName(LPCTSTR pszPath, CString& hex) {
  FILE* pFile = pszPath ? fopen(pszPath, "rb") : nullptr;
  if (!pFile) return false;
  const bool bOk = HexDigestOfFile(pFile, hex);
  fclose(pFile);
  return bOk;
}

// Starts at the file's current position and leaves the file open for the caller.
bool CMD5Checksum::HexDigestOfFile(FILE* pFile, CString& hex) {
  if (!pFile) return false;
  CMD5Checksum md5;
  uint8_t abChunk[1024];
  size_t nRead;
  while ((nRead = fread(abChunk, 1, sizeof abChunk, pFile)) > 0) md5.Update(abChunk, nRead);
  // fread returns 0 both at the end and on an error; this check keeps a partly read file from
  // yielding a digest.
  if (ferror(pFile)) return false;
  hex = md5.FinalHex();
  return true;
}

// A null pointer gives the digest of empty input, whatever nLength says.
CString CMD5Checksum::HexDigestOfBuffer(const void* pData, size_t nLength) {
  CMD5Checksum md5;
  if (pData) md5.Update(pData, nLength);
  return md5.FinalHex();
}

void CMD5Checksum::HexDigestOfText(const CString& text, CString& hex) {
  hex = HexDigestOfBuffer(text.GetString(), size_t(text.GetLength()));
}

void CMD5Checksum::RawDigestOfBuffer(const void* pData, size_t nLength, uint8_t abDigest[16]) {
  CMD5Checksum md5;
  if (pData) md5.Update(pData, nLength);
  md5.FinalRaw(abDigest);
}

// Null gives 0 here, while an empty buffer with a valid pointer gives the first half of the empty
// digest.
uint64_t CMD5Checksum::Digest64OfBuffer(const void* pData, size_t nLength) {
  if (!pData) return 0;
  CMD5Checksum md5;
  md5.Update(pData, nLength);
  uint32_t anWords[2];
  md5.Final64(anWords);
  return uint64_t(anWords[1]) << 32 | anWords[0];
}

// The text ends at its first zero byte, which is not part of the digest.
uint64_t CMD5Checksum::Digest64OfString(const char* psz) {
  return psz ? Digest64OfBuffer(psz, strlen(psz)) : 0;
}

uint64_t CMD5Checksum::Digest64OfText(const CString& text) {
  return Digest64OfBuffer(text.GetString(), size_t(text.GetLength()));
}

void CMD5Checksum::Digest128OfBuffer(const void* pData, size_t nLength, uint64_t& nFirst, uint64_t& nSecond) {
  CMD5Checksum md5;
  if (pData) md5.Update(pData, nLength);
  uint32_t anFirst[2], anSecond[2];
  md5.FinalHalves(anFirst, anSecond);
  nFirst = uint64_t(anFirst[1]) << 32 | anFirst[0];
  nSecond = uint64_t(anSecond[1]) << 32 | anSecond[0];
}
