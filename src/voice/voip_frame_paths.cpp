// The engine's two frame paths: a captured frame out to the owner (send),
// a received codec frame into the jitter buffer (receive), and the
// conference entry points that steer frames between the engine's own path
// and the conferencer.
#include <cstring>

#include "dsp/core/memory.h"
#include "voice/frame_lengths.h"
#include "voice/voip_transport.h"

// Send path ---------------------------------------------------------------

void CVoipTransport::OnMicFrame(int16_t* pSamples, int nBytes, uint32_t nTimeLow, uint32_t nTimeHigh,
                                bool bReplaced) {
  if (m_bStopping) return;
  m_audio.ProcessFrame(pSamples, nBytes, nTimeLow, nTimeHigh, bReplaced);
}

void CVoipTransport::OnMicFramesSkipped(int nFrames) {
  if (!m_bStopping) m_audio.MicrophoneFramesSkipped(nFrames);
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
  if (!CheckReceivedFrameLength(this, "CVoipTransport::WriteFrame", m_nCodec, nLength)) return;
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
    m_jitterBuffer.GetStreamStatistics(int(Playout()->GetBufferedBytes()), statistics);
    return;
  }
  bool bMain = false;
  if (!m_pConferencer->GetStreamStatistics(nStream, statistics, bMain)) statistics = TConferenceStreamStatistics{};
}
