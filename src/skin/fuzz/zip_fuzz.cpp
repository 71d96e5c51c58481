// Opens arbitrary bytes as a zip archive in memory, as a user's skin file
// or a downloaded update would arrive, and reads every item it lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "skin/zip_archive.h"
#include "skin/zip_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CZipFile zip;
  zip.SetMaxItemSize(1u << 20);
  if (!zip.OpenMemory(pData, uint32_t(nSize))) return 0;
  char szFolder[260];
  (void)zip.FindFolderOf("skin.xml", szFolder, sizeof szFolder);
  CZipFile copy;
  copy.OpenCopy(zip);
  ZipHandle* hZip = ZipOpenMemory(pData, uint32_t(nSize), nullptr);
  ZipEntryInfo entry;
  for (int32_t i = 0; i < 64 && ZipGetEntry(hZip, i, &entry) == eZipOk; ++i) {
    std::vector<unsigned char> bytes;
    (void)copy.ReadItemBytes(entry.szName, bytes);
    // Streaming in small pieces takes the other path through the reader.
    unsigned char buffer[7];
    uint32_t nTotal = 0;
    for (int nGuard = 0; nGuard < 200000 && ZipExtractToMemory(hZip, i, buffer, sizeof buffer) == eZipMore; ++nGuard)
      nTotal += sizeof buffer;
    (void)nTotal;
  }
  ZipClose(hZip);
  return 0;
}
