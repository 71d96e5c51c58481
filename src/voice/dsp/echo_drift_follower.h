// CEchoDriftFollower: measures how fast the echo slides along the
// reference the canceller reads, from the microphone and that reference
// themselves, so that the canceller turns its taps by as much every frame.
//
// A reference read at a clock ratio a few hundredths of a percent off, or
// an echo path whose own latency creeps (a sound server resampling to hold
// its latency), moves the echo along the filter by a sample every second
// or so. The filter converges on a path that stands still, but it learns
// too slowly to follow one that slides even that fast: it then takes
// hardly any echo out. Turned by the slide measured, the taps stand still
// against the echo.
//
// Every half second of frames in which the far end talks, the microphone
// is correlated with the reference over the filter's lags, a tenth of a
// second at a time, each tenth moved by the slide already known to the
// half second's middle (so that a fast slide does not smear the peak;
// until one is known, by each slide in turn, and the one that gives the
// strongest peak is taken); the strongest lag of their sum, to a fraction
// of a sample, is one point of the echo's track. Moves the caller made
// itself (the reader's catch-up, its jumps, which it tells by Turned) are
// taken off the track, and the slope of a line through its last points is
// the slide, once the points lie close to the line or the slope stands
// far clear of their scatter. Two points in a row far off the line (the
// echo jumped: a stall the reader was not told of) start the track again;
// the slide measured so far stays, and the jump, less what the caller
// moved the taps by for echo moves since (Followed), is handed to the
// taps (TakeJump). Where the caller tells that the echo may just have
// jumped (a stall counted from the device's positions, which may not be
// what was heard), the first point off the line from a window most of
// which came after it is taken for the jump at once. A jump is taken only
// from a track whose points lay on a line and where the echo left no
// peak where the line has it (a room with two paths of like strength
// moves its strongest lag from one to the other).
#pragma once

#include "voice/dsp/fft_pair.h"

class CEchoDriftFollower {
 public:
  CEchoDriftFollower() = default;
  CEchoDriftFollower(const CEchoDriftFollower&) = delete;
  CEchoDriftFollower& operator=(const CEchoDriftFollower&) = delete;
  ~CEchoDriftFollower() { Close(); }

  // Lags of 0 to nMaxLag samples (the filter's length) are measured.
  bool Init(int nSampleRate, int nFrameLength, int nMaxLag);
  void Close();
  // Forgets the track and the slide (a new device or a new call).
  void Reset();
  // The reference or the echo jumped by an amount not known: the half
  // second in hand is dropped and the track starts again.
  void Restart();
  // The taps were turned (or the reference moved) by fSamples for a move
  // the caller knows of (later: positive); the half second in hand, which
  // may hold both sides of it, is dropped when the move is a jump.
  void Turned(double fSamples, bool bJump);
  // The echo may have jumped here against the reference, by up to
  // fMostSamples either way (negative: by up to the most a jump is
  // followed, 40 ms): the caller moved the reader by an amount it is not
  // sure of, or the echo left the filter.
  void MayHaveJumped(double fMostSamples = -1.0);
  // A stall of the speaker was counted (fSamples long) and the reader
  // moved by it: the frames of the window in hand that were not usable
  // take no part, and the echo may have jumped by up to fSamples.
  void StallCounted(double fSamples);
  // The clock the caller turns the taps against moved: its turns are
  // fSamples a frame fewer from now on (later: positive), and the echo
  // slides along them by as much more. The slide known and the track (its
  // points less the turns) take that on, as if the clock had always been
  // the new one.
  void ClockMoved(double fSamples);
  // The clock was corrected by what the taps showed (its turns are
  // fSamples a frame fewer from now on): the slide known stays, so that
  // the taps turn by the correction, and the track takes it on as in
  // ClockMoved, so that the next line through it is measured against one
  // clock only (a line through points on both sides of the correction
  // took it back point by point).
  void ClockCorrected(double fSamples) { MoveTrack(fSamples); }
  // The caller moved the taps by fSamples (later: positive) for a move of
  // the echo itself that it found.
  void Followed(double fSamples) { m_fFollowed += fSamples; }
  // The jump found since last asked that the taps have not followed yet
  // (later: positive); false when none.
  bool TakeJump(double& fSamples);
  // One frame of the microphone and of the reference the filter gets,
  // whether the far end talks in it, and whether the reference is surely
  // what the speaker played (not while it may stand in a stall not yet
  // counted; such a frame is used after all when no stall is counted
  // before its window ends).
  void Add(const float* pMic, const float* pReference, bool bFarEnd, bool bUsable);
  // Samples a frame the echo slides by that the taps were not turned for
  // (later: positive).
  double GetSlide() const { return m_fSlide; }
  // All the caller told of since the start: its turns and moves of the
  // taps, and the echo moves it followed (later: positive).
  double GetToldMoves() const { return m_fTurned + m_fFollowed; }
  // The points on the track since its last start, once a slide is known
  // (0: none known).
  int GetTrackPoints() const { return m_bSlideKnown ? m_nPoints : 0; }
  // Points put on the track since the start (a count that never falls).
  long long GetPointsAdded() const { return m_nPointsAdded; }

  static constexpr int kWindowFrames = 25;
  static constexpr int kPartFrames = 5;
  static constexpr int kParts = kWindowFrames / kPartFrames;
  static constexpr int kTrackPoints = 16;

 private:
  // The lag of the window in hand, to a fraction of a sample; false when
  // no lag clearly stands out.
  bool MeasureLag(double& fLag);
  // bAfterWord: most of the window came after the last word of a
  // possible jump.
  void AddPoint(double fTime, double fLag, bool bAfterWord);
  // Whether a point lies off the track's line through another.
  bool OffTrack(double fTime, double fLag, double fFromTime, double fFromLag) const;
  // The track starts again from a point that jumped off its line: the
  // jump, less the echo moves followed since the line's last point, goes
  // to the taps.
  void RestartAtJump(double fTime, double fLag);
  // The track's points and line turned to a slide fSamples a frame more
  // (see ClockMoved).
  void MoveTrack(double fSamples);
  // A line through the track's points from nFirst on (time and lag at
  // their middle, slope in samples a frame): whether the points lie close
  // to it, and whether its slope is taken for the slide.
  struct TTrackFit {
    double fTime = 0.0, fLag = 0.0, fSlope = 0.0;
    bool bLine = false, bSlide = false;
  };
  TTrackFit FitTrack(int nFirst) const;
  // How far a point lies off the track's line.
  double JumpFromLine(double fTime, double fLag) const;
  double MostJump() const;

  int m_nFrame = 0;
  int m_nMaxLag = 0;
  int m_nRate = 0;
  float* m_pMic = nullptr;        // the window's frames
  float* m_pReference = nullptr;  // m_nMaxLag samples before them, then the window's
  float* m_pPart = nullptr;       // a tenth's microphone, with zeros after it
  float* m_pCorrelation = nullptr;
  double* m_pReferenceEnergy = nullptr;  // running sums of its squares
  TComplex32f* m_pMicSpectrum = nullptr;
  TComplex32f* m_pReferenceSpectrum = nullptr;
  TComplex32f* m_pParts = nullptr;  // each tenth's cross spectrum
  TComplex32f* m_pCross = nullptr;  // the tenths' cross spectra, moved and summed
  int m_nFilled = 0;       // frames of the window in hand
  // Each frame of the window: whether the far end talks in it, and
  // whether its reference is surely what was played; and whether a stall
  // was counted since the window began.
  bool m_abFarEnd[kWindowFrames] = {};
  bool m_abUsable[kWindowFrames] = {};
  bool m_bStallCounted = false;
  double m_afTurnedAt[kWindowFrames] = {};  // the turns told of, at each frame of the window
  double m_fTurned = 0.0;     // all turns the caller told of
  long long m_nFrames = 0;    // frames added
  // The track since its last start: time (frames) and lag less the turns.
  double m_afTime[kTrackPoints] = {};
  double m_afLag[kTrackPoints] = {};
  int m_nPoints = 0;
  long long m_nPointsAdded = 0;
  // A point off the track, held until the next tells whether it jumped.
  bool m_bOffPoint = false;
  double m_fOffTime = 0.0;
  double m_fOffLag = 0.0;
  double m_fSlide = 0.0;
  bool m_bSlideKnown = false;  // a slide was measured since the reset
  // Echo moves the taps followed: all of them, and all as of the track's
  // last point; the jump not yet taken (0: none); points left in which a jump is
  // looked for after the caller told of one that may have come.
  double m_fFollowed = 0.0;
  double m_fFollowedAtPoint = 0.0;
  double m_fJump = 0.0;
  int m_nJumpExpected = 0;
  long long m_nJumpFrame = 0;  // frames added when it was last told of
  double m_fJumpExpectedMost = 0.0;  // how far it may have jumped
  // The track's points lay close to its line (through this point, at this
  // slope) when it was last fitted.
  bool m_bLine = false;
  double m_fLineTime = 0.0;
  double m_fLineLag = 0.0;
  double m_fLineSlope = 0.0;
  // The last window's squared correlation near the line's lag, as a share
  // of its peak's (1: no line).
  double m_fLineShare = 1.0;
  CFft m_fft;
};
