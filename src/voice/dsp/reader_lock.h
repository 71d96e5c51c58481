// CReaderLock: keeps the echo canceller's speaker reader on the device's
// play position, so a speaker that runs 2 % slow or fast is followed from
// the first seconds of a call instead of at periodic jumps.
//
// The device's position read at each capture time jitters by several
// samples, and a reader that moved with it would shake the reference under
// the canceller's filter (one sample is 45 degrees at 1 kHz at 8 kHz). So
// the lock fits a line through the device's positions (a least-squares fit
// over about the last ten seconds, with the reader's own stall take-backs
// undone): its slope is the device's clock ratio, and once a window of
// frames the reader's ratio is set to it plus a part of the distance to the
// line, which the reader then makes up smoothly.
//
// Where the positions jitter by tens of milliseconds (a loaded sound
// server), a line through the few frames since the reader last jumped is
// no measure of the clock: each fit counts for what its span and spread
// make it worth, against what the fits before the jump learnt, and only
// the part of the distance beyond the line's own uncertainty is made up,
// at most kMaxCatchUp faster or slower than the clock.
#pragma once

#include <cmath>

class CReaderLock {
 public:
  // Ratios are kept within these: the speaker buffers hand the resampler
  // no more than 1.025 frames at a time.
  static constexpr double kMinRatio = 0.975;
  static constexpr double kMaxRatio = 1.025;
  static constexpr int kWindowFrames = 25;
  // The most the reader reads faster or slower than the device's clock to
  // make up a distance.
  static constexpr double kMaxCatchUp = 0.01;

  // Starts again from a clock ratio.
  void Reset(double fRatio, int nFrameLength);
  // The reader jumped (was set to the device's position): the fit starts
  // again, the learnt ratio stays.
  void Restart();
  // One frame: fLagSamples is the device's position minus the reader's at
  // the frame's capture time. The lock's own reader never goes back, so a
  // stall the reader took back leaves the device's clock without the stall.
  // Gives the ratio to read the frame at.
  double Update(double fLagSamples);
  // A frame whose distance is not to be trusted (the positions are about to
  // jump by a stall): read at the window's ratio, learn nothing.
  double Hold();
  // The position the last update fitted is taken out of the fit again (the
  // device stood still at it, as was learnt only afterwards).
  void ForgetLast();
  // The device's clock against the microphone's, as learnt.
  double GetRatio() const { return m_fRatio; }
  // For a device that counts none of its stalls: a speaker that stood
  // still leaves its positions a step below the line while its clock runs
  // on. Such positions are kept out of the fit (they would bend the slope
  // into a slow clock), and once kStepFrames of them in a row agree on
  // the step, TakeStep gives it.
  void SetStepsUncounted(bool bUncounted) { m_bStepsUncounted = bUncounted; }
  static constexpr int kStepFrames = 3;
  // The samples the device stood still for, as the positions below the
  // line agree (measured from where the last positions on the line lay
  // about it); false while there is no such step. The step is given once:
  // the caller takes it back as a stall, which brings the positions back
  // onto the line.
  bool TakeStep(double& fSamples);
  // The positions that lay a step below the line came back up within
  // kRiseFrames of the step being given: kStepFrames of them in a row lie
  // above the line, agreeing, by more than their scatter and a quarter of
  // a frame (less is the scatter of a step measured long). The device's
  // position only read short for some frames (the mixer of a loaded sound
  // server woke late, and the sound played on), so the speaker stood still
  // for less than was given, or not at all. By how much, at most the step
  // given; the caller gives that back. Until then such positions are kept
  // out of the fit, which they would bend.
  bool TakeRise(double& fSamples);
  static constexpr int kRiseFrames = 10;
  static constexpr double kRiseLeastFrames = 0.25;
  // The last update's position lay on the line (within its scatter).
  bool WasOnLine() const { return m_bOnLine; }
  // The last update's position lay a step below the line: by how much.
  bool WasBelow(double& fSamples) const {
    fSamples = m_fBelow;
    return m_bLastBelow;
  }
  // What the positions' scatter leaves within the line.
  double StepLimit() const { return m_fStepLimit; }
  // The reader was moved on by fSamples to the line (not a jump of the
  // device): the fit goes on as before.
  void Moved(double fSamples) { m_fReader += fSamples; }
  // The device's position by the line minus the reader's, at the capture
  // time of the frame just updated; false without a line, or once the
  // device's positions have all lain off it for a window of frames (the
  // device itself jumped, which the line does not follow).
  bool GetLineLag(double& fSamples) const {
    fSamples = m_fLineLag;
    return m_bLine && m_nOffLine < kWindowFrames;
  }
  // The line is fitted and the reader is within kSettledSamples of it, or
  // of what the positions' jitter lets the line tell: the reader only
  // follows the device's clock and no longer catches up.
  bool IsSettled() const { return m_bFitted && std::fabs(m_fDistance) <= kSettledSamples + m_fBand; }
  static constexpr double kSettledSamples = 4.0;

 private:
  double Advance();
  // What the fit since the last restart is worth as a measure of the slope
  // (the inverse of its variance, in units of the positions' jitter).
  double FitWeight() const;

  // What the fits before the last restart learnt of the ratio, and their
  // worth.
  double m_fPriorRatio = 1.0;
  double m_fPriorWeight = 0.0;
  double m_fBand = 0.0;  // the distance the line cannot tell

  double m_fRatio = 1.0;
  double m_fRead = 1.0;
  int m_nFrame = 160;
  // The fit: frames since the start, the reader's position without its
  // take-backs, and the weighted means and (co)variances of the frame
  // number and the device's position.
  int m_nFrames = 0;
  int m_nCount = 0;
  double m_fReader = 0.0;
  bool m_bFitted = false;    // a line was fitted since the last restart
  double m_fDistance = 0.0;  // the reader's distance to it then
  double m_fMeanX = 0.0, m_fMeanY = 0.0, m_fVarX = 0.0, m_fVarY = 0.0, m_fCovXY = 0.0;
  bool m_bLine = false;     // m_fLineLag holds for the last frame updated
  double m_fLineLag = 0.0;
  int m_nOffLine = 0;       // positions off the line in a row
  // The fit before the last position was added, while ForgetLast may
  // still take that position out.
  struct TFit {
    int nCount;
    double fMeanX, fMeanY, fVarX, fVarY, fCovXY;
  };
  bool m_bLastFitted = false;
  TFit m_beforeLast{};
  bool m_bStepsUncounted = false;
  bool m_bOnLine = false;
  bool m_bLastBelow = false;
  int m_nBelow = 0;           // positions a step below the line in a row
  double m_fBelow = 0.0;      // the last one's distance below it
  double m_fBelowBefore = 0.0;
  // The step last given, and frames since; positions above the line since.
  double m_fGiven = 0.0;
  int m_nSinceGiven = 0;
  int m_nAbove = 0;
  double m_fAbove = 0.0;
  double m_fAboveBefore = 0.0;
  double m_fStepLimit = 0.0;  // what the positions' scatter leaves within the line
  // The last positions on the line: how far off it each lay.
  static constexpr int kRecent = 4;
  double m_afRecent[kRecent] = {};
  int m_nRecent = 0, m_nNextRecent = 0;
  double RecentOff() const;
  // The positions' jitter (its variance), from how far each position on
  // the line lies from the one kJitterLag frames before it, where every
  // frame between lay on the line too: within one stretch between stalls,
  // so what a stall was taken back off is not in it. Its memory is about
  // two seconds; it is the device's own, so it outlives a restart of the
  // fit.
  static constexpr int kJitterLag = 4;
  static constexpr int kJitterMemory = 100;
  // How far apart the stretches between stalls may lie about the line: a
  // quarter of a frame either way (see kRiseLeastFrames).
  static constexpr double kStretchSpreadFrames = 0.5;
  int m_nJitterCount = 0;
  double m_fJitterVar = 0.0;
  int m_nLastOnLine = -2;  // the frame of the last position on the line
  int m_nOnLineRun = 0;    // positions on the line in a row, to it
  double m_afOnLineOff[kJitterLag + 1] = {};
  void NoteJitter(double fApart);
};
