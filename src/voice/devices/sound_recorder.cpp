#include "voice/devices/sound_recorder.h"

#include <cstring>

#include "base/winthread.h"
#include "voice/devices/audio_api.h"

CSoundRecorder::CSoundRecorder() : m_recording(kInitialCapacity) {
  m_hCloseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_returned.Init(4);
}

CSoundRecorder::~CSoundRecorder() {
  Close();
  CloseHandle(m_hCloseEvent);
  CloseHandle(m_hStopEvent);
}

CString CSoundRecorder::ErrorText(MMRESULT nResult) {
  char szText[1024];
  return CString(WaveInErrorText(nResult, szText));
}

bool CSoundRecorder::Open(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec,
                          uint32_t nBitsPerSample, MMRESULT* pErrorCode, CString* pErrorText) {
  CSingleLock lock(&m_lock, TRUE);
  const CString name(pszName ? pszName : "");
  if (m_nState != eClosed && nDevice == m_nDevice && name == m_name) return true;
  CloseLocked();
  m_nDevice = nDevice;
  m_name = name;
  ResetEvent(m_hCloseEvent);
  const TWaveFormat format = MakePcmFormat(bStereo, nSamplesPerSec, uint16_t(nBitsPerSample));
  const MMRESULT nResult =
      AudioApi().waveInOpen(&m_hWaveIn, UINT(nDevice), AsWaveFormatEx(format), reinterpret_cast<DWORD_PTR>(&WaveInProc),
                            reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (nResult != MMSYSERR_NOERROR) {
    m_hWaveIn = nullptr;
    if (pErrorCode) *pErrorCode = nResult;
    if (pErrorText) *pErrorText = ErrorText(nResult);
    m_nState = eClosed;
    m_nDevice = -1;
    return false;
  }
  m_nState = eOpen;
  return true;
}

bool CSoundRecorder::IsOpen() {
  CSingleLock lock(&m_lock, TRUE);
  return m_nState != eClosed;
}

void CSoundRecorder::Close() {
  CSingleLock lock(&m_lock, TRUE);
  CloseLocked();
}

void CSoundRecorder::CloseLocked() {
  StopRecordingLocked();
  if (m_nState != eClosed && m_hWaveIn) {
    AudioApi().waveInReset(m_hWaveIn);
    for (WAVEHDR& header : m_aHeaders) {
      if (header.dwFlags & WHDR_PREPARED) AudioApi().waveInUnprepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
      header.dwFlags = 0;
    }
    if (AudioApi().waveInClose(m_hWaveIn) == MMSYSERR_NOERROR) WaitForSingleObject(m_hCloseEvent, INFINITE);
    m_hWaveIn = nullptr;
  }
  m_nState = eClosed;
  m_nDevice = -1;
}

bool CSoundRecorder::StartRecording(CString* pErrorText) {
  CSingleLock lock(&m_lock, TRUE);
  StopRecordingLocked();
  if (m_nState != eOpen) {
    if (pErrorText) *pErrorText += "Device not open for recording";
    return false;
  }
  AudioApi().waveInReset(m_hWaveIn);
  for (WAVEHDR& header : m_aHeaders)
    if (header.dwFlags & WHDR_PREPARED) AudioApi().waveInUnprepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
  for (int i = 0; i < 2; ++i) {
    WAVEHDR& header = m_aHeaders[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(m_aaCapture[i]);
    header.dwBufferLength = kCaptureBytes;
    header.dwLoops = 1;
    header.dwUser = DWORD_PTR(i);
    memset(m_aaCapture[i], 0, kCaptureBytes);
    MMRESULT nResult = AudioApi().waveInPrepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR));
    if (nResult == MMSYSERR_NOERROR) nResult = AudioApi().waveInAddBuffer(m_hWaveIn, &header, sizeof(WAVEHDR));
    if (nResult != MMSYSERR_NOERROR) {
      if (pErrorText) *pErrorText = ErrorText(nResult);
      return false;
    }
  }
  m_nRecorded = 0;
  ResetEvent(m_hStopEvent);
  m_returned.Reset();
  m_hThread = BeginThread(&CSoundRecorder::ThreadProc, this, 0);
  const MMRESULT nResult = m_hThread ? AudioApi().waveInStart(m_hWaveIn) : MMSYSERR_NOMEM;
  if (nResult != MMSYSERR_NOERROR) {
    if (pErrorText) *pErrorText = ErrorText(nResult);
    SetEvent(m_hStopEvent);
    m_returned.Close();
    WaitAndCloseThread(m_hThread);
    return false;
  }
  m_nState = eRecording;
  return true;
}

bool CSoundRecorder::IsRecording() {
  CSingleLock lock(&m_lock, TRUE);
  return m_nState == eRecording;
}

void CSoundRecorder::StopRecording() {
  CSingleLock lock(&m_lock, TRUE);
  StopRecordingLocked();
}

void CSoundRecorder::StopRecordingLocked() {
  if (m_nState != eRecording) return;
  AudioApi().waveInStop(m_hWaveIn);
  SetEvent(m_hStopEvent);
  // The thread ends once it has handled what came back before the stop.
  m_returned.Close();
  WaitAndCloseThread(m_hThread);
  m_nState = eOpen;
}

bool CSoundRecorder::GetRecording(const uint8_t*& pData, uint32_t& nSize) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_nState == eRecording || m_nRecorded == 0) return false;
  pData = m_recording.data();
  nSize = m_nRecorded;
  return true;
}

void CALLBACK CSoundRecorder::WaveInProc(HWAVEIN, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR) {
  auto* pThis = reinterpret_cast<CSoundRecorder*>(dwInstance);
  if (uMsg == WIM_CLOSE) {
    SetEvent(pThis->m_hCloseEvent);
  } else if (uMsg == WIM_DATA) {
    if (WaitForSingleObject(pThis->m_hStopEvent, 0) == WAIT_OBJECT_0) return;
    pThis->m_returned.Put(uint32_t(reinterpret_cast<const WAVEHDR*>(dwParam1)->dwUser));
  }
}

unsigned __stdcall CSoundRecorder::ThreadProc(void* pArg) {
  static_cast<CSoundRecorder*>(pArg)->Run();
  return 0;
}

void CSoundRecorder::Run() {
  uint32_t nIndex = 0;
  while (m_returned.Get(nIndex, INFINITE) == eQueueDone) {
    if (WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0 || nIndex > 1) continue;
    WAVEHDR& header = m_aHeaders[nIndex];
    Append(header);
    memset(header.lpData, 0, kCaptureBytes);
    header.dwBytesRecorded = 0;
    if (AudioApi().waveInPrepareHeader(m_hWaveIn, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
      AudioApi().waveInAddBuffer(m_hWaveIn, &header, sizeof(WAVEHDR));
  }
}

void CSoundRecorder::Append(const WAVEHDR& header) {
  const uint32_t nBytes = header.dwBytesRecorded;
  if (nBytes == 0) return;
  size_t nCapacity = m_recording.size();
  while (m_nRecorded + nBytes > nCapacity) nCapacity *= 2;
  if (nCapacity != m_recording.size()) m_recording.resize(nCapacity);
  memcpy(m_recording.data() + m_nRecorded, header.lpData, nBytes);
  m_nRecorded += nBytes;
}
