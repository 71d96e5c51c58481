// CMicrophone: the wave-in microphone. It opens the device at 48000 Hz
// when the engine rate divides 48000 (and reduces the rate itself), else at
// the engine rate, keeps buffers of 20 ms queued, and hands the owner
// one frame of 20 ms at the engine rate per buffer on a capture thread of
// its own, with a capture time smoothed against the real frame period. It
// measures the device clock's rate, keeps the frame-period calibration in
// the calibration profile from one use to the next, may force the mixer's
// recording source to the microphone, and lets stored sound replace what
// was captured.
//
// A buffer's frame goes out at once; frames the device lost before it
// (capture_gaps.h) go out as silence ahead of it.
//
// The device callback only stamps a buffer and queues its index. The
// capture thread takes the owner's frame lock through one wait together
// with its stop event (frame_lock.h), so Stop may be called by a thread
// that holds the frame lock, and hands on every buffer already back under
// that one take of the lock.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "base/messagequeue.h"
#include "base/msclock.h"
#include "voice/devices/capture_gaps.h"
#include "voice/devices/mic_frame_timing.h"
#include "voice/devices/rate_estimator.h"
#include "voice/devices/sound_insertion.h"
#include "voice/devices/wave_in_mixer.h"
#include "voice/dsp/integer_resampler.h"

class CSyncObject;
class ICaptureOwner;

class CMicrophone : public CWaveInMixer {
 public:
  // The buffers an engine keeps queued: three seconds, as the Core Audio
  // capture's device buffer holds. The capture thread gives a buffer back
  // only once it has handed its frame on under the owner's frame lock, so
  // while an owner holds that lock the device fills what is queued; with
  // one second's worth, a longer hold left the device without a buffer
  // and the microphone lost what it heard. Queued buffers add no delay:
  // the device hands each back as soon as it is full.
  static constexpr int kEngineBufferCount = 150;

  CMicrophone();
  CMicrophone(const CMicrophone&) = delete;
  CMicrophone& operator=(const CMicrophone&) = delete;
  ~CMicrophone();

  // Opens the device and starts the capture thread; recording starts with
  // StartSampling. Stops first, so it also changes the device.
  bool Init(ICaptureOwner* pOwner, CSyncObject* pFrameLock, int nFrameBytes, int nEngineRate, int nBufferCount,
            UINT nDevice, bool bMixerControl);
  bool StartSampling();
  // Ends recording, the thread and the device and keeps the calibration.
  void Stop();
  // The capture thread takes and releases the frame lock once, handing nothing.
  void Wake();
  bool IsSampling() const { return m_bSampling; }
  bool IsOpen() const { return m_bOpen; }
  void SetMute(bool bMute) { m_bMute = bMute; }
  bool IsMuted() const { return m_bMute; }
  bool InsertSound(const uint8_t* pData, int nLength, const TWaveFormat* pFormat, bool bRepeat, uint32_t nCookie) {
    return m_soundInsertion.Start(pData, nLength, pFormat, bRepeat, nCookie);
  }
  bool StopSoundInsertion() { return m_soundInsertion.StopAll(); }
  bool GetClockRatio(double& fRatio) const { return m_frameClock.GetRatio(fRatio); }

  // False only for a device whose name begins with "ESS 1969" (any case).
  bool CanUse48kHz(UINT nDevice);
  CString GetErrorText(MMRESULT nResult);

  // What Init chose, for tests and diagnostics.
  int GetDownsamplingFactor() const { return m_nFactor; }
  int GetDeviceRate() const { return m_nDeviceRate; }
  int GetBufferBytes() const { return m_nBufferBytes; }
  const CString& GetDeviceName() const { return m_deviceName; }
  const CString& GetProfileName() const { return m_profileName; }
  float GetPeriod() const { return m_timing.GetPeriod(); }

 private:
  static void CALLBACK WaveInProc(HWAVEIN hWaveIn, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                  DWORD_PTR dwParam2);
  static unsigned __stdcall ThreadProc(void* pArg);
  static void OnSoundInsertionEnd(void* pUser, int nKind, uint32_t nCookie);
  void HandleMicFrameThread();
  // Hands one buffer to the owner; false when the thread must end.
  bool HandleBuffer(int32_t nIndex);
  void LogLateBuffer(uint64_t nReturned);
  void Release(bool bStoreCalibration);
  CZelBase* Log() const;

  HWAVEIN m_hWaveIn = nullptr;
  std::atomic<bool> m_bOpen{false};
  HANDLE m_hCloseEvent = nullptr;
  ICaptureOwner* m_pOwner = nullptr;
  bool m_bMixerControl = false;
  bool m_bSampling = false;
  CSyncObject* m_pFrameLock = nullptr;
  std::atomic<bool> m_bMute{false};
  CMsClock m_clock;
  CSoundInsertion m_soundInsertion;
  CIntegerResampler m_downsampler;
  std::vector<int16_t> m_downsampled;
  int m_nFactor = 1;
  int m_nDeviceRate = 0;
  int m_nBufferBytes = 0;
  int m_nFrameBytes = 0;
  std::vector<uint8_t> m_samples;
  std::vector<WAVEHDR> m_headers;
  int m_nBufferCount = 0;
  std::vector<uint64_t> m_captureTimes;
  uint64_t m_nLastReturned = 0;  // when the device returned the last buffer handled (0: none yet)
  HANDLE m_hThread = nullptr;
  HANDLE m_hStopEvent = nullptr;
  CMessageQueue<int32_t> m_frameQueue;
  CMicFrameTiming m_timing;
  CMicFrameClock m_frameClock;
  CCaptureGaps m_gaps;
  std::vector<int16_t> m_lostFrame;  // one frame at the engine rate
  CString m_profileName;
  CString m_deviceName;
};
