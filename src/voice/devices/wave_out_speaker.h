// CSpeaker_waveout: the speaker the engine plays into on the wave devices.
// Every frame the jitter buffer plays passes through a speaker buffer (which
// adds the conference mix and keeps the played frames for the echo
// canceller) to the wave-out device.
#pragma once

#include <windows.h>

#include <cstdint>

#include "voice/devices/speaker_buffers.h"
#include "voice/devices/wave_out.h"
#include "voice/jitter_buffer_playout.h"

class CSyncObject;
class CZelBase;
class IConferenceMixing;

class CSpeaker_waveout : public CJitterBufferPlayout {
 public:
  CSpeaker_waveout() = default;
  CSpeaker_waveout(const CSpeaker_waveout&) = delete;
  CSpeaker_waveout& operator=(const CSpeaker_waveout&) = delete;
  virtual ~CSpeaker_waveout() { Stop(); }

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, IConferenceMixing* pConferencer, int nFrameBytes,
            int nEngineRate, int nBufferMs, UINT nDevice, const char* pszDeviceName);
  // Reopens the device with the stored parameters; the speaker buffer starts
  // again. A failure leaves the device closed and the speaker buffer stopped.
  bool ChangeDevice(UINT nDevice);
  void Stop();
  bool IsInitialized() const { return m_bInitialized; }
  void SetMute(bool bMute) { m_waveOut.SetMute(bMute); }
  bool IsMuted() const { return m_waveOut.IsMuted(); }

  uint32_t GetBufferedBytes() override;
  void PlayFrame(const int16_t* pSamples, int nBytes) override;

  // The engine byte position played at nTime (100 ns units, 0: now).
  uint32_t GetPlayPosition(uint64_t nTime);
  const int16_t* GetLastSpeakerFrame(uint32_t nPosition, bool* pBeyond, bool* pUnderrun) {
    return m_buffer.GetLastSpeakerFrame(nPosition, pBeyond, pUnderrun);
  }
  const int16_t* GetLastSpeakerFrameMix(uint32_t nPosition, bool* pBeyond, bool* pUnderrun) {
    return m_buffer.GetLastSpeakerFrameMix(nPosition, pBeyond, pUnderrun);
  }
  bool WasGivenUpTo(uint32_t nPosition) const { return m_buffer.WasGivenUpTo(nPosition); }
  uint32_t GetPlayoutDelay() const { return m_waveOut.GetPlayoutDelay(); }
  bool GetClockRatio(double& fRatio) const { return m_waveOut.GetClockRatio(fRatio); }
  CWaveOut& GetWaveOut() { return m_waveOut; }

 private:
  static bool WriteToWaveOut(void* pUser, const uint8_t* pData, int nLength, int* pWritten, bool* pUnderrun);

  bool m_bInitialized = false;
  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  IConferenceMixing* m_pConferencer = nullptr;
  CWaveOut m_waveOut;
  CSpeakerBufBase m_buffer;
  int m_nEngineRate = 0;
  int m_nFrameMs = 20;
  int m_nFrameBytes = 0;
  int m_nBufferMs = 3000;
};
