#include "voice/devices/core_audio_play.h"

#include <objbase.h>

#include <cmath>
#include <cstring>

#include "base/winsysinfo.h"
#include "base/winthread.h"
#include "base/zelbase.h"
#include "voice/frame_lock.h"
#include "voice/wave_format.h"

CWmAudio_Play::CWmAudio_Play() {
  LARGE_INTEGER frequency = {};
  QueryPerformanceFrequency(&frequency);
  m_f100nsPerTick = frequency.QuadPart ? 10000000.0 / double(frequency.QuadPart) : 0.0;
  m_hChangeStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_changeQueue.Init(4);
  m_hChangeThread = BeginThread(&CWmAudio_Play::ChangeDeviceThread, this, 0);
}

CWmAudio_Play::~CWmAudio_Play() {
  // The worker may wait for the frame lock that the destroying owner holds:
  // its stop event ends that wait.
  SetEvent(m_hChangeStop);
  m_changeQueue.Close();
  WaitAndCloseThread(m_hChangeThread);
  Stop();
  if (m_hChangeStop) CloseHandle(m_hChangeStop);
}

void CWmAudio_Play::TakeRatios(const WAVEFORMATEX* pMixFormat) {
  m_lock.Lock();
  m_fMixRate = double(pMixFormat->nSamplesPerSec);
  m_fDeviceBytesPerEngineByte = double(pMixFormat->nBlockAlign) * m_fMixRate / (double(m_nEngineRate) * 2.0);
  m_fDeviceFramesPerEngineByte = m_fMixRate / (double(m_nEngineRate) * 2.0);
  m_lock.Unlock();
}

double CWmAudio_Play::GetMixRate() {
  m_lock.Lock();
  const double fRate = m_fMixRate;
  m_lock.Unlock();
  return fRate;
}

// Opens the named endpoint, sets its render client up and the resampler to
// its mix format. The log lines differ between a first open and a change.
bool CWmAudio_Play::OpenRender(const char* pszDeviceName, bool bChange) {
  CString error;
  if (!OpenByName(&m_sessionGuid, pszDeviceName, eRender, error)) {
    if (m_pLog) {
      if (bChange)
        m_pLog->Log(SEVERITY_MAJOR, "CWmAudio_Play::Init (Change device) - Could not initialize device [%s]",
                    pszDeviceName ? pszDeviceName : "");
      else
        m_pLog->Log(SEVERITY_MAJOR, "CWmAudio_Play::Init - Could not initialize device [%s-%s]",
                    pszDeviceName ? pszDeviceName : "", error.GetString());
    }
    CWmAudioDevice::Release();
    return false;
  }
  wchar_t szName[256] = {};
  GetFriendlyName(szName, 256);
  m_deviceName = WideToNarrow(szName);
  const WAVEFORMATEX* pMixFormat = nullptr;
  int nLatencyMs = 0;
  if (!SetupRender(m_nBufferMs, &pMixFormat, &nLatencyMs, error)) {
    CWmAudioDevice::Release();
    if (m_pLog)
      m_pLog->Log(SEVERITY_MAJOR,
                  bChange ? "CWmAudio_Play::Play_prepare (Change device) for [%s] failed, reason [%s]"
                          : "CWmAudio_Play::Play_prepare for [%s] failed, reason [%s]",
                  m_deviceName.GetString(), error.GetString());
    return false;
  }
  m_nLatencyMs = uint32_t(nLatencyMs);
  if (!m_resampler.Init(m_pLog, reinterpret_cast<const TWaveFormat*>(pMixFormat), m_nEngineRate)) {
    CWmAudioDevice::Release();
    return false;
  }
  TakeRatios(pMixFormat);
  return true;
}

bool CWmAudio_Play::Init(CZelBase* pLog, CSyncObject* pFrameLock, IConferenceMixing* pConferencer,
                         const GUID& session, int nFrameBytes, int nEngineRate, int nBufferMs,
                         const char* pszDeviceName) {
  (void)nFrameBytes;
  m_pLog = pLog;
  m_pFrameLock = pFrameLock;
  m_sessionGuid = session;
  m_nEngineRate = nEngineRate;
  m_nBufferMs = nBufferMs;
  if (!OpenRender(pszDeviceName, false)) return false;
  if (!m_buffer.Init(pLog, pConferencer, this, &CWmAudio_Play::WriteToDevice, nEngineRate, nBufferMs, 20, 80)) {
    m_resampler.Close();
    CWmAudioDevice::Release();
    return false;
  }
  m_nWrites = 0;
  m_bReady = true;
  return true;
}

bool CWmAudio_Play::ChangeDevice(const char* pszDeviceName) {
  m_bReady = false;
  CWmAudioDevice::Release();
  m_resampler.Close();
  m_buffer.Reset();
  if (!OpenRender(pszDeviceName, true)) return false;
  if (FAILED(Client()->Start())) {
    CWmAudioDevice::Release();
    if (m_pLog)
      m_pLog->Log(SEVERITY_MAJOR, "CWmAudio_Play::Play_start (Change device) for [%s] failed",
                  m_deviceName.GetString());
    return false;
  }
  m_bReady = true;
  return true;
}

void CWmAudio_Play::Stop() {
  m_bReady = false;
  if (Client() && m_render.bReady) {
    Client()->Stop();
    Client()->Reset();
  }
  m_render.nFramesWritten = 0;
  m_render.bSilent = false;
  CWmAudioDevice::Release();
  m_buffer.Stop();
  m_resampler.Close();
  m_nWrites = 0;
  m_lock.Lock();
  m_fMixRate = 0.0;
  m_lock.Unlock();
}

void CWmAudio_Play::PlayFrame(const int16_t* pSamples, int nBytes) {
  m_buffer.WriteFrame(reinterpret_cast<const uint8_t*>(pSamples), nBytes);
}

uint32_t CWmAudio_Play::GetBufferedBytes() {
  if (!m_bReady || !Client() || m_fDeviceBytesPerEngineByte <= 0.0) return 0;
  UINT32 nPadding = 0;
  if (FAILED(Client()->GetCurrentPadding(&nPadding))) return 0;
  return uint32_t(std::ceil(double(nPadding) * m_render.nFrameBytes / m_fDeviceBytesPerEngineByte));
}

bool CWmAudio_Play::WriteToDevice(void* pUser, const uint8_t* pData, int nLength, int* pWritten, bool* pUnderrun) {
  auto* pThis = static_cast<CWmAudio_Play*>(pUser);
  *pWritten = 0;
  *pUnderrun = false;
  if (!pThis->m_bReady) return false;
  const uint8_t* pResampled = nullptr;
  int nResampled = 0;
  pThis->m_resampler.Resample(pThis->m_fMixRate, reinterpret_cast<const int16_t*>(pData), nLength / 2, &pResampled,
                              &nResampled);
  int nDeviceWritten = 0;
  bool bUnderrun = false;
  if (pResampled && nResampled > 0) pThis->WriteRender(pResampled, nResampled, nDeviceWritten, bUnderrun);
  *pUnderrun = bUnderrun;
  if (++pThis->m_nWrites == 2 && pThis->Client()) pThis->Client()->Start();
  if (nDeviceWritten == nResampled) {
    *pWritten = nLength;
  } else {
    // The engine bytes the device took, kept even.
    const double fShort = double(nDeviceWritten - nResampled) / pThis->m_fDeviceBytesPerEngineByte;
    *pWritten = (nLength + int(std::floor(fShort)) + 1) & ~1;
    if (*pWritten < 0) *pWritten = 0;
    if (pThis->m_pLog) pThis->m_pLog->Log("Playout difference org=%u playedout=%u", unsigned(nLength), unsigned(*pWritten));
  }
  return true;
}

uint32_t CWmAudio_Play::GetLastSpeakerPlayOutPosition(uint64_t nTime) {
  if (nTime == 0) {
    LARGE_INTEGER counter = {};
    for (int nRetries = 0; !QueryPerformanceCounter(&counter) && nRetries < 99999; ++nRetries) {
      if ((nRetries + 1) % 10000 == 0 && m_pLog)
        m_pLog->Log("CWmAudio_Play::GetLastSpeakerPlayOutPosition - Error %d reading highres timer (retries = %d)",
                    int(GetLastError()), nRetries);
    }
    nTime = uint64_t(double(counter.QuadPart) * m_f100nsPerTick);
  }
  if (m_fDeviceFramesPerEngineByte <= 0.0) return 0;
  const uint64_t nFrames = RenderPositionAt(nTime);
  uint32_t nBytes = uint32_t(uint64_t(double(nFrames) / m_fDeviceFramesPerEngineByte));
  return (nBytes + 1) & ~1u;
}

void CWmAudio_Play::OnSessionDisconnected(int nReason) {
  const char* pszText = DisconnectText(nReason);
  if (!pszText) return;
  if (m_pLog) m_pLog->Log(SEVERITY_INFO, pszText, m_deviceName.GetString());
  if (nReason != DisconnectReasonFormatChanged) return;
  TChangeRequest request = {};
  request.nKind = 0;
  strncpy(request.szName, m_deviceName.GetString(), sizeof(request.szName) - 1);
  m_changeQueue.Put(request);
}

unsigned __stdcall CWmAudio_Play::ChangeDeviceThread(void* pArg) {
  const bool bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  static_cast<CWmAudio_Play*>(pArg)->RunChangeDevice();
  if (bCom) CoUninitialize();
  return 0;
}

void CWmAudio_Play::RunChangeDevice() {
  for (;;) {
    TChangeRequest request = {};
    if (m_changeQueue.Get(request, INFINITE) != eQueueDone) return;
    if (request.nKind != 0) continue;
    if (!WaitForFrameLockOrStop(m_pFrameLock, m_hChangeStop)) return;
    // A renderer its owner stopped meanwhile stays stopped.
    if (m_bReady || IsOpened()) ChangeDevice(request.szName);
    ReleaseFrameLock(m_pFrameLock);
  }
}
