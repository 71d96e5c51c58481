#include "voice/devices/sound_player.h"

#include "voice/devices/audio_api.h"

CSoundPlayer::CSoundPlayer() {
  m_hDoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_hCloseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CSoundPlayer::~CSoundPlayer() {
  Close();
  CloseHandle(m_hDoneEvent);
  CloseHandle(m_hCloseEvent);
}

CString CSoundPlayer::ErrorText(MMRESULT nResult) {
  char szText[1024];
  return CString(WaveOutErrorText(nResult, szText));
}

bool CSoundPlayer::Open(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec,
                        uint32_t nBitsPerSample, MMRESULT* pErrorCode, CString* pErrorText) {
  CSingleLock lock(&m_lock, TRUE);
  return OpenLocked(nDevice, pszName, bStereo, nSamplesPerSec, nBitsPerSample, nullptr, pErrorCode, pErrorText);
}

bool CSoundPlayer::OpenWithNotify(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec,
                                  uint32_t nBitsPerSample, HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam,
                                  MMRESULT* pErrorCode, CString* pErrorText) {
  CSingleLock lock(&m_lock, TRUE);
  TNotification notification;
  notification.bOn = true;
  notification.hWnd = hWnd;
  notification.nMessage = nMessage;
  notification.wParam = wParam;
  notification.lParam = lParam;
  return OpenLocked(nDevice, pszName, bStereo, nSamplesPerSec, nBitsPerSample, &notification, pErrorCode,
                    pErrorText);
}

bool CSoundPlayer::OpenLocked(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec,
                              uint32_t nBitsPerSample, const TNotification* pNotification, MMRESULT* pErrorCode,
                              CString* pErrorText) {
  const CString name(pszName ? pszName : "");
  if (m_nState != eClosed && nDevice == m_nDevice && name == m_name && bStereo == m_bStereo &&
      nSamplesPerSec == m_nSamplesPerSec && nBitsPerSample == m_nBitsPerSample)
    return true;
  CloseLocked();
  m_nDevice = nDevice;
  m_name = name;
  m_header = WAVEHDR{};
  m_notification = pNotification ? *pNotification : TNotification{};
  ResetEvent(m_hCloseEvent);
  const TWaveFormat format = MakePcmFormat(bStereo, nSamplesPerSec, uint16_t(nBitsPerSample));
  const MMRESULT nResult =
      AudioApi().waveOutOpen(&m_hWaveOut, UINT(nDevice), AsWaveFormatEx(format), reinterpret_cast<DWORD_PTR>(&WaveOutProc),
                             reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (nResult != MMSYSERR_NOERROR) {
    m_hWaveOut = nullptr;
    if (pErrorCode) *pErrorCode = nResult;
    if (pErrorText) *pErrorText = ErrorText(nResult);
    m_nState = eClosed;
    m_nDevice = -1;
    return false;
  }
  m_nState = eOpen;
  m_bStereo = bStereo;
  m_nSamplesPerSec = nSamplesPerSec;
  m_nBitsPerSample = nBitsPerSample;
  return true;
}

bool CSoundPlayer::IsOpen() {
  CSingleLock lock(&m_lock, TRUE);
  return m_nState != eClosed;
}

void CSoundPlayer::Close() {
  CSingleLock lock(&m_lock, TRUE);
  CloseLocked();
}

void CSoundPlayer::CloseLocked() {
  if (m_nState != eClosed && m_hWaveOut) {
    AudioApi().waveOutReset(m_hWaveOut);
    if (m_header.dwFlags & WHDR_PREPARED) AudioApi().waveOutUnprepareHeader(m_hWaveOut, &m_header, sizeof(m_header));
    m_header.dwFlags = 0;
    if (AudioApi().waveOutClose(m_hWaveOut) == MMSYSERR_NOERROR) WaitForSingleObject(m_hCloseEvent, INFINITE);
    m_hWaveOut = nullptr;
  }
  m_notification = TNotification{};
  m_nState = eClosed;
  m_nDevice = -1;
}

bool CSoundPlayer::Play(const void* pData, uint32_t nSize, uint32_t nLoops, CString* pErrorText) {
  CSingleLock lock(&m_lock, TRUE);
  StopLocked();
  return PlayLocked(pData, nSize, nLoops, pErrorText);
}

bool CSoundPlayer::PlayWithNotify(const void* pData, uint32_t nSize, HWND hWnd, UINT nMessage, WPARAM wParam,
                                  LPARAM lParam, uint32_t nLoops, CString* pErrorText) {
  CSingleLock lock(&m_lock, TRUE);
  StopLocked();
  m_notification.bOn = true;
  m_notification.hWnd = hWnd;
  m_notification.nMessage = nMessage;
  m_notification.wParam = wParam;
  m_notification.lParam = lParam;
  return PlayLocked(pData, nSize, nLoops, pErrorText);
}

bool CSoundPlayer::PlaySync(const void* pData, uint32_t nSize, uint32_t nLoops, CString* pErrorText) {
  CSingleLock lock(&m_lock, TRUE);
  StopLocked();
  m_notification = TNotification{};
  if (!PlayLocked(pData, nSize, nLoops, pErrorText)) return false;
  WaitForSingleObject(m_hDoneEvent, INFINITE);
  m_nState = eOpen;
  return true;
}

bool CSoundPlayer::PlayLocked(const void* pData, uint32_t nSize, uint32_t nLoops, CString* pErrorText) {
  if (m_nState != eOpen) {
    if (pErrorText) *pErrorText += "Device not open for playing";
    return false;
  }
  if (m_header.dwFlags & WHDR_PREPARED) AudioApi().waveOutUnprepareHeader(m_hWaveOut, &m_header, sizeof(m_header));
  m_header.lpData = static_cast<LPSTR>(const_cast<void*>(pData));
  m_header.dwBufferLength = nSize;
  m_header.dwFlags = 0;
  m_header.dwLoops = 0;
  MMRESULT nResult = AudioApi().waveOutPrepareHeader(m_hWaveOut, &m_header, sizeof(m_header));
  if (nResult != MMSYSERR_NOERROR) {
    if (pErrorText) *pErrorText = ErrorText(nResult);
    return false;
  }
  if (nLoops > 1) {
    m_header.dwFlags |= WHDR_BEGINLOOP | WHDR_ENDLOOP;
    m_header.dwLoops = nLoops;
  }
  ResetEvent(m_hDoneEvent);
  nResult = AudioApi().waveOutWrite(m_hWaveOut, &m_header, sizeof(m_header));
  if (nResult != MMSYSERR_NOERROR) {
    if (pErrorText) *pErrorText = ErrorText(nResult);
    return false;
  }
  m_nState = ePlaying;
  return true;
}

bool CSoundPlayer::IsPlaying() {
  CSingleLock lock(&m_lock, TRUE);
  if (m_nState != ePlaying) return false;
  if (WaitForSingleObject(m_hDoneEvent, 0) != WAIT_OBJECT_0) return true;
  m_nState = eOpen;
  return false;
}

void CSoundPlayer::Stop() {
  CSingleLock lock(&m_lock, TRUE);
  StopLocked();
}

void CSoundPlayer::StopLocked() {
  if (m_nState != ePlaying) return;
  AudioApi().waveOutReset(m_hWaveOut);
  WaitForSingleObject(m_hDoneEvent, INFINITE);
  m_nState = eOpen;
}

void CALLBACK CSoundPlayer::WaveOutProc(HWAVEOUT, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR, DWORD_PTR) {
  auto* pThis = reinterpret_cast<CSoundPlayer*>(dwInstance);
  if (uMsg == WOM_CLOSE) {
    SetEvent(pThis->m_hCloseEvent);
  } else if (uMsg == WOM_DONE) {
    SetEvent(pThis->m_hDoneEvent);
    const TNotification notification = pThis->m_notification;
    if (notification.bOn)
      PostMessageA(notification.hWnd, notification.nMessage, notification.wParam, notification.lParam);
  }
}
