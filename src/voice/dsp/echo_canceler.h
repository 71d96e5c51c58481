// CEchoCanceler: removes from the microphone signal the echo of what the
// loudspeaker plays, one 20 ms frame at a time.
//
// Three voice activity detectors (microphone, speaker, output) give each
// frame one of four double-talk states; the adaptive filter adapts only
// while the far end talks (states 3 and 4, the speaker above -55 dB, not
// frozen). The taps turn every frame with the echo's slide along the
// reference, which the drift follower measures from the microphone and the
// reference. The drift estimator follows the clock ratio from the residual,
// the noise suppressor learns the noise spectrum in silence from the
// microphone frame (the output does not pass through it), and in double
// talk the comfort-noise gate fades an output far below the speaker into
// synthetic background noise.
#pragma once

#include <vector>

#include "voice/dsp/comfort_noise.h"
#include "voice/dsp/drift_estimator.h"
#include "voice/dsp/echo_drift_follower.h"
#include "voice/dsp/echo_move_finder.h"
#include "voice/dsp/noise_suppressor.h"
#include "voice/dsp/spectral_vad.h"
#include "voice/dsp/stat_fdaf.h"
#include "voice/dsp/take_back_check.h"

class CZelBase;

enum EDoubleTalkState { eTalkSilence = 1, eTalkNearEnd = 2, eTalkFarEnd = 3, eTalkDouble = 4 };

struct TEchoFrameResult {
  int nState;  // EDoubleTalkState
  int nSecond; // always 0
  float fMicPeakDb;
  float fMicPowerDb;
  float fSpeakerPeakDb;
  float fSpeakerPowerDb;
};

class CEchoCanceler {
 public:
  explicit CEchoCanceler(ITickSource* pTicks = nullptr) : m_gate(pTicks) {}
  CEchoCanceler(const CEchoCanceler&) = delete;
  CEchoCanceler& operator=(const CEchoCanceler&) = delete;
  ~CEchoCanceler() { Close(); }

  bool Init(CZelBase* pLog, int nSampleRate, int nFrameLength);
  void Close();
  bool IsInitialized() const { return m_bInitialized; }
  // The output frame receives the microphone frame with the echo removed.
  TEchoFrameResult Process(const float* pSpeaker, float* pMic, float* pOutput, double& fDriftRatio);
  void ResetFilter();
  // The reference jumped where the filter could not follow: it starts
  // again, and so does the echo's track.
  void ResetAdaptiveFilter() {
    m_filter.Reset();
    m_driftFollower.Restart();
  }
  void ResetDrift() { m_drift.Reset(); }
  // The reader jumped by fSamples of the filter's own (the stream's
  // samples over the ratio it is read at): the history moves by the whole
  // samples, the taps by all of it. See CStatFdaf::Shift.
  bool ShiftFilter(double fSamples);
  // The reader took back a stall of nSamples it may undo (UndoTakeBack):
  // the taps held hold the echo where it will lie again if it does.
  // Dropped once nothing waits to be undone. One set of taps for each
  // take-back that waits (nSet). The filter's own taps are held, or those
  // kept from the last frames that cancelled the echo well when the
  // filter has since lost it (it takes less than kGoodDb of it, and
  // kLostDb less than they did) or followed a move of the echo later by
  // about the take-back's length: a stall the positions show late (some
  // sound servers a second late) moved the echo first, and the filter's
  // taps, learnt again or moved with it, are right neither way once it
  // is taken back. TapsForUndo: where the strongest tap of the set that
  // would be held lies, and its share.
  TTapPeak TapsForUndo(int nSamples);
  void HoldTapsForUndo(int nSet, int nSamples);
  // The reader took back a stall: where the echo lies in taps kept before
  // it depends on whether it was stood, so none are good from now on
  // until the filter cancels well again (a set held for the take-back
  // knows: it is moved by what is given back of it).
  void ForgetGoodTaps() { m_filter.DropGoodTaps(); }
  void DropTapsForUndo(int nSet) { m_filter.DropHeldTaps(nSet); }
  // The take-back that holds nSet was found real: taps held from the last
  // frames that cancelled well go in as the filter's own, which had
  // learnt or followed the echo where the stall put it before it was
  // taken back.
  void TakeBackFoundReal(int nSet);
  // For the next frame processed: what the taps held in nSet leave of the
  // microphone as they stand and moved by nMove (later: positive), read
  // after it with GetHeldResidue. Only a frame of the far end is compared:
  // without it the two tell nothing apart. With pAhead (-nMove samples of
  // the reference after the frame's, kept by the caller until the frame is
  // processed), a move earlier compares the taps as they stand over the
  // reference read that much further on instead of moving them.
  struct THeldResidue {
    double fMic = 0.0;
    double fAsHeld = 0.0;
    double fMoved = 0.0;
  };
  void CompareHeldTaps(int nSet, int nMove, const float* pAhead = nullptr) {
    if (nSet < 0 || nSet >= CStatFdaf::kHeldSets) return;
    m_abCompare[nSet] = true;
    m_anCompareMove[nSet] = nMove;
    m_apCompareAhead[nSet] = pAhead;
  }
  // For the next frame processed: the taps held in nSet, as they stand
  // over the reference read nAhead samples further on (pAhead, kept by the
  // caller until the frame is processed), cancel a frame of the far end
  // instead of the filter's own when they leave clearly less of it. After
  // a take-back the speaker never stood, the filter's own estimate the
  // echo from a reference that lies as much late, while the held ones
  // still cancel it over the reference the speaker played; after a real
  // stall they leave more, and the filter's own go out.
  void OfferHeldOutput(int nSet, int nAhead, const float* pAhead) {
    if (nSet < 0 || nSet >= CStatFdaf::kHeldSets) return;
    m_anOfferAhead[nSet] = nAhead;
    m_apOfferAhead[nSet] = pAhead;
  }
  // The set whose held taps cancelled the frame last processed; -1: the
  // filter's own did.
  int GetHeldOutputSet() const { return m_nHeldOutput; }
  bool GetHeldResidue(int nSet, THeldResidue& residue) const {
    if (nSet < 0 || nSet >= CStatFdaf::kHeldSets || !m_abCompared[nSet]) return false;
    residue = m_aResidue[nSet];
    return true;
  }
  // The reader goes forward by undo.nSamples to undo a stall it took back
  // that the speaker never stood: the history moves with it, and the echo
  // lies again where it lay before the take-back (undo.nBeyond earlier).
  // The taps held then go back in, turned with the slide since: one false
  // fall is corrected once. The echo moves followed since (the drift
  // follower's jump, the move finder's) moved taps that had meanwhile
  // learnt the echo in its false place, and that learning, moved, stood
  // beside the echo after the undo (it came back 20 dB down 2 s later
  // instead of at once); the move finder, armed by the same fall, looks
  // no further, nor is it armed by its drop for a while. With none held
  // (the filter started again since), the taps move with the reader and
  // go back by undo.nTapsBack, the part of the echo's move not seen while
  // it lay before the front (or stand as the move finder kept them, when
  // it put them back in this frame).
  void UndoTakeBack(const CTakeBackCheck::TUndo& undo);
  // See CStatFdaf::ShiftTaps.
  void ShiftTaps(double fSamples) {
    m_filter.ShiftTaps(fSamples);
    m_driftFollower.Turned(fSamples, false);
  }
  // See CStatFdaf::InsertSilence. The echo keeps its place against the
  // reference if the speaker stood still as long as counted; a count from
  // the device's positions may be milliseconds off what was heard, so the
  // drift follower looks for a jump of the echo right after it.
  void InsertSilence(int nAgo, int nLength) {
    m_filter.InsertSilence(nAgo, nLength);
    m_driftFollower.StallCounted(double(nLength));
  }
  // See CStatFdaf::RemoveSamples; as InsertSilence.
  void RemoveSamples(int nAgo, int nLength) {
    m_filter.RemoveSamples(nAgo, nLength);
    m_driftFollower.StallCounted(double(nLength));
  }
  void Reconverge() { m_filter.Reconverge(); }
  // The clock the taps are turned against moved by fSamples a frame
  // (later: positive): the echo slides along the turned taps by as much
  // more. The slide known moves with it, and no step-size restart follows
  // from the slide's change (the caller restarts them where the clock
  // moved to the reader lock's ratio: see CTapClock::MovedToLock).
  void ClockMoved(double fSamples) {
    const double fBefore = m_driftFollower.GetSlide();
    m_driftFollower.ClockMoved(fSamples);
    m_fSlideFollowed += m_driftFollower.GetSlide() - fBefore;
  }
  // The clock was corrected by what the taps showed, by fSamples a frame:
  // the taps turn by the correction, and only the drift follower's track
  // takes it on (see CEchoDriftFollower::ClockCorrected).
  void ClockCorrected(double fSamples) { m_driftFollower.ClockCorrected(fSamples); }
  // The speaker stood still, and what it played may have stood longer or
  // shorter than its position showed: the next frames of the far end
  // tell how far the echo moved, and the taps move with it. nFramesBack
  // and bQuick: see CEchoMoveFinder::Arm.
  void FindEchoMove(int nFramesBack = 0, bool bQuick = false) {
    if (m_filter.KeepTaps()) {
      m_moveFinder.Arm(nFramesBack, bQuick);
      m_slowAtArming = m_slowEnergies;
    }
    m_driftFollower.MayHaveJumped();
  }
  void GetEchoFilter(float* pBuffer, int nMaxCount, int* pCount) const {
    m_filter.GetEchoFilter(pBuffer, nMaxCount, pCount);
  }

  void FreezeAdaptation(bool bOn) { m_bFreeze = bOn; }
  // The filter does not adapt while held: the reference may not be what
  // the speaker plays (it stands in a stall not yet taken back), and the
  // filter would learn that for an echo path.
  void HoldAdaptation(bool bHold) { m_bHeld = bHold; }
  bool IsAdaptationFrozen() const { return m_bFreeze; }
  void SetSwitch2(bool bOn) { m_bSwitch2 = bOn; }
  bool GetSwitch2() const { return m_bSwitch2; }
  void SetSwitch3(bool bOn) { m_bSwitch3 = bOn; }
  bool GetSwitch3() const { return m_bSwitch3; }
  void SetSwitch4(bool bOn) { m_bSwitch4 = bOn; }
  bool GetSwitch4() const { return m_bSwitch4; }
  void DumpMicDetector(bool bOn, const char* pszFile) { m_micVad.SetDump(bOn, pszFile); }
  void DumpSpeakerDetector(bool bOn, const char* pszFile) { m_speakerVad.SetDump(bOn, pszFile); }

  CStatFdaf& GetFilter() { return m_filter; }
  // What measures the echo's slide, and what the taps were moved by.
  const CEchoDriftFollower& GetDriftFollower() const { return m_driftFollower; }
  // All the moves of the echo itself that the taps followed since the
  // start, as the move finder or the drift follower found them (later:
  // positive).
  double GetEchoMovesFollowed() const { return m_fEchoMovesFollowed; }
  // Frames since the start whose output was louder than the microphone
  // and went out as the microphone was.
  int GetFramesPassedLouder() const { return m_nFramesPassedLouder; }
  CComfortNoiseGate& GetGate() { return m_gate; }

 private:
  // Frames in a row whose output is louder than the microphone before the
  // filter starts again: half a second.
  static constexpr int kDivergedFrames = 25;
  // Taps that take the echo this far down are good; a filter that now
  // takes less, and kLostDb less than they did, has lost it. A good set
  // stays kept for kGoodFrames of the far end, and is not kept again for
  // kSettleFrames after a move of the echo.
  static constexpr float kGoodDb = 20.0f;
  static constexpr float kLostDb = 10.0f;
  static constexpr int kGoodFrames = 100;
  static constexpr int kSettleFrames = 75;
  static constexpr int kStuckFrames = 50;
  static constexpr int kStuckWindows = 2;
  static constexpr double kStuckDb = 10.0;
  static constexpr int kStuckPoints = 1;
  static constexpr double kStuckAlong = 0.2;
  struct TEnergyPair {
    float fMic = 0.0f;
    float fOut = 0.0f;
  };
  static float ReductionDb(const TEnergyPair& energies);
  void PassMicrophoneWhenLouder(const float* pMic, float* pOutput);
  // Arms the move finder when the filter, having taken the echo well down,
  // suddenly takes far less of it (the echo moved with no stall seen), and
  // moves the taps by what it finds. pEcho: the filter's echo estimate of
  // the frame.
  void FollowEchoMoves(const float* pMic, const float* pEcho, const float* pOutput, bool bFarEnd);
  // The taps follow a jump of the echo the drift follower found.
  void FollowEchoJump();
  // A filter past its early step sizes that over kStuckWindows windows
  // in a row of kStuckFrames frames of the far end each takes the echo
  // less than kStuckDb down, while the drift follower finds the echo
  // plainly in the microphone (kStuckPoints points or more in each) and
  // what the filter leaves lies against its own estimate (a normalised
  // correlation of -kStuckAlong or less), learns again at
  // the early step sizes: the echo path changed under it in a way no move
  // was found for, and its steps, grown by a small share of its taps'
  // power a frame, stayed too small for seconds (a room whose reflections
  // changed was 1-17 dB down over the 11 s after). pEcho: the filter's
  // echo estimate of the frame.
  void RelearnWhenStuck(const float* pMic, const float* pEcho, bool bFarEnd);
  // The residues asked for with CompareHeldTaps, of the microphone frame
  // the filter took. A set also offered over the same reference read
  // ahead keeps what its taps leave there for CancelWithHeldTaps, which
  // would take the same three transforms again.
  void CompareHeldResidues(const float* pMic, bool bFarEnd);
  // The output becomes what the held taps offered leave of the
  // microphone, when that is clearly less than the output and than the
  // microphone (see OfferHeldOutput).
  void CancelWithHeldTaps(const float* pMic, float* pOutput, bool bFarEnd);
  // What the held taps of nSet leave of pMic over the reference read
  // nAhead samples ahead (pAhead), into m_heldCandidate: as the frame's
  // comparison kept it, or taken now. False when none are held (the
  // filter may have started again since the comparison) or nothing is
  // read ahead.
  bool OfferedResidue(int nSet, int nAhead, const float* pAhead, const float* pMic, double& fEnergy);
  // Keeps the filter's taps as the good set while it takes the echo well
  // down, over the last few frames of the far end and over the last
  // second; not for a while after the taps followed a move of the echo
  // (they were the set from before it, should a stall seen late take the
  // move back); dropped once it has not cancelled so for kGoodFrames.
  void KeepTapsThatCancel(bool bFarEnd);
  bool HoldsGoodTaps(int nSamples) const;

  bool m_bInitialized = false;
  CZelBase* m_pLog = nullptr;
  int m_nDivergedFrames = 0;
  int m_nFramesPassedLouder = 0;
  bool m_bFreeze = false;
  bool m_bHeld = false;
  bool m_bSwitch2 = true;
  bool m_bSwitch3 = false;
  bool m_bSwitch4 = true;
  int m_nState = eTalkSilence;
  float m_afMinimum[2] = {0.0f, 0.0f};
  bool m_bToggle = false;
  int m_nPreviousState = eTalkSilence;
  float m_fResetLevel = -65.0f;
  float m_fRearmLevel = -40.0f;
  float m_fHoldLevel = -65.0f;
  CStatFdaf m_filter;
  CSpectralVad m_micVad;
  CSpectralVad m_speakerVad;
  CSpectralVad m_outputVad;
  CNoiseSuppressor m_suppressor;
  CComfortNoiseGate m_gate;
  CDriftEstimator m_drift;
  CEchoMoveFinder m_moveFinder;
  CEchoDriftFollower m_driftFollower;
  double m_fSlideFollowed = 0.0;  // the slide the filter learnt at since it last learnt again
  double m_fEchoMovesFollowed = 0.0;
  // The microphone's and the output's energy over frames of the far end,
  // averaged over about a second and over the last two frames.
  TEnergyPair m_slowEnergies;
  TEnergyPair m_fastEnergies;
  TEnergyPair m_slowAtArming;  // the long average when the move finder was last armed
  int m_nReductionDrops = 0;    // frames in a row the fast reduction lay far below the slow
  int m_nMoveQuiet = 0;         // frames before a drop may arm the finder again
  // Over the far-end frames since the filter left its early step sizes,
  // or since it was last judged stuck or not: the energies of the
  // microphone, of the echo estimate and of what the filter leaves, the
  // sum of the last two's products, the frames' count, and the drift
  // follower's points added when they began.
  struct TStuckSums {
    double fMic = 0.0;
    double fEcho = 0.0;
    double fLeft = 0.0;
    double fAlong = 0.0;
  };
  TStuckSums m_stuck;
  int m_nStuckFrames = 0;
  int m_nStuckWindows = 0;  // windows in a row the filter was stuck in
  long long m_nStuckPointsFrom = 0;
  int m_nFrame = 0;
  bool m_abCompare[CStatFdaf::kHeldSets] = {};
  int m_anCompareMove[CStatFdaf::kHeldSets] = {};
  const float* m_apCompareAhead[CStatFdaf::kHeldSets] = {};
  bool m_abCompared[CStatFdaf::kHeldSets] = {};
  THeldResidue m_aResidue[CStatFdaf::kHeldSets];
  // What the comparison left over the reference read ahead, for the
  // output: kept in this frame, its energy the residue's fMoved.
  bool m_abAheadKept[CStatFdaf::kHeldSets] = {};
  std::vector<float> m_aAheadResidue[CStatFdaf::kHeldSets];
  int m_anOfferAhead[CStatFdaf::kHeldSets] = {};
  const float* m_apOfferAhead[CStatFdaf::kHeldSets] = {};
  int m_nHeldOutput = -1;
  std::vector<float> m_heldOutput;     // the best offered residue of the frame
  std::vector<float> m_heldCandidate;  // the one in hand
  float m_fGoodDb = 0.0f;       // what the good set took of the echo when kept
  double m_fGoodMoves = 0.0;    // m_fEchoMovesFollowed when it was kept
  int m_nGoodAge = 0;           // far-end frames since
  int m_nSinceMove = kSettleFrames;  // frames since the taps followed a move
  bool m_abHeldGood[CStatFdaf::kHeldSets] = {};
  double m_afHeldGoodMoves[CStatFdaf::kHeldSets] = {};  // moves followed since the good set was kept
};
