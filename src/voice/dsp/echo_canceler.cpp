#include "voice/dsp/echo_canceler.h"

#include <cmath>

#include "base/zelbase.h"
#include "dsp/core/float_vector.h"
#include "dsp/core/memory.h"
#include "dsp/core/statistics.h"

bool CEchoCanceler::Init(CZelBase* pLog, int nSampleRate, int nFrameLength) {
  Close();
  m_pLog = pLog;
  m_nFrame = nFrameLength;
  m_bFreeze = false;
  m_bSwitch2 = true;
  m_bSwitch3 = false;
  m_bSwitch4 = true;
  const int nBlock = nSampleRate == 16000 ? 4096 : 2048;
  bool bOk = m_filter.Init(pLog, nSampleRate, nFrameLength, nBlock);
  bOk = bOk && m_micVad.Init(pLog, nSampleRate, nFrameLength);
  bOk = bOk && m_speakerVad.Init(pLog, nSampleRate, nFrameLength);
  bOk = bOk && m_outputVad.Init(pLog, nSampleRate, nFrameLength);
  bOk = bOk && m_suppressor.Init(pLog, nFrameLength, nFrameLength / 10, 0.0f, 0.95f, 0.95f);
  bOk = bOk && m_gate.Init(pLog, nFrameLength, nSampleRate, 20, 20);
  bOk = bOk && m_drift.Init(pLog, nFrameLength);
  bOk = bOk && m_moveFinder.Init(nSampleRate, nFrameLength);
  bOk = bOk && m_driftFollower.Init(nSampleRate, nFrameLength, nBlock / 2);
  if (!bOk) {
    Close();
    return false;
  }
  m_bInitialized = true;
  m_nDivergedFrames = m_nFramesPassedLouder = 0;
  m_nPreviousState = eTalkSilence;
  m_bToggle = false;
  m_afMinimum[0] = m_afMinimum[1] = 0.0f;
  m_fHoldLevel = m_fResetLevel;
  m_slowEnergies = m_fastEnergies = m_slowAtArming = TEnergyPair{};
  m_nReductionDrops = m_nMoveQuiet = 0;
  m_nStuckFrames = m_nStuckWindows = 0;
  m_fSlideFollowed = 0.0;
  m_heldOutput.assign(size_t(nFrameLength), 0.0f);
  m_heldCandidate.assign(size_t(nFrameLength), 0.0f);
  for (std::vector<float>& residue : m_aAheadResidue) residue.assign(size_t(nFrameLength), 0.0f);
  m_nHeldOutput = -1;
  m_nGoodAge = 0;
  m_nSinceMove = kSettleFrames;
  return true;
}

void CEchoCanceler::Close() {
  m_driftFollower.Close();
  m_moveFinder.Close();
  m_drift.Close();
  m_gate.Close();
  m_suppressor.Close();
  m_outputVad.Close();
  m_speakerVad.Close();
  m_micVad.Close();
  m_filter.Close();
  m_bInitialized = false;
}

bool CEchoCanceler::ShiftFilter(double fSamples) {
  // The reference is read at the speaker's clock: a jump of the reader by
  // a frame's worth of the stream moves the echo by a frame over that
  // ratio. Moved by the stream's count on a speaker 2 % fast, the taps
  // missed the echo by 3 samples after a lead of 20 ms, and the echo came
  // back 0-5 dB down for half a second where it had been 11-48.
  const long nWhole = std::lround(fSamples);
  if (!m_filter.Shift(int(nWhole))) {
    m_driftFollower.Restart();
    return false;
  }
  m_filter.ShiftTaps(fSamples - double(nWhole));
  m_driftFollower.Turned(fSamples, true);
  return true;
}

void CEchoCanceler::ResetFilter() {
  m_filter.Reset();
  m_driftFollower.Reset();
  m_fSlideFollowed = 0.0;
  m_fHoldLevel = m_fResetLevel;
  m_drift.Reset();
}

// Taking an echo out leaves less than the microphone heard. An output
// louder than the microphone holds an echo estimate that is not there: a
// filter grown on near-end sound (a steady near-end tone beside far-end
// sounds grows it by tens of dB with no echo path at all) adds the far end
// to what is sent. The microphone frame goes out instead, and a filter
// that stays so for kDivergedFrames frames in a row starts again.
void CEchoCanceler::PassMicrophoneWhenLouder(const float* pMic, float* pOutput) {
  float fMic = 0.0f, fOut = 0.0f;
  ippsDotProd_32f(pMic, pMic, m_nFrame, &fMic);
  ippsDotProd_32f(pOutput, pOutput, m_nFrame, &fOut);
  if (fOut <= fMic) {
    m_nDivergedFrames = 0;
    return;
  }
  ippsCopy_32f(pMic, pOutput, m_nFrame);
  ++m_nFramesPassedLouder;
  if (++m_nDivergedFrames >= kDivergedFrames) {
    m_filter.Reset();
    m_nDivergedFrames = 0;
  }
}

namespace {
// A filter that takes the echo this far down over the last second or so,
// and then over the last few frames of the far end this much less: the
// echo moved under it.
constexpr float kFollowedReductionDb = 10.0f;
constexpr float kDropDb = 10.0f;
constexpr int kDropFrames = 2;
constexpr float kSlowGain = 0.05f;
constexpr float kFastGain = 0.5f;
// A change of the echo's slide this large (a share of the rate) has the
// filter learn again.
constexpr double kSlideChange = 50e-6;
// After a search, frames before a drop is looked for again.
constexpr int kMoveQuietFrames = 50;
}  // namespace

float CEchoCanceler::ReductionDb(const TEnergyPair& energies) {
  return 10.0f * std::log10((energies.fMic + 1e-10f) / (energies.fOut + 1e-10f));
}

void CEchoCanceler::FollowEchoMoves(const float* pMic, const float* pEcho, const float* pOutput, bool bFarEnd) {
  // The finder compares the microphone with the echo of the taps kept
  // when it was armed: the filter goes on learning meanwhile, and the echo
  // of a filter learning the new place would blur both.
  if (m_moveFinder.IsArmed() && !m_filter.GetKeptEcho()) m_moveFinder.Disarm();
  const bool bWasArmed = m_moveFinder.IsArmed();
  int nMove = 0;
  const bool bFollowed = m_moveFinder.Add(pMic, bWasArmed ? m_filter.GetKeptEcho() : pEcho, pOutput, bFarEnd, nMove);
  if (bFollowed) {
    // What the filter learnt since is of the echo half moved: the kept
    // taps, moved, stand where the whole echo now is.
    m_filter.PutBackKeptTaps(nMove);
    m_driftFollower.Followed(double(nMove));
    m_fEchoMovesFollowed += double(nMove);
    m_nSinceMove = 0;
    m_nDivergedFrames = 0;
    if (m_pLog) m_pLog->Log("The echo moved by %d samples under the filter: the taps follow", nMove);
  }
  // A search that found nothing keeps the finder from looking again for a
  // while: the loss that armed it would arm it again at once. One that
  // found a move lets a new loss be searched at once: a device whose
  // latency stepped twice 0.8 s apart had its second step wait out the
  // quiet while the filter learnt toward it, and never followed.
  if (bWasArmed && !m_moveFinder.IsArmed()) {
    m_filter.DropKeptTaps();
    if (!bFollowed) m_nMoveQuiet = kMoveQuietFrames;
  }
  if (m_nMoveQuiet > 0) --m_nMoveQuiet;
  if (bFollowed) {
    // The frames since the arming were of the echo where the taps no
    // longer stand, and so is this one: the long average goes back to what
    // it was at the arming, and the fast one starts from it. Taken in,
    // they held the long average under kFollowedReductionDb for a second
    // and more, and a second move in that time left no drop to find it by.
    m_slowEnergies = m_fastEnergies = m_slowAtArming;
    m_nReductionDrops = 0;
    return;
  }
  if (!bFarEnd) return;
  // Energies, not each frame's ratio: a frame the echo has not reached yet
  // (the far end begins a word) holds next to no microphone sound.
  float fMic = 0.0f, fOut = 0.0f;
  ippsDotProd_32f(pMic, pMic, m_nFrame, &fMic);
  ippsDotProd_32f(pOutput, pOutput, m_nFrame, &fOut);
  m_fastEnergies.fMic += kFastGain * (fMic - m_fastEnergies.fMic);
  m_fastEnergies.fOut += kFastGain * (fOut - m_fastEnergies.fOut);
  // The long average leaves out the frames of a drop, which would pull it
  // down at once; and all of them while the finder may not look again
  // (just after a search): a move in that time, taken into the average,
  // left no drop to arm the finder once it might, and a converged filter
  // moved 2 to 7 samples from its echo then took 12-17 s to cancel again.
  const float fSlowDb = ReductionDb(m_slowEnergies);
  const bool bDrop = fSlowDb > kFollowedReductionDb && ReductionDb(m_fastEnergies) < fSlowDb - kDropDb;
  m_nReductionDrops = bDrop ? m_nReductionDrops + 1 : 0;
  // A drop that begins while the finder looks (armed by an earlier drop
  // that was no move, or by a stall) has it look again from the drop on:
  // summed over frames on both sides of a move, the correlation showed no
  // lag, the drop's frames went into the long average meanwhile, and with
  // no drop left the echo, moved 7 samples, was never found. The taps it
  // keeps are still those of the echo before the move.
  if (m_nReductionDrops == kDropFrames && bWasArmed && m_moveFinder.IsArmed()) m_moveFinder.LookAgain();
  if (!bDrop || (m_nReductionDrops > kDropFrames && m_nMoveQuiet == 0)) {
    m_slowEnergies.fMic += kSlowGain * (fMic - m_slowEnergies.fMic);
    m_slowEnergies.fOut += kSlowGain * (fOut - m_slowEnergies.fOut);
  }
  // The finder looks back to the drop's first frame: the echo moved by
  // then, and every frame it waits for costs that frame's echo.
  if (m_nReductionDrops >= kDropFrames && m_nMoveQuiet == 0 && !m_moveFinder.IsArmed()) FindEchoMove(kDropFrames);
}

void CEchoCanceler::RelearnWhenStuck(const float* pMic, const float* pEcho, bool bFarEnd) {
  const long long nPoints = m_driftFollower.GetPointsAdded();
  // Not judged while a move of the echo may still be followed (the
  // finder looks, the taps followed one lately, or the reader may stand
  // in a stall): learning again before a jump the drift follower then
  // found grew the steps on the echo in its new place, and the taps,
  // moved, held it twice (over the seconds after unannounced jumps the
  // echo came up to 4 dB less down).
  const bool bUnsettled = m_moveFinder.IsArmed() || m_nSinceMove < kSettleFrames || m_bHeld;
  if (m_filter.IsLearningEarly() || bUnsettled) {
    m_nStuckWindows = 0;
    m_nStuckFrames = 0;
    return;
  }
  // A window begins.
  if (m_nStuckFrames == 0) {
    m_stuck = TStuckSums{};
    m_nStuckPointsFrom = nPoints;
  }
  if (!bFarEnd) return;
  // What the filter leaves of the microphone before its output is
  // suppressed, and how that lies along its own echo estimate. An echo
  // path that changed leaves part of what the filter takes away in the
  // microphone turned over: the two lie against each other. Near-end
  // sound (double talk) lies across the estimate, even where the filter
  // has learnt some of it: 0.01 at most against 0.3 to 0.8 for a changed
  // room, where the reduction alone was alike (2-7 dB) and the drift
  // follower found the echo in both.
  for (int i = 0; i < m_nFrame; ++i) {
    const double fLeft = double(pMic[i]) - pEcho[i];
    m_stuck.fMic += double(pMic[i]) * pMic[i];
    m_stuck.fEcho += double(pEcho[i]) * pEcho[i];
    m_stuck.fLeft += fLeft * fLeft;
    m_stuck.fAlong += fLeft * pEcho[i];
  }
  if (++m_nStuckFrames < kStuckFrames) return;
  m_nStuckFrames = 0;
  const double fDb = 10.0 * std::log10((m_stuck.fMic + 1e-10) / (m_stuck.fLeft + 1e-10));
  const double fAlong = m_stuck.fAlong / std::sqrt(m_stuck.fEcho * m_stuck.fLeft + 1e-20);
  const long long nFound = nPoints - m_nStuckPointsFrom;
  const bool bStuck = fDb < kStuckDb && nFound >= kStuckPoints && fAlong <= -kStuckAlong;
  m_nStuckWindows = bStuck ? m_nStuckWindows + 1 : 0;
  if (m_nStuckWindows < kStuckWindows) return;
  m_nStuckWindows = 0;
  m_filter.Reconverge();
  if (m_pLog)
    m_pLog->Log("The filter took a plain echo only %.1f dB down and left its estimate %.2f along what it left: "
                "it learns again",
                fDb, fAlong);
}

void CEchoCanceler::UndoTakeBack(const CTakeBackCheck::TUndo& undo) {
  if (!ShiftFilter(undo.nSamples)) return;
  m_moveFinder.Disarm();
  m_filter.DropKeptTaps();
  m_nMoveQuiet = kMoveQuietFrames;
  if (!m_filter.RestorePutBackTaps()) m_filter.MoveTaps(-undo.nTapsBack);
  // A good set held missed the moves the filter followed before the
  // take-back, which a false one did not take back.
  const bool bGood = undo.nSet >= 0 && undo.nSet < CStatFdaf::kHeldSets && m_abHeldGood[undo.nSet];
  const int nMissed = bGood ? int(std::lround(m_afHeldGoodMoves[undo.nSet])) : 0;
  m_filter.PutBackHeldTaps(-undo.nSamples - undo.nBeyond + nMissed, undo.nSet);
  m_driftFollower.Followed(double(-undo.nTapsBack));
  // The lag estimator's give-back is known to its spread only (4 ms): the
  // taps put back may stand some samples off the echo, which a filter left
  // to learn it took seconds to cancel again (a fall of 60 ms given back
  // 8 samples short, the echo 0-20 dB down for 3 s). The finder looks for
  // the rest in the frames that follow.
  if (undo.bMeasured) FindEchoMove();
}

bool CEchoCanceler::HoldsGoodTaps(int nSamples) const {
  if (!m_filter.HasGoodTaps()) return false;
  const float fDb = ReductionDb(m_fastEnergies);
  const bool bLost = fDb < kGoodDb && fDb < m_fGoodDb - kLostDb;
  // A move later by about the take-back (within a quarter of it) is the
  // stall's, seen late; any other was the echo's own, which a false
  // take-back leaves where the filter's taps followed it.
  const double fMoved = m_fEchoMovesFollowed - m_fGoodMoves;
  return bLost || std::fabs(fMoved - double(nSamples)) * 4.0 <= double(nSamples);
}

TTapPeak CEchoCanceler::TapsForUndo(int nSamples) {
  return HoldsGoodTaps(nSamples) ? m_filter.GoodPeak() : m_filter.OwnPeak();
}

void CEchoCanceler::HoldTapsForUndo(int nSet, int nSamples) {
  if (nSet < 0 || nSet >= CStatFdaf::kHeldSets) return;
  const bool bGood = HoldsGoodTaps(nSamples);
  m_filter.HoldTaps(nSet, bGood);
  m_abHeldGood[nSet] = bGood;
  m_afHeldGoodMoves[nSet] = bGood ? m_fEchoMovesFollowed - m_fGoodMoves : 0.0;
}

void CEchoCanceler::TakeBackFoundReal(int nSet) {
  if (nSet < 0 || nSet >= CStatFdaf::kHeldSets || !m_abHeldGood[nSet]) return;
  m_abHeldGood[nSet] = false;
  if (!m_filter.PutBackHeldTaps(0, nSet, true)) return;
  // The moves the filter followed since are the stall's, taken back with
  // it; the move finder, armed by the take-back, would find them again.
  m_driftFollower.Followed(-m_afHeldGoodMoves[nSet]);
  m_moveFinder.Disarm();
  m_filter.DropKeptTaps();
  m_nMoveQuiet = kMoveQuietFrames;
  if (m_pLog) m_pLog->Log("The taps that last cancelled well go back in: the stall was real");
}

void CEchoCanceler::KeepTapsThatCancel(bool bFarEnd) {
  if (m_nSinceMove < kSettleFrames) ++m_nSinceMove;
  if (!bFarEnd) return;
  const float fDb = ReductionDb(m_fastEnergies);
  if (fDb >= kGoodDb && ReductionDb(m_slowEnergies) >= kGoodDb && m_nSinceMove >= kSettleFrames) {
    m_filter.KeepGoodTaps();
    m_fGoodDb = fDb;
    m_fGoodMoves = m_fEchoMovesFollowed;
    m_nGoodAge = 0;
  } else if (++m_nGoodAge > kGoodFrames) {
    m_filter.DropGoodTaps();
  }
}

void CEchoCanceler::CompareHeldResidues(const float* pMic, bool bFarEnd) {
  for (int i = 0; i < CStatFdaf::kHeldSets; ++i) {
    m_abCompared[i] = false;
    m_abAheadKept[i] = false;
    if (!m_abCompare[i]) continue;
    m_abCompare[i] = false;
    THeldResidue& residue = m_aResidue[i];
    const float* pAhead = m_apCompareAhead[i];
    m_apCompareAhead[i] = nullptr;
    const int nAhead = -m_anCompareMove[i];
    const bool bKeep =
        m_filter.ReadsAhead(nAhead, pAhead) && pAhead == m_apOfferAhead[i] && nAhead == m_anOfferAhead[i];
    if (!bFarEnd || !m_filter.HeldResidue(i, m_anCompareMove[i], pMic, residue.fAsHeld, residue.fMoved, pAhead,
                                          bKeep ? m_aAheadResidue[i].data() : nullptr))
      continue;
    float fMic = 0.0f;
    ippsDotProd_32f(pMic, pMic, m_nFrame, &fMic);
    residue.fMic = fMic;
    m_abCompared[i] = true;
    m_abAheadKept[i] = bKeep;
  }
}

bool CEchoCanceler::OfferedResidue(int nSet, int nAhead, const float* pAhead, const float* pMic, double& fEnergy) {
  if (!m_abAheadKept[nSet])
    return m_filter.HeldResidueAhead(nSet, nAhead, pAhead, pMic, m_heldCandidate.data(), fEnergy);
  m_abAheadKept[nSet] = false;
  if (!m_filter.IsHolding(nSet)) return false;
  ippsCopy_32f(m_aAheadResidue[nSet].data(), m_heldCandidate.data(), m_nFrame);
  fEnergy = m_aResidue[nSet].fMoved;
  return true;
}

void CEchoCanceler::CancelWithHeldTaps(const float* pMic, float* pOutput, bool bFarEnd) {
  // Clearly less: by 4 dB over the frame, and half the microphone or less
  // (a near end, heard alike through both, leaves them alike).
  constexpr double kClearly = 2.5;
  m_nHeldOutput = -1;
  double fBest = 0.0;
  for (int i = 0; i < CStatFdaf::kHeldSets; ++i) {
    const int nAhead = m_anOfferAhead[i];
    const float* pAhead = m_apOfferAhead[i];
    m_anOfferAhead[i] = 0;
    m_apOfferAhead[i] = nullptr;
    if (!bFarEnd) continue;
    auto Offer = [&](double fEnergy) {
      if (m_nHeldOutput >= 0 && fEnergy >= fBest) return;
      m_heldOutput.swap(m_heldCandidate);
      m_nHeldOutput = i;
      fBest = fEnergy;
    };
    double fEnergy = 0.0;
    if (OfferedResidue(i, nAhead, pAhead, pMic, fEnergy)) Offer(fEnergy);
    // Taps kept from the last frames that cancelled well hold the echo
    // where a real take-back puts it, which the filter's own (learnt or
    // moved where the stall put it before it was seen) do not.
    if (m_abHeldGood[i] && m_filter.HeldResidueAsTheyStand(i, pMic, m_heldCandidate.data(), fEnergy)) Offer(fEnergy);
  }
  if (m_nHeldOutput < 0) return;
  float fMic = 0.0f, fOut = 0.0f;
  ippsDotProd_32f(pMic, pMic, m_nFrame, &fMic);
  ippsDotProd_32f(pOutput, pOutput, m_nFrame, &fOut);
  if (kClearly * fBest >= double(fOut) || 2.0 * fBest >= double(fMic)) {
    m_nHeldOutput = -1;
    return;
  }
  ippsCopy_32f(m_heldOutput.data(), pOutput, m_nFrame);
}

void CEchoCanceler::FollowEchoJump() {
  double fJump = 0.0;
  if (!m_driftFollower.TakeJump(fJump)) return;
  const int nJump = int(std::lround(fJump));
  // Taps kept for the move finder are the filter as it stood before the
  // echo moved: moved, they are where the whole echo now is (what the
  // filter learnt since is of the echo half moved).
  if (m_moveFinder.IsArmed() && m_filter.GetKeptEcho()) {
    m_moveFinder.Disarm();
    m_filter.PutBackKeptTaps(nJump);
    m_nMoveQuiet = kMoveQuietFrames;
  } else {
    m_filter.MoveTaps(nJump);
  }
  m_fEchoMovesFollowed += double(nJump);
  m_nSinceMove = 0;
  m_nDivergedFrames = 0;
  if (m_pLog) m_pLog->Log("The echo jumped by %d samples along the reference: the taps follow", nJump);
}

TEchoFrameResult CEchoCanceler::Process(const float* pSpeaker, float* pMic, float* pOutput, double& fDriftRatio) {
  TEchoFrameResult result{};
  float fMicFloor = 0.0f, fSpeakerFloor = 0.0f;
  const bool bMicVoice = m_micVad.Detect(pMic, &result.fMicPowerDb, &result.fMicPeakDb, &fMicFloor);
  const bool bSpeakerVoice =
      m_speakerVad.Detect(pSpeaker, &result.fSpeakerPowerDb, &result.fSpeakerPeakDb, &fSpeakerFloor);
  m_nState = bSpeakerVoice ? (bMicVoice ? eTalkDouble : eTalkFarEnd) : (bMicVoice ? eTalkNearEnd : eTalkSilence);

  const bool bFarEnd = m_nState == eTalkFarEnd || m_nState == eTalkDouble;
  const bool bAdapt = bFarEnd && !m_bFreeze && !m_bHeld && result.fSpeakerPowerDb > -55.0f;
  // The taps turn with the echo's slide along the reference, measured
  // over the frames up to this one. A filter that learnt while the echo
  // slid under it at another pace holds a smeared path: once the slide is
  // known anew, it learns again at the step sizes of a filter just started.
  m_driftFollower.Add(pMic, pSpeaker, bFarEnd, !m_bHeld);
  FollowEchoJump();
  const double fSlide = m_driftFollower.GetSlide();
  if (std::fabs(fSlide - m_fSlideFollowed) > kSlideChange * m_nFrame) {
    m_filter.Reconverge();
    m_fSlideFollowed = fSlide;
  }
  m_filter.ShiftTaps(fSlide);
  const float* pEcho = nullptr;
  m_filter.Process(pSpeaker, pMic, pOutput, bAdapt, &pEcho);
  CompareHeldResidues(pMic, bFarEnd && result.fSpeakerPowerDb > -55.0f);
  if (pEcho) m_drift.Update(pOutput, pEcho, fDriftRatio);
  if (pEcho) FollowEchoMoves(pMic, pEcho, pOutput, bAdapt);
  if (pEcho) KeepTapsThatCancel(bAdapt);
  if (pEcho) RelearnWhenStuck(pMic, pEcho, bAdapt);
  PassMicrophoneWhenLouder(pMic, pOutput);
  CancelWithHeldTaps(pMic, pOutput, bFarEnd && result.fSpeakerPowerDb > -55.0f);

  // The noise spectrum learns in silence while the quieter of the two
  // tracked microphone minima stays above the hold level. The suppressor
  // works on the microphone frame, which the filter has used already; the
  // output frame does not pass through it. On the output, a steady sound of
  // the near end that the detectors took for background in the first
  // frames (a tone, a hum) stayed in the learnt noise spectrum for good and
  // lost some 19 dB of it with no echo to remove.
  if (m_nState == eTalkSilence) {
    const float fMinimum = m_afMinimum[0] < m_afMinimum[1] ? m_afMinimum[0] : m_afMinimum[1];
    if (fMinimum > m_fHoldLevel) {
      m_suppressor.Process(pMic, true);
      m_fHoldLevel = m_fRearmLevel;
    } else {
      m_suppressor.Process(pMic, false);
    }
    float fEnergy = 0.0f;
    ippsDotProd_32f(pMic, pMic, m_nFrame, &fEnergy);
    fEnergy /= float(m_nFrame);
    const float fPower = fEnergy < 1e-10f ? -100.0f : 10.0f * std::log10(fEnergy);
    float& fTracked = m_afMinimum[m_bToggle ? 1 : 0];
    if (fPower < fTracked) fTracked = fPower;
  } else {
    if (m_nPreviousState == eTalkSilence) {
      m_bToggle = !m_bToggle;
      m_afMinimum[m_bToggle ? 1 : 0] = 0.0f;
    }
    m_suppressor.Process(pMic, false);
  }
  m_nPreviousState = m_nState;

  float fOutPower = 0.0f, fOutPeak = 0.0f, fOutFloor = 0.0f;
  m_outputVad.Detect(pOutput, &fOutPower, &fOutPeak, &fOutFloor);
  switch (m_nState) {
    case eTalkSilence:
      m_gate.UpdateNoise(pOutput, fOutFloor);
      break;
    case eTalkFarEnd:
      m_gate.Apply(pOutput, fOutPower, -100.0f);
      break;
    case eTalkDouble:
      m_gate.Apply(pOutput, fOutPower, result.fSpeakerPowerDb - 16.0f);
      break;
    default:
      break;
  }
  result.nState = m_nState;
  result.nSecond = 0;
  return result;
}
