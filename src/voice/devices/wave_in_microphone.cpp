#include "voice/devices/wave_in_microphone.h"

#include <cstring>

#include "base/errornames.h"
#include "base/winthread.h"
#include "base/zelbase.h"
#include "voice/calibration_profile.h"
#include "voice/devices/audio_api.h"
#include "voice/devices/capture_owner.h"
#include "voice/frame_lock.h"

namespace {

constexpr int kWakeItem = -1;
constexpr int kDeviceRate48k = 48000;
constexpr int kSamplesPer48kBuffer = 960;  // 20 ms at 48000 Hz
// A buffer's capture time is taken this long (100 ns) before the device
// returned it.
constexpr uint64_t kReturnedAfterCapture = 20000;

}  // namespace

CMicrophone::CMicrophone() : m_clock(AudioApi().pTicks) {
  m_hCloseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CMicrophone::~CMicrophone() {
  Stop();
  if (m_hCloseEvent) CloseHandle(m_hCloseEvent);
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

CZelBase* CMicrophone::Log() const { return m_pOwner ? m_pOwner->GetCaptureLog() : nullptr; }

CString CMicrophone::GetErrorText(MMRESULT nResult) {
  char szText[1024];
  return CString(WaveInErrorText(nResult, szText));
}

bool CMicrophone::CanUse48kHz(UINT nDevice) {
  WAVEINCAPSA caps = {};
  if (AudioApi().waveInGetDevCapsA(nDevice, &caps, sizeof(caps)) != MMSYSERR_NOERROR) return true;
  if (_strnicmp(caps.szPname, "ESS 1969", 8) != 0) return true;
  if (CZelBase* pLog = Log()) pLog->Log("Mic - Audiodevice is manufactured by ESS, special handling activated");
  return false;
}

bool CMicrophone::Init(ICaptureOwner* pOwner, CSyncObject* pFrameLock, int nFrameBytes, int nEngineRate,
                       int nBufferCount, UINT nDevice, bool bMixerControl) {
  Stop();
  m_pOwner = pOwner;
  m_nFrameBytes = nFrameBytes;
  m_bMixerControl = bMixerControl;
  m_pFrameLock = pFrameLock;
  CZelBase* pLog = Log();
  m_soundInsertion.Init(pLog, nEngineRate, this, &CMicrophone::OnSoundInsertionEnd);

  // 48000 Hz only where the engine rate divides it; 22050 Hz runs as it is.
  if (CanUse48kHz(nDevice) && nEngineRate > 0 && kDeviceRate48k % nEngineRate == 0) {
    m_nBufferBytes = kSamplesPer48kBuffer * 2;
    m_nFactor = kDeviceRate48k / nEngineRate;
  } else {
    m_nBufferBytes = nEngineRate / 25;
    m_nFactor = 1;
  }
  if (m_nFactor >= 2) {
    m_downsampled.assign(size_t(nFrameBytes / 2 + 1), 0);
    if (!m_downsampler.Init(pLog, kDeviceRate48k, nEngineRate)) {
      if (pLog) pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CMicrophone::Init - Could not allocate memory for ds-object");
      Release(false);
      return false;
    }
  }
  m_nDeviceRate = m_nFactor >= 2 ? kDeviceRate48k : nEngineRate;

  WAVEINCAPSA caps = {};
  MMRESULT nResult = AudioApi().waveInGetDevCapsA(nDevice, &caps, sizeof(caps));
  if (nResult != MMSYSERR_NOERROR) {
    if (pLog)
      pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CMicrophone::Init - Could not open device [%s]",
                GetErrorText(nResult).GetString());
    Release(false);
    return false;
  }
  m_deviceName = CString(caps.szPname, int(strnlen(caps.szPname, sizeof(caps.szPname))));

  // The frame-period calibration of this device at this rate.
  m_profileName.Format("%s_%d", m_deviceName.GetString(), m_nDeviceRate);
  Zel::Tables::TMicCalibration calibration{0.0f, 0.0f, 0.0f};
  CCalibrationProfile* pProfile = m_pOwner ? m_pOwner->GetCaptureProfile() : nullptr;
  if (pProfile && pProfile->m_microphones.Find(m_profileName, calibration)) {
    if (calibration.m_fStepSize > 250000.0f || calibration.m_fStepSize < 150000.0f)
      calibration.m_fStepSize = CMicFrameTiming::kDefaultPeriod;
  } else {
    calibration = Zel::Tables::TMicCalibration{0.0f, 0.0f, 0.0f};
  }
  if (!m_timing.Init(calibration.m_fStepSize, calibration.m_fTimeLine1, calibration.m_fTimeLine2)) {
    if (pLog) pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CMicrophone::Init - Could not allocate memory for filter1");
    Release(false);
    return false;
  }

  m_nBufferCount = nBufferCount;
  m_captureTimes.assign(size_t(nBufferCount), 0);
  m_nLastReturned = 0;
  m_headers.assign(size_t(nBufferCount), WAVEHDR{});
  m_samples.assign(size_t(nBufferCount) * size_t(m_nBufferBytes), 0);
  if (!m_frameQueue.Init(uint32_t(nBufferCount))) {
    if (pLog) pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CMicrophone::Init - Could not allocate enough memory");
    Release(false);
    return false;
  }
  m_frameQueue.Reset();
  for (int i = 0; i < nBufferCount; ++i) {
    WAVEHDR& header = m_headers[size_t(i)];
    header.lpData = reinterpret_cast<LPSTR>(&m_samples[size_t(i) * size_t(m_nBufferBytes)]);
    header.dwBufferLength = DWORD(m_nBufferBytes);
    header.dwUser = DWORD_PTR(i);
  }

  ResetEvent(m_hStopEvent);
  m_hThread = BeginThread(&CMicrophone::ThreadProc, this, 0);
  if (!m_hThread) {
    if (pLog)
      pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CMicrophone::Init - Could not set create thread [%s]",
                GetWindowsErrorName(kLastError));
    Release(false);
    return false;
  }
  if (!SetThreadPriority(m_hThread, THREAD_PRIORITY_HIGHEST) && pLog)
    pLog->Log(SEVERITY_MAJOR,
              "CVoipTransport::CMicrophone::Init - Could not set thread priority to time cricital [%s]",
              GetWindowsErrorName(kLastError));

  const TWaveFormat format = MakePcmFormat(false, uint32_t(m_nDeviceRate), 16);
  ResetEvent(m_hCloseEvent);
  nResult = AudioApi().waveInOpen(&m_hWaveIn, nDevice, AsWaveFormatEx(format), reinterpret_cast<DWORD_PTR>(&CMicrophone::WaveInProc),
                                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (nResult != MMSYSERR_NOERROR) {
    m_hWaveIn = nullptr;
    if (pLog)
      pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CMicrophone::Init - Could not open device [%s]",
                GetErrorText(nResult).GetString());
    Release(false);
    return false;
  }
  for (WAVEHDR& header : m_headers) {
    nResult = AudioApi().waveInPrepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
    if (nResult != MMSYSERR_NOERROR) {
      if (pLog)
        pLog->Log(SEVERITY_MAJOR, "CVoipTransport::CMicrophone::Init - Could not prepare input buffer [%s]",
                  GetErrorText(nResult).GetString());
      continue;
    }
    nResult = AudioApi().waveInAddBuffer(m_hWaveIn, &header, sizeof(WAVEHDR));
    if (nResult != MMSYSERR_NOERROR && pLog)
      pLog->Log(SEVERITY_MAJOR, "CVoipTransport::CMicrophone::Init - Could not add input buffer [%s]",
                GetErrorText(nResult).GetString());
  }
  if (m_bMixerControl && CWaveInMixer::Init(pLog, m_hWaveIn)) EnforceMicrophone();
  m_bSampling = false;
  m_frameClock.Init(nEngineRate);
  m_gaps.Start(uint64_t(CMicFrameTiming::kDefaultPeriod));
  m_lostFrame.assign(size_t(nFrameBytes / 2 + 1), 0);
  m_bOpen = true;
  if (pLog) pLog->Log(SEVERITY_INFO, "Mic - Init [%s] completed", m_deviceName.GetString());
  return true;
}

bool CMicrophone::StartSampling() {
  if (m_bSampling) return true;
  if (!m_hWaveIn) return false;
  const MMRESULT nResult = AudioApi().waveInStart(m_hWaveIn);
  if (nResult != MMSYSERR_NOERROR) {
    if (CZelBase* pLog = Log())
      pLog->Log(SEVERITY_MAJOR, "CVoipTransport::CMicrophone::Init - Could not start microphone sampling [%s]",
                GetErrorText(nResult).GetString());
    return false;
  }
  m_bSampling = true;
  return true;
}

void CMicrophone::Wake() {
  if (m_bOpen) m_frameQueue.Put(kWakeItem);
}

void CMicrophone::Stop() {
  if (!m_bOpen) return;
  m_bOpen = false;
  m_bSampling = false;
  if (m_hWaveIn) {
    const MMRESULT nResult = AudioApi().waveInReset(m_hWaveIn);
    if (nResult != MMSYSERR_NOERROR && nResult != MMSYSERR_NODRIVER)
      if (CZelBase* pLog = Log())
        pLog->Log(SEVERITY_MAJOR, "CVoipTransport::CMicrophone::Stop - error [%s] in waveInReset",
                  GetErrorText(nResult).GetString());
  }
  Release(true);
}

// Undoes Init from whatever point it reached: the thread first (queue
// closed, stop event signalled, so it never waits for the frame lock
// again), then the device, the mixer and the buffers.
void CMicrophone::Release(bool bStoreCalibration) {
  CZelBase* pLog = Log();
  m_frameQueue.Close();
  SetEvent(m_hStopEvent);
  WaitAndCloseThread(m_hThread);
  if (m_hWaveIn) {
    ResetEvent(m_hCloseEvent);
    AudioApi().waveInReset(m_hWaveIn);
    for (WAVEHDR& header : m_headers)
      if (header.dwFlags & WHDR_DONE) AudioApi().waveInUnprepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
    MMRESULT nResult;
    while ((nResult = AudioApi().waveInClose(m_hWaveIn)) == WAVERR_STILLPLAYING) Sleep(10);
    if (nResult != MMSYSERR_NOERROR) {
      if (pLog)
        pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CMicrophone::Stop - error [%s] in waveInClose",
                  GetErrorText(nResult).GetString());
      WaitForSingleObject(m_hCloseEvent, 100);
    } else {
      WaitForSingleObject(m_hCloseEvent, 1000);
    }
    m_hWaveIn = nullptr;
  }
  if (m_bMixerControl) CWaveInMixer::Close();
  m_soundInsertion.Stop();
  m_captureTimes.clear();
  m_headers.clear();
  m_samples.clear();
  m_downsampled.clear();
  m_downsampler.Close();
  if (bStoreCalibration) {
    Zel::Tables::TMicCalibration calibration{};
    m_timing.GetCalibration(calibration.m_fStepSize, calibration.m_fTimeLine1, calibration.m_fTimeLine2);
    CCalibrationProfile* pProfile = m_pOwner ? m_pOwner->GetCaptureProfile() : nullptr;
    if (pProfile) pProfile->m_microphones.Insert(m_profileName, calibration);
  }
  m_timing.Close();
  m_frameClock.Stop();
}

void CALLBACK CMicrophone::WaveInProc(HWAVEIN, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR) {
  auto* pThis = reinterpret_cast<CMicrophone*>(dwInstance);
  if (uMsg == WIM_CLOSE) {
    SetEvent(pThis->m_hCloseEvent);
  } else if (uMsg == WIM_DATA) {
    const auto* pHeader = reinterpret_cast<const WAVEHDR*>(dwParam1);
    const uint64_t nNow = pThis->m_clock.GetTime100ns();
    const size_t nIndex = size_t(pHeader->dwUser);
    if (nIndex < pThis->m_captureTimes.size()) {
      pThis->m_captureTimes[nIndex] = nNow > kReturnedAfterCapture ? nNow - kReturnedAfterCapture : nNow;
      pThis->m_frameQueue.Put(int32_t(nIndex));
    }
  }
}

unsigned __stdcall CMicrophone::ThreadProc(void* pArg) {
  static_cast<CMicrophone*>(pArg)->HandleMicFrameThread();
  return 0;
}

void CMicrophone::OnSoundInsertionEnd(void* pUser, int nKind, uint32_t nCookie) {
  auto* pThis = static_cast<CMicrophone*>(pUser);
  if (pThis->m_pOwner) pThis->m_pOwner->OnSoundInsertionEnd(nKind, nCookie);
}

void CMicrophone::HandleMicFrameThread() {
  for (;;) {
    int32_t nIndex = 0;
    // The device callback queues each buffer's index; Stop closes the queue.
    if (m_frameQueue.Get(nIndex, INFINITE) != eQueueDone) return;
    if (!m_bOpen) continue;
    if (!WaitForFrameLockOrStop(m_pFrameLock, m_hStopEvent)) return;
    // Every buffer already back goes out under this one take of the lock:
    // after a device's burst, or a wait for the lock, the frames follow
    // each other at once instead of one per turn of the lock among the
    // owner's other threads. Only what was queued when the lock came is
    // taken, so the owner gets its lock back.
    uint32_t nMore = m_frameQueue.GetCount();
    for (;;) {
      if (nIndex != kWakeItem && !HandleBuffer(nIndex)) return;  // the frame lock was released
      if (nMore == 0 || !m_bOpen || m_frameQueue.Get(nIndex, 0) != eQueueDone) break;
      --nMore;
    }
    ReleaseFrameLock(m_pFrameLock);
  }
}

void CMicrophone::LogLateBuffer(uint64_t nReturned) {
  // A second with too few frames is either the device's (it returned no
  // buffer for a while, then several at once) or this thread's (a buffer
  // waited for it): each pause of more than five frames is logged as one
  // or the other.
  constexpr uint64_t kLate = 1000000;  // 100 ms
  CZelBase* pLog = Log();
  const uint64_t nNow = m_clock.GetTime100ns();
  if (pLog && m_nLastReturned > 0 && nReturned > m_nLastReturned + kLate)
    pLog->Log("Mic - the device returned no buffer for %d ms", int((nReturned - m_nLastReturned) / 10000));
  if (pLog && nNow > nReturned + kLate)
    pLog->Log("Mic - a buffer waited %d ms for the frame thread", int((nNow - nReturned) / 10000));
  if (nReturned > m_nLastReturned) m_nLastReturned = nReturned;
}

bool CMicrophone::HandleBuffer(int32_t nIndex) {
  CZelBase* pLog = Log();
  WAVEHDR& header = m_headers[size_t(nIndex)];
  int nBytes = int(header.dwBytesRecorded) / m_nFactor;
  int16_t* pData = reinterpret_cast<int16_t*>(header.lpData);
  if (m_nFactor >= 2) {
    int nOut = 0;
    m_downsampler.Process(pData, kSamplesPer48kBuffer, m_downsampled.data(), &nOut);
    pData = m_downsampled.data();
    if (nBytes > 2 * nOut) nBytes = 2 * nOut;
  }
  const uint64_t nCapture = m_captureTimes[size_t(nIndex)];
  LogLateBuffer(nCapture + kReturnedAfterCapture);
  uint64_t nHanded = 0;
  m_timing.Advance(nCapture, nHanded, pLog);
  // The frames the device lost before this buffer go out as silence at
  // its time, so the stream keeps the device's clock; too many to fill are
  // left out, and the owner resynchronises.
  const CCaptureGaps::TGap gap = m_gaps.Returned(nCapture);
  if (gap.nFill > 0 && pLog) pLog->Log("Mic - the device lost %d frames, sent as silence", gap.nFill);
  if (gap.nSkipped > 0) {
    if (pLog) pLog->Log("Mic - the device lost %d frames, left out", gap.nSkipped);
    if (m_pOwner) m_pOwner->OnMicFramesSkipped(gap.nSkipped);
  }
  const int nLostBytes = nBytes < int(m_lostFrame.size() * 2) ? nBytes : int(m_lostFrame.size() * 2);
  for (int i = 0; i < gap.nFill && nLostBytes > 0; ++i) {
    memset(m_lostFrame.data(), 0, m_lostFrame.size() * 2);
    m_soundInsertion.SoundInsertion(m_lostFrame.data(), nLostBytes);
    if (m_pOwner)
      m_pOwner->OnMicFrame(m_lostFrame.data(), nLostBytes, uint32_t(nHanded), uint32_t(nHanded >> 32), true);
  }
  // The device's clock ran through every lost frame.
  m_frameClock.Update(nCapture, uint32_t(nBytes) * uint32_t(1 + gap.nFill + gap.nSkipped));

  bool bReplaced = false;
  if (m_bMute) {
    memset(pData, 0, size_t(nBytes));
    bReplaced = true;
  }
  if (m_soundInsertion.SoundInsertion(pData, nBytes)) bReplaced = true;
  if (m_pOwner && nBytes > 0)
    m_pOwner->OnMicFrame(pData, nBytes, uint32_t(nHanded), uint32_t(nHanded >> 32), bReplaced);

  // The buffer goes back to the driver.
  MMRESULT nResult = AudioApi().waveInUnprepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
  if (nResult != MMSYSERR_NOERROR && pLog)
    pLog->Log("CVoipTransport::CMicrophone::HandleMicFrameThread - Buffer could not be unprepared [%s]",
              GetErrorText(nResult).GetString());
  nResult = AudioApi().waveInPrepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
  if (nResult != MMSYSERR_NOERROR) {
    if (nResult == MMSYSERR_NODRIVER) ReleaseFrameLock(m_pFrameLock);
    if (pLog)
      pLog->Log("CVoipTransport::CMicrophone::HandleMicFrameThread - Buffer could not be prepared [%s]",
                GetErrorText(nResult).GetString());
    if (nResult == MMSYSERR_NODRIVER) return false;
  }
  nResult = AudioApi().waveInAddBuffer(m_hWaveIn, &header, sizeof(WAVEHDR));
  if (nResult == MMSYSERR_NODRIVER) {
    ReleaseFrameLock(m_pFrameLock);
    if (pLog) pLog->Log("CVoipTransport::CMicrophone::HandleMicFrameThread - Driver stopped, quit processing");
    return false;
  }
  if (nResult != MMSYSERR_NOERROR && nResult != WAVERR_UNPREPARED && pLog)
    pLog->Log("CVoipTransport::CMicrophone::HandleMicFrameThread - Buffer could not be added [%s]",
              GetErrorText(nResult).GetString());
  return true;
}
