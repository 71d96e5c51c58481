// Reading RIFF/WAVE images (a file, or a resource image in memory) through
// the system's multimedia file I/O, and writing a whole wave file at once.
#pragma once

#include <cstdint>
#include <vector>

#include "voice/wave_format.h"

// What a wave image holds: its whole fmt chunk (at least 18 bytes, so the
// record's extra-size field is always there) and its samples.
struct TWaveImage {
  std::vector<uint8_t> format;
  std::vector<uint8_t> data;
  // The format record, or null when none was read.
  const TWaveFormat* Format() const {
    return format.size() >= sizeof(TWaveFormat) ? reinterpret_cast<const TWaveFormat*>(format.data()) : nullptr;
  }
};

// Parse a RIFF form of type WAVE: its fmt chunk, then its data chunk, which
// must hold at least one byte. On failure the image keeps what was read
// before the failing step.
bool ReadWaveFile(const char* pszPath, TWaveImage& image);
bool ReadWaveMemory(const void* pImage, uint32_t nSize, TWaveImage& image);

// Writes a whole wave file (layout of CWaveFileWriter) through the
// multimedia file I/O: under a temporary name that takes the path's place
// when it is complete.
bool WriteWaveFile(const char* pszPath, const TWaveFormat& format, const void* pData, uint32_t nSize);
