#include "voice/dsp/tap_clock.h"

#include <cmath>

void CTapClock::Init(int nBins, int nFrameLength) {
  m_meter.Init(nBins);
  m_nFrame = nFrameLength > 0 ? nFrameLength : 160;
}

void CTapClock::Reset(double fLockRatio) {
  m_fClock = fLockRatio;
  m_nLook = 0;
  m_nAdaptations = 0;
  m_fSlideTurns = 0.0;
  m_bSlideTaken = false;
  m_bToldByEcho = false;
  m_bMovedToLock = false;
  m_meter.Reset();
}

void CTapClock::ResetSwitchedOff(double fLockRatio) { Reset(std::fabs(fLockRatio - 1.0) > kStep ? fLockRatio : 1.0); }

double CTapClock::Follow(double fLockRatio, double fReadRatio, const CEchoDriftFollower& follower) {
  m_bMovedToLock = false;
  if (std::fabs(fLockRatio - m_fClock) > (m_bToldByEcho ? kFarStep : kStep)) {
    m_fClock = fLockRatio;
    m_bToldByEcho = false;
    m_bMovedToLock = true;
    // The taps moved since the last look against the clock left behind.
    m_meter.Reset();
    return m_fClock;
  }
  const long long nPoints = follower.GetPointsAdded();
  const bool bNewPoints = !m_bSlideTaken || nPoints - m_nTakenAtPoint >= kTakenPoints;
  if (bNewPoints && follower.GetTrackPoints() >= kTakenPoints && fReadRatio > 0.0) {
    // The taps are turned by (read ratio - clock) / read ratio of the
    // frame: a clock lower by slide * read ratio / frame turns them by the
    // slide more.
    m_fClock -= follower.GetSlide() * fReadRatio / m_nFrame;
    m_bSlideTaken = true;
    m_bToldByEcho = true;
    m_nTakenAtPoint = nPoints;
  }
  return m_fClock;
}

double CTapClock::AfterFrame(const TComplex32f* pTaps, int nAdaptations, const CEchoDriftFollower& follower) {
  m_fSlideTurns += follower.GetSlide();
  // Taps that started learning again since the last look (a reset, or
  // large steps again) tell nothing of how the echo moved.
  if (nAdaptations < m_nAdaptations) m_meter.Reset();
  m_nAdaptations = nAdaptations;
  if (++m_nLook < kLookFrames) return 0.0;
  m_nLook = 0;
  // Taps that moved later by d samples over the frames since the last
  // look: the reader reads d / frames a frame faster than the clock they
  // are turned against takes it to.
  double fMoved = 0.0;
  if (!m_meter.Look(pTaps, follower.GetToldMoves() + m_fSlideTurns, fMoved)) return 0.0;
  const double fCorrection = -kGain * fMoved / double(kLookFrames * m_nFrame);
  m_fClock += fCorrection;
  m_bToldByEcho = true;
  return fCorrection;
}
