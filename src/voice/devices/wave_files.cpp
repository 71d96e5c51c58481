#include "voice/devices/wave_files.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstring>

#include "voice/devices/wave_file_writer.h"

namespace {

// Descends into the RIFF form, its fmt chunk and its data chunk and reads
// both; closes the file in every case.
bool ParseWave(HMMIO hFile, TWaveImage& image) {
  if (!hFile) return false;
  bool bOk = false;
  MMCKINFO riff = {};
  MMCKINFO chunk = {};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(hFile, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(hFile, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
      const DWORD nFmtSize = chunk.cksize;
      image.format.assign(nFmtSize < sizeof(TWaveFormat) ? sizeof(TWaveFormat) : nFmtSize, 0);
      if (mmioRead(hFile, reinterpret_cast<HPSTR>(image.format.data()), LONG(nFmtSize)) == LONG(nFmtSize) &&
          mmioAscend(hFile, &chunk, 0) == MMSYSERR_NOERROR) {
        chunk = MMCKINFO{};
        chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (mmioDescend(hFile, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && chunk.cksize > 0) {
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

}  // namespace

bool ReadWaveFile(const char* pszPath, TWaveImage& image) {
  if (!pszPath) return false;
  return ParseWave(mmioOpenA(const_cast<LPSTR>(pszPath), nullptr, MMIO_READ | MMIO_ALLOCBUF), image);
}

bool ReadWaveMemory(const void* pImage, uint32_t nSize, TWaveImage& image) {
  if (!pImage || nSize == 0) return false;
  MMIOINFO info = {};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = static_cast<HPSTR>(const_cast<void*>(pImage));
  info.cchBuffer = LONG(nSize);
  return ParseWave(mmioOpenA(nullptr, &info, MMIO_READ), image);
}

bool WriteWaveFile(const char* pszPath, const TWaveFormat& format, const void* pData, uint32_t nSize) {
  if (nSize > 0x7FFFFFFFu || (nSize > 0 && !pData)) return false;
  CWaveFileWriter writer;
  if (!writer.Open(pszPath, format)) return false;
  // A failed write closes the writer and removes the temporary file.
  if (!writer.Write(pData, int(nSize))) return false;
  return writer.Close();
}
