#include "voice/devices/core_audio_record.h"

#include <objbase.h>

#include <cstring>

#include "base/winsysinfo.h"
#include "base/winthread.h"
#include "base/zelbase.h"
#include "voice/devices/capture_owner.h"
#include "voice/frame_lock.h"

CWmAudio_Record::CWmAudio_Record() {
  m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_hReinitStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_reinitQueue.Init(4);
  m_hReinitThread = BeginThread(&CWmAudio_Record::ReinitThread, this, 0);
}

CWmAudio_Record::~CWmAudio_Record() {
  // The worker may wait for the frame lock that the destroying owner holds:
  // its stop event ends that wait.
  SetEvent(m_hReinitStop);
  m_reinitQueue.Close();
  WaitAndCloseThread(m_hReinitThread);
  Stop();
  CWmAudioDevice::Release();
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
  if (m_hReinitStop) CloseHandle(m_hReinitStop);
}

void CWmAudio_Record::OnSoundInsertionEnd(void* pUser, int nKind, uint32_t nCookie) {
  auto* pThis = static_cast<CWmAudio_Record*>(pUser);
  if (pThis->m_pOwner) pThis->m_pOwner->OnSoundInsertionEnd(nKind, nCookie);
}

bool CWmAudio_Record::Init(CZelBase* pLog, CSyncObject* pFrameLock, const GUID& session, int nFrameBytes,
                           int nEngineRate, const char* pszDeviceName, bool bMixerControl, ICaptureOwner* pOwner) {
  m_pLog = pLog;
  m_pFrameLock = pFrameLock;
  m_sessionGuid = session;
  m_nFrameBytes = nFrameBytes;
  m_nEngineRate = nEngineRate;
  m_requestedName = pszDeviceName ? pszDeviceName : "";
  m_bMixerControl = bMixerControl;
  m_pOwner = pOwner;
  m_bMute = false;
  m_soundInsertion.Init(pLog, nEngineRate, this, &CWmAudio_Record::OnSoundInsertionEnd);

  CString error;
  if (!OpenByName(&m_sessionGuid, m_requestedName, eCapture, error)) {
    if (pLog) pLog->Log(SEVERITY_CRITICAL, "Could not init audio device [%s]", error.GetString());
    m_soundInsertion.Stop();
    return false;
  }
  wchar_t szName[256] = {};
  GetFriendlyName(szName, 256);
  m_deviceName = WideToNarrow(szName);
  // Nothing outside waits on it, so it has no name and default security.
  if (!m_hMicrophoneEvent) m_hMicrophoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);

  const WAVEFORMATEX* pMixFormat = nullptr;
  if (!SetupCapture(20, 3000, &pMixFormat, error)) {
    if (pLog)
      pLog->Log(SEVERITY_CRITICAL, "Could not prepare audio capture device [%s-%s]", m_deviceName.GetString(),
                error.GetString());
    CWmAudioDevice::Release();
    m_soundInsertion.Stop();
    return false;
  }
  if (pMixFormat->nSamplesPerSec == 11025 ||
      !m_resampler.Init(pLog, reinterpret_cast<const TWaveFormat*>(pMixFormat), nEngineRate)) {
    if (pLog) {
      if (pMixFormat->nSamplesPerSec == 11025)
        pLog->Log(SEVERITY_CRITICAL, "Samplerate of 11025 khz can not be supported [%s]", m_deviceName.GetString());
      else
        pLog->Log(SEVERITY_CRITICAL,
                  "Could not prepare resampler unsupported format is configure for capture device [%s]",
                  m_deviceName.GetString());
    }
    CloseHandle(m_hMicrophoneEvent);
    m_hMicrophoneEvent = nullptr;
    CWmAudioDevice::Release();
    m_soundInsertion.Stop();
    return false;
  }
  m_bCaptureOpened = true;
  return true;
}

bool CWmAudio_Record::Start() {
  if (m_bMixerControl) SetSessionMute(false);
  if (StartMicThread()) return true;
  CWmAudioDevice::Release();
  m_soundInsertion.Stop();
  return false;
}

bool CWmAudio_Record::StartMicThread() {
  StopMicThread();
  bool bOk = false;
  if (!m_capture.bReady || !Client() || FAILED(Client()->Start())) {
    if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CWmAudio_Record::StartMicThread - Could not start capture device");
  } else {
    if (!m_hMicrophoneEvent) m_hMicrophoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ResetEvent(m_hStopEvent);
    m_hThread = BeginThread(&CWmAudio_Record::CaptureThread, this, 0);
    if (!m_hThread) {
      if (m_pLog) m_pLog->Log(SEVERITY_CRITICAL, "CWmAudio_Record::StartMicThread - Could not start thread");
      Client()->Stop();
      Client()->Reset();
    } else {
      SetThreadPriority(m_hThread, THREAD_PRIORITY_HIGHEST);
      m_bStarted = true;
      bOk = true;
    }
  }
  if (!bOk && m_hMicrophoneEvent) {
    CloseHandle(m_hMicrophoneEvent);
    m_hMicrophoneEvent = nullptr;
  }
  return bOk;
}

void CWmAudio_Record::StopMicThread() {
  if (!m_hThread) return;
  SetEvent(m_hStopEvent);
  if (Client()) {
    Client()->Stop();
    Client()->Reset();
  }
  if (m_hMicrophoneEvent) SetEvent(m_hMicrophoneEvent);
  m_bStarted = false;
  WaitAndCloseThread(m_hThread);
  if (m_hMicrophoneEvent) CloseHandle(m_hMicrophoneEvent);
  m_hMicrophoneEvent = nullptr;
}

void CWmAudio_Record::Stop() {
  if (!m_bCaptureOpened) return;
  m_bCaptureOpened = false;
  StopMicThread();
  CWmAudioDevice::Release();
  m_soundInsertion.Stop();
  m_resampler.Close();
}

void CWmAudio_Record::SetVolume(uint16_t nLevel) {
  if (m_bMixerControl && m_bCaptureOpened) CWmAudioDevice::SetVolume(float(nLevel) / 65535.0f);
}

float CWmAudio_Record::GetCaptureVolume() {
  float fVolume = 0.0f;
  if (!m_bCaptureOpened || !m_capture.bReady || !GetVolume(fVolume)) return 0.0f;
  return fVolume;
}

unsigned __stdcall CWmAudio_Record::CaptureThread(void* pArg) {
  const bool bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  static_cast<CWmAudio_Record*>(pArg)->RunCapture();
  if (bCom) CoUninitialize();
  return 0;
}

void CWmAudio_Record::RunCapture() {
  bool bRead = false;
  for (;;) {
    if (WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0) return;
    // A pause only once the device has no whole frame left: after a late
    // wake every frame it holds goes out at once. Stop signals the event,
    // so the pause ends at once then.
    if (!bRead) WaitForSingleObject(m_hMicrophoneEvent, 5);
    TMicFrame frame;
    if (!ReadFrame(frame, bRead)) continue;
    if (!WaitForFrameLockOrStop(m_pFrameLock, m_hStopEvent)) return;
    // The frames the device already holds go out under this one take of
    // the lock, not one per turn of the lock among the owner's threads.
    bool bMore = true;
    while (bMore) {
      if (m_pOwner)
        m_pOwner->OnMicFrame(frame.pSamples, frame.nBytes, uint32_t(frame.nTime), uint32_t(frame.nTime >> 32),
                             frame.bReplaced);
      bMore = ReadFrame(frame, bRead);
    }
    ReleaseFrameLock(m_pFrameLock);
  }
}

bool CWmAudio_Record::ReadFrame(TMicFrame& frame, bool& bRead) {
  uint8_t* pPacket = nullptr;
  int nPacketBytes = 0;
  bRead = ReadCapturePacket(pPacket, nPacketBytes, frame.nTime);
  if (!bRead) return false;
  const int16_t* pResult = nullptr;
  int nSamples = 0;
  m_resampler.Resample(pPacket, nPacketBytes, &pResult, &nSamples);
  if (nSamples <= 0 || !pResult) return false;
  // The resampler's own buffer: the engine processes the frame in place.
  frame.pSamples = const_cast<int16_t*>(pResult);
  frame.nBytes = nSamples * 2;
  frame.bReplaced = false;
  if (m_bMute) {
    memset(frame.pSamples, 0, size_t(frame.nBytes));
    frame.bReplaced = true;
  }
  if (m_soundInsertion.SoundInsertion(frame.pSamples, frame.nBytes)) frame.bReplaced = true;
  return true;
}

void CWmAudio_Record::OnSessionDisconnected(int nReason) {
  const char* pszText = DisconnectText(nReason);
  if (!pszText) return;
  if (m_pLog) m_pLog->Log(SEVERITY_INFO, pszText, m_deviceName.GetString());
  if (nReason == DisconnectReasonFormatChanged) m_reinitQueue.Put(0);
}

unsigned __stdcall CWmAudio_Record::ReinitThread(void* pArg) {
  const bool bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  static_cast<CWmAudio_Record*>(pArg)->RunReinit();
  if (bCom) CoUninitialize();
  return 0;
}

void CWmAudio_Record::RunReinit() {
  for (;;) {
    uint32_t nItem = 0;
    if (m_reinitQueue.Get(nItem, INFINITE) != eQueueDone) return;
    if (nItem != 0) continue;
    const bool bWasStarted = m_bStarted;
    if (!WaitForFrameLockOrStop(m_pFrameLock, m_hReinitStop)) return;
    // A capture its owner closed meanwhile stays closed.
    if (!m_bCaptureOpened) {
      ReleaseFrameLock(m_pFrameLock);
      continue;
    }
    Stop();
    if (Init(m_pLog, m_pFrameLock, m_sessionGuid, m_nFrameBytes, m_nEngineRate, CString(m_requestedName),
             m_bMixerControl, m_pOwner) &&
        bWasStarted)
      Start();
    ReleaseFrameLock(m_pFrameLock);
  }
}
