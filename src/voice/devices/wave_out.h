// CWaveOut: the wave-out device of the speaker. It opens the device at
// 48000 Hz with upsampling when the engine rate divides 48000, else at the
// engine rate; keeps up to 150 headers of 20 ms in a free and a done queue;
// detects underruns; and counts the wraps of the device's byte position. A
// calibration thread samples the position every 20 ms (taking the frame
// lock only when it is free) for the position prediction. Each write also
// measures how far the reported position runs ahead of the buffers the
// device handed back, which the playout delay allows for (device_lead.h).
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/messagequeue.h"
#include "base/msclock.h"
#include "voice/devices/device_lead.h"
#include "voice/devices/wave_pos_prediction.h"
#include "voice/dsp/speaker_resample.h"

class CZelBase;

class CWaveOut {
 public:
  static constexpr int kMaxHeaders = 150;
  // The playout delay of a device whose position is what it played, and
  // the least of one whose position runs ahead (the jitter buffer's least
  // minimum buffer).
  static constexpr uint32_t kPlayoutDelayMs = 60;
  static constexpr uint32_t kLeastPlayoutDelayMs = 25;

  CWaveOut();
  CWaveOut(const CWaveOut&) = delete;
  CWaveOut& operator=(const CWaveOut&) = delete;
  ~CWaveOut();

  bool Open(CZelBase* pLog, CSyncObject* pFrameLock, UINT nDevice, int nEngineRate, int nFrameMs, int nBufferMs);
  void Close();
  bool IsOpen() const { return m_bOpen; }
  // Writes in pieces of one engine frame; the bytes taken and whether the
  // device had played everything before.
  bool Write(const uint8_t* pData, int nLength, int* pWritten, bool* pUnderrun);
  bool WriteToDevice(const uint8_t* pData, int nLength);
  bool GetDevicePlayPos_Samples(uint64_t& nPosition, uint64_t* pQueryTime);
  // Engine bytes handed to the device and not yet played.
  uint32_t GetBufferedBytes();
  // The predicted play position in engine bytes at nTime (0: now).
  bool GetPlayPosition(uint64_t& nPosition, uint64_t nTime);
  bool GetClockRatio(double& fRatio) const { return m_prediction.GetClockRatio(fRatio); }
  // Engine bytes of play time the device lost standing still.
  uint64_t GetStalledBytes() const { return m_prediction.GetStalledBytes() / uint64_t(m_nFactor); }
  // The engine's byte position the device last stood still at.
  uint64_t GetStallPosition() const { return m_prediction.GetStallPosition() / uint64_t(m_nFactor) & ~uint64_t(1); }
  void SetMute(bool bMute) { m_bMute = bMute; }
  bool IsMuted() const { return m_bMute; }
  // The speaker buffer the jitter buffer keeps beyond the reported position
  // (ms): the nominal delay less the device's lead, at least the least.
  uint32_t GetPlayoutDelay() const { return m_nPlayoutDelayMs.load(); }

  bool CanUse48kHz(const char* pszDeviceName);
  static CString GetDeviceName(UINT nDevice);
  static CString GetErrorText(MMRESULT nResult);

  int GetUpsamplingFactor() const { return m_nFactor; }
  int GetHeaderCount() const { return m_nHeaders; }
  int GetDeviceFrameBytes() const { return m_nDeviceFrameBytes; }
  uint64_t GetBytesWritten() const { return m_nBytesWritten; }

 private:
  static void CALLBACK WaveOutProc(HWAVEOUT hWaveOut, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                   DWORD_PTR dwParam2);
  static unsigned __stdcall CalibrationThread(void* pArg);
  void RunCalibration();
  void StartCalibrationThread();
  void StopCalibrationThread();
  void TakeAPosition();
  void CloseDevice();
  void FreeBlock();

  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  std::atomic<bool> m_bOpen{false};
  int m_nDeviceFrameBytes = 0;
  int m_nEngineFrameBytes = 0;
  int m_nDeviceRate = 0;
  int m_nRestartCount = 4;
  std::atomic<bool> m_bMute{false};
  CMsClock m_clock;
  int m_nFactor = 1;
  CSpeakerResample m_resampler;
  HWAVEOUT m_hWaveOut = nullptr;
  WAVEHDR m_aHeaders[kMaxHeaders] = {};
  HANDLE m_hCloseEvent = nullptr;
  int m_nHeaders = 0;
  uint8_t* m_pBlock = nullptr;
  int m_nWrites = 0;
  TByteCounter m_counter;
  uint64_t m_nLastQueryTime = 0;
  uint64_t m_nBytesWritten = 0;
  // Device bytes of the buffers handed back done since the open (the
  // device's callback adds them), and the lead measured from them.
  std::atomic<uint64_t> m_nDoneBytes{0};
  CDeviceLead m_lead{kPlayoutDelayMs, kLeastPlayoutDelayMs};
  std::atomic<uint32_t> m_nPlayoutDelayMs{kPlayoutDelayMs};
  uint32_t m_nLoggedDelayMs = kPlayoutDelayMs;
  CCriticalSection m_doneLock;
  CMessageQueue<uint32_t> m_freeQueue;
  CMessageQueue<uint32_t> m_doneQueue;
  CWavePosPrediction m_prediction;
  HANDLE m_hCalibrationThread = nullptr;
  HANDLE m_hCalibrationStop = nullptr;
};
