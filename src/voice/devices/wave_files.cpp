#include "voice/devices/wave_files.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstring>
#include <string>

namespace {

// True when a chunk's claimed contents lie wholly inside the nImageSize
// bytes the image really holds. A chunk header is outside input: its size
// is checked here before anything is allocated or read for it.
bool ChunkFits(const MMCKINFO& chunk, uint32_t nImageSize) {
  return chunk.dwDataOffset <= nImageSize && chunk.cksize <= nImageSize - chunk.dwDataOffset;
}

// Descends into the RIFF form, its fmt chunk and its data chunk and reads
// both; closes the file in every case. nImageSize is the byte count of the
// whole file or memory image.
bool ParseWave(HMMIO hFile, uint32_t nImageSize, TWaveImage& image) {
  if (!hFile) return false;
  bool bOk = false;
  MMCKINFO riff = {};
  MMCKINFO chunk = {};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(hFile, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(hFile, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && ChunkFits(chunk, nImageSize)) {
      const DWORD nFmtSize = chunk.cksize;
      image.format.assign(nFmtSize < sizeof(TWaveFormat) ? sizeof(TWaveFormat) : nFmtSize, 0);
      if (mmioRead(hFile, reinterpret_cast<HPSTR>(image.format.data()), LONG(nFmtSize)) == LONG(nFmtSize) &&
          mmioAscend(hFile, &chunk, 0) == MMSYSERR_NOERROR) {
        chunk = MMCKINFO{};
        chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (mmioDescend(hFile, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && chunk.cksize > 0 &&
            ChunkFits(chunk, nImageSize)) {
          image.data.resize(chunk.cksize);
          bOk = mmioRead(hFile, reinterpret_cast<HPSTR>(image.data.data()), LONG(chunk.cksize)) ==
                LONG(chunk.cksize);
        }
      }
    }
  }
  mmioClose(hFile, 0);
  return bOk;
}

// The byte count of a file, when it has one below 2 GiB (the most a single
// multimedia read can take).
bool SmallFileSize(const char* pszPath, uint32_t& nSize) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(pszPath, GetFileExInfoStandard, &info)) return false;
  if (info.nFileSizeHigh != 0 || info.nFileSizeLow > 0x7FFFFFFFu) return false;
  nSize = info.nFileSizeLow;
  return true;
}

}  // namespace

bool ReadWaveFile(const char* pszPath, TWaveImage& image) {
  uint32_t nFileSize = 0;
  if (!pszPath || !SmallFileSize(pszPath, nFileSize)) return false;
  return ParseWave(mmioOpenA(const_cast<LPSTR>(pszPath), nullptr, MMIO_READ | MMIO_ALLOCBUF), nFileSize, image);
}

bool ReadWaveMemory(const void* pImage, uint32_t nSize, TWaveImage& image) {
  if (!pImage || nSize == 0 || nSize > 0x7FFFFFFFu) return false;
  MMIOINFO info = {};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = static_cast<HPSTR>(const_cast<void*>(pImage));
  info.cchBuffer = LONG(nSize);
  return ParseWave(mmioOpenA(nullptr, &info, MMIO_READ), nSize, image);
}

namespace {

// Writes the whole RIFF/WAVE form into a file created for it; false at the
// first step that fails. The file stays open for the caller to close.
bool WriteWaveForm(HMMIO hFile, const TWaveFormat& format, const uint8_t* pData, uint32_t nSize) {
  MMCKINFO riff = {};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioCreateChunk(hFile, &riff, MMIO_CREATERIFF) != MMSYSERR_NOERROR) return false;
  MMCKINFO chunk = {};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  // PCM writes the 16 bytes before the extra-size field; other formats the
  // whole record with the extra bytes that follow it in memory.
  const LONG nFmtSize = format.wFormatTag == eWaveFormatPcm ? 16 : LONG(sizeof(TWaveFormat)) + format.cbSize;
  if (mmioCreateChunk(hFile, &chunk, 0) != MMSYSERR_NOERROR ||
      mmioWrite(hFile, reinterpret_cast<const char*>(&format), nFmtSize) != nFmtSize ||
      mmioAscend(hFile, &chunk, 0) != MMSYSERR_NOERROR)
    return false;
  chunk = MMCKINFO{};
  chunk.ckid = mmioFOURCC('f', 'a', 'c', 't');
  const DWORD nUnknownLength = 0xFFFFFFFFu;
  if (mmioCreateChunk(hFile, &chunk, 0) != MMSYSERR_NOERROR ||
      mmioWrite(hFile, reinterpret_cast<const char*>(&nUnknownLength), 4) != 4 ||
      mmioAscend(hFile, &chunk, 0) != MMSYSERR_NOERROR)
    return false;
  chunk = MMCKINFO{};
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioCreateChunk(hFile, &chunk, 0) != MMSYSERR_NOERROR) return false;
  // The samples go straight into the file's buffer, which is written out
  // whenever it is full.
  MMIOINFO info = {};
  if (mmioGetInfo(hFile, &info, 0) != MMSYSERR_NOERROR) return false;
  for (uint32_t nDone = 0; nDone < nSize;) {
    if (info.pchNext == info.pchEndWrite) {
      info.dwFlags |= MMIO_DIRTY;
      if (mmioAdvance(hFile, &info, MMIO_WRITE) != MMSYSERR_NOERROR) return false;
    }
    const uint32_t nRoom = uint32_t(info.pchEndWrite - info.pchNext);
    const uint32_t nCopy = nSize - nDone < nRoom ? nSize - nDone : nRoom;
    memcpy(info.pchNext, pData + nDone, nCopy);
    info.pchNext += nCopy;
    nDone += nCopy;
  }
  info.dwFlags |= MMIO_DIRTY;
  if (mmioSetInfo(hFile, &info, 0) != MMSYSERR_NOERROR) return false;
  // Ascending writes the sizes of the data chunk (padded to an even
  // length) and of the RIFF chunk.
  if (mmioAscend(hFile, &chunk, 0) != MMSYSERR_NOERROR || mmioAscend(hFile, &riff, 0) != MMSYSERR_NOERROR)
    return false;
  // Read the form back as far as its fact chunk.
  if (mmioSeek(hFile, 0, SEEK_SET) != 0) return false;
  riff = MMCKINFO{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(hFile, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return false;
  chunk = MMCKINFO{};
  chunk.ckid = mmioFOURCC('f', 'a', 'c', 't');
  return mmioDescend(hFile, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR &&
         mmioAscend(hFile, &riff, 0) == MMSYSERR_NOERROR;
}

}  // namespace

bool WriteWaveFile(const char* pszPath, const TWaveFormat& format, const void* pData, uint32_t nSize) {
  if (!pszPath || !*pszPath || nSize > 0x7FFFFFFFu || (nSize > 0 && !pData)) return false;
  // Written under a temporary name that takes the path's place once the
  // file is complete, so that no half file ever carries the name.
  std::string temp = std::string(pszPath) + ".tmp";
  HMMIO hFile = mmioOpenA(&temp[0], nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  if (!hFile) return false;
  const bool bWritten = WriteWaveForm(hFile, format, static_cast<const uint8_t*>(pData), nSize);
  const bool bClosed = mmioClose(hFile, 0) == MMSYSERR_NOERROR;
  if (bWritten && bClosed && MoveFileExA(temp.c_str(), pszPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileA(temp.c_str());
  return false;
}
