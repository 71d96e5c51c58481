#include "voice/conference/conference_speaker.h"

namespace {

constexpr int kReadMs = 20;

}  // namespace

bool CSpeaker_conference::Init(CZelBase* pLog, int nReserve, int nFrameBytes, int nRate, int nBufferMs) {
  m_pLog = pLog;
  m_nPositionOffset = 0;
  m_bHasData = false;
  m_nFrameBytes = nFrameBytes;
  m_nLeadBytes = uint32_t(3 * nFrameBytes);
  m_nTotalRead = 0;
  if (nRate <= 0) return false;
  if (!m_buffer.Init(pLog, nullptr, nullptr, nRate, nBufferMs, nFrameBytes * 500 / nRate, kReadMs, nReserve))
    return false;
  m_rateTracker.Init(pLog, nRate, 1);
  m_bInitialised = true;
  return true;
}

uint32_t CSpeaker_conference::GetBufferedBytes() {
  if (!m_bInitialised) return 0;
  return m_buffer.GetWrittenBytes() - uint32_t(m_nTotalRead);
}

void CSpeaker_conference::PlayFrame(const int16_t* pSamples, int nBytes) {
  if (!m_bInitialised) return;
  m_buffer.WriteFrame(reinterpret_cast<const uint8_t*>(pSamples), nBytes);
  m_bHasData = true;
}

bool CSpeaker_conference::ReadFrame(const int16_t*& pFrame, int nBytes, uint64_t nDevicePosition) {
  if (!m_bHasData || !m_bInitialised) return false;
  m_nPositionOffset = uint32_t(nDevicePosition) - uint32_t(m_nTotalRead) + m_nLeadBytes;
  uint8_t* pRead = nullptr;
  m_buffer.ReadFrame(&pRead, nBytes, false);
  if (!pRead) return false;
  pFrame = reinterpret_cast<const int16_t*>(pRead);
  m_nTotalRead += uint64_t(nBytes);
  return true;
}

const int16_t* CSpeaker_conference::GetLastFrame(uint32_t nDevicePosition) {
  uint32_t nPosition = nDevicePosition - m_nPositionOffset;
  if (m_nTotalRead < m_nLeadBytes && nDevicePosition > m_nPositionOffset) nPosition = 0;
  return m_buffer.GetLastSpeakerFrame(nPosition);
}

void CSpeaker_conference::Reset() {
  m_nPositionOffset = 0;
  m_nTotalRead = 0;
  m_bHasData = false;
  m_buffer.Reset();
}

void CSpeaker_conference::Stop() {
  if (!m_bInitialised) return;
  m_bInitialised = false;
  m_buffer.Stop();
  m_rateTracker.Stop();
}
