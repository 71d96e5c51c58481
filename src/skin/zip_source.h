// The byte source through which minizip reads an archive: a file the
// caller holds open, a file opened by name or a memory block, behind one set
// of file functions, so that minizip never opens a file by itself. Reading from memory never goes beyond the
// block, whatever offsets the archive claims.
#pragma once

#include <minizip/ioapi.h>

#include <cstdint>
#include <cstdio>

// What the open function is handed in place of a file name.
struct TZipSourceSpec {
  enum EKind { eHandle = 1, eFileName = 2, eMemory = 3 };
  int nKind;
  // The open file (a FILE*, which the source never closes; the archive
  // begins where it stands when the source opens), the path, or the block.
  const void* pData;
  uint32_t nLength;   // the block's length
};

struct ZipSource {
  bool bIsFile = false;
  bool bCanSeek = false;
  FILE* pFile = nullptr;
  bool bReadError = false;
  uint64_t nStart = 0;  // the file position at which the archive begins
  bool bMustClose = false;
  const unsigned char* pBlock = nullptr;
  uint32_t nBlockLength = 0;
  uint64_t nPosition = 0;  // in the block; may lie beyond its end
};

// True when the file can tell and change its position.
bool IsSeekable(FILE* pFile);
// The file's position (-1 when it has none), and a move back to one.
int64_t FilePosition(FILE* pFile);
bool SetFilePosition(FILE* pFile, int64_t nPosition);

// Fills minizip's file functions. The opaque pointer receives the open
// result (0, or the zip result code of a failed open).
void FillZipSourceFunctions(zlib_filefunc64_def& functions, uint32_t* pnOpenResult);
