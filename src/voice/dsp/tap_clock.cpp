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
  m_meter.Reset();
}

double CTapClock::Follow(double fLockRatio) {
  if (std::fabs(fLockRatio - m_fClock) > kStep) {
    m_fClock = fLockRatio;
    // The taps moved since the last look against the clock left behind.
    m_meter.Reset();
  }
  return m_fClock;
}

void CTapClock::AfterFrame(const TComplex32f* pTaps, int nAdaptations, double fSlide, double fToldMoves) {
  m_fSlideTurns += fSlide;
  // Taps that started learning again since the last look (a reset, or
  // large steps again) tell nothing of how the echo moved.
  if (nAdaptations < m_nAdaptations) m_meter.Reset();
  m_nAdaptations = nAdaptations;
  if (++m_nLook < kLookFrames) return;
  m_nLook = 0;
  // Taps that moved later by d samples over the frames since the last
  // look: the reader reads d / frames a frame faster than the clock they
  // are turned against takes it to.
  double fMoved = 0.0;
  if (m_meter.Look(pTaps, fToldMoves + m_fSlideTurns, fMoved))
    m_fClock -= kGain * fMoved / double(kLookFrames * m_nFrame);
}
