/*
 * Packs coefficient levels into bits and reads them back. The writer gathers bits until a 32-bit
 * word is full and then stores it; the reader crosses word borders as needed and stays failed
 * after a read past the end. WriteRunLevel looks its code up in a table built at compile time from
 * the short and long codes, and appends the amplitude bits. ReadRunCode finds the code by counting
 * leading ones, after which the caller reads as many amplitude bits as the size says and passes
 * them to AmplitudeLevel.
 */
#include "voice/video/codec_bits.h"

#include <cstdlib>

namespace {

// The codes from six bits on: for a length L, (L - 3) ones, a zero and two
// bits g, that is 2^L - 8 + g; four codes a length, three at 30 bits.
constexpr int kFirstLongLength = 6;
constexpr int kLastLongLength = 30;
constexpr TRunCode kNoCode = {0xFF, 0xFF};
// A row is a length less 6 and a column is g, so an entry's place is its code: moving one changes
// the stream for writer and reader alike.
constexpr TRunCode kLongCodes[kLastLongLength - kFirstLongLength + 1][4] = {
    {{3, 1}, {1, 2}, {1, 3}, {0, 6}},        // 6
    {{4, 1}, {5, 1}, {6, 1}, {2, 2}},        // 7
    {{1, 4}, {7, 1}, {8, 1}, {3, 2}},        // 8
    {{4, 2}, {5, 2}, {2, 3}, {2, 4}},        // 9
    {{1, 5}, {1, 6}, {0, 7}, {9, 1}},        // 10
    {{10, 1}, {11, 1}, {12, 1}, {13, 1}},    // 11
    {{14, 1}, {15, 1}, {6, 2}, {7, 2}},      // 12
    {{8, 2}, {9, 2}, {10, 2}, {11, 2}},      // 13
    {{12, 2}, {13, 2}, {14, 2}, {3, 3}},     // 14
    {{4, 3}, {5, 3}, {6, 3}, {7, 3}},        // 15
    {{8, 3}, {9, 3}, {10, 3}, {11, 3}},      // 16
    {{12, 3}, {13, 3}, {14, 3}, {3, 4}},     // 17
    {{4, 4}, {5, 4}, {6, 4}, {7, 4}},        // 18
    {{8, 4}, {9, 4}, {10, 4}, {11, 4}},      // 19
    {{12, 4}, {13, 4}, {14, 4}, {2, 5}},     // 20
    {{3, 5}, {4, 5}, {5, 5}, {6, 5}},        // 21
    {{7, 5}, {8, 5}, {9, 5}, {10, 5}},       // 22
    {{11, 5}, {12, 5}, {13, 5}, {14, 5}},    // 23
    {{2, 6}, {3, 6}, {4, 6}, {5, 6}},        // 24
    {{6, 6}, {7, 6}, {8, 6}, {9, 6}},        // 25
    {{10, 6}, {11, 6}, {12, 6}, {13, 6}},    // 26
    {{14, 6}, {1, 7}, {2, 7}, {3, 7}},       // 27
    {{4, 7}, {5, 7}, {6, 7}, {7, 7}},        // 28
    {{8, 7}, {9, 7}, {10, 7}, {11, 7}},      // 29
    {{12, 7}, {13, 7}, {14, 7}, kNoCode},    // 30
};

// The codes below six bits: (code, length, run, size).
struct TShortCode {
  uint8_t nCode;
  uint8_t nLength;
  TRunCode code;
};
// ReadRunCode spells these codes out as branches, so a change here needs the same change there.
constexpr TShortCode kShortCodes[] = {
    {0x0, 2, {0, 1}}, {0x1, 2, {0, 2}}, {0x4, 3, {0, 3}}, {0xB, 4, {1, 1}},
    {0xC, 4, {0, 4}}, {0x1A, 5, {0, 5}}, {0x1B, 5, {2, 1}},
};

struct TCodeWord {
  uint32_t nBits = 0;
  uint8_t nLength = 0;
};

// The encoder's view of both tables: the code of every (run, size).
struct TCodeTable {
  TCodeWord aCodes[16][kMaxSize + 1];

  constexpr TCodeTable() : aCodes() {
    for (const TShortCode& shortCode : kShortCodes)
      aCodes[shortCode.code.nRun][shortCode.code.nSize] = {shortCode.nCode, shortCode.nLength};
    for (int nLength = kFirstLongLength; nLength <= kLastLongLength; ++nLength) {
      for (int g = 0; g < 4; ++g) {
        const TRunCode& code = kLongCodes[nLength - kFirstLongLength][g];
        // The empty slot's size of 0xFF would index outside the table. Pairs without a code, such
        // as run 15 with a size above 1, keep length 0.
        if (code.nSize == kNoCode.nSize) continue;
        // Length 7 with g = 2 gives 128 - 8 + 2 = 122, or 1111010, for run 6 and size 1.
        aCodes[code.nRun][code.nSize] = {(1u << nLength) - 8 + uint32_t(g), uint8_t(nLength)};
      }
    }
  }
};
constexpr TCodeTable kCodeTable;

}  // namespace

void CVideoBitWriter::Put(uint32_t nBits, int nCount) {
  const uint64_t nMask = (uint64_t(1) << nCount) - 1;
  m_nAccumulator = (m_nAccumulator << nCount) | (nBits & nMask);
  m_nBits += nCount;
  // Fewer than 32 bits are left over between calls, so 64 bits hold them and 32 more. An
  // unfinished word is neither stored nor counted by GetBytes until later bits fill it.
  if (m_nBits < 32) return;
  m_nBits -= 32;
  const uint32_t nWord = uint32_t(m_nAccumulator >> m_nBits);
  m_nAccumulator &= (uint64_t(1) << m_nBits) - 1;
  if (m_nWords == m_nCapacityWords) {
    m_bOverflow = true;
    return;
  }
  uint8_t* pWord = m_pWords + m_nWords * 4;
  pWord[0] = uint8_t(nWord);
  pWord[1] = uint8_t(nWord >> 8);
  pWord[2] = uint8_t(nWord >> 16);
  pWord[3] = uint8_t(nWord >> 24);
  ++m_nWords;
}

uint32_t CVideoBitReader::Get(int nCount) {
  // Checked before anything is taken, so a failed read leaves the position alone.
  if (m_bFailed || m_nPosition + size_t(nCount) > m_nTotalBits) {
    m_bFailed = true;
    return 0;
  }
  uint32_t nValue = 0;
  while (nCount > 0) {
    const size_t nWordIndex = m_nPosition / 32;
    const int nUsed = int(m_nPosition % 32);
    const uint8_t* pWord = m_pWords + nWordIndex * 4;
    const uint32_t nWord = uint32_t(pWord[0]) | uint32_t(pWord[1]) << 8 | uint32_t(pWord[2]) << 16 |
                           uint32_t(pWord[3]) << 24;
    // Five bits at position 30 take two from this word and three from the next.
    const int nTake = nCount < 32 - nUsed ? nCount : 32 - nUsed;
    const uint32_t nBits = uint32_t((uint64_t(nWord) << nUsed & 0xFFFFFFFFu) >> (32 - nTake));
    nValue = uint32_t((uint64_t(nValue) << nTake) | nBits);
    m_nPosition += size_t(nTake);
    nCount -= nTake;
  }
  return nValue;
}

int LevelSizeClass(int nMagnitude) {
  int nSize = 0;
  while (nMagnitude > 0) {
    ++nSize;
    nMagnitude >>= 1;
  }
  return nSize;
}

void WriteRunLevel(CVideoBitWriter& writer, int nRun, int nLevel) {
  const int nMagnitude = std::abs(nLevel);
  const int nSize = LevelSizeClass(nMagnitude);
  const TCodeWord& code = kCodeTable.aCodes[nRun][nSize];
  writer.Put(code.nBits, code.nLength);
  // The lowest bit is the sign, set for positive. For level 5, size 3: 16 - 1 - 10 = 5, and 4 for
  // -5; AmplitudeLevel turns both back as 8 - 1 - 2 = 5 with the sign.
  uint32_t nAmplitude = (2u << nSize) - 1 - 2 * uint32_t(nMagnitude);
  if (nLevel < 0) nAmplitude -= 1;
  writer.Put(nAmplitude, nSize);
}

ERunCodeRead ReadRunCode(CVideoBitReader& reader, TRunCode& code) {
  // Leading ones, up to the zero that ends them; no code has 28.
  constexpr int kMostOnes = kLastLongLength - 3;
  int nOnes = 0;
  while (nOnes <= kMostOnes && reader.Get(1) == 1) ++nOnes;
  // A failed reader answers 0, which ends the loop like a real zero bit, so the failure must be
  // asked for.
  if (reader.HasFailed() || nOnes > kMostOnes) return eRunCodeInvalid;
  switch (nOnes) {
    case 0:  // 00, 01
      code = reader.Get(1) ? TRunCode{0, 2} : TRunCode{0, 1};
      return eRunCodeLevel;
    case 1:  // 100, 1010, 1011
      if (reader.Get(1) == 0) {
        code = {0, 3};
        return eRunCodeLevel;
      }
      if (reader.Get(1) == 0) return eRunCodeEndOfBlock;
      code = {1, 1};
      return eRunCodeLevel;
    case 2:  // 1100, 11010, 11011
      if (reader.Get(1) == 0)
        code = {0, 4};
      else
        code = reader.Get(1) ? TRunCode{2, 1} : TRunCode{0, 5};
      return eRunCodeLevel;
    default: {
      const uint32_t g = reader.Get(2);
      // Four ones mean length 7, so row 1; g = 2 then gives run 6 and size 1.
      code = kLongCodes[nOnes + 3 - kFirstLongLength][g];
      return code.nSize == kNoCode.nSize ? eRunCodeInvalid : eRunCodeLevel;
    }
  }
}

int AmplitudeLevel(int nSize, uint32_t nBits) {
  const int nLevel = (1 << nSize) - 1 - int(nBits >> 1);
  return (nBits & 1) ? nLevel : -nLevel;
}
