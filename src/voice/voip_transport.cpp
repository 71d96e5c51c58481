#include "voice/voip_transport.h"

#include <rpc.h>

#include <cstring>

#include "voice/devices/audio_api.h"

namespace {

CString WaveInName(int nDevice, bool& bFound) {
  WAVEINCAPSA caps = {};
  bFound = AudioApi().waveInGetDevCapsA(UINT(nDevice), &caps, sizeof(caps)) == MMSYSERR_NOERROR;
  return bFound ? CString(caps.szPname, int(strnlen(caps.szPname, sizeof(caps.szPname)))) : CString();
}

CString WaveOutName(int nDevice, bool& bFound) {
  WAVEOUTCAPSA caps = {};
  bFound = AudioApi().waveOutGetDevCapsA(UINT(nDevice), &caps, sizeof(caps)) == MMSYSERR_NOERROR;
  return bFound ? CString(caps.szPname, int(strnlen(caps.szPname, sizeof(caps.szPname)))) : CString();
}

}  // namespace

CVoipTransport::CVoipTransport(IConferencer* pConferencer)
    : CZelBase("VoiceEngine"),
      m_audio(AudioApi().pTicks),
      m_jitterBuffer(AudioApi().pTicks),
      m_pConferencer(pConferencer ? pConferencer : CreateConferencer()) {
  m_bUseCoreAudio = ::UsesCoreAudio();
  if (m_bUseCoreAudio) UuidCreate(&m_session);
}

CVoipTransport::~CVoipTransport() {
  Stop();
  Stop();
  m_events.Stop();
  m_vocoder.Stop();
}

CJitterBufferPlayout* CVoipTransport::Playout() {
  if (m_bUseCoreAudio) return &m_corePlay;
  return &m_speaker;
}

bool CVoipTransport::IsCaptureRunning() const {
  return m_bUseCoreAudio ? m_coreRecord.IsStarted() : m_microphone.IsSampling();
}

bool CVoipTransport::Init(CZelBase* pLog, CSyncObject* pFrameLock, const GUID* pSession, int nHeaderRoom,
                          int nOverhead, int nMicDevice, int nSpeakerDevice, void* pEventUser,
                          TFrameOutCallback pFrameOut, TConferenceFrameOutCallback pConferenceFrameOut,
                          TEventCallback pEventCallback, bool bMixerControl) {
  Stop();
  if (pSession) m_session = *pSession;
  if (pLog && pLog != this) SetParent(pLog);
  if (!m_events.Init(this, pFrameLock, pEventUser, pEventCallback)) return false;
  m_pLogSink = pLog;
  m_pFrameLock = pFrameLock;
  m_nHeaderRoom = nHeaderRoom;
  m_nOverhead = nOverhead;
  m_pFrameOut = pFrameOut;
  m_pConferenceFrameOut = pConferenceFrameOut;
  m_pEventCallback = pEventCallback;
  m_pEventUser = pEventUser;
  m_pFrameOutUser = nullptr;
  m_nMicDevice = nMicDevice;
  m_nSpeakerDevice = nSpeakerDevice;
  m_nLastPlayoutDelay = 0;
  m_bPaused = false;
  m_bMixerControl = bMixerControl;
  SetLogMillisecondStamps(true);
  SetTraceMillisecondStamps(true);
  MuteSpeaker(false);
  bool bFound = false;
  m_micName = WaveInName(nMicDevice, bFound);
  if (!bFound) {
    Log(SEVERITY_CRITICAL, "CVoipTransport::Init - Specified microphone devicenr %d not found", nMicDevice);
    return false;
  }
  m_speakerName = WaveOutName(nSpeakerDevice, bFound);
  if (!bFound) {
    Log(SEVERITY_CRITICAL, "CVoipTransport::Init - Specified speaker devicenr %d not found", nSpeakerDevice);
    return false;
  }
  if (m_bConferenceMode &&
      (!m_pConferencer || !m_pConferencer->Init(this, pFrameLock, this, &CVoipTransport::OnConferenceFrame, 3000,
                                                kConferenceRate, 320, nHeaderRoom))) {
    Log(SEVERITY_CRITICAL, "CVoipTransport::Init - Conferencer init failed");
    return false;
  }
  m_bInitialized = true;
  return true;
}

bool CVoipTransport::InitConference(CZelBase* pLog, CSyncObject* pFrameLock, const char* pszProfile,
                                    int nHeaderRoom, int nOverhead, int nMicDevice, int nSpeakerDevice,
                                    void* pEventUser, TConferenceFrameOutCallback pConferenceFrameOut,
                                    TEventCallback pEventCallback, bool bMixerControl) {
  if (pszProfile) SupplyConfiguration(pszProfile);
  m_bConferenceMode = true;
  m_bConferenceMode = Init(pLog, pFrameLock, nullptr, nHeaderRoom, nOverhead, nMicDevice, nSpeakerDevice, pEventUser,
                           nullptr, pConferenceFrameOut, pEventCallback, bMixerControl);
  return m_bConferenceMode;
}

bool CVoipTransport::Start(int nCodec, void* pFrameOutUser) {
  if (!m_bInitialized) return false;
  if (m_bStarted) return true;
  m_bStopping = false;
  int nVocoderFrameBytes = 0;
  m_pFrameOutUser = pFrameOutUser;
  m_nCodec = nCodec;
  if (m_bConferenceMode) {
    m_nEngineRate = kConferenceRate;
    m_nFrameBytes = 640;
    m_bNarrowband = GetCodecSampleRate(nCodec) == 8000;
    nVocoderFrameBytes = m_bNarrowband ? 320 : 640;
    if (!m_conferenceUp.Init(this, 8000, kConferenceRate)) {
      Log(SEVERITY_CRITICAL, "CVoipTransport::Start - Can not init conf upsampler");
      return false;
    }
    if (!m_conferenceDown.Init(this, kConferenceRate, 8000)) {
      m_conferenceUp.Close();
      Log(SEVERITY_CRITICAL, "CVoipTransport::Start - Can not init conf downsampler");
      return false;
    }
  } else {
    m_nEngineRate = GetCodecSampleRate(nCodec);
    m_nFrameBytes = m_nEngineRate * 2 * 20 / 1000;
    nVocoderFrameBytes = m_nFrameBytes;
  }
  m_devicePairKey.Format("%s-%s[%d]", m_speakerName.GetString(), m_micName.GetString(), m_nEngineRate);

  const char* pszFailure = nullptr;
  bool bCapture = false, bPlayout = false, bConferencer = false;
  if (!m_vocoder.Init(nCodec, nVocoderFrameBytes, false)) {
    pszFailure = "CVoipTransport::Start - Vocoder init failed";
  } else if (!m_audio.Init(this, m_nEngineRate, m_nFrameBytes, m_micName, m_devicePairKey, m_bMixerControl)) {
    pszFailure = "CVoipTransport::Start - Audio init failed";
  } else if (!m_jitterBuffer.Init(this, m_pFrameLock, Playout(), 0, m_nEngineRate, 16, m_nFrameBytes, 65,
                                  m_nOverhead)) {
    pszFailure = "CVoipTransport::Start - Jitterbuffer init failed";
  } else if (!m_dtmf.Init(this, m_nFrameBytes / 2, m_nEngineRate)) {
    pszFailure = "CVoipTransport::Start - Dtmfdetector init failed";
  } else {
    bPlayout = m_bUseCoreAudio
                   ? m_corePlay.Init(this, m_pFrameLock, m_pConferencer.get(), m_session, m_nFrameBytes,
                                     m_nEngineRate, 3000, m_speakerName)
                   : m_speaker.Init(this, m_pFrameLock, m_pConferencer.get(), m_nFrameBytes, m_nEngineRate, 3000,
                                    UINT(m_nSpeakerDevice), m_speakerName);
    if (!bPlayout) {
      pszFailure = "CVoipTransport::Start - Speaker init failed";
    } else {
      if (m_bUseCoreAudio) m_jitterBuffer.SetMinimumBuffer(int(m_corePlay.GetPlayoutDelay()));
      bCapture = InitCapture();
      if (!bCapture) {
        pszFailure = m_bUseCoreAudio ? "CVoipTransport::Start - WmMicrophone init failed"
                                     : "CVoipTransport::Start - Microphone init failed";
      } else if (!m_bConferenceMode && m_pConferencer) {
        bConferencer = m_pConferencer->Init(this, m_pFrameLock, this, &CVoipTransport::OnConferenceFrame, 3000,
                                            m_nEngineRate, m_nFrameBytes / 2, m_nHeaderRoom);
        if (!bConferencer) pszFailure = "CVoipTransport::Start - Conferencer init failed";
      }
    }
  }
  if (!pszFailure && !StartCapture()) pszFailure = "";
  if (pszFailure) {
    if (*pszFailure) Log("%s", pszFailure);
    // Everything set up so far goes again, as a stop after a start would.
    m_bStarted = true;
    Stop();
    return false;
  }
  m_bStarted = true;
  return true;
}

bool CVoipTransport::InitCapture() {
  if (m_bUseCoreAudio)
    return m_coreRecord.Init(this, m_pFrameLock, m_session, m_nFrameBytes, m_nEngineRate, m_micName, m_bMixerControl,
                             this);
  return m_microphone.Init(this, m_pFrameLock, m_nFrameBytes, m_nEngineRate, CMicrophone::kEngineBufferCount,
                           UINT(m_nMicDevice), m_bMixerControl);
}

bool CVoipTransport::StartCapture() {
  if (!m_bUseCoreAudio) return m_microphone.StartSampling();  // logs its own failure
  if (m_coreRecord.Start()) return true;
  Log("CVoipTransport::Start - start of mic failed");
  return false;
}

bool CVoipTransport::Stop() {
  if (m_bStarted) {
    // From here on no frame leaves the engine (the send path checks it).
    m_bStopping = true;
    m_bStarted = false;
    m_jitterBuffer.Stop();
    if (m_bUseCoreAudio) {
      m_coreRecord.Stop();
      m_corePlay.Stop();
    } else {
      m_microphone.Stop();
      m_speaker.Stop();
    }
    m_audio.Stop();
    m_vocoder.Stop();
    if (m_pConferencer) m_pConferencer->Stop();
    m_dtmf.Stop();
    m_audio.DumpEcDtd(false, "");
    m_audio.DumpEcPerform(false, "");
    m_audio.DumpEcStates(false, "");
    m_jitterBuffer.DumpPlayout(false, "");
    m_audio.DumpMicSpeaker(false, "");
    m_audio.GetEchoCanceler().DumpMicDetector(false, "");
    m_audio.GetEchoCanceler().DumpSpeakerDetector(false, "");
    if (m_bConferenceMode) {
      m_bConferenceMode = false;
      m_bNarrowband = false;
      m_conferenceUp.Close();
      m_conferenceDown.Close();
    }
    return true;
  }
  if (m_bInitialized) {
    m_bInitialized = false;
    if (m_bConferenceMode && m_pConferencer) m_pConferencer->Stop();
    return true;
  }
  return false;
}

bool CVoipTransport::ChangeCodec(int nCodec) {
  if (nCodec == m_nCodec) return true;
  const int nRate = GetCodecSampleRate(nCodec);
  if (nRate != GetCodecSampleRate(m_nCodec)) return false;
  m_vocoder.Stop();
  m_nCodec = nCodec;
  return m_vocoder.Init(nCodec, nRate * 40 / 1000, false);
}

bool CVoipTransport::ChangeDevice(int nMicDevice, int nSpeakerDevice) {
  if (!m_bInitialized) return false;
  bool bFound = false;
  const CString speakerName = WaveOutName(nSpeakerDevice, bFound);
  const CString micName = WaveInName(nMicDevice, bFound);
  const bool bSpeakerChanged = speakerName != m_speakerName || nSpeakerDevice != m_nSpeakerDevice;
  const bool bMicChanged = micName != m_micName || nMicDevice != m_nMicDevice;
  if (!bSpeakerChanged && !bMicChanged) return true;
  m_devicePairKey.Format("%s-%s[%d]", speakerName.GetString(), micName.GetString(), m_nEngineRate);
  if (!IsCaptureRunning()) {
    Stop();
    return Init(m_pLogSink, m_pFrameLock, nullptr, m_nHeaderRoom, m_nOverhead, nMicDevice, nSpeakerDevice,
                m_pEventUser, m_pFrameOut, m_pConferenceFrameOut, m_pEventCallback, m_bMixerControl);
  }
  if (bMicChanged) {
    if (m_bUseCoreAudio)
      m_coreRecord.Stop();
    else
      m_microphone.Stop();
  }
  m_audio.ChangeDevice(m_devicePairKey);
  if (!bMicChanged) {
    if (!m_bUseCoreAudio) m_microphone.Wake();
  } else {
    m_nMicDevice = nMicDevice;
    m_micName = micName;
    if (!InitCapture()) {
      Log("CVoipTransport::Start - Microphone init failed");
      Stop();
      return false;
    }
    if (!StartCapture()) {
      Stop();
      return false;
    }
  }
  if (bSpeakerChanged) {
    m_nSpeakerDevice = nSpeakerDevice;
    m_speakerName = speakerName;
    const bool bOk = m_bUseCoreAudio ? m_corePlay.ChangeDevice(speakerName) : m_speaker.ChangeDevice(UINT(nSpeakerDevice));
    if (!bOk) {
      Log("CVoipTransport::ChangeDevice - Speaker init failed");
      Stop();
      return false;
    }
  }
  return true;
}

void CVoipTransport::MuteMicrophone(bool bMute) {
  if (m_bUseCoreAudio)
    m_coreRecord.SetMute(bMute);
  else
    m_microphone.SetMute(bMute);
}

bool CVoipTransport::IsMicrophoneMuted() const {
  return m_bUseCoreAudio ? m_coreRecord.IsMuted() : m_microphone.IsMuted();
}

void CVoipTransport::MuteSpeaker(bool bMute) {
  if (m_bUseCoreAudio)
    m_corePlay.SetMute(bMute);
  else
    m_speaker.SetMute(bMute);
}

bool CVoipTransport::IsSpeakerMuted() const { return m_bUseCoreAudio ? m_corePlay.IsMuted() : m_speaker.IsMuted(); }

bool CVoipTransport::InsertSound(const uint8_t* pData, int nLength, const TWaveFormat* pFormat, bool bRepeat,
                                 uint32_t nCookie) {
  return m_bUseCoreAudio ? m_coreRecord.InsertSound(pData, nLength, pFormat, bRepeat, nCookie)
                         : m_microphone.InsertSound(pData, nLength, pFormat, bRepeat, nCookie);
}

void CVoipTransport::StopSoundInsertion() {
  if (m_bUseCoreAudio)
    m_coreRecord.StopSoundInsertion();
  else
    m_microphone.StopSoundInsertion();
}

void CVoipTransport::StartSilenceTicker() {
  m_bPaused = true;
  m_audio.StartSilenceTicker();
  m_jitterBuffer.ResetPlayout();
}

void CVoipTransport::StopSilenceTicker() {
  m_bPaused = false;
  m_jitterBuffer.ResetPlayout();
  m_audio.StopSilenceTicker();
}

void CVoipTransport::GetStatistics(TVoiceStatistics& statistics) {
  statistics = TVoiceStatistics{};
  TJitterStatistics jitter{};
  m_jitterBuffer.GetStatistics(jitter);
  statistics.nPacketsReceived = jitter.nReceived;
  statistics.nBytesReceived = jitter.nBytesReceived;
  statistics.nPacketsLost = jitter.nLost;
  const uint32_t nReceived = jitter.nReceived ? jitter.nReceived : 1;
  statistics.fLossPercentage = double(jitter.nLost) * 100.0 / double(nReceived + jitter.nLost);
  statistics.nReceiveRate = jitter.nReceiveRate;
  statistics.nFilteredDelayMs = jitter.nFilteredDelayMs;
  statistics.nDelayEstimateMs = jitter.nDelayEstimateMs;
  statistics.nLatePackets = jitter.nLate;
  if (jitter.nPlayoutDecisions) {
    statistics.fShrinkPercentage = double(jitter.nShrink) * 100.0 / double(jitter.nPlayoutDecisions);
    statistics.fStretchPercentage = double(jitter.nStretch) * 100.0 / double(jitter.nPlayoutDecisions);
  }
  statistics.nSilenceGaps = jitter.nSilenceGaps;
  statistics.nSpeakerBufferMs = uint32_t(m_jitterBuffer.BytesToMs(int(Playout()->GetBufferedBytes())));
  statistics.fEffectiveSampleRate = m_audio.GetEffectiveSampleRate();
  statistics.nLinkQuality = jitter.nLinkQuality;
}

// IAudioTransport ---------------------------------------------------------

uint32_t CVoipTransport::GetLastSpeakerPlayOutPosition(uint64_t nCaptureTime) {
  return m_bUseCoreAudio ? m_corePlay.GetLastSpeakerPlayOutPosition(nCaptureTime)
                         : m_speaker.GetPlayPosition(nCaptureTime);
}

uint32_t CVoipTransport::GetSpeakerStalledBytes() {
  return m_bUseCoreAudio ? 0 : uint32_t(m_speaker.GetWaveOut().GetStalledBytes());
}

uint32_t CVoipTransport::GetSpeakerStallPosition() {
  return m_bUseCoreAudio ? 0 : uint32_t(m_speaker.GetWaveOut().GetStallPosition());
}

uint32_t CVoipTransport::GetSpeakerPlayedOnFrom() {
  return m_bUseCoreAudio ? 0 : uint32_t(m_speaker.GetWaveOut().GetPlayedOnFrom());
}

bool CVoipTransport::GetMicClockRatio(double& fRatio) {
  if (!m_bUseCoreAudio) return m_microphone.GetClockRatio(fRatio);
  double fMeasured = 0.0, fNominal = 0.0;
  if (!m_coreRecord.GetClockRatio(fMeasured, fNominal) || fMeasured <= 0.0 || fNominal <= 0.0) return false;
  fRatio = fMeasured / fNominal;
  return true;
}

bool CVoipTransport::GetSpeakerClockRatio(double& fRatio) {
  if (!m_bUseCoreAudio) return m_speaker.GetClockRatio(fRatio);
  double fMeasured = 0.0, fNominal = 0.0;
  if (!m_corePlay.GetClockRatio(fMeasured, fNominal) || fMeasured <= 0.0 || fNominal <= 0.0) return false;
  fRatio = fMeasured / fNominal;
  return true;
}

const int16_t* CVoipTransport::GetLastSpeakerFrame(uint32_t nPosition, bool* pBeyond, bool* pUnderrunEnded) {
  return m_bUseCoreAudio ? m_corePlay.GetLastSpeakerFrame(nPosition, pBeyond, pUnderrunEnded)
                         : m_speaker.GetLastSpeakerFrame(nPosition, pBeyond, pUnderrunEnded);
}

const int16_t* CVoipTransport::GetLastSpeakerFrameMix(uint32_t nPosition, bool* pBeyond, bool* pUnderrunEnded) {
  return m_bUseCoreAudio ? m_corePlay.GetLastSpeakerFrameMix(nPosition, pBeyond, pUnderrunEnded)
                         : m_speaker.GetLastSpeakerFrameMix(nPosition, pBeyond, pUnderrunEnded);
}

bool CVoipTransport::SpeakerWasGivenUpTo(uint32_t nPosition) {
  return m_bUseCoreAudio ? m_corePlay.WasGivenUpTo(nPosition) : m_speaker.WasGivenUpTo(nPosition);
}

void CVoipTransport::SetMicVolume(uint16_t nVolume) {
  if (m_bUseCoreAudio)
    m_coreRecord.SetVolume(nVolume);
  else
    m_microphone.SetLevel(nVolume);
}

void CVoipTransport::SetMicBoost(bool bOn) {
  if (!m_bUseCoreAudio) m_microphone.SetBoost(bOn);
}

bool CVoipTransport::MicHasBoost() { return !m_bUseCoreAudio && m_microphone.HasBoost(); }

void CVoipTransport::WriteReceivedFrame(const int16_t* pSamples, int nBytes, uint16_t nSequence, int nPayloadLength) {
  m_jitterBuffer.Put(pSamples, nBytes, nSequence, nPayloadLength);
}
