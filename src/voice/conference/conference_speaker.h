// CSpeaker_conference: the first-in first-out speaker of one conference
// stream. The stream's jitter buffer plays decoded frames into it; the
// device speaker's mix takes as many bytes out of it for every frame the
// device plays, and the capture side looks up what it played at a device
// position (for the echo reference and for the other participants' mix).
// No lock of its own: every caller holds the engine's frame lock.
#pragma once

#include <cstdint>

#include "voice/devices/speaker_buffers.h"
#include "voice/jitter_buffer_playout.h"

class CZelBase;

class CSpeaker_conference : public CJitterBufferPlayout {
 public:
  explicit CSpeaker_conference(ITickSource* pTicks = nullptr) : m_rateTracker(pTicks) {}
  CSpeaker_conference(const CSpeaker_conference&) = delete;
  CSpeaker_conference& operator=(const CSpeaker_conference&) = delete;
  ~CSpeaker_conference() { Stop(); }

  // Frames of nFrameBytes at nRate, nBufferMs kept.
  bool Init(CZelBase* pLog, int nReserve, int nFrameBytes, int nRate, int nBufferMs);
  uint32_t GetBufferedBytes() override;
  void PlayFrame(const int16_t* pSamples, int nBytes) override;
  // The next nBytes, as the device plays them at position nDevicePosition;
  // false until the first frame was played into it.
  bool ReadFrame(const int16_t*& pFrame, int nBytes, uint64_t nDevicePosition);
  // The frame it played at a device position.
  const int16_t* GetLastFrame(uint32_t nDevicePosition);
  void Reset();
  void Stop();

 private:
  CZelBase* m_pLog = nullptr;
  bool m_bInitialised = false;
  CSpeaker_buffer m_buffer;
  CPlayoutRateTracker m_rateTracker;
  bool m_bHasData = false;
  int m_nFrameBytes = 0;
  uint64_t m_nTotalRead = 0;
  uint32_t m_nPositionOffset = 0;
  uint32_t m_nLeadBytes = 0;  // three frames
};
