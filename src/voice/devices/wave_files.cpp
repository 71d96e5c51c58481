#include "voice/devices/wave_files.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstring>

#include "voice/devices/wave_file_writer.h"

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

bool WriteWaveFile(const char* pszPath, const TWaveFormat& format, const void* pData, uint32_t nSize) {
  if (nSize > 0x7FFFFFFFu || (nSize > 0 && !pData)) return false;
  CWaveFileWriter writer;
  if (!writer.Open(pszPath, format)) return false;
  // A failed write closes the writer and removes the temporary file.
  if (!writer.Write(pData, int(nSize))) return false;
  return writer.Close();
}
