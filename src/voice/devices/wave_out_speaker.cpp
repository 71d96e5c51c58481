/*
 * Joins a speaker buffer to a wave-out device: PlayFrame hands frames to the buffer, which passes
 * its output back through the WriteToWaveOut callback to the device. Init must succeed before
 * frames are taken or positions reported.
 */
#include "voice/devices/wave_out_speaker.h"

#include "base/zelbase.h"

bool CSpeaker_waveout::Init(CZelBase* pLog, CSyncObject* pFrameLock, IConferenceMixing* pConferencer,
                            int nFrameBytes, int nEngineRate, int nBufferMs, UINT nDevice,
                            const char* pszDeviceName) {
  Stop();
  m_pLog = pLog;
  m_pFrameLock = pFrameLock;
  m_pConferencer = pConferencer;
  m_nFrameBytes = nFrameBytes;
  m_nEngineRate = nEngineRate;
  m_nBufferMs = nBufferMs;
  if (nEngineRate <= 0) return false;
  // Two bytes a sample make this bytes / 2 * 1000 / rate: 640 bytes at 16000 Hz give 20 ms.
  const int nFrameMs = nFrameBytes * 500 / nEngineRate;
  if (!m_buffer.Init(pLog, pConferencer, this, &CSpeaker_waveout::WriteToWaveOut, nEngineRate, nBufferMs, nFrameMs,
                     8 * nFrameMs))
    return false;
  if (!m_waveOut.Open(pLog, pFrameLock, nDevice, nEngineRate, m_nFrameMs, nBufferMs)) {
    m_buffer.Stop();
    return false;
  }
  m_bInitialized = true;
  if (pLog) pLog->Log("Init [%s] ok", pszDeviceName ? pszDeviceName : "");
  return true;
}

bool CSpeaker_waveout::ChangeDevice(UINT nDevice) {
  m_waveOut.Close();
  m_buffer.Reset();
  if (m_waveOut.Open(m_pLog, m_pFrameLock, nDevice, m_nEngineRate, m_nFrameMs, m_nBufferMs)) return true;
  m_buffer.Stop();
  return false;
}

// Also runs from Init and the destructor, so it has to work on a speaker that was never started.
void CSpeaker_waveout::Stop() {
  m_waveOut.Close();
  m_buffer.Stop();
  m_bInitialized = false;
}

uint32_t CSpeaker_waveout::GetBufferedBytes() { return m_bInitialized ? m_waveOut.GetBufferedBytes() : 0; }

void CSpeaker_waveout::PlayFrame(const int16_t* pSamples, int nBytes) {
  if (m_bInitialized) m_buffer.WriteFrame(reinterpret_cast<const uint8_t*>(pSamples), nBytes);
}

// Returns 0 when there is no position. The 64-bit position is cut to 32 bits and wraps: 4294967297
// comes back as 1.
uint32_t CSpeaker_waveout::GetPlayPosition(uint64_t nTime) {
  uint64_t nPosition = 0;
  if (!m_bInitialized || !m_waveOut.GetPlayPosition(nPosition, nTime)) return 0;
  return uint32_t(nPosition);
}

bool CSpeaker_waveout::WriteToWaveOut(void* pUser, const uint8_t* pData, int nLength, int* pWritten,
                                      bool* pUnderrun) {
  return static_cast<CSpeaker_waveout*>(pUser)->m_waveOut.Write(pData, nLength, pWritten, pUnderrun);
}
