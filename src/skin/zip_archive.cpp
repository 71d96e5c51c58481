// The zip reader's handle API over minizip.
#include "skin/zip_archive.h"

#include <minizip/unzip.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "skin/zip_entry_info.h"
#include "skin/zip_source.h"

// Implements the handle calls that open an archive from a path, an open FILE or a memory block and
// read its entries through minizip. The three open functions describe their source in a
// TZipSourceSpec and share Open, which hands out a ZipHandle that owns a ZipReader until ZipClose.
// minizip stands on one item at a time, so entry queries, lookups and extraction share that
// position, and a lookup or the query of an entry ends an extraction in progress. Calls that open,
// query, extract or close store their outcome as the thread's last result.
struct ZipReader {
  unzFile hUnzip = nullptr;
  int32_t nCount = 0;
  int32_t nStreaming = -1;     // the item open for streaming, -1: none
  uint64_t nStreamed = 0;      // bytes of it unzipped so far
  uint64_t nStreamSize = 0;    // its stated uncompressed size
  ZipEntryInfo cached = {};
  int32_t nCachedIndex = -1;
  bool bHasPassword = false;
  std::string password;
};

namespace {

constexpr uint32_t kReaderKind = 1;
constexpr size_t kNameBuffer = sizeof(ZipEntryInfo::szName);

// The last result of each thread: the UI thread and a worker reading its
// own archive never see each other's.
thread_local uint32_t t_nLastResult = eZipOk;

uint32_t Result(uint32_t nResult) {
  t_nLastResult = nResult;
  return nResult;
}

uint32_t Le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
// Little-endian: the bytes 50 4B 05 06 give 0x06054B50, the end record's signature searched for
// below.
uint32_t Le32(const unsigned char* p) { return Le16(p) | Le16(p + 2) << 16; }

// The end record's 16-bit entry count wraps beyond 65,535 entries; an
// archive that big should carry the 64-bit end record, which minizip reads.
// Without one, the entries in the central directory are counted: true when
// the count matches the end record's (or the directory cannot be walked
// cleanly, which minizip's own checks then judge).
bool EntryCountMatchesDirectory(const TZipSourceSpec& spec, zlib_filefunc64_def functions) {
  // functions is a copy and gets its own result slot, so this second open cannot change the
  // outcome that Open is collecting.
  uint32_t nOpenResult = eZipOk;
  functions.opaque = &nOpenResult;
  voidpf pStream = functions.zopen64_file(functions.opaque, &spec,
                                          ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
  if (!pStream) return true;
  bool bMatches = true;
  std::vector<unsigned char> tail;
  uint64_t nSize = 0;
  if (functions.zseek64_file(functions.opaque, pStream, 0, ZLIB_FILEFUNC_SEEK_END) == 0) {
    nSize = functions.ztell64_file(functions.opaque, pStream);
  }
  const uint64_t kEndRecord = 22, kLocator = 20;
  if (nSize >= kEndRecord && nSize != uint64_t(-1)) {
    // The end record and its comment (at most 65,535 bytes), with room for
    // the 64-bit record's locator before it.
    const uint64_t nTail = nSize < 0xFFFF + kEndRecord + kLocator ? nSize : 0xFFFF + kEndRecord + kLocator;
    tail.resize(size_t(nTail));
    if (functions.zseek64_file(functions.opaque, pStream, nSize - nTail, ZLIB_FILEFUNC_SEEK_SET) != 0 ||
        functions.zread_file(functions.opaque, pStream, tail.data(), uLong(nTail)) != nTail) {
      tail.clear();
    }
  }
  // nEnd is one more than the offset being tested, so 0 can mean that nothing was found. The
  // search runs backwards from the last offset where 22 bytes still fit: a 30-byte tail starts
  // with nEnd 9, offset 8.
  size_t nEnd = tail.size() >= kEndRecord ? tail.size() - kEndRecord + 1 : 0;
  while (nEnd > 0 && Le32(&tail[nEnd - 1]) != 0x06054b50u) --nEnd;
  if (nEnd > 0) {
    const unsigned char* pEnd = &tail[nEnd - 1];
    const uint64_t nEndPos = nSize - tail.size() + (nEnd - 1);
    const bool bLocator = nEnd - 1 >= kLocator && Le32(pEnd - kLocator) == 0x07064b50u;
    const uint32_t nCount = Le16(pEnd + 10), nDirectorySize = Le32(pEnd + 12);
    // With a 64-bit locator or the marker 0xFFFF the 16-bit count need not be the real one, so it
    // is not judged. The size test keeps nEndPos - nDirectorySize from wrapping and bounds the
    // allocation by the source's own length.
    if (!bLocator && nCount != 0xFFFF && nDirectorySize <= nEndPos) {
      // The directory lies right before the end record (data may precede
      // the archive, as minizip allows).
      std::vector<unsigned char> directory(nDirectorySize);
      if (functions.zseek64_file(functions.opaque, pStream, nEndPos - nDirectorySize, ZLIB_FILEFUNC_SEEK_SET) == 0 &&
          functions.zread_file(functions.opaque, pStream, directory.data(), uLong(nDirectorySize)) == nDirectorySize) {
        uint64_t nHeaders = 0;
        size_t nAt = 0;
        while (nAt + 46 <= directory.size() && Le32(&directory[nAt]) == 0x02014b50u) {
          // A directory header has 46 fixed bytes, then name, extra field and comment, whose
          // lengths stand at offsets 28, 30 and 32. A header with the name "one" and nothing else
          // moves nAt by 49.
          nAt += 46 + Le16(&directory[nAt + 28]) + Le16(&directory[nAt + 30]) + Le16(&directory[nAt + 32]);
          ++nHeaders;
        }
        // The count is judged only when the headers fill the directory exactly; three headers
        // against a stated 2 give false.
        if (nAt == directory.size()) bMatches = nHeaders == nCount;
      }
    }
  }
  functions.zclose_file(functions.opaque, pStream);
  return bMatches;
}

// The reader of a handle, or the fault of the handle as a result.
uint32_t CheckHandle(const ZipHandle* hZip) {
  if (!hZip) return eZipArgs;
  // Another kind, or a handle without its reader, counts as mixed use. Callers dereference pReader
  // only after eZipOk.
  if (hZip->nKind != kReaderKind || !hZip->pReader) return eZipMixed;
  return eZipOk;
}

int32_t CurrentIndex(ZipReader& reader) {
  unz64_file_pos position = {};
  if (unzGetFilePos64(reader.hUnzip, &position) != UNZ_OK) return -1;
  return int32_t(position.num_of_file);
}

void CloseStreaming(ZipReader& reader) {
  if (reader.nStreaming < 0) return;
  unzCloseCurrentFile(reader.hUnzip);
  reader.nStreaming = -1;
}

// Moves minizip to the item at the index; false when the directory cannot
// be walked that far.
bool MoveTo(ZipReader& reader, int32_t nIndex) {
  // The directory is walked forward one entry at a time, so a lower index starts again from the
  // first. From 0 to 2 takes two steps, from 2 to 0 a restart.
  int32_t nCurrent = CurrentIndex(reader);
  if (nCurrent < 0 || nIndex < nCurrent) {
    if (unzGoToFirstFile(reader.hUnzip) != UNZ_OK) return false;
    nCurrent = 0;
  }
  while (nCurrent < nIndex) {
    if (unzGoToNextFile(reader.hUnzip) != UNZ_OK) return false;
    ++nCurrent;
  }
  return true;
}

// A larger size is shown as 0xFFFFFFFF instead of wrapping to a small one.
uint32_t Saturate32(ZPOS64_T nValue) { return nValue > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(nValue); }

// Fills the entry of the item minizip stands on, checking its local header
// and reading its local extra field.
uint32_t ReadCurrentEntry(ZipReader& reader, int32_t nIndex, ZipEntryInfo& entry) {
  unz_file_info64 info = {};
  char szName[kNameBuffer] = {};
  if (unzGetCurrentFileInfo64(reader.hUnzip, &info, szName, kNameBuffer, nullptr, 0, nullptr, 0) != UNZ_OK)
    return eZipCorrupt;
  // minizip adds no terminator when the name fills the buffer, so a long name is cut here to
  // kNameBuffer - 1 characters.
  szName[kNameBuffer - 1] = 0;

  // minizip gives the local extra field only for an opened item, and opening also compares the
  // local header with the directory. Only one item can be open at a time, so the caller has to end
  // any streaming first.
  if (unzOpenCurrentFile(reader.hUnzip) != UNZ_OK) return eZipCorrupt;
  std::vector<unsigned char> extra;
  const int nExtra = unzGetLocalExtrafield(reader.hUnzip, nullptr, 0);
  if (nExtra < 0) {
    unzCloseCurrentFile(reader.hUnzip);
    return eZipRead;
  }
  if (nExtra > 0) {
    extra.resize(size_t(nExtra));
    const int nRead = unzGetLocalExtrafield(reader.hUnzip, extra.data(), unsigned(nExtra));
    if (nRead != nExtra) {
      unzCloseCurrentFile(reader.hUnzip);
      return eZipRead;
    }
  }
  unzCloseCurrentFile(reader.hUnzip);

  entry = {};
  entry.nIndex = nIndex;
  memcpy(entry.szName, szName, kNameBuffer);
  // The high byte of the version field names the host system, which decides how the external
  // attributes are read.
  entry.nAttributes = ZipAttributesFromExternal(uint32_t(info.external_fa), uint32_t(info.version >> 8) & 0xFF);
  const tm_unz& t = info.tmu_date;
  const uint64_t nTime =
      ZipFileTimeFromLocal(int(t.tm_year), int(t.tm_mon) + 1, int(t.tm_mday), int(t.tm_hour), int(t.tm_min),
                           int(t.tm_sec));
  // All three times start as the directory's; the extended timestamp then replaces those it
  // carries, so the order matters.
  entry.nAccessTime = entry.nCreationTime = entry.nModifyTime = nTime;
  ZipApplyExtendedTimestamp(extra.data(), extra.size(), entry.nModifyTime, entry.nAccessTime, entry.nCreationTime);
  entry.nCompressedSize = Saturate32(info.compressed_size);
  entry.nUncompressedSize = Saturate32(info.uncompressed_size);
  return eZipOk;
}

uint32_t GetEntry(ZipReader& reader, int32_t nIndex, ZipEntryInfo* pEntry) {
  if (nIndex == -1) {
    if (pEntry) {
      *pEntry = {};
      pEntry->nIndex = reader.nCount;
    }
    return eZipOk;
  }
  if (nIndex < -1 || nIndex >= reader.nCount) return eZipArgs;
  // Asking for an entry between two pieces of an extraction ends it: the next ZipExtractToMemory
  // for that item starts at its first byte. The count query above returns earlier and disturbs
  // nothing.
  CloseStreaming(reader);
  if (nIndex != reader.nCachedIndex) {
    if (!MoveTo(reader, nIndex)) return eZipCorrupt;
    ZipEntryInfo entry;
    const uint32_t nResult = ReadCurrentEntry(reader, nIndex, entry);
    if (nResult != eZipOk) return nResult;
    // The cache changes only after a full read, so a failure leaves the earlier entry and its
    // index matching. A hit does not move minizip, which is why extraction calls MoveTo itself.
    reader.cached = entry;
    reader.nCachedIndex = nIndex;
  }
  if (pEntry) *pEntry = reader.cached;
  return eZipOk;
}

ZipHandle* Open(const TZipSourceSpec& spec, const char* pszPassword) {
  ZipReader* pReader = new (std::nothrow) ZipReader;
  ZipHandle* hZip = pReader ? new (std::nothrow) ZipHandle{kReaderKind, pReader} : nullptr;
  if (!hZip) {
    delete pReader;
    Result(eZipNoAlloc);
    return nullptr;
  }
  if (pszPassword) {
    // The flag keeps an empty password apart from none.
    pReader->bHasPassword = true;
    pReader->password = pszPassword;
  }
  uint32_t nOpenResult = eZipOk;
  zlib_filefunc64_def functions = {};
  FillZipSourceFunctions(functions, &nOpenResult);
  // The count check opens the source once more: an open file must stand
  // where the archive begins again.
  FILE* pHandle = spec.nKind == TZipSourceSpec::eHandle ? static_cast<FILE*>(const_cast<void*>(spec.pData)) : nullptr;
  const int64_t nHandleStart = pHandle ? FilePosition(pHandle) : 0;
  pReader->hUnzip = unzOpen2_64(&spec, &functions);
  unz_global_info64 global = {};
  // Order matters: the FILE is put back to its start before the count check opens the source
  // again. The limit 0x7FFFFFFF keeps the count within int32_t.
  if (pReader->hUnzip && (unzGetGlobalInfo64(pReader->hUnzip, &global) != UNZ_OK || global.number_entry > 0x7FFFFFFF ||
                          (pHandle && !SetFilePosition(pHandle, nHandleStart)) ||
                          !EntryCountMatchesDirectory(spec, functions))) {
    unzClose(pReader->hUnzip);
    pReader->hUnzip = nullptr;
    if (nOpenResult == eZipOk) nOpenResult = eZipCorrupt;
  }
  if (!pReader->hUnzip) {
    delete pReader;
    delete hZip;
    // A source that opened but that minizip could not read as an archive leaves no recorded reason
    // and ends as eZipNoFile; eZipCorrupt comes from the checks above.
    Result(nOpenResult != eZipOk ? nOpenResult : eZipNoFile);
    return nullptr;
  }
  pReader->nCount = int32_t(global.number_entry);
  Result(eZipOk);
  return hZip;
}

const char* ResultTextOf(uint32_t nCode) {
  switch (nCode) {
    case eZipOk: return "Success";
    case eZipNoDuplicate: return "Culdn't duplicate handle";
    case eZipNoFile: return "Couldn't create/open file";
    case eZipNoAlloc: return "Failed to allocate memory";
    case eZipWrite: return "Error writing to file";
    case eZipNotFound: return "File not found in the zipfile";
    case eZipMore: return "Still more data to unzip";
    case eZipCorrupt: return "Zipfile is corrupt or not a zipfile";
    case eZipRead: return "Error reading file";
    case eZipPassword: return "Correct password required";
    case eZipArgs: return "Caller: faulty arguments";
    case eZipNotMemory: return "Caller: can only get memory of a memory zipfile";
    case eZipMemorySize: return "Caller: not enough space allocated for memory zipfile";
    case eZipAlreadyFailed: return "Caller: there was a previous error";
    case eZipEnded: return "Caller: additions to the zip have already been ended";
    case eZipWrongSize: return "Zip-bug: the anticipated size turned out wrong";
    case eZipPartlyUnzipped: return "Caller: the file had already been partially unzipped";
    case eZipMixed: return "Caller: mixing creation and opening of zip";
    case eZipNotInitialised: return "Zip-bug: internal initialisation not completed";
    case eZipSeek: return "Zip-bug: trying to seek the unseekable";
    case eZipNoChange: return "Zip-bug: tried to change mind, but not allowed";
    case eZipFlate: return "Zip-bug: an internal error during flation";
    default: return "unknown zip result code";
  }
}

}  // namespace

ZipHandle* ZipOpenFile(const char* pszPath, const char* pszPassword) {
  if (!pszPath) {
    Result(eZipArgs);
    return nullptr;
  }
  return Open(TZipSourceSpec{TZipSourceSpec::eFileName, pszPath, 0}, pszPassword);
}

ZipHandle* ZipOpenHandle(FILE* pFile, const char* pszPassword) {
  if (!pFile) {
    Result(eZipArgs);
    return nullptr;
  }
  // Reading a zip begins at its end, so a stream that cannot seek is refused before minizip sees
  // it.
  if (!IsSeekable(pFile)) {
    Result(eZipSeek);
    return nullptr;
  }
  return Open(TZipSourceSpec{TZipSourceSpec::eHandle, pFile, 0}, pszPassword);
}

ZipHandle* ZipOpenMemory(const void* pBlock, uint32_t nLength, const char* pszPassword) {
  if (!pBlock) {
    Result(eZipArgs);
    return nullptr;
  }
  return Open(TZipSourceSpec{TZipSourceSpec::eMemory, pBlock, nLength}, pszPassword);
}

uint32_t ZipGetEntry(ZipHandle* hZip, int32_t nIndex, ZipEntryInfo* pEntry) {
  const uint32_t nCheck = CheckHandle(hZip);
  if (nCheck != eZipOk) return Result(nCheck);
  return Result(GetEntry(*hZip->pReader, nIndex, pEntry));
}

uint32_t ZipFindEntry(ZipHandle* hZip, const char* pszName, bool bIgnoreCase, int32_t* pnIndex,
                      ZipEntryInfo* pEntry) {
  const uint32_t nCheck = CheckHandle(hZip);
  if (nCheck != eZipOk) return Result(nCheck);
  if (!pszName) return Result(eZipArgs);
  ZipReader& reader = *hZip->pReader;
  CloseStreaming(reader);
  // minizip refuses names of 256 characters or more, which are then not found.
  if (unzLocateFile(reader.hUnzip, pszName, bIgnoreCase ? 2 : 1) != UNZ_OK) {
    if (pnIndex) *pnIndex = -1;
    if (pEntry) {
      *pEntry = {};
      pEntry->nIndex = -1;
    }
    return Result(eZipNotFound);
  }
  // After a hit minizip stands on the item, the first one in the directory if the name occurs
  // twice, so its position gives the index.
  const int32_t nIndex = CurrentIndex(reader);
  if (pnIndex) *pnIndex = nIndex;
  if (!pEntry) return Result(eZipOk);
  // The index is already delivered here, even if reading the entry then fails.
  return Result(GetEntry(reader, nIndex, pEntry));
}

// Unzips an item piece by piece across calls with the same index. Three bytes through a two-byte
// buffer give eZipMore with 2, eZipMore with 1, then eZipOk with 0. Length and CRC are checked in
// that last call, so a caller has to go on until eZipMore stops, even when it already holds all
// the bytes.
uint32_t ZipExtractToMemory(ZipHandle* hZip, int32_t nIndex, void* pBuffer, uint32_t nLength, uint32_t* pnWritten) {
  if (pnWritten) *pnWritten = 0;
  const uint32_t nCheck = CheckHandle(hZip);
  if (nCheck != eZipOk) return Result(nCheck);
  if (!pBuffer && nLength > 0) return Result(eZipArgs);
  ZipReader& reader = *hZip->pReader;
  if (nIndex != reader.nStreaming) {
    CloseStreaming(reader);
    // A bad index is refused only after the streaming item was closed, so it too ends an
    // extraction.
    if (nIndex < 0 || nIndex >= reader.nCount) return Result(eZipArgs);
    if (!MoveTo(reader, nIndex)) return Result(eZipCorrupt);
    unz_file_info64 info = {};
    if (unzGetCurrentFileInfo64(reader.hUnzip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return Result(eZipCorrupt);
    const char* pszPassword = reader.bHasPassword ? reader.password.c_str() : nullptr;
    if (unzOpenCurrentFilePassword(reader.hUnzip, pszPassword) != UNZ_OK) return Result(eZipCorrupt);
    reader.nStreaming = nIndex;
    reader.nStreamed = 0;
    reader.nStreamSize = info.uncompressed_size;
  }
  // An empty buffer in the middle of an item asks for nothing: the item
  // stays open rather than being taken as ended.
  if (nLength == 0 && reader.nStreamed < reader.nStreamSize) return Result(eZipArgs);

  // An empty item has nothing outstanding, so its first call already reaches the end check, even
  // with a length of 0.
  const int nRead = unzReadCurrentFile(reader.hUnzip, pBuffer, nLength);
  if (nRead > 0) {
    reader.nStreamed += uint64_t(nRead);
    if (pnWritten) *pnWritten = uint32_t(nRead);
    return Result(eZipMore);
  }
  const int nClose = unzCloseCurrentFile(reader.hUnzip);
  // minizip reports a CRC error only if the item was read to its stated size, so data that ends
  // early has to be found by comparing lengths. An item stated as 5100 bytes that yields 5000
  // fails this way.
  const bool bWhole = reader.nStreamed == reader.nStreamSize;
  // Cleared on failure as well: the next call for this index opens the item anew.
  reader.nStreaming = -1;
  if (nRead < 0) return Result(eZipFlate);
  // The end: the data must be as long as the directory says and match its CRC.
  if (nClose == UNZ_CRCERROR || !bWhole) return Result(eZipCorrupt);
  return Result(eZipOk);
}

uint32_t ZipClose(ZipHandle* hZip) {
  const uint32_t nCheck = CheckHandle(hZip);
  if (nCheck != eZipOk) return Result(nCheck);
  ZipReader* pReader = hZip->pReader;
  // The open item goes first, then minizip's archive, then the objects holding them; hZip is
  // invalid afterwards.
  CloseStreaming(*pReader);
  unzClose(pReader->hUnzip);
  delete pReader;
  delete hZip;
  return Result(eZipOk);
}

// Null counts as a reader handle here, although the calls above refuse it with eZipArgs.
bool ZipIsReaderHandle(const ZipHandle* hZip) { return !hZip || hZip->nKind == kReaderKind; }

uint32_t ZipResultText(uint32_t nCode, char* pszBuffer, uint32_t nLength) {
  if (nCode == eZipRecent) nCode = t_nLastResult;
  const char* pszText = ResultTextOf(nCode);
  const uint32_t nTextLength = uint32_t(strlen(pszText));
  if (pszBuffer && nLength > 0) {
    // One byte is kept for the terminator: a buffer of 5 takes 4 characters of a 29-character
    // text.
    const uint32_t nCopy = nTextLength < nLength - 1 ? nTextLength : nLength - 1;
    memcpy(pszBuffer, pszText, nCopy);
    pszBuffer[nCopy] = 0;
  }
  // The full length is returned even when the copy was cut, so a call without a buffer tells how
  // much room is needed, less the terminator.
  return nTextLength;
}

uint32_t ZipGetLastResult() { return t_nLastResult; }
