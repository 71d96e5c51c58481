// Where the account dialogs draw their random values from: the system's
// cryptographic generator in the program, a fixed byte list in tests.
#pragma once

#include <cstddef>
#include <cstdint>

class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  // Fills the buffer; false when the generator failed.
  virtual bool Fill(void* pBuffer, size_t nLength) = 0;
};

// A value in 0 .. nBound-1 from 32 random bits (nBound above 0). Values
// above the largest multiple of nBound are drawn again, so every value is
// equally likely; a failed generator gives 0.
unsigned RandomBelow(IRandomSource& source, unsigned nBound);
