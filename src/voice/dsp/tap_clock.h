// CTapClock: the speaker's clock as the echo canceller's taps are turned
// against it. The reader moves the echo along the filter by all it reads
// beyond this clock, and the taps are turned by as much.
//
// The clock moves to the reader lock's ratio only where the two lie more
// than kStep apart (a speaker whose clock runs off the microphone's: the
// positions tell that within a second). Within it, the positions' jitter
// on the wave devices makes the lock's ratio wander by some hundreds of ppm
// over seconds, and the echo itself tells the clock better: every
// kLookFrames the taps' own movement along the reference, less the turns
// and moves given them (CTapSlideMeter), corrects the clock by kGain of
// the slide it shows. Each move of the clock changes, by as much, how fast
// the echo slides along the turned taps: the caller tells the canceller's
// measure of that slide (CEchoCanceler::ClockMoved).
#pragma once

#include "dsp/core/dsp_types.h"
#include "voice/dsp/tap_slide_meter.h"

class CTapClock {
 public:
  static constexpr double kStep = 1e-3;
  static constexpr int kLookFrames = 25;
  static constexpr double kGain = 0.5;

  // Taps of nBins bins (0 to L/2); frames of nFrameLength samples.
  void Init(int nBins, int nFrameLength);
  // A new call: the clock starts at the lock's ratio.
  void Reset(double fLockRatio);
  // The clock for the frame in hand, given the lock's ratio as it stands.
  double Follow(double fLockRatio);
  // The clock as it stands.
  double GetClock() const { return m_fClock; }
  // After the canceller's frame: its taps' spectrum, its filter's count of
  // adaptations (it falls when the filter starts learning again), the
  // slide the canceller turned the taps by in the frame, and all the turns
  // and moves the caller told its drift follower of so far (later:
  // positive).
  void AfterFrame(const TComplex32f* pTaps, int nAdaptations, double fSlide, double fToldMoves);

 private:
  CTapSlideMeter m_meter;
  int m_nFrame = 160;
  double m_fClock = 1.0;
  int m_nLook = 0;             // frames since the taps were last looked at
  int m_nAdaptations = 0;      // the filter's adaptations as of the last frame
  double m_fSlideTurns = 0.0;  // the turns the canceller gave the taps for the echo's slide
};
