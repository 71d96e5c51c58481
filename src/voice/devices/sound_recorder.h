// CSoundRecorder: records from a chosen wave-in device into a growing
// memory buffer (the voicemail greeting). Two 4 KB buffers go round the
// device. The device callback never calls back into the wave functions: it
// only queues the returned buffer, and a thread of the recorder appends its
// bytes and gives it back to the device. After StopRecording, buffers that
// come back are dropped.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/messagequeue.h"

class CSoundRecorder {
 public:
  enum EState { eClosed = 0, eOpen = 1, eRecording = 2 };
  static constexpr uint32_t kCaptureBytes = 4096;
  static constexpr uint32_t kInitialCapacity = 32768;

  CSoundRecorder();
  CSoundRecorder(const CSoundRecorder&) = delete;
  CSoundRecorder& operator=(const CSoundRecorder&) = delete;
  virtual ~CSoundRecorder();

  // Keeps an open device of the same id and name (whatever the format).
  bool Open(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec, uint32_t nBitsPerSample,
            MMRESULT* pErrorCode = nullptr, CString* pErrorText = nullptr);
  bool IsOpen();
  void Close();
  // Discards the previous recording and records anew.
  bool StartRecording(CString* pErrorText = nullptr);
  bool IsRecording();
  void StopRecording();
  // The recording (still the recorder's) once recording stopped; false
  // while recording or when nothing was recorded.
  bool GetRecording(const uint8_t*& pData, uint32_t& nSize);
  uint32_t GetCapacity() const { return uint32_t(m_recording.size()); }

 private:
  static void CALLBACK WaveInProc(HWAVEIN hWaveIn, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                  DWORD_PTR dwParam2);
  static unsigned __stdcall ThreadProc(void* pArg);
  void Run();
  void Append(const WAVEHDR& header);
  void StopRecordingLocked();
  void CloseLocked();
  static CString ErrorText(MMRESULT nResult);

  uint8_t m_aaCapture[2][kCaptureBytes] = {};
  std::vector<uint8_t> m_recording;
  uint32_t m_nRecorded = 0;
  CCriticalSection m_lock;
  volatile int m_nState = eClosed;
  int m_nDevice = -1;
  CString m_name;
  HWAVEIN m_hWaveIn = nullptr;
  WAVEHDR m_aHeaders[2] = {};
  HANDLE m_hCloseEvent = nullptr;
  HANDLE m_hStopEvent = nullptr;  // manual reset
  CMessageQueue<uint32_t> m_returned;
  HANDLE m_hThread = nullptr;
};
