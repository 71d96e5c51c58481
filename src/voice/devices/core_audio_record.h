// CWmAudio_Record: the Core Audio capture, in the wave-in microphone's
// place on Windows versions above 5. It polls the capture client every
// 5 ms, collects 20 ms packets at the endpoint's mix format, converts them
// to 16-bit mono at the engine rate, stamps them on the performance
// counter's 100 ns time base and hands them to the owner with the frame
// lock held, every frame the device holds under one take of the lock.
// When the session reports a format change, a worker sets the
// device up again and restarts a running capture.
//
// The capture thread and the worker take the frame lock only through one
// wait together with their stop events (frame_lock.h), so the owner may
// stop or destroy the capture while it holds the frame lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "afx/afxstr.h"
#include "base/messagequeue.h"
#include "voice/devices/core_audio_device.h"
#include "voice/devices/sound_insertion.h"
#include "voice/dsp/mic_resample.h"

class CSyncObject;
class CZelBase;
class ICaptureOwner;

class CWmAudio_Record : public CWmAudioDevice {
 public:
  CWmAudio_Record();
  ~CWmAudio_Record() override;

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, const GUID& session, int nFrameBytes, int nEngineRate,
            const char* pszDeviceName, bool bMixerControl, ICaptureOwner* pOwner);
  bool Start();
  void Stop();
  bool StartMicThread();
  void StopMicThread();
  bool IsStarted() const { return m_bStarted; }
  bool IsCaptureOpened() const { return m_bCaptureOpened; }
  void SetMute(bool bMute) { m_bMute = bMute; }
  bool IsMuted() const { return m_bMute; }
  void SetVolume(uint16_t nLevel);
  bool InsertSound(const uint8_t* pData, int nLength, const TWaveFormat* pFormat, bool bRepeat, uint32_t nCookie) {
    return m_soundInsertion.Start(pData, nLength, pFormat, bRepeat, nCookie);
  }
  bool StopSoundInsertion() { return m_soundInsertion.StopAll(); }
  // Measured frames per second and the nominal rate.
  bool GetClockRatio(double& fMeasured, double& fNominal) const {
    return ClockFigures(m_capture.first, m_capture.latest, m_capture.pMixFormat, fMeasured, fNominal);
  }
  bool SetCaptureMute(bool bMute) { return m_bCaptureOpened && m_capture.bReady && SetSessionMute(bMute); }
  bool GetCaptureMute(bool& bMuted) { return m_bCaptureOpened && m_capture.bReady && GetSessionMute(bMuted); }
  float GetCaptureVolume();
  const CString& GetDeviceName() const { return m_deviceName; }

  void OnSimpleVolumeChanged(float, bool) override {}
  void OnSessionDisconnected(int nReason) override;

 private:
  static unsigned __stdcall CaptureThread(void* pArg);
  static unsigned __stdcall ReinitThread(void* pArg);
  static void OnSoundInsertionEnd(void* pUser, int nKind, uint32_t nCookie);
  void RunCapture();
  // One frame read from the device, at the engine rate, muted or replaced
  // by stored sound as set.
  struct TMicFrame {
    int16_t* pSamples = nullptr;
    int nBytes = 0;
    uint64_t nTime = 0;
    bool bReplaced = false;
  };
  // The next frame; bRead: a packet was read (false: the device holds no
  // whole frame).
  bool ReadFrame(TMicFrame& frame, bool& bRead);
  void RunReinit();

  std::atomic<bool> m_bCaptureOpened{false};
  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  std::atomic<bool> m_bMute{false};
  CMicResample m_resampler;
  CSoundInsertion m_soundInsertion;
  CString m_deviceName;
  GUID m_sessionGuid = {};
  int m_nFrameBytes = 0;
  int m_nEngineRate = 0;
  CString m_requestedName;
  bool m_bMixerControl = false;
  ICaptureOwner* m_pOwner = nullptr;
  HANDLE m_hThread = nullptr;
  HANDLE m_hMicrophoneEvent = nullptr;
  std::atomic<bool> m_bStarted{false};
  HANDLE m_hStopEvent = nullptr;
  CMessageQueue<uint32_t> m_reinitQueue;
  HANDLE m_hReinitThread = nullptr;
  HANDLE m_hReinitStop = nullptr;
};
