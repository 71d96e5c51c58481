// The file functions minizip reads an archive through.
#include "skin/zip_source.h"

#include <cstring>
#include <new>

#include "skin/zip_archive.h"

#ifdef _WIN32
// The plain fseek and ftell use long, which has 32 bits on Windows and would fail beyond 2 GiB.
#define ZIP_FSEEK _fseeki64
#define ZIP_FTELL _ftelli64
#else
#define ZIP_FSEEK fseeko
#define ZIP_FTELL ftello
#endif

// Moving by 0 from the current position tests seeking without disturbing where the file stands,
// which matters because an archive may begin there.
bool IsSeekable(FILE* pFile) { return ZIP_FTELL(pFile) >= 0 && ZIP_FSEEK(pFile, 0, SEEK_CUR) == 0; }
int64_t FilePosition(FILE* pFile) { return ZIP_FTELL(pFile); }
bool SetFilePosition(FILE* pFile, int64_t nPosition) { return ZIP_FSEEK(pFile, nPosition, SEEK_SET) == 0; }

namespace {

// minizip passes the source description through its file name argument. The result starts as
// eZipArgs, so the returns for a missing description, a null handle or an unknown kind need not
// set it. Each failure after the allocation deletes the source first.
voidpf ZCALLBACK SourceOpen(voidpf pOpaque, const void* pSpec, int /*nMode*/) {
  uint32_t* pnResult = static_cast<uint32_t*>(pOpaque);
  const TZipSourceSpec* pSourceSpec = static_cast<const TZipSourceSpec*>(pSpec);
  *pnResult = eZipArgs;
  if (!pSourceSpec) return nullptr;
  // The nothrow form turns lack of memory into a result code; an exception would have to travel
  // through minizip's C code.
  ZipSource* pSource = new (std::nothrow) ZipSource;
  if (!pSource) {
    *pnResult = eZipNoAlloc;
    return nullptr;
  }
  switch (pSourceSpec->nKind) {
    case TZipSourceSpec::eHandle:
    case TZipSourceSpec::eFileName: {
      FILE* pFile = nullptr;
      if (pSourceSpec->nKind == TZipSourceSpec::eHandle) {
        pFile = static_cast<FILE*>(const_cast<void*>(pSourceSpec->pData));
        if (!pFile) {
          delete pSource;
          return nullptr;
        }
      } else {
        const char* pszPath = static_cast<const char*>(pSourceSpec->pData);
        pFile = pszPath ? fopen(pszPath, "rb") : nullptr;
        if (!pFile) {
          delete pSource;
          *pnResult = eZipNoFile;
          return nullptr;
        }
        // Set for a file opened here by name; a handle passed in keeps false, so SourceClose
        // leaves it open.
        pSource->bMustClose = true;
      }
      pSource->bIsFile = true;
      pSource->pFile = pFile;
      pSource->bCanSeek = IsSeekable(pFile);
      // Lets an archive sit inside a larger file: if the file stands at 1000, minizip's offset 0
      // means file position 1000.
      pSource->nStart = pSource->bCanSeek ? uint64_t(ZIP_FTELL(pFile)) : 0;
      break;
    }
    case TZipSourceSpec::eMemory:
      pSource->pBlock = static_cast<const unsigned char*>(pSourceSpec->pData);
      // A null block gets length 0 whatever length was stated, so SourceRead does not touch the
      // pointer.
      pSource->nBlockLength = pSourceSpec->pData ? pSourceSpec->nLength : 0;
      pSource->bCanSeek = true;
      break;
    default:
      delete pSource;
      return nullptr;
  }
  *pnResult = eZipOk;
  return pSource;
}

// Returns the count of bytes delivered. Once a read falls short, bReadError stays set for the life
// of the source, as none of these functions clears it.
uLong ZCALLBACK SourceRead(voidpf, voidpf pStream, void* pBuffer, uLong nSize) {
  ZipSource* pSource = static_cast<ZipSource*>(pStream);
  if (!pSource || !pBuffer) return 0;
  // minizip reads the fields of its records byte by byte and takes a
  // missing byte for a zero unless the source reports an error: a short
  // read counts as one, so a truncated record fails instead of reading as
  // zeros. (A whole archive is never read beyond its end.)
  if (pSource->bIsFile) {
    const size_t nRead = fread(pBuffer, 1, nSize, pSource->pFile);
    if (nRead < nSize) pSource->bReadError = true;
    return uLong(nRead);
  }
  uLong nCopy = 0;
  // A seek may have left the position beyond the end, where the unsigned subtraction would wrap to
  // a huge remainder. With 100 bytes, position 90 and a request for 20, 10 are copied, the
  // position becomes 100 and the error is set.
  if (pSource->nPosition < pSource->nBlockLength) {
    const uint64_t nLeft = pSource->nBlockLength - pSource->nPosition;
    nCopy = nLeft < nSize ? uLong(nLeft) : nSize;
    memcpy(pBuffer, pSource->pBlock + pSource->nPosition, nCopy);
    pSource->nPosition += nCopy;
  }
  if (nCopy < nSize) pSource->bReadError = true;
  return nCopy;
}

// The source is read-only: reporting 0 bytes written tells minizip that the write failed.
uLong ZCALLBACK SourceWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK SourceTell(voidpf, voidpf pStream) {
  ZipSource* pSource = static_cast<ZipSource*>(pStream);
  if (!pSource) return ZPOS64_T(-1);
  if (!pSource->bIsFile) return pSource->nPosition;
  if (!pSource->bCanSeek) return 0;
  const int64_t nPosition = ZIP_FTELL(pSource->pFile);
  // Taking nStart off mirrors the SEEK_SET case of SourceSeek, so a position told here can be
  // passed back there unchanged.
  return nPosition < 0 ? ZPOS64_T(-1) : ZPOS64_T(nPosition) - pSource->nStart;
}

// Returns 0 on success and a non-zero value otherwise.
long ZCALLBACK SourceSeek(voidpf, voidpf pStream, ZPOS64_T nOffset, int nOrigin) {
  ZipSource* pSource = static_cast<ZipSource*>(pStream);
  if (!pSource) return -1;
  // minizip's offset type is unsigned; the cast recovers backward moves, so 2^64 - 10 becomes -10.
  const int64_t nSigned = int64_t(nOffset);
  if (pSource->bIsFile) {
    if (!pSource->bCanSeek) return 29;
    switch (nOrigin) {
      case ZLIB_FILEFUNC_SEEK_SET: return ZIP_FSEEK(pSource->pFile, int64_t(pSource->nStart) + nSigned, SEEK_SET) ? -1 : 0;
      case ZLIB_FILEFUNC_SEEK_CUR: return ZIP_FSEEK(pSource->pFile, nSigned, SEEK_CUR) ? -1 : 0;
      // nStart plays no part here, since the end is that of the whole file.
      case ZLIB_FILEFUNC_SEEK_END: return ZIP_FSEEK(pSource->pFile, nSigned, SEEK_END) ? -1 : 0;
      default: return 19;
    }
  }
  int64_t nBase = 0;
  switch (nOrigin) {
    case ZLIB_FILEFUNC_SEEK_SET: nBase = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: nBase = int64_t(pSource->nPosition); break;
    case ZLIB_FILEFUNC_SEEK_END: nBase = int64_t(pSource->nBlockLength); break;
    default: return 19;
  }
  const int64_t nTarget = nBase + nSigned;
  // A target before the block is refused, but one beyond its end is accepted and shows up as a
  // short read later. In a block of 100 bytes, -22 from the end gives 78.
  if (nTarget < 0) return -1;
  pSource->nPosition = uint64_t(nTarget);
  return 0;
}

// Frees the source, so the stream pointer is invalid afterwards.
int ZCALLBACK SourceClose(voidpf, voidpf pStream) {
  ZipSource* pSource = static_cast<ZipSource*>(pStream);
  if (!pSource) return -1;
  if (pSource->bMustClose && pSource->pFile) fclose(pSource->pFile);
  delete pSource;
  return 0;
}

int ZCALLBACK SourceError(voidpf, voidpf pStream) {
  const ZipSource* pSource = static_cast<const ZipSource*>(pStream);
  return pSource && pSource->bReadError ? 1 : 0;
}

}  // namespace

// The result pointer is stored and written by each later SourceOpen without a null check, so it
// must be valid and outlive those opens.
void FillZipSourceFunctions(zlib_filefunc64_def& functions, uint32_t* pnOpenResult) {
  functions.zopen64_file = SourceOpen;
  functions.zread_file = SourceRead;
  functions.zwrite_file = SourceWrite;
  functions.ztell64_file = SourceTell;
  functions.zseek64_file = SourceSeek;
  functions.zclose_file = SourceClose;
  functions.zerror_file = SourceError;
  functions.opaque = pnOpenResult;
}
