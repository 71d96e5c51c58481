// CStatFdaf: a frequency-domain adaptive filter with one block of L samples
// (256 ms), a per-bin step size driven by an estimate of the filter's own
// error (its system distance), a time-domain constraint that keeps the
// filter within L/2 taps, and a per-bin residual suppression of its output
// by (1 - step size).
#pragma once

#include "voice/dsp/fft_pair.h"
#include "voice/dsp/tap_peak.h"

class CZelBase;

class CStatFdaf {
 public:
  CStatFdaf() = default;
  CStatFdaf(const CStatFdaf&) = delete;
  CStatFdaf& operator=(const CStatFdaf&) = delete;
  ~CStatFdaf() { Close(); }

  bool Init(CZelBase* pLog, int nSampleRate, int nFrameLength, int nBlockLength);
  void Close();
  // x: far-end frame, d: microphone frame, out: the suppressed error frame.
  void Process(const float* x, const float* d, float* pOut, bool bAdapt, const float** ppEchoEstimate);
  void Reset();
  // The reader jumped by a difference in samples (forward: positive): the
  // taps and the far-end history move with it, so the filter cancels as
  // well after the jump as before. A difference of L/2 or more resets the
  // filter instead (false). Forward, the newest samples of the history are
  // what the reader skipped (see GetSkipped).
  bool Shift(int nSamples);
  // The newest samples of the far-end history that the last forward move
  // of the reader (Shift, RemoveSamples) skipped: silence stands in their
  // place while the microphone heard their echo. Until a frame is
  // processed FillSkipped may put what the speaker played there. A frame
  // whose echo estimate reaches skipped samples left silent does not
  // adapt: the filter would learn their echo as one the far end never had.
  int GetSkipped() const { return m_nUnfilled; }
  // The first nSamples of those skipped (the oldest first) become p's; all
  // of them filled, the filter learns on as if the reader never skipped.
  void FillSkipped(const float* p, int nSamples);
  // The echo itself moved by nSamples (later: positive) while the reader
  // stayed: the taps move with it, the history stays. A move of L/2 or
  // more resets the filter.
  void MoveTaps(int nSamples);
  // Keeps the taps as they are, and from the next frame on gives the echo
  // they would estimate beside the filter's own (GetKeptEcho), until
  // dropped or put back moved by nSamples as MoveTaps moves them. A reset
  // leaves them kept; a shift of the history (Shift) drops them.
  bool KeepTaps();
  const float* GetKeptEcho() const { return m_bKept ? m_pKeptY + m_nL - m_nN : nullptr; }
  void PutBackKeptTaps(int nSamples);
  void DropKeptTaps() { m_bKept = false; }
  // The taps last put back, as they were kept, before PutBackKeptTaps
  // moved them: for a move the caller then learns was its own. Only in
  // the frame they were put back; false after it, or when none were.
  bool RestorePutBackTaps();
  // Holds the taps as they are beside the filter's own, for a move of the
  // reader the caller may undo: they turn as the filter's own do (as kept
  // taps do) and move with the history (Shift), and nothing else moves
  // them. A reset drops them. Up to kHeldSets sets are held at once, one
  // for each move that waits to be judged.
  static constexpr int kHeldSets = 4;
  // bGood: the set kept with KeepGoodTaps is held instead (false when
  // there is none).
  bool HoldTaps(int nSet = 0, bool bGood = false);
  void DropHeldTaps(int nSet = 0) {
    if (nSet >= 0 && nSet < kHeldSets) m_abHeld[nSet] = false;
  }
  bool IsHolding(int nSet) const { return nSet >= 0 && nSet < kHeldSets && m_abHeld[nSet]; }
  // The filter's taps become those held, moved by nSamples more (later:
  // positive), when their strongest tap holds a larger share of their
  // energy than the filter's own strongest does: a filter that learnt the
  // echo in another place meanwhile holds it twice, one that went on
  // learning it in its place holds it as cleanly or more. Put back, they
  // learn on as they learnt when held (not at the step sizes of a filter
  // learning again since). False when none are held or the filter's own
  // stay; the held ones are dropped.
  // bAlways: put back whatever share the filter's own strongest tap holds.
  bool PutBackHeldTaps(int nSamples, int nSet = 0, bool bAlways = false);
  // Keeps a copy of the taps as they are, as those that last cancelled
  // the echo well: one set, kept until kept again, dropped or reset. It
  // moves with the history (Shift) and turns as the filter's own taps do.
  bool KeepGoodTaps();
  void DropGoodTaps() { m_bGood = false; }
  bool HasGoodTaps() const { return m_bGood; }
  // The strongest tap of the kept good set where the history now puts
  // it, and the share of their energy it holds (none kept: nothing).
  TTapPeak GoodPeak();
  // The same of the filter's own taps.
  TTapPeak OwnPeak() const {
    return m_pFilterStored ? StrongestTapOf(m_pFilterStored, m_nL / 2) : TTapPeak{};
  }
  // What the held taps of nSet leave of the microphone frame d of the
  // frame just processed, as energies: as they stand (fAsHeld) and moved
  // by nMove (fMoved, later: positive) over the same history. False when
  // none are held. Four transforms a call (five with pAhead): for a few
  // frames only. With pAhead, for a move earlier (nMove < 0): fMoved is
  // what they leave as they stand over the history as a reader -nMove
  // samples further on would hold it, pAhead its -nMove samples after the
  // newest (see ReadsAhead), and pAheadResidue, when given, receives the N
  // samples they leave there, as HeldResidueAhead's pResidue.
  bool HeldResidue(int nSet, int nMove, const float* d, double& fAsHeld, double& fMoved,
                   const float* pAhead = nullptr, float* pAheadResidue = nullptr);
  // Whether a residue is taken over the history read nAhead samples
  // further on, pAhead its samples after the newest.
  bool ReadsAhead(int nAhead, const float* pAhead) const { return pAhead && nAhead > 0 && nAhead < m_nL; }
  // What the held taps of nSet, as they stand, leave of the microphone
  // frame d of the frame just processed over the history as a reader
  // nAhead samples further on would hold it (pAhead its nAhead samples
  // after the newest): the N samples into pResidue, their energy into
  // fEnergy. False when none are held or it reads nothing ahead. Three
  // transforms a call.
  bool HeldResidueAhead(int nSet, int nAhead, const float* pAhead, const float* d, float* pResidue,
                        double& fEnergy);
  // The same over the history as it stands (no reader further on).
  bool HeldResidueAsTheyStand(int nSet, const float* d, float* pResidue, double& fEnergy);
  // The reader read a fraction of a sample (or a few) more than the
  // device's clock in the frame just read: the echo lies that much later
  // in the filter, and the taps follow it (kept ones too). The history,
  // read as it was, stays.
  void ShiftTaps(double fSamples);
  // The far end's history, as the speaker really played it: nLength
  // samples of silence go in nAgo samples before the newest, and what
  // followed moves later by as much (its newest nLength samples leave the
  // history; the caller reads them again). A stalled speaker played that
  // silence while the history was fed on without it.
  void InsertSilence(int nAgo, int nLength);
  // Undoes nLength samples of such silence, which end nAgo samples before
  // the newest: what followed moves earlier by as much, and the newest
  // nLength samples are what the reader skips (see GetSkipped).
  void RemoveSamples(int nAgo, int nLength);
  void GetEchoFilter(float* pBuffer, int nMaxCount, int* pCount) const;
  // The echo path moved under the filter (its reference caught up with
  // the speaker): the filter keeps its taps but learns again at the step
  // sizes of a filter just started.
  void Reconverge() {
    m_nAdaptations = 0;
    m_bNew = false;
  }
  // Adaptations a filter takes at its early step sizes, after a start or
  // a start again (Reconverge).
  static constexpr int kEarlyAdaptations = 175;
  bool IsLearningEarly() const { return m_nAdaptations < kEarlyAdaptations; }
  int GetBlockLength() const { return m_nL; }
  // The taps' spectrum as they stand (bins 0 to L/2).
  const TComplex32f* GetTapSpectrum() const { return m_pW; }
  int GetAdaptations() const { return m_nAdaptations; }

 private:
  // A far-end block (its spectrum pXf: the one in hand, m_pXf, or a copy)
  // through the taps pTaps, back in time (L samples; the last N are the
  // echo they estimate).
  void FilterBlock(const TComplex32f* pXf, const TComplex32f* pTaps, float* pOut);
  // Moves the taps pTaps by nSamples (later: positive), through pTime (L
  // samples); false when the move reaches L/2 or more.
  bool MoveTapsOf(TComplex32f* pTaps, float* pTime, int nSamples);
  // The energy of what the taps pTaps, moved by nMove, leave of d over
  // the history whose spectrum m_pResidueXf holds; the residue itself
  // into pResidue (N samples) when given.
  double ResidueOf(const TComplex32f* pTaps, int nMove, const float* d, float* pResidue = nullptr);
  // The buffers the residues are computed in; false when they could not
  // be had.
  bool AllocateResidue();
  // The spectrum of the history advanced by nAhead (0 < nAhead < L)
  // samples, pAhead its newest, into m_pResidueXf.
  void AdvanceResidueHistory(int nAhead, const float* pAhead);
  // The share of the taps' energy their strongest tap holds.
  double PeakShare(const TComplex32f* pTaps);
  // Turns each bin of pTaps by k fStep (a delay of the taps).
  void TurnTaps(TComplex32f* pTaps, double fStep) const;
  // Marks the newest nSamples of the history skipped and silent.
  void Skipped(int nSamples);
  bool m_bInitialized = false;
  CZelBase* m_pLog = nullptr;
  int m_nRate = 0;
  int m_nN = 0;
  int m_nL = 0;
  int m_nK = 0;
  int m_nAdaptations = 0;
  bool m_bNew = true;       // started (Init, Reset) and not learning again since
  int m_nHistoryFrames = 0; // frames of far end since started, up to L/2 samples
  int m_nSkippedAge = -1;   // the newest silent skipped sample's age in the history; -1: none
  int m_nUnfilled = 0;      // the newest samples skipped by the last move, till a frame comes
  int m_nSkippedAgeBefore = -1;  // m_nSkippedAge as that move left the older ones
  float* m_pErrorPower = nullptr;
  float* m_pMu = nullptr;
  float* m_pMuPrevious = nullptr;
  float* m_pFarPower = nullptr;
  float* m_pX = nullptr;  // far-end history, L
  float* m_pY = nullptr;  // echo estimate block, L
  float* m_pE = nullptr;  // error block, L
  TComplex32f* m_pXf = nullptr;
  TComplex32f* m_pEf = nullptr;
  TComplex32f* m_pW = nullptr;
  float* m_pFilterPower = nullptr;
  float* m_pDistance = nullptr;
  float* m_pFilter = nullptr;       // time-domain filter, L
  float* m_pFilterStored = nullptr; // its first half
  TComplex32f* m_pWork = nullptr;
  TComplex32f* m_pKeptW = nullptr;  // K, allocated when first kept
  float* m_pKeptY = nullptr;        // L
  bool m_bKept = false;
  bool m_bPutBack = false;  // kept taps were put back in the frame in hand
  TComplex32f* m_apHeldW[kHeldSets] = {};  // K each, allocated when first held
  bool m_abHeld[kHeldSets] = {};
  int m_anHeldShift[kHeldSets] = {};  // the history's moves since they were held
  int m_anHeldAdaptations[kHeldSets] = {};  // m_nAdaptations and m_bNew when held
  bool m_abHeldNew[kHeldSets] = {};
  TComplex32f* m_pGoodW = nullptr;  // K, allocated when first kept
  bool m_bGood = false;
  int m_nGoodShift = 0;  // the history's moves since they were kept
  int m_nGoodAdaptations = 0;
  bool m_bGoodNew = false;
  TComplex32f* m_pResidueW = nullptr;  // L + 1, allocated when first asked
  TComplex32f* m_pResidueXf = nullptr; // L
  float* m_pResidueY = nullptr;        // L
  float* m_pTime = nullptr;         // L
  CFft m_fft;
};
