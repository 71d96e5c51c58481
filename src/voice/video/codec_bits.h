// The video codec's bit stream: most significant bit first in 32-bit words
// stored little-endian, and the run-length codes of the transform
// coefficients (a prefix code for each zero run and size class, followed
// by the amplitude bits).
#pragma once

#include <cstddef>
#include <cstdint>

// Appends bits into words; a word beyond the capacity is not stored and
// marks the stream as overflowed.
class CVideoBitWriter {
 public:
  CVideoBitWriter(uint8_t* pWords, size_t nCapacityBytes)
      : m_pWords(pWords), m_nCapacityWords(nCapacityBytes / 4) {}

  // Appends the low nCount bits of nBits (nCount 1 to 32).
  void Put(uint32_t nBits, int nCount);
  // Bytes of the words stored so far.
  size_t GetBytes() const { return m_nWords * 4; }
  bool HasOverflowed() const { return m_bOverflow; }

 private:
  uint8_t* m_pWords;
  size_t m_nCapacityWords;
  size_t m_nWords = 0;
  uint64_t m_nAccumulator = 0;
  int m_nBits = 0;
  bool m_bOverflow = false;
};

// Reads bits from whole words; a read past the last word fails the stream
// and answers zero bits from then on.
class CVideoBitReader {
 public:
  CVideoBitReader(const uint8_t* pWords, size_t nBytes) : m_pWords(pWords), m_nTotalBits(nBytes / 4 * 32) {}

  // The next nCount bits (1 to 32).
  uint32_t Get(int nCount);
  bool HasFailed() const { return m_bFailed; }

 private:
  const uint8_t* m_pWords;
  size_t m_nTotalBits;
  size_t m_nPosition = 0;
  bool m_bFailed = false;
};

// One code of the coefficient table: a zero run (0 to 15) and the size
// class (1 to 7) of the non-zero level behind it.
struct TRunCode {
  uint8_t nRun;
  uint8_t nSize;
};

constexpr int kMaxRun = 14;   // the longest run the encoder writes
constexpr int kMaxSize = 7;   // levels up to 127
constexpr uint32_t kEndOfBlockCode = 0xA;  // 1010
constexpr int kEndOfBlockBits = 4;

// The bits of a level's size class: 1 for 1, 2 for 2-3, ... 7 for 64-127.
int LevelSizeClass(int nMagnitude);
// Writes the code of (run, size class of v) and v's amplitude bits
// (v non-zero, |v| at most 127, run at most 15).
void WriteRunLevel(CVideoBitWriter& writer, int nRun, int nLevel);

enum ERunCodeRead { eRunCodeLevel, eRunCodeEndOfBlock, eRunCodeInvalid };
// Reads one code: a run and size class, the end of the block, or a bit
// sequence that no code matches within 32 bits.
ERunCodeRead ReadRunCode(CVideoBitReader& reader, TRunCode& code);
// The level that nSize amplitude bits m stand for.
int AmplitudeLevel(int nSize, uint32_t nBits);
