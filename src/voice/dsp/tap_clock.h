// CTapClock: the speaker's clock as the echo canceller's taps are turned
// against it. The reader moves the echo along the filter by all it reads
// beyond this clock, and the taps are turned by as much.
//
// The clock moves to the reader lock's ratio only where the two lie more
// than kStep apart (a speaker whose clock runs off the microphone's: the
// positions tell that within a second). Once the echo has told the clock
// (a slide taken in, or a correction), only a lock more than kFarStep away
// moves it: on Wine's sound devices the lock's ratio wandered 0.1-0.2 %
// off the sound for tens of seconds after the clock had settled on the
// sound's own ratio; moved there, the clock turned the taps off a still
// echo by a sample every few frames, and the canceller took 5-19 dB of it
// where it had taken 40-60. Within kStep, the positions' jitter on the
// wave devices makes the lock's ratio wander by some hundreds of ppm over
// seconds, and the echo itself tells the clock better: every
// kLookFrames the taps' own movement along the reference, less the turns
// and moves given them (CTapSlideMeter), corrects the clock by kGain of
// the slide it shows. Each move of the clock changes, by as much, how fast
// the echo slides along the turned taps: the caller tells the canceller's
// measure of that slide (CEchoCanceler::ClockMoved), and of a correction
// its track (CEchoCanceler::ClockCorrected).
//
// The canceller's drift follower turns the taps by the slide it measures
// on top of the clock's turns, and the meter counts those turns as given:
// a clock started off (a speaker some hundreds of ppm off where the clock
// started, within kStep) is carried by the follower's slide for good, and
// the meter never sees it. So the slide the follower measured on a track
// of kTakenPoints points is taken into the clock, once: told of the move,
// the follower's slide falls by as much, the taps turn as before, and
// nothing is counted twice. The next is taken from a track of as many
// points measured since.
#pragma once

#include "dsp/core/dsp_types.h"
#include "voice/dsp/echo_drift_follower.h"
#include "voice/dsp/tap_slide_meter.h"

class CTapClock {
 public:
  static constexpr double kStep = 1e-3;
  static constexpr double kFarStep = 5e-3;
  static constexpr int kLookFrames = 25;
  static constexpr double kGain = 0.5;
  // Half a full track: with speech the follower puts a point on it every
  // second or so.
  static constexpr int kTakenPoints = CEchoDriftFollower::kTrackPoints / 2;

  // Taps of nBins bins (0 to L/2); frames of nFrameLength samples.
  void Init(int nBins, int nFrameLength);
  // A new call: the clock starts at the lock's ratio (the device pair's
  // stored clock).
  void Reset(double fLockRatio);
  // Each frame the canceller is off: the clock it starts from once
  // switched on is the lock's ratio where that lies more than kStep from
  // 1, and 1 otherwise. Within kStep the lock's ratio in a call's first
  // seconds is its positions' jitter: on the bench's wave devices it stood
  // 300-1300 ppm off the sound's 10 s into a call, where the sound ran
  // within 130 ppm of 1, and a canceller switched on then, its clock
  // started at the lock's ratio, took the echo 3 dB down for 4 s until
  // the echo told the clock (started at 1: 9-37 dB over the second to the
  // fourth second).
  void ResetSwitchedOff(double fLockRatio);
  // The clock for the frame in hand, given the lock's ratio as it stands,
  // the ratio the frame is read at, and the canceller's drift follower as
  // the last frame left it.
  double Follow(double fLockRatio, double fReadRatio, const CEchoDriftFollower& follower);
  // The clock as it stands.
  double GetClock() const { return m_fClock; }
  // The last Follow moved the clock to the lock's ratio.
  bool MovedToLock() const { return m_bMovedToLock; }
  // After the canceller's frame: its taps' spectrum, its filter's count of
  // adaptations (it falls when the filter starts learning again), and its
  // drift follower (the slide it turned the taps by in the frame, and all
  // the turns and moves the caller told it of). Gives the correction the
  // taps made to the clock (0: none).
  double AfterFrame(const TComplex32f* pTaps, int nAdaptations, const CEchoDriftFollower& follower);

 private:
  CTapSlideMeter m_meter;
  int m_nFrame = 160;
  double m_fClock = 1.0;
  int m_nLook = 0;             // frames since the taps were last looked at
  int m_nAdaptations = 0;      // the filter's adaptations as of the last frame
  double m_fSlideTurns = 0.0;  // the turns the canceller gave the taps for the echo's slide
  // The follower's count of points when its slide was last taken (none
  // since the reset: false).
  bool m_bSlideTaken = false;
  long long m_nTakenAtPoint = 0;
  // Whether the echo told the clock since the reset or the last move to
  // the lock's ratio.
  bool m_bToldByEcho = false;
  bool m_bMovedToLock = false;
};
