#include "voice/dsp/audio_computation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/zelbase.h"
#include "dsp/core/conversion.h"
#include "dsp/core/float_vector.h"
#include "dsp/core/memory.h"
#include "voice/audio_transport.h"
#include "voice/calibration_profile.h"
#include "voice/conference_mixing.h"
#include "voice/dsp/tap_peak.h"

namespace {

static_assert(CTakeBackCheck::kMostWaiting <= CStatFdaf::kHeldSets, "a set of held taps for each waiting take-back");

// Where the reader puts the echo within the canceller's 128 ms filter once
// it lies outside kEchoLagLowMs .. kEchoLagHighMs, and the most it reads
// ahead of the device's reported position for it (the test bench's sound
// server reports its position 70-100 ms behind its output) or behind it
// (a loaded one hands the microphone's buffers on 120-190 ms after their
// sound). The limit behind lies beyond the estimator's reach, so that a
// second move may follow a first, and well within the seconds of sound the
// speaker keeps for the reader. An echo left near the reference's start
// has no room for a fall of the speaker's reported position that its sound
// never made (taken back as a stall, it moves the echo as much nearer):
// kept 12 ms or more in, a fall of 10-20 ms (one or two of a sound
// server's periods) leaves it inside the filter, which finds it again.
constexpr double kEchoLagLowMs = 12.0;
constexpr double kEchoLagHighMs = 64.0;
constexpr double kEchoLagTargetMs = 24.0;
constexpr double kMaxReaderLeadMs = 120.0;
constexpr double kMaxReaderBehindMs = 400.0;
constexpr int kLeadBeyondFrames = 10;
constexpr int kLeadBeyondWeight = 4;
// After the speaker ran dry and the readers started again, its sound is
// thin until the writes have refilled it: a lead dropped this soon after
// is not refused for good.
constexpr int kLeadSettleFrames = 50;

int16_t StateCode(int nState) {
  switch (nState) {
    case eTalkSilence: return -20000;
    case eTalkNearEnd: return -10000;
    case eTalkFarEnd: return 10000;
    default: return 20000;
  }
}

bool StartsWithNoCase(const char* pszText, const char* pszPrefix, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char a = pszText[i], b = pszPrefix[i];
    if (!a) return false;
    if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return false;
  }
  return true;
}

}  // namespace

void CSoftLimiter::Set(float fKnee16, float fCeiling16) {
  fKnee = fKnee16 / 32768.0f;
  fCeiling = fCeiling16 / 32768.0f;
  fSlope = (fCeiling16 - fKnee16) / (32768.0f - fKnee16);
}

void CSoftLimiter::Apply(float* p, int n) const {
  for (int i = 0; i < n; ++i) {
    const float x = p[i];
    if (x < fKnee && x > -fKnee) continue;
    if (x >= 1.0f || x <= -1.0f)
      p[i] = x > 0.0f ? fCeiling : -fCeiling;
    else if (x > 0.0f)
      p[i] = fKnee + fSlope * (x - fKnee);
    else
      p[i] = (x + fKnee) * fSlope - fKnee;
  }
}

void CMixerAgc::Init(IAudioTransport* pTransport, CCalibrationProfile* pProfile, bool bBoostAvailable,
                     const CString& key, float fOverloadDb) {
  m_pTransport = pTransport;
  m_pProfile = pProfile;
  m_bBoostAvailable = bBoostAvailable;
  m_key = key;
  m_fOverloadDb = fOverloadDb;
  m_nState = eRaising;
  m_nFramesLowered = 0;
  m_nVolume = 45000;
  m_bBoost = false;
  Zel::Tables::TDeviceCalibration record{};
  if (m_pProfile && m_pProfile->m_devices.Find(key, record)) {
    m_nVolume = record.m_nMicGain;
    m_bBoost = record.m_bBoostEnabled;
  }
  if (m_nVolume < m_nMinVolume) m_nVolume = m_nMinVolume;
  if (m_nVolume > m_nMaxVolume) m_nVolume = m_nMaxVolume;
  m_nLastVolume = uint16_t(m_nVolume);
  m_bInitialized = true;
}

void CMixerAgc::Close() {
  if (!m_bInitialized) return;
  m_bInitialized = false;
  if (!m_pProfile) return;
  Zel::Tables::TDeviceCalibration record = m_pProfile->GetDevice(m_key);
  record.m_nMicGain = m_nLastVolume;
  record.m_bBoostEnabled = m_bBoost;
  m_pProfile->StoreDevice(m_key, record);
}

// Adds a step; below the minimum the boost goes off (at full volume) when
// it was on, above the maximum it goes on (at the boost volume) when off.
void CMixerAgc::Step(int nDelta, uint16_t& nVolume, bool& bBoost) {
  m_nVolume += nDelta;
  if (m_nVolume < m_nMinVolume) {
    m_nVolume = m_nMinVolume;
    if (m_bBoostAvailable && m_bBoost) {
      m_bBoost = false;
      m_nVolume = m_nMaxVolume;
    }
  } else if (m_nVolume > m_nMaxVolume) {
    m_nVolume = m_nMaxVolume;
    if (m_bBoostAvailable && !m_bBoost) {
      m_bBoost = true;
      m_nVolume = m_nBoostVolume;
    }
  }
  nVolume = uint16_t(m_nVolume);
  bBoost = m_bBoost;
}

bool CMixerAgc::Process(float fLevelDb, uint16_t& nVolume, bool& bBoost) {
  m_nVolume = nVolume;
  m_bBoost = bBoost;
  bool bChanged = false;
  const bool bOverload = fLevelDb > m_fOverloadDb;
  if (bOverload) {
    Step(m_nLowerStep, nVolume, bBoost);
    bChanged = true;
  }
  if ((m_nState == eRaising || m_nState == eLowered) && bOverload) {
    Step(m_nFastLowerStep, nVolume, bBoost);
    m_nState = eLowered;
    m_nFramesLowered = 0;
    m_nLastVolume = uint16_t(m_nVolume);
  } else if (m_nState == eRaising) {
    if (fLevelDb < m_fTargetDb && fLevelDb > -45.0f) {
      Step(int((m_fTargetDb - fLevelDb) / 5.0f) * m_nRaiseStep, nVolume, bBoost);
      m_nLastVolume = uint16_t(m_nVolume);
      bChanged = true;
    }
  } else if (m_nState == eLowered) {
    if (++m_nFramesLowered > 150) m_nState = eSettled;
  }
  nVolume = uint16_t(m_nVolume);
  bBoost = m_bBoost;
  return bChanged;
}

CAudioComputation::~CAudioComputation() {
  Stop();
  FreeBuffers();
}

void CAudioComputation::FreeBuffers() {
  ippsFree(m_fsTracebuffer);
  ippsFree(m_fMicSignal);
  ippsFree(m_fSpeakerSignal);
  ippsFree(m_fErrorSignal);
  ippsFree(m_phsConfMixBuffer);
  ippsFree(m_pCaptured);
  ippsFree(m_pConversationA);
  ippsFree(m_pConversationB);
  m_fsTracebuffer = m_phsConfMixBuffer = m_pCaptured = nullptr;
  m_fMicSignal = m_fSpeakerSignal = m_fErrorSignal = m_pConversationA = m_pConversationB = nullptr;
}

bool CAudioComputation::Init(IAudioTransport* pTransport, int nSampleRate, int nFrameBytes,
                             const char* pszMicDeviceName, const CString& deviceKey, bool bVadAndAgc) {
  Stop();
  FreeBuffers();
  m_pTransport = pTransport;
  CZelBase* pLog = pTransport ? pTransport->GetLog() : nullptr;
  m_nFrameBytes = nFrameBytes;
  m_nFrame = nFrameBytes / 2;
  m_deviceKey = deviceKey;
  m_bVadAndAgc = bVadAndAgc;
  m_bSilenceTicker = false;
  const int N = m_nFrame;
  const char* pszMissing = nullptr;
  if (!(m_fsTracebuffer = ippsMalloc_16s(N))) pszMissing = "m_fsTracebuffer";
  else if (!(m_fMicSignal = ippsMalloc_32f(N))) pszMissing = "m_fMicSignal";
  else if (!(m_fSpeakerSignal = ippsMalloc_32f(N))) pszMissing = "m_fSpeakerSignal";
  else if (!(m_fErrorSignal = ippsMalloc_32f(N))) pszMissing = "m_fErrorSignal";
  else if (!(m_phsConfMixBuffer = ippsMalloc_16s(N)) || !(m_pCaptured = ippsMalloc_16s(N)))
    pszMissing = "m_phsConfMixBuffer";
  if (pszMissing) {
    if (pLog) pLog->Log(SEVERITY_CRITICAL, "CVoipTransport::CAudioComputation::Init - Not enough memory for %s", pszMissing);
    FreeBuffers();
    return false;
  }
  const char* pszFailure = nullptr;
  if (!m_dcFilter.Init(nSampleRate, N))
    pszFailure = "CVoipTransport::CAudioComputation::Init - Could not init DC-filter, probably not enough memory";
  else if (!m_reader.Init(N))
    pszFailure = "CVoipTransport::CAudioComputation::Init - Can not init the Resampler, probably not enough memory";
  else if (!m_mixReader.Init(N))
    pszFailure = "CVoipTransport::CAudioComputation::Init - Can not init the MixResampler, probably not enough memory";
  else if (!m_echo.Init(pLog, nSampleRate, N))
    pszFailure = "CVoipTransport::CAudioComputation::Init - Can not init the EchoCanceler, probably not enough memory";
  else if (bVadAndAgc && !m_micVad.Init(pLog, nSampleRate, N))
    pszFailure = "CVoipTransport::CAudioComputation::Init - Can not init VAD, probably not enough memory";
  if (pszFailure) {
    if (pLog) pLog->Log(SEVERITY_CRITICAL, "%s", pszFailure);
    m_echo.Close();
    m_mixReader.Close();
    m_reader.Close();
    m_dcFilter.Free();
    FreeBuffers();
    return false;
  }
  m_tapClock.Init(m_echo.GetFilter().GetBlockLength() / 2 + 1, m_nFrame);
  if (bVadAndAgc) {
    const bool bSantaCruz = pszMicDeviceName && StartsWithNoCase(pszMicDeviceName, "santa cruz(tm)", 14);
    m_agc.Init(pTransport, &pTransport->GetCalibrationProfile(), pTransport->MicHasBoost(), deviceKey,
               bSantaCruz ? -6.0f : -4.0f);
  }
  m_limiter.Set(27700.0f, 28400.0f);
  m_nSampleRate = nSampleRate;
  const TWaveFormat stereo = StereoFormat();
  m_dumpMicSpeaker.Rearm(stereo);
  m_dumpEcPerform.Rearm(stereo);
  m_dumpEcStates.Rearm(stereo);
  m_dumpEcDtd.Rearm(stereo);
  m_bFirstFrame = true;
  m_nFrameCounter = 0;
  m_bNearEndSeen = false;
  m_echoDelay.Init(nSampleRate, m_nFrame);
  m_nLead = m_nLeadRefused = m_nLeadBeyond = m_nLeadSettle = 0;
  m_takeBackCheck.Init(nSampleRate, m_nFrame);
  m_takeBackCheck.Forget();
  m_nHeldOutputFrames = 0;
  m_fMicPeakMax = m_fMicPowerMax = m_fSpeakerPeakMax = m_fSpeakerPowerMax = -100.0f;
  InitResamplingFromProfile();
  return true;
}

void CAudioComputation::InitResamplingFromProfile() {
  const Zel::Tables::TDeviceCalibration record = m_pTransport->GetCalibrationProfile().GetDevice(m_deviceKey);
  CResamplingControl::Init(m_pTransport->GetLog(), m_nFrame, record.m_fCorrection, record.m_iFrames,
                           m_pTransport->UsesFineDriftThreshold());
}

void CAudioComputation::Stop() {
  if (m_nSampleRate == 0) return;
  m_echo.Close();
  if (m_bVadAndAgc) {
    m_micVad.Close();
    m_agc.Close();
  }
  m_dcFilter.Free();
  m_reader.Close();
  m_mixReader.Close();
  m_fMicPeakMax = m_fSpeakerPeakMax = -100.0f;
  StopRecordingToFile();
  StopConversationRecording();
  m_nSampleRate = 0;
  CResamplingControl::Stop();
  FreeBuffers();
}

void CAudioComputation::ChangeDevice(const CString& deviceKey) {
  CResamplingControl::Stop();
  m_deviceKey = deviceKey;
  m_bFirstFrame = true;
  m_echo.ResetFilter();
  if (m_pTransport) InitResamplingFromProfile();
}

// The device's reported position, with the reader's lead on it.
uint32_t CAudioComputation::GetPlayOutPosition(uint64_t nCaptureTime) {
  const uint32_t nDevice = m_pTransport->GetLastSpeakerPlayOutPosition(nCaptureTime);
  return nDevice == 0 ? 0 : nDevice + uint32_t(2 * m_nLead);
}

uint32_t CAudioComputation::GetCheckedPosition(uint32_t nReader, uint64_t nCaptureTime) {
  // Around a stall neither the device's position nor the lock's line
  // tells where the speaker plays: the reader is left where it is.
  if (m_bAroundStall) {
    m_bCheckedOnLine = true;
    return nReader;
  }
  double fLag = 0.0;
  m_bCheckedOnLine = m_lock.GetLineLag(fLag);
  if (!m_bCheckedOnLine) return GetPlayOutPosition(nCaptureTime);
  return nReader + uint32_t(2 * int32_t(std::lround(fLag)));
}

bool CAudioComputation::GetMicrophoneRate(double& fRate) { return m_pTransport->GetMicClockRatio(fRate); }
bool CAudioComputation::GetSpeakerRate(double& fRate) { return m_pTransport->GetSpeakerClockRatio(fRate); }

// The filter's taps move by the samples the read position moved, read at
// the lock's ratio.
void CAudioComputation::OnPositionMoved(int nDifference, bool bResetDrift) {
  if (!m_bEchoCancellation) return;
  if (bResetDrift) m_echo.ResetDrift();
  m_echo.ShiftFilter(double(nDifference / 2) / m_lock.GetRatio());
}

bool CAudioComputation::TakeBackStall(uint32_t nBytes, uint32_t nStallAt, bool bCounted) {
  // What the speaker played may have stood some milliseconds longer or
  // shorter than its position showed (a loaded sound server): after a
  // stall this long the canceller looks for the echo's move in the sound.
  constexpr int kEchoMayMoveMs = 15;
  if (m_bEchoCancellation && int(nBytes / 2) >= m_nSampleRate * kEchoMayMoveMs / 1000)
    m_echo.FindEchoMove(0, bCounted);
  // A stall is known only once the device plays again, some frames after
  // it began. If the reader was put at the device's position after the
  // device had stood still there, that position holds the stall already:
  // taking it back again would leave the reader a whole stall behind the
  // echo, and the lock would learn the jump as a clock running fast.
  if (PlacedAfterStall(nStallAt)) return false;
  const double r = m_lock.GetRatio();
  const int nUnplayed = int(nBytes / 2);               // samples of the stream
  const int nLost = int(double(nUnplayed) / r + 0.5);  // of play time
  const int nAgo = StallAgo(nStallAt);
  if (m_bEchoCancellation && nAgo > 0) m_echo.InsertSilence(nAgo, nLost);
  SetSpeakerPosition(m_nSpeakerPosition - uint32_t(2 * nUnplayed));
  m_nLockHold = 3;
  return true;
}

void CAudioComputation::GiveBackStall(uint32_t nBytes, uint32_t nStallAt) {
  if (PlacedAfterStall(nStallAt)) return;
  const double r = m_lock.GetRatio();
  const int nPlayed = int(nBytes / 2);
  const int nAgo = StallAgo(nStallAt);
  if (m_bEchoCancellation && nAgo > 0) m_echo.RemoveSamples(nAgo, int(double(nPlayed) / r + 0.5));
  SetSpeakerPosition(m_nSpeakerPosition + uint32_t(2 * nPlayed));
  m_nLockHold = 3;
}

bool CAudioComputation::PlacedAfterStall(uint32_t nStallAt) const {
  return m_bPlaced && nStallAt != 0 && int32_t(m_nPlacedAt - nStallAt) >= 0;
}

int CAudioComputation::StallAgo(uint32_t nStallAt) const {
  if (nStallAt == 0) return 0;
  // The newest sample of the canceller's history: the reader's next
  // sample lies a frame behind its position, and the reference reader's
  // newest output lags that by its delay.
  const double fNewest =
      double(int32_t(m_nSpeakerPosition - nStallAt)) / 2.0 - double(m_nFrame) - m_mixReader.GetLag();
  return fNewest > 0.0 ? int(fNewest / m_lock.GetRatio() + 0.5) + 1 : 0;
}

void CAudioComputation::MicrophoneFramesSkipped(int nFrames) {
  // The reader moves a frame for every microphone frame, so it is now
  // behind the speaker by the frames left out while the echo path is
  // unchanged: it is put at the device's position again for the next
  // frames, as after an underrun.
  if (CZelBase* pLog = m_pTransport ? m_pTransport->GetLog() : nullptr)
    pLog->Log("Microphone skipped %d frames (position read again)", nFrames);
  m_nFrameCounter = 0;
}

void CAudioComputation::DropLead() {
  // What the reader would read has not been written to the speaker yet, so
  // what the microphone heard first was not an echo of it: the speaker
  // plays what the microphone sent, later (a far end or a loop returning
  // it). The reader goes back to the device's position.
  // Right after the speaker ran dry, it was only short of sound: a later
  // agreed estimate may set the lead again.
  const bool bRefused = m_nLeadSettle == 0;
  if (CZelBase* pLog = m_pTransport->GetLog())
    pLog->Log("The reader's lead of %d samples runs beyond the speaker's sound: dropped%s", m_nLead,
              bRefused ? "" : " (the speaker has just played again: not refused)");
  if (bRefused) m_nLeadRefused = m_nLead;
  m_nLeadBeyond = 0;
  MoveLead(0, false);
}

void CAudioComputation::MoveLead(int nLead, bool bKeepFilter) {
  const int nMove = nLead - m_nLead;
  // The filter first: the reader fills in what its shift skips.
  if (!bKeepFilter || !m_echo.ShiftFilter(double(nMove) / m_lock.GetRatio())) m_echo.ResetAdaptiveFilter();
  SetSpeakerPosition(m_nSpeakerPosition + uint32_t(2 * nMove));
  m_nLead = nLead;
  m_echoDelay.Reset();
  // Where the echo lay at a take-back that waits is no longer where the
  // reader puts it.
  m_takeBackCheck.Forget();
}

void CAudioComputation::UndoTakeBack(const CTakeBackCheck::TUndo& undo) {
  // The reader and the device's reported position (with the lead) move
  // together, so the lock's distance between them stays. The filter
  // first: the reader fills in what its shift skips.
  m_echo.UndoTakeBack(undo);
  SetSpeakerPosition(m_nSpeakerPosition + uint32_t(2 * undo.nSamples));
  m_nLead += undo.nSamples;
  // What the estimator holds was read as the take-back left the reference.
  m_echoDelay.Reset();
  m_nUncountedBytes -= std::min(m_nUncountedBytes, 2u * uint32_t(undo.nSamples));
  if (CZelBase* pLog = m_pTransport->GetLog())
    pLog->Log("The echo moved with the stall taken back: %d samples of it given back (a lead of %.0f ms on "
              "the device)",
              undo.nSamples, double(m_nLead) * 1000.0 / m_nSampleRate);
}

void CAudioComputation::CompareTakeBacks(double r, int nConsumed) {
  int anMove[CStatFdaf::kHeldSets] = {};
  int anOffered[CStatFdaf::kHeldSets] = {};
  bool abWants[CStatFdaf::kHeldSets] = {};
  bool abOffers[CStatFdaf::kHeldSets] = {};
  int nAhead = 0;
  for (int nSet = 0; nSet < CStatFdaf::kHeldSets; ++nSet) {
    abWants[nSet] = m_takeBackCheck.WantsComparison(nSet, anMove[nSet]);
    if (abWants[nSet]) nAhead = std::max(nAhead, -anMove[nSet]);
    // A take-back as long as the filter's block leaves nothing of the
    // history to run the held taps over.
    abOffers[nSet] = m_takeBackCheck.OffersHeldOutput(nSet, anOffered[nSet]) &&
                     anOffered[nSet] < m_echo.GetFilter().GetBlockLength();
    if (abOffers[nSet]) nAhead = std::max(nAhead, anOffered[nSet]);
  }
  // A take-back longer than the speaker was given ahead leaves the others
  // what could be read.
  const int nRead = nAhead > 0 ? ReadAhead(nAhead, r, nConsumed) : 0;
  for (int nSet = 0; nSet < CStatFdaf::kHeldSets; ++nSet) {
    if (abWants[nSet])
      m_echo.CompareHeldTaps(nSet, anMove[nSet],
                             anMove[nSet] < 0 && -anMove[nSet] <= nRead ? m_ahead.data() : nullptr);
    if (abOffers[nSet] && anOffered[nSet] <= nRead) m_echo.OfferHeldOutput(nSet, anOffered[nSet], m_ahead.data());
  }
}

void CAudioComputation::CountHeldOutput() {
  if (m_echo.GetHeldOutputSet() >= 0) ++m_nHeldOutputFrames;
  if (m_takeBackCheck.IsWaiting() || m_nHeldOutputFrames == 0) return;
  if (CZelBase* pLog = m_pTransport->GetLog())
    pLog->Log("The taps held at the take-backs cancelled %d frames over the reference read ahead",
              m_nHeldOutputFrames);
  m_nHeldOutputFrames = 0;
}

template <typename TTake>
void CAudioComputation::WalkStream(uint32_t nPosition, TTake take) {
  for (;;) {
    bool bBeyond = false, bUnderrun = false;
    const int16_t* pSource = m_pTransport->GetLastSpeakerFrameMix(nPosition, &bBeyond, &bUnderrun);
    if (bUnderrun) m_bAheadUnderrun = true;
    if (bBeyond) return;
    const int nNext = take(pSource);
    if (nNext < 0) return;
    nPosition += uint32_t(2 * nNext);
  }
}

int CAudioComputation::ReadAhead(int nAhead, double r, int nConsumed) {
  // The samples after the reader's were written to the speaker before
  // the take-back moved the reader back over them; past what was written
  // the reader would stand, and it reads no further.
  m_aheadReader = m_mixReader;
  m_ahead.clear();
  WalkStream(m_nSpeakerPosition + uint32_t(2 * nConsumed), [&](const int16_t* pSource) {
    const int nNeeded = m_aheadReader.Needed(r);
    const int16_t* pRead = m_aheadReader.Read(r, pSource);
    for (int i = 0; i < m_nFrame; ++i) m_ahead.push_back(float(pRead[i]) / 32768.0f);
    return int(m_ahead.size()) < nAhead ? nNeeded : -1;
  });
  return int(m_ahead.size());
}

void CAudioComputation::LogJudged(const CTakeBackCheck::TJudged& judged) {
  CZelBase* pLog = m_pTransport->GetLog();
  if (!pLog) return;
  static const char* const apszJudged[] = {"real, kept", "false, to be given back", "undecided",
                                           "ended undecided"};
  const double fSamples = double(std::max(judged.nCompared, 1)) * m_nFrame;
  auto Db = [&](double fEnergy) { return fEnergy > 0.0 ? 10.0 * std::log10(fEnergy / fSamples) : -100.0; };
  pLog->Log("Take-back of %d samples (echo at %d, set %d) compared over %d far-end frames in %d: the held taps "
            "leave %.1f dB where it put the echo, %.1f dB where it did not, of a microphone at %.1f dB: %s",
            judged.nSamples, judged.nEchoAt, judged.nSet, judged.nCompared, judged.nFrames, Db(judged.fAsTaken),
            Db(judged.fAsNot), Db(judged.fMic), apszJudged[int(judged.judged)]);
}

int CAudioComputation::StrongestTap(double& fShare) {
  std::vector<float>& taps = m_taps;
  taps.resize(size_t(m_echo.GetFilter().GetBlockLength() / 2));
  int nTaps = 0;
  m_echo.GetEchoFilter(taps.data(), int(taps.size()), &nTaps);
  const TTapPeak peak = StrongestTapOf(taps.data(), nTaps);
  fShare = peak.fShare;
  return peak.nAt;
}

double CAudioComputation::LockReader(uint64_t nCaptureTime) {
  if (m_nSpeakerPosition < uint32_t(10 * m_nFrameBytes) || m_nFrameCounter < 10) {
    PlaceAtDevice(GetPlayOutPosition(nCaptureTime));
    m_lock.Restart();
    return m_lock.Hold();
  }
  // Around a stall the device's position jumps back as the reader is told
  // of it; the two may be seen a frame apart.
  if (m_nLockHold > 0) {
    --m_nLockHold;
    return m_lock.Hold();
  }
  // Standing in a stall, the device's position is no point of its clock.
  if (m_nStallOpen > 0) return m_lock.Hold();
  const uint32_t nDevice = GetPlayOutPosition(nCaptureTime);
  if (nDevice == 0) return m_lock.Hold();
  const double fRead = m_lock.Update(double(int32_t(nDevice - m_nSpeakerPosition)) / 2.0);
  // A device that counts none of its stalls: a step of its positions below
  // the lock's line is a stall, taken back as a counted one would be (the
  // reader goes back, silence into the canceller's history where the
  // device stood, as its positions on either side tell).
  double fStep = 0.0;
  double fBelow = 0.0;
  if (m_lock.WasOnLine()) {
    m_nOnLineDevice = nDevice;
    m_nBelowKept = 0;
  } else if (m_lock.WasBelow(fBelow) && m_nBelowKept < kBelowKept) {
    m_anBelowDevice[m_nBelowKept] = nDevice;
    m_afBelow[m_nBelowKept++] = fBelow;
  }
  if (!m_pTransport->TracksSpeakerStalls() && m_lock.TakeStep(fStep)) {
    const uint32_t nStallAt = UncountedStallAt(fStep);
    const uint32_t nBytes = 2u * uint32_t(fStep + 0.5);
    if (TakeBackStall(nBytes, nStallAt, false) && m_bEchoCancellation) {
      const int nSamples = int(nBytes / 2);
      const TTapPeak peak = m_echo.TapsForUndo(nSamples);
      if (m_takeBackCheck.TookBack(nSamples, peak.nAt, peak.fShare, m_echo.GetEchoMovesFollowed()))
        m_echo.HoldTapsForUndo(m_takeBackCheck.NewestSet(), nSamples);
      m_echo.ForgetGoodTaps();
    }
    // Sized from the positions alone, to within their scatter: the echo
    // may have moved under the filter by that much.
    if (m_bEchoCancellation) m_echo.Reconverge();
    m_nUncountedAt = nStallAt;
    m_nUncountedBytes = nBytes;
    m_nBelowKept = 0;
    if (CZelBase* pLog = m_pTransport->GetLog()) pLog->Log("Speaker stood still %.0f samples uncounted: taken back", fStep);
  }
  double fRise = 0.0;
  if (!m_pTransport->TracksSpeakerStalls() && m_lock.TakeRise(fRise)) {
    const uint32_t nBytes = std::min(2u * uint32_t(fRise + 0.5), m_nUncountedBytes);
    GiveBackStall(nBytes, m_nUncountedAt);
    m_takeBackCheck.GaveBack(int(nBytes / 2));
    if (m_bEchoCancellation) m_echo.Reconverge();
    m_nUncountedBytes = 0;
    if (CZelBase* pLog = m_pTransport->GetLog())
      pLog->Log("Speaker positions came back up %.0f samples: the stall taken back is given back", fRise);
  }
  return fRead;
}

uint32_t CAudioComputation::UncountedStallAt(double fStep) const {
  // A position less than the whole step below the line was read while the
  // device stood: it stood there. Where every position below came after
  // the stall, it began somewhere between the last one on the line and the
  // first below it (as far on as the device played in between, less the
  // stall): the middle of that.
  for (int i = 0; i < m_nBelowKept; ++i)
    if (m_afBelow[i] < fStep - m_lock.StepLimit()) return m_anBelowDevice[i];
  if (m_nBelowKept == 0 || m_nOnLineDevice == 0) return m_nOnLineDevice;
  return m_nOnLineDevice + (uint32_t(int32_t(m_anBelowDevice[0] - m_nOnLineDevice) / 4) * 2);
}

void CAudioComputation::SetSpeakerPosition(uint32_t nPosition) {
  const int nMoved = int(int32_t(nPosition - m_nSpeakerPosition)) / 2;
  // Back: the reader reads that stream again. Forward: it goes on from
  // the new position, having read what it skipped where the canceller's
  // filter moved with it.
  if (nMoved > 0) ReadSkipped(nMoved);
  m_nSpeakerPosition = nPosition;
  if (nMoved < 0) m_mixReader.MoveBack(-nMoved);
}

void CAudioComputation::ReadSkipped(int nStream) {
  // The speaker played the stream the reader skips (as far as it was
  // given it), and the canceller's history has silence for it where the
  // filter moved forward with the reader: learning over that silence, the
  // filter took the echo it heard there for one the far end never had.
  // Where the filter did not move, the reader goes on from the new
  // position.
  const int nGap = m_bEchoCancellation ? m_echo.GetFilter().GetSkipped() : 0;
  if (nGap == 0 || nStream > m_mixReader.MostSkipped()) return;
  m_skipped.assign(size_t(nStream), 0);
  int nKnown = 0;
  // Within a frame the reader has read the frame's stream already.
  WalkStream(m_nSpeakerPosition + uint32_t(2 * m_nConsumed), [&](const int16_t* pSource) {
    const int n = std::min(m_nFrame, nStream - nKnown);
    memcpy(m_skipped.data() + nKnown, pSource, size_t(n) * 2);
    nKnown += n;
    return nKnown < nStream ? n : -1;
  });
  m_gap.assign(size_t(nGap), 0);
  m_gapSignal.resize(size_t(nGap));
  const int nFilled = m_mixReader.SkipForward(m_skipped.data(), nStream, nKnown, m_lock.GetRatio(), m_gap.data(), nGap);
  if (nFilled <= 0) return;
  ippsConvert_16s32f(m_gap.data(), m_gapSignal.data(), nFilled);
  ippsDivC_32f_I(32768.0f, m_gapSignal.data(), nFilled);
  m_echo.GetFilter().FillSkipped(m_gapSignal.data(), nFilled);
}

void CAudioComputation::PlaceAtDevice(uint32_t nDevicePosition) {
  SetSpeakerPosition(nDevicePosition);
  // A move of the echo found from now on may be this one's.
  m_takeBackCheck.Forget();
  NotePlacement(nDevicePosition);
}

void CAudioComputation::NotePlacement(uint32_t nDevicePosition) {
  m_nPlacedAt = nDevicePosition - uint32_t(2 * m_nLead);  // the device's own
  m_bPlaced = nDevicePosition != 0;
}

void CAudioComputation::RestartReadersAt(uint32_t nPosition) {
  m_nSpeakerPosition = nPosition;
  m_nPlainPosition = nPosition;
  m_reader.Restart();
  m_mixReader.Restart();
  m_echoDelay.Reset();
  m_takeBackCheck.Forget();
}

void CAudioComputation::LeadReader(double fLagSamples) {
  // The filter spans 128 ms; an echo a few milliseconds into it leaves the
  // room's tail and the reader's jitter inside.
  const double fMs = double(m_nSampleRate) / 1000.0;
  const double fLagMs = fLagSamples / fMs;
  if (fLagMs >= kEchoLagLowMs && fLagMs <= kEchoLagHighMs) return;
  const int nDelta = int(std::lround(kEchoLagTargetMs * fMs - fLagSamples));
  // A sound server's reported position is off by its own output latency
  // at most; sound heard further ahead of it is our own, coming back (a
  // loop, or a far end that returns it), and is left alone. An echo behind
  // the reference is the speaker's sound heard late, or the microphone's
  // handed on late: the reader follows it back.
  if (m_nLead + nDelta > int(kMaxReaderLeadMs * fMs) || m_nLead + nDelta < -int(kMaxReaderBehindMs * fMs)) return;
  // A lead once found to run beyond what the speaker was given is not
  // taken again.
  if (m_nLeadRefused > 0 && m_nLead + nDelta >= m_nLeadRefused) return;
  if (nDelta == 0) return;
  // A lead into sound the speaker has not been given yet would have the
  // reader stand and wait for it while the filter moved along: the echo
  // is left where it lies until the speaker holds sound that far ahead.
  if (nDelta > 0 && !m_pTransport->SpeakerWasGivenUpTo(m_nSpeakerPosition + uint32_t(2 * nDelta))) return;
  // An echo inside the filter may be what it has learnt, and moves along
  // it with the reader; from beyond it, the filter learnt none of it.
  MoveLead(m_nLead + nDelta, fLagSamples >= 0.0 && fLagSamples < double(m_echo.GetFilter().GetBlockLength() / 2));
  if (CZelBase* pLog = m_pTransport->GetLog())
    pLog->Log("Echo found %.0f ms behind the reference: the reader now leads the device by %.0f ms", fLagMs,
              double(m_nLead) / fMs);
}

void CAudioComputation::StoreCorrection(double fRatio, int nFrames) {
  if (!m_pTransport) return;
  CCalibrationProfile& profile = m_pTransport->GetCalibrationProfile();
  Zel::Tables::TDeviceCalibration record = profile.GetDevice(m_deviceKey);
  record.m_fCorrection = fRatio;
  record.m_iFrames = nFrames;
  profile.StoreDevice(m_deviceKey, record);
}

void CAudioComputation::GetLevels(float* pMicPeak, float* pMicPower, float* pSpeakerPeak, float* pSpeakerPower) {
  *pMicPeak = m_fMicPeakMax;
  *pMicPower = m_fMicPowerMax;
  *pSpeakerPeak = m_fSpeakerPeakMax;
  *pSpeakerPower = m_fSpeakerPowerMax;
  m_fMicPeakMax = m_fMicPowerMax = m_fSpeakerPeakMax = m_fSpeakerPowerMax = -100.0f;
}

void CAudioComputation::StartSilenceTicker() {
  m_bSilenceTicker = true;
  m_nSilenceSequence = 0;
  m_fMicPeakMax = m_fSpeakerPeakMax = -100.0f;
}

bool CAudioComputation::StartRecordingToFile(const char* pszFileName) {
  if (m_nSampleRate == 0) return false;
  m_recording.Switch(false, nullptr, TWaveFormat{});
  return m_recording.Switch(true, pszFileName, MakePcmFormat(false, uint32_t(m_nSampleRate), 16));
}

void CAudioComputation::StopRecordingToFile() { m_recording.Switch(false, nullptr, TWaveFormat{}); }

bool CAudioComputation::StartConversationRecording(const char* pszFileName) {
  if (!m_conversation.Switch(true, pszFileName, MakePcmFormat(false, uint32_t(m_nSampleRate ? m_nSampleRate : 8000), 16)))
    return false;
  if (!m_pConversationA) m_pConversationA = ippsMalloc_32f(m_nFrame > 0 ? m_nFrame : 1);
  if (!m_pConversationB) m_pConversationB = ippsMalloc_32f(m_nFrame > 0 ? m_nFrame : 1);
  if (!m_pConversationA || !m_pConversationB) {
    m_conversation.Switch(false, nullptr, TWaveFormat{});
    return false;
  }
  return true;
}

void CAudioComputation::StopConversationRecording() { m_conversation.Switch(false, nullptr, TWaveFormat{}); }

void CAudioComputation::RunAgc(float fLevelDb) {
  uint16_t nVolume = m_nMicVolume;
  bool bBoost = m_bMicBoost;
  if (!m_agc.Process(fLevelDb, nVolume, bBoost)) return;
  if (nVolume != m_nMicVolume) {
    m_pTransport->SetMicVolume(nVolume);
    m_nMicVolume = nVolume;
  }
  if (bBoost != m_bMicBoost) {
    m_pTransport->SetMicBoost(bBoost);
    m_bMicBoost = bBoost;
  }
}

void CAudioComputation::ToFrame(const float* pSource, int16_t* pFrame) {
  float* p = const_cast<float*>(pSource);
  m_limiter.Apply(p, m_nFrame);
  ippsMulC_32f_I(32768.0f, p, m_nFrame);
  ippsConvert_32f16s_Sfs(p, pFrame, m_nFrame, 1, 0);
}

void CAudioComputation::ProcessFrame(int16_t* pSamples, int nBytes, uint32_t nTimeLow, uint32_t nTimeHigh,
                                     bool bReplaced) {
  if (m_nSampleRate == 0 || !m_pTransport || nBytes < m_nFrameBytes) return;
  const int N = m_nFrame;
  const uint64_t nCaptureTime = uint64_t(nTimeHigh) << 32 | nTimeLow;
  CZelBase* pLog = m_pTransport->GetLog();
  memcpy(m_pCaptured, pSamples, size_t(N) * 2);

  if (m_bFirstFrame) {
    m_bNearEndSeen = false;
    m_bPlaced = false;
    RestartReadersAt(GetPlayOutPosition(nCaptureTime));
    m_nStalledSeen = m_pTransport->GetSpeakerStalledBytes() & ~1u;
    m_nStallStartSeen = m_pTransport->GetSpeakerStallPosition();
    m_nStallOpen = 0;
    m_nLastStallAt = 0;
    m_nLastStallBytes = 0;
    m_lock.Reset(GetRatio(), N);
    m_lock.SetStepsUncounted(!m_pTransport->TracksSpeakerStalls());
    m_nOnLineDevice = 0;
    m_nLockHold = 0;
    m_nFrameCounter = 0;
    m_bFirstFrame = false;
    m_fEchoTap = 0.0;
    if (m_bEchoCancellation) m_echo.ResetAdaptiveFilter();
    m_tapClock.Reset(m_lock.GetRatio());
    if (m_bVadAndAgc) {
      if (pLog) pLog->Log(SEVERITY_INFO, "Mixer agc started");
      m_nMicVolume = m_agc.GetVolume();
      m_bMicBoost = m_agc.GetBoost();
      m_pTransport->SetMicBoost(m_bMicBoost);
      m_pTransport->SetMicVolume(m_nMicVolume);
    }
  }
  ++m_nFrameCounter;
  // A speaker that stood still played nothing for that time: its stream
  // is that much behind the reader while the echo path is unchanged.
  // A stall the device has seen begin is counted only once it plays
  // again: until then (or for at most kStallOpenFrames) the reader reads
  // what the speaker did not play, and the canceller must not learn from
  // it, nor the drift check move the reader by it.
  const uint32_t nStallStart = m_pTransport->GetSpeakerStallPosition();
  // The stall last seen beginning, before this frame.
  const uint32_t nCountedAt = m_nStallStartSeen;
  const bool bSameStall = nStallStart == m_nStallStartSeen;
  if (!bSameStall) {
    m_nStallOpen = nStallStart != 0 ? kStallOpenFrames : 0;
    // The device is seen standing a sample period after it began to: the
    // position the last frame fitted may already have stood.
    if (nStallStart != 0) m_lock.ForgetLast();
  }
  m_nStallStartSeen = nStallStart;
  // Whole samples only: an odd byte waits for the next count.
  const uint32_t nStalled = m_pTransport->GetSpeakerStalledBytes() & ~1u;
  const int32_t nRecounted = int32_t(nStalled - m_nStalledSeen);
  // A count read along with a new stall's start is that stall's, unless
  // it is less than a stall is ever counted at (5 ms): then it is the last
  // one's, measured again.
  const bool bRecount = !bSameStall && nRecounted > 0 && nRecounted < m_nFrameBytes / 4;
  // Measured again, the last stall was shorter: by up to a frame, or by
  // up to all that was counted for it while the device still tells where
  // it stood. A count that falls by more is a new device's, which starts
  // again from none.
  const bool bGiveBack =
      nRecounted < 0 && nCountedAt != 0 &&
      (-nRecounted <= m_nFrameBytes ||
       (nStallStart != 0 && nCountedAt == m_nLastStallAt && uint32_t(-nRecounted) <= m_nLastStallBytes));
  if (nRecounted > 0) {
    const uint32_t nAt = bRecount ? nCountedAt : nStallStart;
    m_nLastStallBytes = (nAt == m_nLastStallAt ? m_nLastStallBytes : 0) + uint32_t(nRecounted);
    m_nLastStallAt = nAt;
    // A count is read from the device's positions, and those move with
    // more than its sound (a wave-out's done notices whose phase against
    // the sound shifts, and stays): the echo tells whether it was stood.
    if (TakeBackStall(uint32_t(nRecounted), nAt, true) && m_bEchoCancellation) {
      const TTapPeak peak = m_echo.TapsForUndo(nRecounted / 2);
      if (m_takeBackCheck.TookBackCounted(nRecounted / 2, peak.nAt, peak.fShare, m_echo.GetEchoMovesFollowed(),
                                          bRecount))
        m_echo.HoldTapsForUndo(m_takeBackCheck.NewestSet(), nRecounted / 2);
      m_echo.ForgetGoodTaps();
    }
    if (!bRecount) m_nStallOpen = 0;
  } else if (bGiveBack) {
    if (nCountedAt == m_nLastStallAt)
      m_nLastStallBytes -= uint32_t(-nRecounted) < m_nLastStallBytes ? uint32_t(-nRecounted) : m_nLastStallBytes;
    m_takeBackCheck.GaveBack(-nRecounted / 2);
    GiveBackStall(uint32_t(-nRecounted), nCountedAt);
  } else if (m_nStallOpen > 0) {
    --m_nStallOpen;
    // Seen playing on from where it seemed to stand, with nothing counted:
    // the device never stood (a position handed on late lies as far
    // behind), and what is read now is what it played.
    if (m_pTransport->GetSpeakerPlayedOnFrom() == nStallStart) m_nStallOpen = 0;
  }
  m_nStalledSeen = nStalled;  // a new device starts its count again
  m_bAroundStall = m_nStallOpen > 0 || m_nLockHold > 0;
  const double r = LockReader(nCaptureTime);
  // Read faster or slower than the speaker's clock (to catch up with the
  // device's positions, or at a ratio the lock learnt off it), the reader
  // moves the echo along the filter by as much: the taps follow, so that
  // the reader's catch-ups cost the filter nothing of what it learnt.
  // The echo moves by what the stream under it was read at, frames ago
  // for an echo that lies some way into the filter: turned at the newest
  // frame's ratio, the taps ran ahead of it whenever the catch-up
  // changed (0.2 samples for each 0.1 % at 25 ms in).
  // With the canceller off the taps are not turned and hold nothing the
  // clock was judged by: it starts again once switched on (from the lock's
  // ratio or from 1, CTapClock::ResetSwitchedOff).
  // A clock that moved changes the slide of the echo along the turned taps
  // by as much, which the canceller's measure of that slide is told of.
  if (!m_bEchoCancellation) m_tapClock.ResetSwitchedOff(m_lock.GetRatio());
  const double fLastClock = m_tapClock.GetClock();
  const double fClock = m_tapClock.Follow(m_lock.GetRatio(), r, m_echo.GetDriftFollower());
  const double rEcho = m_mixReader.StepAt(m_fEchoTap, r);
  const double fTurn = (rEcho - fClock) * N / rEcho;
  if (m_bEchoCancellation) {
    if (fClock != fLastClock) m_echo.ClockMoved((fClock - fLastClock) * N / r);
    // A clock moved to the lock's ratio stood off the speaker's until now:
    // the echo slid along the taps by the difference, and the filter
    // learnt a smeared path of it, which at its late step sizes it took
    // 10-15 s to unlearn. It learns again as after a change of the echo's
    // slide.
    if (m_tapClock.MovedToLock()) m_echo.Reconverge();
    m_echo.ShiftTaps(fTurn);
  }

  ippsConvert_16s32f(pSamples, m_fMicSignal, N);
  ippsDivC_32f_I(32768.0f, m_fMicSignal, N);

  bool bBeyond = false, bUnderrunEnded = false;
  const int16_t* pMixSource = m_pTransport->GetLastSpeakerFrameMix(m_nSpeakerPosition, &bBeyond, &bUnderrunEnded);
  if (m_bAheadUnderrun) bUnderrunEnded = true;
  m_bAheadUnderrun = false;
  if (bUnderrunEnded && m_pTransport->TracksSpeakerStalls()) {
    // The speaker ran dry and plays again. Its position stood still while
    // it played nothing, as in a stall, and the stall count takes that time
    // back once the device's positions show it: the reader and the
    // canceller's filter keep their alignment. Put at the device's position
    // instead, the reader would jump by that position's jitter (some
    // milliseconds on a busy machine) and the filter would start over.
    if (pLog) pLog->Log("Underrun end discovered (taken back as a stall)");
  } else if (bUnderrunEnded) {
    // The speaker ran dry and plays again, and its device does not count
    // the time it stood: the echo path is the same, only the speaker's
    // position jumped. It is read again now and for the next frames, until
    // the device's position has been sampled moving again (read at once,
    // it may still stand where the speaker ran dry). Before it the speaker
    // played silence, which the readers start from.
    if (pLog) pLog->Log("Underrun end discovered (position read again)");
    m_nFrameCounter = 0;
    m_nLeadSettle = kLeadSettleFrames;
    RestartReadersAt(GetPlayOutPosition(nCaptureTime));
    NotePlacement(m_nSpeakerPosition);
    pMixSource = m_pTransport->GetLastSpeakerFrameMix(m_nSpeakerPosition, &bBeyond, &bUnderrunEnded);
  }
  const int nConsumed = m_mixReader.Needed(r);
  const int16_t* pMixed = m_mixReader.Read(r, pMixSource);
  m_nConsumed = nConsumed;
  // What was played, as the other participants of a conference hear it:
  // whole frames one after another, so every voice keeps its pitch, with
  // a jump to the echo reference's position once it is a frame away.
  const int nPlainOff = int(int32_t(m_nSpeakerPosition - m_nPlainPosition)) / 2;
  if (nPlainOff > N || nPlainOff < -N) {
    if (nPlainOff < 0) m_reader.MoveBack(-nPlainOff);
    m_nPlainPosition = m_nSpeakerPosition;
  }
  bool bPlainBeyond = false, bPlainUnderrun = false;
  const int16_t* pPlainSource = m_pTransport->GetLastSpeakerFrame(m_nPlainPosition, &bPlainBeyond, &bPlainUnderrun);
  const int16_t* pPlain = m_reader.Read(1.0, pPlainSource);
  memcpy(m_phsConfMixBuffer, pPlain, size_t(N) * 2);
  if (IConferenceMixing* pConference = m_pTransport->GetConferenceMixing())
    pConference->MixPlayout(m_nPlainPosition, m_reader, m_phsConfMixBuffer);

  m_recording.Write(m_phsConfMixBuffer, m_nFrameBytes);
  m_dumpMicSpeaker.WriteStereo(m_pCaptured, m_phsConfMixBuffer, m_nFrameBytes);

  ippsConvert_16s32f(pMixed, m_fSpeakerSignal, N);
  ippsDivC_32f_I(32768.0f, m_fSpeakerSignal, N);
  m_dcFilter.Filter(m_fMicSignal, N);

  if (m_bEchoCancellation && !bReplaced) {
    double fEchoLag = 0.0;
    const bool bEchoFound = m_echoDelay.Add(m_fMicSignal, m_fSpeakerSignal, fEchoLag);
    double fDrift = r;
    m_echo.HoldAdaptation(m_bAroundStall);
    CompareTakeBacks(r, nConsumed);
    const TEchoFrameResult result = m_echo.Process(m_fSpeakerSignal, m_fMicSignal, m_fErrorSignal, fDrift);
    // Where the echo lies in the filter, for the next frames' turns: a
    // filter that holds it tells; one that has not learnt it leaves the
    // place last told.
    double fShare = 0.0;
    const int nEchoAt = StrongestTap(fShare);
    if (fShare >= CTakeBackCheck::kLeastPeakShare) m_fEchoTap = double(nEchoAt);
    for (int nSet = 0; nSet < CStatFdaf::kHeldSets; ++nSet) {
      CEchoCanceler::THeldResidue residue;
      if (m_echo.GetHeldResidue(nSet, residue))
        m_takeBackCheck.Compared(nSet, residue.fMic, residue.fAsHeld, residue.fMoved);
    }
    // An echo found was measured against the reader as it stands now: the
    // lead is set before the drift check may move the reader, which then
    // judges the reader with the lead on. (The estimator's windows end on
    // the check's frames; deciding the lead only when no check moved the
    // reader lost the estimates of every frame it did.)
    const double fCorrection = m_tapClock.AfterFrame(m_echo.GetFilter().GetTapSpectrum(),
                                                     m_echo.GetFilter().GetAdaptations(), m_echo.GetDriftFollower());
    if (fCorrection != 0.0) m_echo.ClockCorrected(fCorrection * N / r);
    // A stall taken back that the echo did not confirm is given back
    // before any lead is judged: the estimate in hand was measured
    // over the reference as the false take-back left it. An echo the
    // estimator finds where the take-back put it is given back too, not
    // led onto: the undo puts back the taps that held it.
    CTakeBackCheck::TUndo undo = m_takeBackCheck.Undo(m_echo.GetEchoMovesFollowed());
    if (undo.nSamples == 0 && bEchoFound) undo = m_takeBackCheck.Found(fEchoLag, m_echo.GetEchoMovesFollowed());
    if (undo.nSamples > 0)
      UndoTakeBack(undo);
    else if (bEchoFound)
      LeadReader(fEchoLag);
    CTakeBackCheck::TJudged judged;
    while (m_takeBackCheck.TakeJudged(judged)) {
      LogJudged(judged);
      if (judged.judged == CTakeBackCheck::EJudged::eReal) m_echo.TakeBackFoundReal(judged.nSet);
    }
    for (int nSet = 0; nSet < CStatFdaf::kHeldSets; ++nSet)
      if (!m_takeBackCheck.Holds(nSet)) m_echo.DropTapsForUndo(nSet);
    CountHeldOutput();
    // The reader lock measures the clock ratio from the device's positions;
    // the periodic checks compare the reader with the lock's line and move
    // it (and the taps) onto the line should it ever fall a threshold off,
    // while the lock's fit goes on. Only a device that left the line (or no
    // line yet) puts the reader at the device's own position and starts the
    // fit again.
    const uint32_t nChecked = CResamplingControl::Process(m_nSpeakerPosition, m_lock.GetRatio(), nCaptureTime);
    if (nChecked != m_nSpeakerPosition && m_bCheckedOnLine) {
      const int nMoved = int(int32_t(nChecked - m_nSpeakerPosition)) / 2;
      SetSpeakerPosition(nChecked);
      m_lock.Moved(double(nMoved));
    } else if (nChecked != m_nSpeakerPosition) {
      PlaceAtDevice(nChecked);
      m_lock.Restart();
    }
    Raise(m_fMicPeakMax, result.fMicPeakDb);
    Raise(m_fMicPowerMax, result.fMicPowerDb);
    Raise(m_fSpeakerPeakMax, result.fSpeakerPeakDb);
    Raise(m_fSpeakerPowerMax, result.fSpeakerPowerDb);
    const int16_t nCode = StateCode(result.nState);
    if (m_dumpEcDtd.IsOn()) {
      ippsSet_16s(-32000, m_fsTracebuffer, N);
      m_dumpEcDtd.WriteStereo(m_pCaptured, m_fsTracebuffer, m_nFrameBytes);
    }
    ippsSet_16s(nCode, m_fsTracebuffer, N);
    m_dumpEcStates.WriteStereo(m_pCaptured, m_fsTracebuffer, m_nFrameBytes);
    if (m_bVadAndAgc) {
      if (result.nState == eTalkSilence) {
        if (!m_bNearEndSeen) RunAgc(result.fMicPeakDb);
      } else if (result.nState == eTalkNearEnd || result.nState == eTalkDouble) {
        m_bNearEndSeen = true;
        RunAgc(result.fMicPeakDb);
      }
    }
    ToFrame(m_fErrorSignal, pSamples);
    ippsSet_16s(nCode, m_fsTracebuffer, N);
    m_dumpEcPerform.WriteStereo(pSamples, m_fsTracebuffer, m_nFrameBytes);
  } else {
    if (m_bVadAndAgc) {
      float fPower = 0.0f, fPeak = 0.0f, fFloor = 0.0f;
      if (m_micVad.Detect(m_fMicSignal, &fPower, &fPeak, &fFloor)) {
        Raise(m_fMicPeakMax, fPeak);
        Raise(m_fMicPowerMax, fPower);
        Raise(m_fSpeakerPeakMax, m_micVad.GetPeak(m_fSpeakerSignal));
        Raise(m_fSpeakerPowerMax, m_micVad.GetPower(m_fSpeakerSignal));
        RunAgc(fPeak);
      }
    }
    ToFrame(m_fMicSignal, pSamples);
  }
  // Read beyond what the speaker was given, the reader stays and reads
  // that stream again; unless the device counts the time it stands empty
  // as a stall, which takes that time back from a reader that went on.
  if (!bBeyond || m_pTransport->TracksSpeakerStalls())
    m_nSpeakerPosition += uint32_t(2 * nConsumed);
  else
    m_mixReader.MoveBack(nConsumed);
  m_nConsumed = 0;
  // A lead that reads beyond the speaker's sound for a moment may meet a
  // late write; one that keeps reaching it (the reader then waits for
  // each write, every frame or every other) cannot hold. Each frame beyond
  // counts kLeadBeyondWeight, each other frame takes one off.
  if (m_nLead > 0 && bBeyond) {
    m_nLeadBeyond += kLeadBeyondWeight;
  } else if (m_nLeadBeyond > 0) {
    --m_nLeadBeyond;
  }
  if (m_nLeadBeyond >= kLeadBeyondWeight * kLeadBeyondFrames) DropLead();
  if (m_nLeadSettle > 0) --m_nLeadSettle;
  if (!bPlainBeyond)
    m_nPlainPosition += uint32_t(2 * N);
  else
    m_reader.MoveBack(N);

  if (m_bSilenceTicker) {
    ippsZero_16s(pSamples, N);
    m_pTransport->WriteReceivedFrame(pSamples, m_nFrameBytes, m_nSilenceSequence, 0);
    ++m_nSilenceSequence;
    return;
  }
  // The conference streams get the main stream's own playout: the mixed
  // reference holds every stream, and each would hear itself in it.
  if (IConferenceMixing* pConference = m_pTransport->GetConferenceMixing())
    pConference->MixSend(pSamples, pPlain);
  m_pTransport->SendEncodedFrame(pSamples, m_nFrameBytes);
  if (m_conversation.IsOn() && m_pConversationA && m_pConversationB) {
    ippsConvert_16s32f(pMixed, m_pConversationA, N);
    ippsConvert_16s32f(pSamples, m_pConversationB, N);
    ippsAdd_32f_I(m_pConversationA, m_pConversationB, N);
    ippsThreshold_GTVal_32f_I(m_pConversationB, N, 32000.0f, 32000.0f);
    ippsThreshold_LTVal_32f_I(m_pConversationB, N, -32000.0f, -32000.0f);
    ippsConvert_32f16s_Sfs(m_pConversationB, pSamples, N, 1, 0);
    m_conversation.Write(pSamples, m_nFrameBytes);
  }
}
