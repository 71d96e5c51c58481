#include "voice/devices/wave_out.h"

#include <cstring>

#include "base/winthread.h"
#include "base/zelbase.h"
#include "dsp/core/memory.h"
#include "voice/devices/audio_api.h"
#include "voice/frame_lock.h"
#include "voice/wave_format.h"

namespace {

constexpr int kDeviceRate48k = 48000;

}  // namespace

CWaveOut::CWaveOut()
    : m_clock(AudioApi().pTicks), m_noticeClock(AudioApi().pTicks), m_prediction(AudioApi().pTicks) {
  m_hCalibrationStop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CWaveOut::~CWaveOut() {
  Close();
  StopCalibrationThread();
  if (m_hCloseEvent) CloseHandle(m_hCloseEvent);
  if (m_hCalibrationStop) CloseHandle(m_hCalibrationStop);
}

CString CWaveOut::GetDeviceName(UINT nDevice) {
  WAVEOUTCAPSA caps = {};
  if (AudioApi().waveOutGetDevCapsA(nDevice, &caps, sizeof(caps)) != MMSYSERR_NOERROR) return CString();
  return CString(caps.szPname, int(strnlen(caps.szPname, sizeof(caps.szPname))));
}

CString CWaveOut::GetErrorText(MMRESULT nResult) {
  char szText[1024];
  return CString(WaveOutErrorText(nResult, szText));
}

bool CWaveOut::CanUse48kHz(const char* pszDeviceName) {
  if (_strnicmp(pszDeviceName, "ESS 1969", 8) != 0) return true;
  if (m_pLog) m_pLog->Log("Spk - Audiodevice is manufactured by ESS, special handling activated");
  return false;
}

bool CWaveOut::Open(CZelBase* pLog, CSyncObject* pFrameLock, UINT nDevice, int nEngineRate, int nFrameMs,
                    int nBufferMs) {
  m_pLog = pLog;
  m_pFrameLock = pFrameLock;
  Close();
  if (m_hCloseEvent) CloseHandle(m_hCloseEvent);
  m_hCloseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (nEngineRate <= 0 || nFrameMs <= 0) return false;

  const CString name = GetDeviceName(nDevice);
  // 48000 Hz only where the engine rate divides it; 22050 Hz plays as it is.
  if (CanUse48kHz(name) && kDeviceRate48k % nEngineRate == 0) {
    m_nFactor = kDeviceRate48k / nEngineRate;
    m_nDeviceRate = kDeviceRate48k;
  } else {
    m_nFactor = 1;
    m_nDeviceRate = nEngineRate;
  }
  m_nDeviceFrameBytes = nFrameMs * m_nDeviceRate / 500;
  m_nEngineFrameBytes = nFrameMs * nEngineRate / 500;
  m_nHeaders = nBufferMs / nFrameMs;
  if (m_nHeaders > kMaxHeaders) m_nHeaders = kMaxHeaders;
  if (m_nHeaders < 1) m_nHeaders = 1;
  m_nWrites = 0;
  m_counter.Reset();
  m_nLastQueryTime = 0;
  m_nBytesWritten = 0;
  m_notices.Reset();
  m_lead.Reset(uint32_t(m_nDeviceRate / 500), uint32_t(m_nDeviceFrameBytes));
  m_bTimedByDone = false;
  m_nRestartCount = 4;

  StartCalibrationThread();
  m_pBlock = ippsMalloc_8u(m_nHeaders * m_nDeviceFrameBytes);
  if (!m_pBlock) {
    if (m_pLog) m_pLog->Log("CWaveOut::Open - Could not claim memory");
    StopCalibrationThread();
    return false;
  }
  m_freeQueue.Init(uint32_t(m_nHeaders));
  m_doneQueue.Init(uint32_t(m_nHeaders));
  m_freeQueue.Reset();
  m_doneQueue.Reset();
  memset(m_aHeaders, 0, sizeof(m_aHeaders));
  for (int i = 0; i < m_nHeaders; ++i) {
    m_aHeaders[i].dwBufferLength = DWORD(m_nDeviceFrameBytes);
    m_aHeaders[i].lpData = reinterpret_cast<LPSTR>(m_pBlock + i * m_nDeviceFrameBytes);
    m_aHeaders[i].dwUser = DWORD_PTR(i);
    m_freeQueue.Put(uint32_t(i));
  }
  const TWaveFormat format = MakePcmFormat(false, uint32_t(m_nDeviceRate), 16);
  if (m_nFactor != 1) {
    if (!m_resampler.Init(m_pLog, &format, nEngineRate)) {
      FreeBlock();
      StopCalibrationThread();
      return false;
    }
  }
  if (m_hWaveOut) CloseDevice();
  const MMRESULT nResult =
      AudioApi().waveOutOpen(&m_hWaveOut, nDevice, AsWaveFormatEx(format), reinterpret_cast<DWORD_PTR>(&CWaveOut::WaveOutProc),
                             reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (nResult != MMSYSERR_NOERROR) {
    m_hWaveOut = nullptr;
    if (m_pLog) m_pLog->Log("CWaveOut::Open - Could not open device [%s]", GetErrorText(nResult).GetString());
    FreeBlock();
    m_resampler.Close();
    StopCalibrationThread();
    return false;
  }
  m_bOpen = true;
  return true;
}

void CWaveOut::FreeBlock() {
  m_freeQueue.Reset();
  ippsFree(m_pBlock);
  m_pBlock = nullptr;
}

void CWaveOut::Close() {
  if (!m_bOpen) return;
  StopCalibrationThread();
  m_bOpen = false;
  CloseDevice();
  FreeBlock();
  if (m_nFactor >= 2) m_resampler.Close();
  m_bMute = false;
}

void CWaveOut::CloseDevice() {
  if (!m_hWaveOut) return;
  AudioApi().waveOutReset(m_hWaveOut);
  for (int i = 0; i < m_nHeaders; ++i) {
    if (m_aHeaders[i].dwFlags & WHDR_DONE) {
      AudioApi().waveOutUnprepareHeader(m_hWaveOut, &m_aHeaders[i], sizeof(WAVEHDR));
      m_aHeaders[i].dwFlags = 0;
    }
  }
  const bool bClosed = AudioApi().waveOutClose(m_hWaveOut) == MMSYSERR_NOERROR;
  m_freeQueue.Reset();
  m_doneQueue.Reset();
  if (bClosed) WaitForSingleObject(m_hCloseEvent, INFINITE);
  m_hWaveOut = nullptr;
}

bool CWaveOut::GetDevicePlayPos_Samples(uint64_t& nPosition, uint64_t* pQueryTime) {
  const uint64_t nNow = m_clock.GetTime100ns();
  uint32_t nRaw = m_counter.nLastRaw;
  if (nNow == 0 || nNow - m_nLastQueryTime >= 1000) {
    MMTIME time = {};
    time.wType = TIME_BYTES;
    if (!m_hWaveOut || AudioApi().waveOutGetPosition(m_hWaveOut, &time, sizeof(time)) != MMSYSERR_NOERROR)
      return false;
    nRaw = time.u.cb;
    m_nLastQueryTime = nNow;
  }
  const uint32_t nLastRaw = m_counter.nLastRaw;
  uint64_t nBytes = 0;
  if (m_counter.Feed(nRaw, nBytes) && m_pLog)
    m_pLog->Log("::GetDevicePlayPos_Samples Play pos has wrapped Sample=%u LastPos=%u", nRaw, nLastRaw);
  nPosition = nBytes / 2;
  if (pQueryTime) *pQueryTime = nNow;
  return true;
}

bool CWaveOut::Write(const uint8_t* pData, int nLength, int* pWritten, bool* pUnderrun) {
  *pWritten = 0;
  *pUnderrun = false;
  if (!m_bOpen) return false;
  uint64_t nPosition = 0;
  if (!GetDevicePlayPos_Samples(nPosition, nullptr)) return false;
  const uint64_t nDone = m_notices.GetDoneBytes();
  m_lead.Add(nPosition * 2, nDone);
  if (!m_bTimedByDone && m_lead.RunsAhead()) {
    // From the next calibration read on, the buffers handed back time the
    // position; it falls back by the lead, as after a stall that long,
    // which the echo canceller's reader takes back.
    m_bTimedByDone = true;
    if (m_pLog)
      m_pLog->Log("CWaveOut::Write - the position runs %u ms ahead of the buffers played: the speaker is timed by "
                  "the buffers handed back",
                  m_lead.GetLeadMs());
  }
  // A device whose position runs ahead reports everything written as played
  // whenever less than its own buffer is queued: it has played everything
  // only when every buffer came back.
  *pUnderrun = (m_bTimedByDone ? nDone : nPosition * 2) == m_nBytesWritten && m_nBytesWritten != 0;
  if (*pUnderrun && m_pLog) m_pLog->Log("CWaveOut::Write - Underrun detected");
  for (int nOffset = 0; nOffset < nLength; nOffset += m_nEngineFrameBytes) {
    const int nPiece = nLength - nOffset < m_nEngineFrameBytes ? nLength - nOffset : m_nEngineFrameBytes;
    if (!WriteToDevice(pData + nOffset, nPiece)) return false;
    *pWritten += nPiece;
  }
  return true;
}

bool CWaveOut::WriteToDevice(const uint8_t* pData, int nLength) {
  if (!m_hWaveOut) return false;
  // The played headers are taken under the lock their done notices take,
  // and given back to the driver after it: a driver that serves header
  // calls on the thread of its notices (Wine serves every device on one)
  // would otherwise wait for a notice that waits for this lock.
  uint32_t anPlayed[kMaxHeaders];
  int nPlayed = 0;
  uint32_t nIndex = 0;
  m_doneLock.Lock();
  while (nPlayed < kMaxHeaders && m_doneQueue.Get(nIndex, 0) == eQueueDone) anPlayed[nPlayed++] = nIndex;
  m_doneLock.Unlock();
  for (int i = 0; i < nPlayed; ++i) {
    WAVEHDR& header = m_aHeaders[anPlayed[i]];
    if (header.dwFlags & WHDR_DONE) {
      AudioApi().waveOutUnprepareHeader(m_hWaveOut, &header, sizeof(WAVEHDR));
      header.dwFlags = 0;
    }
    m_freeQueue.Put(anPlayed[i]);
  }

  if (m_nFactor != 1) {
    const uint8_t* pResampled = nullptr;
    int nResampledBytes = 0;
    m_resampler.Resample(double(m_nDeviceRate), reinterpret_cast<const int16_t*>(pData), nLength / 2, &pResampled,
                         &nResampledBytes);
    pData = pResampled;
    nLength = nResampledBytes;
    if (nLength > m_nDeviceFrameBytes || !pData) return false;
  }
  if (m_freeQueue.Get(nIndex, 0) != eQueueDone) return false;
  WAVEHDR& header = m_aHeaders[nIndex];
  if (header.dwFlags & WHDR_DONE) AudioApi().waveOutUnprepareHeader(m_hWaveOut, &header, sizeof(WAVEHDR));
  header.dwFlags = 0;
  MMRESULT nResult = AudioApi().waveOutPrepareHeader(m_hWaveOut, &header, sizeof(WAVEHDR));
  if (nResult != MMSYSERR_NOERROR) {
    if (m_pLog)
      m_pLog->Log("CWaveOut::WriteToDevice - [%s] when preparing header", GetErrorText(nResult).GetString());
    m_freeQueue.Put(nIndex);
    return false;
  }
  if (m_bMute)
    memset(header.lpData, 0, size_t(nLength));
  else
    memcpy(header.lpData, pData, size_t(nLength));
  header.dwBufferLength = DWORD(nLength);
  nResult = AudioApi().waveOutWrite(m_hWaveOut, &header, sizeof(WAVEHDR));
  if (nResult != MMSYSERR_NOERROR) {
    if (m_pLog)
      m_pLog->Log("CWaveOut::WriteToDevice - [%s] when trying to write to driver", GetErrorText(nResult).GetString());
    AudioApi().waveOutUnprepareHeader(m_hWaveOut, &header, sizeof(WAVEHDR));
    header.dwFlags = 0;
    m_freeQueue.Put(nIndex);
    return false;
  }
  if (++m_nWrites == m_nRestartCount) AudioApi().waveOutRestart(m_hWaveOut);
  m_nBytesWritten += uint64_t(nLength);
  return true;
}

void CALLBACK CWaveOut::WaveOutProc(HWAVEOUT, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR) {
  auto* pThis = reinterpret_cast<CWaveOut*>(dwInstance);
  if (uMsg == WOM_CLOSE) {
    SetEvent(pThis->m_hCloseEvent);
  } else if (uMsg == WOM_DONE) {
    const auto* pHeader = reinterpret_cast<const WAVEHDR*>(dwParam1);
    pThis->m_notices.Add(uint32_t(pHeader->dwBufferLength), pThis->m_noticeClock.GetTime100ns(),
                         pThis->m_noticeClock.GetFineTime100ns());
    pThis->m_doneLock.Lock();
    pThis->m_doneQueue.Put(uint32_t(pHeader->dwUser));
    pThis->m_doneLock.Unlock();
  }
}

uint32_t CWaveOut::GetBufferedBytes() {
  // Timed by the buffers handed back, the position runs a buffer ahead of
  // the sound (see TakeDoneNotices).
  const uint64_t nPredicted = m_prediction.PredictPosition(m_nBytesWritten, 0) * 2;
  const uint64_t nAhead = m_bTimedByDone ? uint64_t(m_nDeviceFrameBytes) : 0;
  const uint64_t nPlayed = nPredicted > nAhead ? nPredicted - nAhead : 0;
  const uint32_t nResult = uint32_t(m_nBytesWritten / uint64_t(m_nFactor) - nPlayed / uint64_t(m_nFactor));
  if (nResult > 64000 && m_pLog)
    m_pLog->Log(SEVERITY_INFO, "Strange value for bytes in buffer (%llu dataWritten,%llu SamplePos) Return = %u",
                static_cast<unsigned long long>(m_nBytesWritten), static_cast<unsigned long long>(nPlayed), nResult);
  return nResult;
}

bool CWaveOut::GetPlayPosition(uint64_t& nPosition, uint64_t nTime) {
  nPosition = m_prediction.PredictPosition(m_nBytesWritten, nTime) * 2 / uint64_t(m_nFactor);
  return true;
}

void CWaveOut::TakeAPosition() {
  if (!m_hWaveOut) return;
  if (m_bTimedByDone) {
    TakeDoneNotices();
    return;
  }
  // The position holds for some moment of the call, between the clock
  // reads before and after it (a read a busy machine put aside between
  // the two is left out).
  const uint64_t nBefore = m_prediction.Now(), nFineBefore = m_prediction.FineNow();
  MMTIME time = {};
  time.wType = TIME_BYTES;
  if (AudioApi().waveOutGetPosition(m_hWaveOut, &time, sizeof(time)) != MMSYSERR_NOERROR) return;
  const uint64_t nFineAfter = m_prediction.FineNow(), nAfter = m_prediction.Now();
  m_prediction.TakeRead(nBefore, nAfter, time.u.cb, nFineBefore, nFineAfter);
}

// Each buffer handed back is a read of the position taken as it came. It
// is read as the end of the next buffer, the one the device then begins to
// play: up to a buffer ahead of the sound, as a position reported in
// buffers would be, so that the echo is not heard before the reference the
// canceller reads at that position. The prediction's midpoints between
// such reads lie on the device's line, and a device that stands still
// hands nothing back, which the next notice shows as a stall.
void CWaveOut::TakeDoneNotices() {
  TDoneNotice aNotices[CDoneNotices::kKept];
  const int nCount = m_notices.Take(aNotices, CDoneNotices::kKept);
  for (int i = 0; i < nCount; ++i) m_prediction.TakeNotice(aNotices[i], uint32_t(m_nDeviceFrameBytes));
}

unsigned __stdcall CWaveOut::CalibrationThread(void* pArg) {
  static_cast<CWaveOut*>(pArg)->RunCalibration();
  return 0;
}

void CWaveOut::RunCalibration() {
  m_prediction.Reset(m_nDeviceRate, m_pLog);
  while (WaitForSingleObject(m_hCalibrationStop, 20) == WAIT_TIMEOUT) {
    // Only while the frame lock is free: a closing owner may hold it.
    if (!TryFrameLock(m_pFrameLock)) continue;
    TakeAPosition();
    ReleaseFrameLock(m_pFrameLock);
  }
}

void CWaveOut::StartCalibrationThread() {
  StopCalibrationThread();
  ResetEvent(m_hCalibrationStop);
  m_hCalibrationThread = BeginThread(&CWaveOut::CalibrationThread, this, 0);
}

void CWaveOut::StopCalibrationThread() {
  if (!m_hCalibrationThread) return;
  SetEvent(m_hCalibrationStop);
  WaitAndCloseThread(m_hCalibrationThread);
}
