// CTakeBackCheck: whether the echo confirms a stall the reader took back
// on the speaker's positions alone.
//
// A device that counts none of its stalls shows one only as a fall of its
// reported position, and a sound server's position also falls now and then
// while its sound plays on (its clock falls back by a period, or one read
// comes late). A device that counts its stalls reads them off positions
// too, which may lag while the sound plays on (a wave-out's done notices
// whose phase against the sound moves and stays). Taken back, such a fall
// or count moves the echo as much nearer the reference, or before it,
// where the filter holds nothing of it. Nothing in the positions tells the
// two apart; the echo does: after a real stall it stays where it was,
// after a false one the canceller finds it moved earlier by the take-back.
// Right after a take-back, while the far end talks, the taps held at it
// tell at once: what they leave of the microphone where the take-back put
// the echo, against what they leave over the reference as a reader that
// never took back would hold it (where a false one left it: read ahead,
// so that an echo nearer the reference than the take-back is long is seen
// too, which the taps moved back by it lose off their front). Clearly less
// one way, the take-back stays or goes back within a few hundred
// milliseconds. When the far end is too weak to tell, or neither is
// clearly less (the speaker stood part of it), the check watches the echo
// moves the canceller follows for kCheckFrames after a take-back. Once
// the echo has moved earlier by half the take-back or more, that much (at
// most the take-back) was never stood. An echo that lay nearer the
// reference than the take-back leaves the filter at its front, and is
// seen moving only by about its own place: half of that, with what is
// seen of it left at the filter's front, and the whole take-back was
// never stood. Only a filter that holds the echo tells: one whose
// strongest tap holds kLeastPeakShare of its energy or
// more (a filter that learnt the bench's or a room's echo holds 0.4 there,
// one that has not 0.01-0.05, and what it finds moving is not the echo).
#pragma once

class CTakeBackCheck {
 public:
  // Three seconds of 20 ms frames, as long as the canceller's move finder
  // looks: it decides within a few hundred milliseconds of the far end,
  // the drift follower within two seconds.
  static constexpr int kCheckFrames = 150;
  // Moves of the echo less than this tell nothing: a still echo's lag
  // wanders by a millisecond or so in a reverberant room.
  static constexpr int kLeastMs = 2;
  static constexpr double kLeastPeakShare = 0.1;
  // A take-back this soon after the one that waits, with no echo move
  // followed in between, is the same fall of the positions seen in steps
  // (the bench's Core Audio clock fell 222 and 157 samples within a
  // second): the two are checked as one, from where the echo lay before
  // the first. Checked alone, the second left the first's samples out of
  // what could be given back, and the echo before the reference.
  static constexpr int kStepsFrames = 25;
  // Take-backs waiting at once, each with its own held taps: a later one
  // no longer drops what the one before still waits for. One more drops
  // the oldest.
  static constexpr int kMostWaiting = 4;
  // Frames of the far end the held taps are compared over before either
  // way may be judged clearly less, and the most compared: past that the
  // comparison tells nothing more, and the echo moves decide.
  static constexpr int kLeastCompared = 5;
  static constexpr int kMostCompared = 25;
  // Clearly less: a quarter of the energy (6 dB).
  static constexpr double kClearly = 4.0;

  // An echo the take-back put before the reference is seen, if at all,
  // where its response's tail lies in the filter's first milliseconds.
  static constexpr int kFrontReachMs = 5;

  void Init(int nSampleRate, int nFrameLength = 0) {
    m_nLeast = nSampleRate * kLeastMs / 1000;
    m_nFrontReach = nSampleRate * kFrontReachMs / 1000;
    m_nLeastFound = nSampleRate * kLeastFoundMs / 1000;
    m_nFrame = nFrameLength > 0 ? nFrameLength : nSampleRate / 50;
    m_nJudged = 0;
  }
  // Nothing taken back is waiting.
  void Forget() {
    while (m_nWaiting > 0) Remove(m_nWaiting - 1);
  }
  // The reader took back nSamples with the filter's strongest tap nEchoAt
  // samples into it, holding fPeakShare of the taps' energy; fEchoMoves is
  // the sum of the echo moves the canceller has followed so far (later:
  // positive). A later take-back while another waits is checked beside it
  // from now on (one within kStepsFrames joins the newest, see there):
  // the moves found after it may be either's, and go to the oldest first.
  // True when this take-back begins a check of its own (NewestSet: the
  // set of taps to hold for it): what is given back of it returns the
  // echo to where it lies now.
  bool TookBack(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves);
  // As TookBack, for a stall the device counted itself: it begins a check
  // of its own, never joined to the one waiting as a step of one fall (a
  // loaded device stands several times a second and counts each stall;
  // joined, a real stall and a false count after it were given back
  // together for the false one's move). The same stall counted longer
  // (bAgain) adds to the newest check instead.
  bool TookBackCounted(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves, bool bAgain);
  int NewestSet() const { return m_nWaiting > 0 ? m_waiting[m_nWaiting - 1].nSet : -1; }
  // A take-back waits to be confirmed.
  bool IsWaiting() const { return m_nWaiting > 0; }
  // The taps held in nSet belong to a take-back that waits.
  bool Holds(int nSet) const;
  // The positions came back up and the reader gave back nSamples itself:
  // of the newest take-back first.
  void GaveBack(int nSamples);
  // Whether the take-back holding nSet asks, for the next frame, what its
  // taps leave of the microphone as they stand and moved by nMove: once
  // the reference after the take-back has passed the echo's place.
  bool WantsComparison(int nSet, int& nMove) const;
  // Whether the taps held in nSet may cancel the next frame over the
  // reference read nAhead samples further on: from the take-back until
  // it is given back or found real, as long as it waits. Until then the
  // filter's own taps run over the reference as taken back, which holds
  // the echo nAhead samples late if the speaker never stood.
  bool OffersHeldOutput(int nSet, int& nAhead) const;
  // What the taps held in nSet left of a frame of the far end (fMic): as
  // they stand, where the take-back put the echo (fAsTaken), and where a
  // reader that never took back would see it (fAsNot).
  void Compared(int nSet, double fMic, double fAsTaken, double fAsNot);
  // What the comparison of a take-back came to, once for each take-back:
  // when it decided, when it gave up after kMostCompared frames, or when
  // the check ended before it decided (given back by the echo's moves,
  // the positions, or out of time). Sums of energy over nCompared frames.
  enum class EJudged { eReal, eFalse, eUndecided, eEnded };
  struct TJudged {
    EJudged judged = EJudged::eEnded;
    int nSet = -1;
    int nSamples = 0;
    int nEchoAt = 0;
    int nFrames = 0;  // since the take-back
    int nCompared = 0;
    double fMic = 0.0;
    double fAsTaken = 0.0;
    double fAsNot = 0.0;
  };
  // The oldest comparison outcome not yet taken (false: none).
  bool TakeJudged(TJudged& judged);
  struct TUndo {
    int nSamples = 0;   // never stood: the reader goes forward by as much
    int nTapsBack = 0;  // the move the taps did not follow: earlier by as much
    // The echo moved earlier than what is given back by as much more: it
    // lies that much before where it lay at the take-back.
    int nBeyond = 0;
    int nSet = -1;  // the taps held at the take-back
    // Measured by the lag estimator (Found): known only to its spread, so
    // the echo may still lie some samples off where the undo puts it.
    bool bMeasured = false;
  };
  // Once a frame, with the canceller's sum after that frame: what the echo
  // showed was never stood (none, or none yet: nSamples 0), of the oldest
  // take-back it tells of.
  TUndo Undo(double fEchoMoves);
  // The lag estimator found the echo fLagSamples behind the reference
  // while a take-back waits (fEchoMoves as for Undo). It sees the echo
  // wherever it lies, before the reference too, where the filter sees
  // nothing: on a far end of varied speech the echo a fall took out at
  // the filter's front is seen only by it, some 2.5 s after the fall. Once
  // the echo lies earlier than at the take-back by half the take-back or
  // more, and by more than the estimator's own spread, that much (at most
  // the take-back) was never stood. What it gives back the caller does as
  // for Undo, and leads the reader onto nothing.
  TUndo Found(double fLagSamples, double fEchoMoves);
  // Two of the estimator's windows agree within 4 ms: a move less than
  // that is none it can tell.
  static constexpr int kLeastFoundMs = 4;

 private:
  struct TWaiting {
    int nSamples = 0;  // taken back and not yet confirmed
    int nEchoAt = 0;
    int nFramesLeft = 0;
    int nFrames = 0;  // since the take-back
    int nSet = 0;
    double fMovesAt = 0.0;  // the canceller's sum at the take-back
    // The comparison of the held taps so far.
    int nCompared = 0;
    double fMic = 0.0;
    double fAsTaken = 0.0;
    double fAsNot = 0.0;
    bool bNeverStood = false;  // the comparison found it false
    bool bJudged = false;      // its outcome was told
  };
  void Judged(TWaiting& waiting, EJudged judged);
  bool Begin(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves);
  void Added(TWaiting& waiting, int nSamples);
  void Remove(int i);
  // The undo of a waiting take-back for the echo moves it saw (none yet:
  // 0): of one whose echo stayed inside the filter, or (bFront) left it
  // at its front.
  TUndo MovedUndo(const TWaiting& waiting, double fEchoMoves, bool bFront) const;
  // Waiting i is given back as undo: the others no longer see the moves
  // it explained, and the reader moved forward under them.
  TUndo GiveBack(int i, TUndo undo, double fEchoMoves);
  int m_nLeast = 16;
  int m_nFrontReach = 40;
  int m_nLeastFound = 32;
  int m_nFrame = 160;
  TWaiting m_waiting[kMostWaiting];  // the oldest first
  int m_nWaiting = 0;
  // Outcomes not yet taken: a frame ends at most every waiting check and
  // begins one more.
  TJudged m_judged[2 * kMostWaiting];
  int m_nJudged = 0;
};
