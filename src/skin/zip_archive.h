// The zip reader's handle API: an archive opened from a file or from a
// memory block, its items listed by index or found by name, and an item
// unzipped into memory, over minizip and zlib. Every function stores its
// result as the calling thread's last result before it returns.
//
// Unzipping checks what the archive claims: an item whose data ends before
// its stated size, or whose CRC-32 differs from the stored one, fails with
// eZipCorrupt when its end is reached. Nothing here writes files.
#pragma once

#include <cstdint>
#include <cstdio>

// Result codes. 0x100 to 0xFF00 are outcomes of the archive or the file
// system, 0x10000 to 0xFF0000 faults of the caller, 0x1000000 and above
// internal faults.
enum EZipResult : uint32_t {
  eZipOk = 0x0,
  eZipRecent = 0x1,  // to ZipResultText: the text of the last result
  eZipNoDuplicate = 0x100,
  eZipNoFile = 0x200,
  eZipNoAlloc = 0x300,
  eZipWrite = 0x400,
  eZipNotFound = 0x500,
  eZipMore = 0x600,
  eZipCorrupt = 0x700,
  eZipRead = 0x800,
  eZipPassword = 0x1000,
  eZipArgs = 0x10000,
  eZipNotMemory = 0x20000,
  eZipMemorySize = 0x30000,
  eZipAlreadyFailed = 0x40000,
  eZipEnded = 0x50000,
  eZipWrongSize = 0x60000,
  eZipPartlyUnzipped = 0x70000,
  eZipMixed = 0x80000,
  eZipNotInitialised = 0x1000000,
  eZipSeek = 0x2000000,
  eZipNoChange = 0x4000000,
  eZipFlate = 0x5000000,
};

// One item of an archive.
struct ZipEntryInfo {
  int32_t nIndex;  // its place in the central directory, from 0
  char szName[260];  // its path as stored ("/" separators), cut to 259 characters
  uint32_t nAttributes;  // Windows attribute bits (kZipAttr...)
  // Times as FILETIME values: 100 ns units since 1601-01-01 UTC.
  uint64_t nAccessTime;
  uint64_t nCreationTime;
  uint64_t nModifyTime;
  uint32_t nCompressedSize;  // sizes beyond 32 bits read as 0xFFFFFFFF
  uint32_t nUncompressedSize;
};

constexpr uint32_t kZipAttrReadOnly = 0x01;
constexpr uint32_t kZipAttrHidden = 0x02;
constexpr uint32_t kZipAttrSystem = 0x04;
constexpr uint32_t kZipAttrDirectory = 0x10;
constexpr uint32_t kZipAttrArchive = 0x20;

struct ZipReader;

// An open archive: kind 1 is a reader. Writers do not exist here; a handle
// of another kind is refused with eZipMixed.
struct ZipHandle {
  uint32_t nKind;
  ZipReader* pReader;
};

// Open an archive; null on failure, the reason being the last result. The
// memory block is read in place: the caller keeps it alive and unchanged
// until the archive is closed. An open file is read from where it stands
// (the archive's offsets count from there); it must be able to seek
// (eZipSeek otherwise), stays open after ZipClose and is the archive's until
// then. The password may be null.
ZipHandle* ZipOpenFile(const char* pszPath, const char* pszPassword);
ZipHandle* ZipOpenHandle(FILE* pFile, const char* pszPassword);
ZipHandle* ZipOpenMemory(const void* pBlock, uint32_t nLength, const char* pszPassword);

// The item at an index; index -1 gives the number of items as the index.
uint32_t ZipGetEntry(ZipHandle* hZip, int32_t nIndex, ZipEntryInfo* pEntry);
// The item of a path, compared exactly or ignoring the case of A-Z; either
// out argument may be null.
uint32_t ZipFindEntry(ZipHandle* hZip, const char* pszName, bool bIgnoreCase, int32_t* pnIndex,
                      ZipEntryInfo* pEntry);
// Unzips the next part of an item into the buffer: eZipMore while it wrote
// bytes (the item stays open and the next call with the same index goes on),
// eZipOk once the end was reached and checked. The count of bytes written
// goes to pnWritten when given.
uint32_t ZipExtractToMemory(ZipHandle* hZip, int32_t nIndex, void* pBuffer, uint32_t nLength,
                            uint32_t* pnWritten = nullptr);
// Closes the archive and frees the handle.
uint32_t ZipClose(ZipHandle* hZip);
// True for a reader handle and for null.
bool ZipIsReaderHandle(const ZipHandle* hZip);

// The text of a result code (eZipRecent: of the last result) copied into
// the buffer, cut to nLength - 1 characters and always terminated; nothing
// is copied with a null buffer or a length of 0. Returns the full length
// of the text.
uint32_t ZipResultText(uint32_t nCode, char* pszBuffer, uint32_t nLength);
// The calling thread's last result.
uint32_t ZipGetLastResult();
