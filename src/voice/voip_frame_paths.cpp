// The engine's two frame paths: a captured frame out to the owner (send),
// a received codec frame into the jitter buffer (receive), and the
// conference entry points that steer frames between the engine's own path
// and the conferencer.
#include <cstring>

#include "dsp/core/memory.h"
#include "voice/voip_transport.h"

namespace {

// G.729 in 20 ms: whole speech frames of 10 bytes, then at most one
// comfort-noise frame of 2 bytes, 20 bytes at most.
bool IsG729Payload(int nLength) { return nLength > 0 && nLength <= 20 && (nLength % 10 == 0 || nLength % 10 == 2); }

}  // namespace

int CVoipTransport::ExpectedFrameLength(int nCodec) {
  switch (nCodec) {
    case eCodecAlaw:
    case eCodecUlaw: return 160;
    case eCodecG726At32:
    case eCodecIma: return 80;
    case eCodecG726At16: return 40;
    case eCodecIlbc:
    case eCodecSpeexNb: return 38;
    case eCodecSpeexWb: return 70;
    case eCodecLinear8k: return 320;
    case eCodecLinear16k: return 640;
    case eCodecLinear22k: return 882;
    case eCodecG729: return 0;
    default: return -1;
  }
}

bool CVoipTransport::IsAcceptedFrameLength(int nCodec, int nLength) {
  const int nExpected = ExpectedFrameLength(nCodec);
  if (nExpected > 0) return nLength == nExpected;
  return nCodec == eCodecG729 && IsG729Payload(nLength);
}

// Send path ---------------------------------------------------------------

void CVoipTransport::OnMicFrame(int16_t* pSamples, int nBytes, uint32_t nTimeLow, uint32_t nTimeHigh,
                                bool bReplaced) {
  if (m_bStopping) return;
  m_audio.ProcessFrame(pSamples, nBytes, nTimeLow, nTimeHigh, bReplaced);
}

void CVoipTransport::SendEncodedFrame(int16_t* pSamples, int nBytes) {
  if (!m_pFrameOutUser || m_bStopping) return;
  const int16_t* pFrame = pSamples;
  int nFrameBytes = nBytes;
  if (m_bConferenceMode && m_bNarrowband) {
    int nOut = 0;
    int16_t* pDown = m_aConferenceWork + 160;
    m_conferenceDown.Process(pSamples, nBytes / 2, pDown, &nOut);
    pFrame = pDown;
    nFrameBytes = (nOut < 160 ? nOut : 160) * 2;
  }
  // The encoder writes behind the header room; it takes no more than the
  // PCM frame's bytes, for which the send buffer has room.
  if (m_nHeaderRoom < 0 || m_nHeaderRoom + nFrameBytes > kSendBufferBytes) return;
  int nEncoded = 0;
  m_vocoder.Encode(pFrame, nFrameBytes, m_aSend + m_nHeaderRoom, nEncoded);
  DeliverFrame(false, m_aSend, m_nHeaderRoom + nEncoded, m_pFrameOutUser, m_nMainStream);
}

void CVoipTransport::DeliverFrame(bool bFromConferencer, uint8_t* pData, int nLength, void* pUser,
                                  int nStream) {
  if (!pUser || m_bStopping) return;
  if (bFromConferencer || m_bConferenceMode) {
    if (m_pConferenceFrameOut) m_pConferenceFrameOut(pUser, bFromConferencer ? nStream : m_nMainStream, pData, nLength);
    return;
  }
  if (m_pFrameOut) m_pFrameOut(pUser, pData, nLength);
}

void CVoipTransport::OnConferenceFrame(void* pEngine, void* pUser, int nStream, uint8_t* pData, int nLength) {
  static_cast<CVoipTransport*>(pEngine)->DeliverFrame(true, pData, nLength, pUser, nStream);
}

void CVoipTransport::OnSoundInsertionEnd(int nKind, uint32_t nCookie) {
  if (m_bInitialized) m_events.Post(nKind, nCookie);
}

// Receive path ------------------------------------------------------------

void CVoipTransport::WriteFrame(const uint8_t* pData, int nLength, uint16_t nSequence) {
  if (!m_bInitialized || m_bPaused || !IsCaptureRunning()) return;
  if (!IsAcceptedFrameLength(m_nCodec, nLength)) {
    const int nExpected = ExpectedFrameLength(m_nCodec);
    if (nExpected > 0)
      Log("CVoipTransport::WriteFrame - Invalid datasize [%d] received ignored, %d bytes expected", nLength,
          nExpected);
    else if (m_nCodec == eCodecG729)
      Log("CVoipTransport::WriteFrame - Invalid datasize [%d] received ignored, up to 20 bytes of G.729 frames "
          "expected",
          nLength);
    else
      Log("CVoipTransport::WriteFrame - Frame of unknown codec %d received ignored", m_nCodec);
    return;
  }
  int nDecoded = 0;
  if (m_bConferenceMode && m_bNarrowband) {
    int16_t* pNarrow = m_aConferenceWork;
    m_vocoder.Decode(pData, nLength, pNarrow, 320, nDecoded);
    int nUp = 0;
    if (nDecoded > 0) m_conferenceUp.Process(pNarrow, nDecoded / 2, m_aDecode, &nUp);
    nDecoded = nUp * 2;
  } else {
    m_vocoder.Decode(pData, nLength, m_aDecode, kDecodeBufferBytes, nDecoded);
  }
  char cKey = 0;
  if (nDecoded >= m_nFrameBytes && m_dtmf.Process(m_aDecode, &cKey)) m_events.Post(CCallbackEvents::eDtmfKey, uint8_t(cKey));
  m_jitterBuffer.Put(m_aDecode, nDecoded, nSequence, nLength);
  if (!m_bUseCoreAudio) {
    const uint32_t nDelay = m_speaker.GetPlayoutDelay();
    if (nDelay != m_nLastPlayoutDelay) {
      m_nLastPlayoutDelay = nDelay;
      m_jitterBuffer.SetMinimumBuffer(int(nDelay));
    }
  }
}

// Conference entry points -------------------------------------------------

void CVoipTransport::ReopenVocoder(int nCodec) {
  m_vocoder.Stop();
  m_nCodec = nCodec;
  m_bNarrowband = GetCodecSampleRate(nCodec) == 8000;
  m_vocoder.Init(nCodec, GetCodecSampleRate(nCodec) * 40 / 1000, false);
}

bool CVoipTransport::AddConferenceStream(void* pUser, int nCodec, int& nStream) {
  if (!m_bConferenceMode || !m_pConferencer) return false;
  CJitterBufferPlayout* pSpeaker = nullptr;
  bool bMain = false;
  if (!m_pConferencer->Add(nCodec, pUser, nStream, pSpeaker, bMain)) return false;
  if (bMain) m_nMainStream = nStream;
  return true;
}

void CVoipTransport::ActivateConferenceStream(int nStream) {
  if (!m_bConferenceMode || !m_pConferencer) return;
  if (nStream == m_nMainStream) {
    void* pUser = nullptr;
    int nCodec = 0;
    bool bMain = false;
    if (m_pConferencer->GetStreamInfo(nStream, pUser, nCodec, bMain)) {
      if (IsCaptureRunning()) {
        if (nCodec != m_nCodec) ReopenVocoder(nCodec);
        m_bNarrowband = GetCodecSampleRate(nCodec) == 8000;
        m_pFrameOutUser = pUser;
      } else {
        m_nCodec = nCodec;
        Start(nCodec, pUser);
      }
    }
  }
  m_pConferencer->Activate(nStream);
}

void CVoipTransport::RemoveConferenceStream(int nStream, void** ppUser) {
  if (!m_bConferenceMode || !m_pConferencer) return;
  if (nStream != m_nMainStream) {
    m_pConferencer->Remove(nStream, ppUser);
    return;
  }
  m_pFrameOutUser = nullptr;
  m_pConferencer->Remove(nStream, ppUser);
  int nPromoted = -1;
  if (m_pConferencer->FindActiveStream(nPromoted)) {
    m_pConferencer->MakeMain(nPromoted);
    TakeMainStream(nPromoted);
  } else {
    m_nMainStream = -1;
  }
}

void CVoipTransport::TakeMainStream(int nStream) {
  m_nMainStream = nStream;
  void* pUser = nullptr;
  int nCodec = 0;
  bool bMain = false;
  if (!m_pConferencer->GetStreamInfo(nStream, pUser, nCodec, bMain)) return;
  ReopenVocoder(nCodec);
  m_pFrameOutUser = pUser;
}

void CVoipTransport::WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t nSequence) {
  if (!m_bConferenceMode || !m_pConferencer) return;
  if (nStream == m_nMainStream)
    WriteFrame(pData, nLength, nSequence);
  else
    m_pConferencer->WriteFrame(nStream, pData, nLength, nSequence);
}

bool CVoipTransport::ChangeConferenceCodec(int nStream, int nCodec) {
  if (!m_bConferenceMode || !m_pConferencer) return false;
  void* pUser = nullptr;
  int nOldCodec = 0;
  bool bMain = false;
  if (!m_pConferencer->GetStreamInfo(nStream, pUser, nOldCodec, bMain)) return false;
  if (GetCodecSampleRate(nCodec) != GetCodecSampleRate(nOldCodec)) return false;
  if (nStream != m_nMainStream) return m_pConferencer->ChangeCodec(nStream, nCodec);
  m_vocoder.Stop();
  m_nCodec = nCodec;
  return m_vocoder.Init(nCodec, GetCodecSampleRate(nCodec) * 40 / 1000, false);
}

void CVoipTransport::GetConferenceStreamStatistics(int nStream, TConferenceStreamStatistics& statistics) {
  statistics = TConferenceStreamStatistics{};
  if (!m_bConferenceMode || !m_pConferencer) return;
  if (nStream == m_nMainStream) {
    TJitterStatistics jitter{};
    m_jitterBuffer.GetStatistics(jitter);
    statistics.nSpeakerBufferMs = uint32_t(m_jitterBuffer.BytesToMs(int(Playout()->GetBufferedBytes())));
    statistics.nDelayEstimateMs = jitter.nDelayEstimateMs;
    statistics.nFilteredDelayMs = jitter.nFilteredDelayMs;
    statistics.nLatePackets = jitter.nLate;
    statistics.nStretch = jitter.nStretch;
    statistics.nShrink = jitter.nShrink;
    statistics.nPlayoutDecisions = jitter.nPlayoutDecisions;
    statistics.nPacketsReceived = jitter.nReceived;
    statistics.nBytesReceived = jitter.nBytesReceived;
    statistics.nPacketsLost = jitter.nLost;
    statistics.nReceiveRate = jitter.nReceiveRate;
    statistics.nSilenceGaps = jitter.nSilenceGaps;
    statistics.nLinkQuality = jitter.nLinkQuality;
    return;
  }
  bool bMain = false;
  if (!m_pConferencer->GetStreamStatistics(nStream, statistics, bMain)) statistics = TConferenceStreamStatistics{};
}
