// Zip archives made in memory for the tests.
#include "zip_fixture.h"

#include <zlib.h>

namespace skintest {

namespace {

void Put16(std::vector<unsigned char>& out, uint32_t n) {
  out.push_back(uint8_t(n));
  out.push_back(uint8_t(n >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t n) {
  Put16(out, n & 0xFFFF);
  Put16(out, n >> 16);
}

void PutBytes(std::vector<unsigned char>& out, const std::string& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

uint32_t Stated(int64_t nOverride, uint32_t nTrue) { return nOverride >= 0 ? uint32_t(nOverride) : nTrue; }

}  // namespace

std::string Deflate(const std::string& data) {
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, uLong(data.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

uint32_t Crc32(const std::string& data) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

std::vector<unsigned char> MakeZip(const std::vector<TZipItem>& items) {
  std::vector<unsigned char> out;
  std::vector<unsigned char> directory;
  for (const TZipItem& item : items) {
    const std::string stored = item.bDeflate ? Deflate(item.data) : item.data;
    const uint32_t nCrc = Stated(item.nCrc, Crc32(item.data));
    const uint32_t nCompressed = Stated(item.nCompressedSize, uint32_t(stored.size()));
    const uint32_t nUncompressed = Stated(item.nUncompressedSize, uint32_t(item.data.size()));
    const uint32_t nOffset = uint32_t(out.size());
    const uint16_t nMethod = item.bDeflate ? 8 : 0;

    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, nMethod);
    Put16(out, item.nDosTime);
    Put16(out, item.nDosDate);
    Put32(out, nCrc);
    Put32(out, nCompressed);
    Put32(out, nUncompressed);
    Put16(out, uint32_t(item.name.size()));
    Put16(out, uint32_t(item.extra.size()));
    PutBytes(out, item.name);
    PutBytes(out, item.extra);
    PutBytes(out, item.nWrittenData >= 0 ? stored.substr(0, size_t(item.nWrittenData)) : stored);

    Put32(directory, 0x02014B50);
    Put16(directory, uint32_t(item.nHostSystem) << 8 | 20);
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, nMethod);
    Put16(directory, item.nDosTime);
    Put16(directory, item.nDosDate);
    Put32(directory, nCrc);
    Put32(directory, nCompressed);
    Put32(directory, nUncompressed);
    Put16(directory, uint32_t(item.name.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, item.nExternalAttributes);
    Put32(directory, nOffset);
    PutBytes(directory, item.name);
  }
  const uint32_t nDirectoryOffset = uint32_t(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(items.size()));
  Put16(out, uint32_t(items.size()));
  Put32(out, uint32_t(directory.size()));
  Put32(out, nDirectoryOffset);
  Put16(out, 0);
  return out;
}

}  // namespace skintest
