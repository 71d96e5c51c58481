/*
 * Passes the calls' engine interface on to the voice engine and converts types where the two
 * differ: the untyped log sink becomes a CZelBase, the codec an int, and a sound a wave format
 * with its bytes. The entry points that may open devices run the COM helper on the calling thread
 * before they touch the engine. Statistics flow the other way, copied field by field from the
 * engine's struct into the calls' one.
 */
#include "calls/system_call_engine.h"

#include <objbase.h>

#include <cstring>

namespace {

// COM stays initialised on a thread once it has opened devices there: the
// devices' objects live as long as the thread may use them.
void EnsureComOnThisThread() {
  // The flag is per thread, so a repeated call returns at once, while another thread entering the
  // engine still gets its own initialisation.
  thread_local bool bDone = false;
  if (bDone) return;
  // S_FALSE (already initialised) and RPC_E_CHANGED_MODE (an apartment of
  // the other kind) both leave COM usable on this thread.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  bDone = true;
}

// The cast from an untyped pointer is valid only if the sink was stored as a CZelBase pointer; a
// null sink stays null.
CZelBase* LogOf(const ICallEngine::TSetup& setup) { return static_cast<CZelBase*>(setup.pLogSink); }

}  // namespace

bool CSystemCallEngine::Init(const TSetup& setup, TFrameCallback pfnFrame) {
  EnsureComOnThisThread();
  return m_engine.Init(LogOf(setup), setup.pFrameLock, nullptr, setup.pszProfile, setup.nHeaderRoom, setup.nOverhead,
                       setup.nMicDevice, setup.nSpeakerDevice, setup.pEventUser, setup.pfnEvent, pfnFrame,
                       setup.bMixerControl);
}

bool CSystemCallEngine::InitConference(const TSetup& setup, TConferenceFrameCallback pfnFrame) {
  EnsureComOnThisThread();
  return m_engine.InitConference(LogOf(setup), setup.pFrameLock, setup.pszProfile, setup.nHeaderRoom,
                                 setup.nOverhead, setup.nMicDevice, setup.nSpeakerDevice, setup.pEventUser,
                                 setup.pfnEvent, pfnFrame, setup.bMixerControl);
}

bool CSystemCallEngine::Start(uint32_t nCodec, void* pFrameUser) {
  EnsureComOnThisThread();
  return m_engine.Start(int(nCodec), pFrameUser);
}

bool CSystemCallEngine::ChangeDevice(int nMicDevice, int nSpeakerDevice) {
  EnsureComOnThisThread();
  return m_engine.ChangeDevice(nMicDevice, nSpeakerDevice);
}

bool CSystemCallEngine::InsertSound(const TCallSound& sound, bool bRepeat, uint32_t nCookie) {
  // Zero channels or a zero sample width would make the block size computed below zero.
  if (!sound.pData || sound.nChannels == 0 || sound.nBitsPerSample == 0) return false;
  TWaveFormat format = {};
  format.wFormatTag = eWaveFormatPcm;
  format.nChannels = sound.nChannels;
  format.nSamplesPerSec = sound.nSampleRate;
  // Bytes of one sample frame: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at 8000 samples a
  // second the byte rate becomes 32000.
  format.nBlockAlign = uint16_t(sound.nChannels * sound.nBitsPerSample / 8);
  format.nAvgBytesPerSec = sound.nSampleRate * format.nBlockAlign;
  format.wBitsPerSample = sound.nBitsPerSample;
  return m_engine.InsertSound(sound.pData, int(sound.nSize), &format, bRepeat, nCookie);
}

void CSystemCallEngine::GetStatistics(TCallMediaStatistics& statistics) {
  // Zeroed first, so a field the engine does not fill reaches the caller as 0.
  TVoiceStatistics voice = {};
  m_engine.GetStatistics(voice);
  statistics.nPacketsReceived = voice.nPacketsReceived;
  statistics.nBytesReceived = voice.nBytesReceived;
  statistics.nPacketsLost = voice.nPacketsLost;
  statistics.fLossPercentage = voice.fLossPercentage;
  statistics.nReceiveRate = voice.nReceiveRate;
  statistics.nFilteredDelayMs = voice.nFilteredDelayMs;
  statistics.nDelayEstimateMs = voice.nDelayEstimateMs;
  statistics.nLatePackets = voice.nLatePackets;
  statistics.fShrinkPercentage = voice.fShrinkPercentage;
  statistics.fStretchPercentage = voice.fStretchPercentage;
  statistics.nSilenceGaps = voice.nSilenceGaps;
  statistics.nSpeakerBufferMs = voice.nSpeakerBufferMs;
  statistics.fEffectiveSampleRate = voice.fEffectiveSampleRate;
  statistics.nLinkQuality = voice.nLinkQuality;
}
