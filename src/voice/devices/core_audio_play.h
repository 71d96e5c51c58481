// CWmAudio_Play: the Core Audio renderer, in the wave-out speaker's place
// on Windows versions above 5. Every frame the jitter buffer plays passes
// through a speaker buffer to a write that resamples it to the endpoint's
// mix format and puts what fits into the render buffer; the render client
// starts with the second frame. The play position is reported on the
// performance counter's 100 ns time base. A worker re-opens the device
// when the session reports a format change.
#pragma once

#include <atomic>
#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/messagequeue.h"
#include "voice/devices/core_audio_device.h"
#include "voice/devices/speaker_buffers.h"
#include "voice/dsp/speaker_resample.h"
#include "voice/jitter_buffer_playout.h"

class CSyncObject;
class CZelBase;
class IConferenceMixing;

class CWmAudio_Play : public CWmAudioDevice, public CJitterBufferPlayout {
 public:
  static constexpr uint32_t kMinimumPlayoutDelayMs = 60;

  CWmAudio_Play();
  ~CWmAudio_Play() override;

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, IConferenceMixing* pConferencer, const GUID& session,
            int nFrameBytes, int nEngineRate, int nBufferMs, const char* pszDeviceName);
  bool ChangeDevice(const char* pszDeviceName);
  void Stop();
  bool IsReady() const { return m_bReady; }

  uint32_t GetBufferedBytes() override;
  void PlayFrame(const int16_t* pSamples, int nBytes) override;

  void SetMute(bool bMute) { m_render.bSilent = bMute; }
  bool IsMuted() const { return m_render.bSilent; }
  // The engine byte position played at nTime (100 ns units, 0: now).
  uint32_t GetLastSpeakerPlayOutPosition(uint64_t nTime);
  const int16_t* GetLastSpeakerFrame(uint32_t nPosition, bool* pBeyond, bool* pUnderrun) {
    return m_buffer.GetLastSpeakerFrame(nPosition, pBeyond, pUnderrun);
  }
  const int16_t* GetLastSpeakerFrameMix(uint32_t nPosition, bool* pBeyond, bool* pUnderrun) {
    return m_buffer.GetLastSpeakerFrameMix(nPosition, pBeyond, pUnderrun);
  }
  bool WasGivenUpTo(uint32_t nPosition) const { return m_buffer.WasGivenUpTo(nPosition); }
  bool GetClockRatio(double& fMeasured, double& fNominal) const {
    return ClockFigures(m_render.first, m_render.latest, m_render.pMixFormat, fMeasured, fNominal);
  }
  uint32_t GetPlayoutDelay() const {
    const uint32_t nLatencyMs = m_nLatencyMs;
    return nLatencyMs > kMinimumPlayoutDelayMs ? nLatencyMs : kMinimumPlayoutDelayMs;
  }
  double GetMixRate();
  const CString& GetDeviceName() const { return m_deviceName; }

  void OnSimpleVolumeChanged(float, bool) override {}
  void OnSessionDisconnected(int nReason) override;

 private:
  struct TChangeRequest {
    int32_t nKind;
    char szName[32];
  };

  static bool WriteToDevice(void* pUser, const uint8_t* pData, int nLength, int* pWritten, bool* pUnderrun);
  static unsigned __stdcall ChangeDeviceThread(void* pArg);
  void RunChangeDevice();
  bool OpenRender(const char* pszDeviceName, bool bChange);
  void TakeRatios(const WAVEFORMATEX* pMixFormat);

  std::atomic<bool> m_bReady{false};
  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  CSpeakerBufBase m_buffer;
  CSpeakerResample m_resampler;
  CString m_deviceName;
  std::atomic<uint32_t> m_nLatencyMs{65};
  GUID m_sessionGuid = {};
  int m_nWrites = 0;
  int m_nEngineRate = 0;
  int m_nBufferMs = 3000;
  double m_f100nsPerTick = 0.0;
  CCriticalSection m_lock;
  double m_fMixRate = 0.0;
  double m_fDeviceBytesPerEngineByte = 0.0;
  double m_fDeviceFramesPerEngineByte = 0.0;
  CMessageQueue<TChangeRequest> m_changeQueue;
  HANDLE m_hChangeThread = nullptr;
  HANDLE m_hChangeStop = nullptr;
};
