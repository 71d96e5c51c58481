// CWaveOut: the wave-out device of the speaker. It opens the device at
// 48000 Hz with upsampling when the engine rate divides 48000, else at the
// engine rate; keeps up to 150 headers of 20 ms in a free and a done queue;
// detects underruns; and counts the wraps of the device's byte position. A
// calibration thread times the device every 20 ms (taking the frame lock
// only when it is free) for the position prediction: by its reported
// position, or, once that is seen to run ahead of the buffers the device
// hands back (device_lead.h), by the buffers handed back (done_notices.h),
// which follow the sound, and the device's own buffer is counted as held.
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
#include "voice/devices/done_notices.h"
#include "voice/devices/wave_pos_prediction.h"
#include "voice/dsp/speaker_resample.h"

class CZelBase;

class CWaveOut {
 public:
  static constexpr int kMaxHeaders = 150;
  // The speaker buffer the jitter buffer keeps (ms).
  static constexpr uint32_t kPlayoutDelayMs = 60;

  CWaveOut();
  CWaveOut(const CWaveOut&) = delete;
  CWaveOut& operator=(const CWaveOut&) = delete;
  ~CWaveOut();

  bool Open(CZelBase* pLog, CSyncObject* pFrameLock, UINT nDevice, int nEngineRate, int nFrameMs, int nBufferMs);
  void Close();
  bool IsOpen() const { return m_bOpen; }
  // Writes in pieces of one engine frame; the bytes taken and whether the
  // device had played everything before (by its position, or where that
  // runs ahead, by the buffers it handed back).
  bool Write(const uint8_t* pData, int nLength, int* pWritten, bool* pUnderrun);
  bool WriteToDevice(const uint8_t* pData, int nLength);
  bool GetDevicePlayPos_Samples(uint64_t& nPosition, uint64_t* pQueryTime);
  // Engine bytes handed to the device and not yet played (counting what a
  // device whose position runs ahead holds in a buffer of its own).
  uint32_t GetBufferedBytes();
  // The predicted play position in engine bytes at nTime (0: now).
  bool GetPlayPosition(uint64_t& nPosition, uint64_t nTime);
  bool GetClockRatio(double& fRatio) const { return m_prediction.GetClockRatio(fRatio); }
  // Engine bytes of play time the device lost standing still.
  uint64_t GetStalledBytes() const { return m_prediction.GetStalledBytes() / uint64_t(m_nFactor); }
  // The engine's byte position the device last stood still at.
  uint64_t GetStallPosition() const { return m_prediction.GetStallPosition() / uint64_t(m_nFactor) & ~uint64_t(1); }
  // The stall position (as above) the device was seen playing on from with
  // nothing counted (0: none).
  uint64_t GetPlayedOnFrom() const { return m_prediction.GetPlayedOnFrom() / uint64_t(m_nFactor) & ~uint64_t(1); }
  void SetMute(bool bMute) { m_bMute = bMute; }
  bool IsMuted() const { return m_bMute; }
  // The speaker buffer the jitter buffer keeps (ms).
  uint32_t GetPlayoutDelay() const { return kPlayoutDelayMs; }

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
  void TakeDoneNotices();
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
  // The buffers handed back since the open (the device's callback adds
  // them), the reported position's lead on them, and whether the speaker
  // is timed by them.
  CDoneNotices m_notices;
  CMsClock m_noticeClock;  // read on the device's notice thread only
  CDeviceLead m_lead;
  std::atomic<bool> m_bTimedByDone{false};
  CCriticalSection m_doneLock;
  CMessageQueue<uint32_t> m_freeQueue;
  CMessageQueue<uint32_t> m_doneQueue;
  CWavePosPrediction m_prediction;
  HANDLE m_hCalibrationThread = nullptr;
  HANDLE m_hCalibrationStop = nullptr;
};
