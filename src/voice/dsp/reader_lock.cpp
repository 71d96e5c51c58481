#include "voice/dsp/reader_lock.h"

#include <cmath>

namespace {
// The fit's memory: ten seconds of frames.
constexpr int kMemoryFrames = 500;
// The share of the distance to the line the next window makes up.
constexpr double kDistanceGain = 0.5;

double Limit(double f) {
  return f < CReaderLock::kMinRatio ? CReaderLock::kMinRatio : f > CReaderLock::kMaxRatio ? CReaderLock::kMaxRatio : f;
}
}  // namespace

void CReaderLock::Reset(double fRatio, int nFrameLength) {
  m_fRatio = Limit(fRatio > 0.0 ? fRatio : 1.0);
  m_nFrame = nFrameLength > 0 ? nFrameLength : 160;
  Restart();
}

void CReaderLock::Restart() {
  m_fRead = m_fRatio;
  m_nFrames = m_nCount = 0;
  m_bFitted = false;
  m_fDistance = 0.0;
  m_fReader = m_fMeanX = m_fMeanY = m_fVarX = m_fCovXY = 0.0;
}

double CReaderLock::Advance() {
  const double fRead = m_fRead;
  m_fReader += m_nFrame * fRead;
  ++m_nFrames;
  return fRead;
}

double CReaderLock::Hold() { return Advance(); }

double CReaderLock::Update(double fLagSamples) {
  const double x = double(m_nFrames);
  const double y = fLagSamples + m_fReader;  // the device's position
  const bool bFitted = m_nCount >= kWindowFrames && m_fVarX > 0.0;
  // A position a frame or more off the line is no position of the
  // device's (a late capture time): it is left out.
  const bool bOutlier = bFitted && std::fabs(y - (m_fMeanY + m_fCovXY / m_fVarX * (x - m_fMeanX))) > m_nFrame;
  if (!bOutlier) {
    ++m_nCount;
    const double a = 1.0 / double(m_nCount < kMemoryFrames ? m_nCount : kMemoryFrames);
    const double dx = x - m_fMeanX, dy = y - m_fMeanY;
    m_fMeanX += a * dx;
    m_fMeanY += a * dy;
    m_fVarX = (1.0 - a) * (m_fVarX + a * dx * dx);
    m_fCovXY = (1.0 - a) * (m_fCovXY + a * dx * dy);
  }
  if (m_nFrames % kWindowFrames == kWindowFrames - 1 && m_nCount >= kWindowFrames && m_fVarX > 0.0) {
    const double fSlope = m_fCovXY / m_fVarX;
    m_fRatio = Limit(fSlope / m_nFrame);
    m_fDistance = m_fMeanY + fSlope * (x - m_fMeanX) - m_fReader;
    m_bFitted = true;
    m_fRead = Limit(m_fRatio + kDistanceGain * m_fDistance / (double(kWindowFrames) * m_nFrame));
  }
  return Advance();
}
