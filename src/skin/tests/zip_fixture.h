// Zip archives made in memory for the tests, item by item, with every field
// the reader looks at under the test's control: stored or deflated data,
// CRC, stated sizes, extra fields, host system and attributes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skintest {

struct TZipItem {
  std::string name;
  std::string data;
  bool bDeflate = false;
  std::string extra;  // the local extra field
  // Overrides of what the headers state (-1: the true value).
  int64_t nCrc = -1;
  int64_t nUncompressedSize = -1;
  int64_t nCompressedSize = -1;
  // Bytes of the compressed data actually written (-1: all of it).
  int64_t nWrittenData = -1;
  uint8_t nHostSystem = 3;         // 3 Unix, 0 DOS
  uint32_t nExternalAttributes = 0x81A40000u;  // -rw-r--r--
  uint16_t nDosTime = 0x6000;      // 12:00:00
  uint16_t nDosDate = 0x5A21;      // 2025-01-01
};

// The archive's bytes: local headers with data, central directory, end record.
std::vector<unsigned char> MakeZip(const std::vector<TZipItem>& items);

// The raw deflate stream (no zlib header) of the data.
std::string Deflate(const std::string& data);
// The CRC-32 of the data.
uint32_t Crc32(const std::string& data);

}  // namespace skintest
