#include "voice/dsp/stretch_slope.h"

#include <algorithm>

namespace {
// The squares of a stretch's positions about its own line.
double OwnSquares(double fXX, double fXY, double fYY) {
  return std::max(0.0, fXX > 0.0 ? fYY - fXY * fXY / fXX : fYY);
}
}  // namespace

void CStretchSlope::Add(double x, double y, double fKeep) {
  m_fWeight *= fKeep, m_fXX *= fKeep, m_fXY *= fKeep, m_fYY *= fKeep;
  m_fDoneXX *= fKeep, m_fDoneXY *= fKeep;
  m_fLinkXX *= fKeep, m_fLinkXY *= fKeep;
  m_fJitterSquares *= fKeep, m_fJitterFreedom *= fKeep;
  m_fWeight += 1.0;
  ++m_nPoints;
  const double dx = x - m_fMeanX, dy = y - m_fMeanY;
  m_fMeanX += dx / m_fWeight;
  m_fMeanY += dy / m_fWeight;
  m_fXX += dx * (x - m_fMeanX);
  m_fXY += dx * (y - m_fMeanY);
  m_fYY += dy * (y - m_fMeanY);
}

double CStretchSlope::Jitter() const {
  double fSquares = m_fJitterSquares, fFreedom = m_fJitterFreedom;
  if (m_nPoints > 2) {
    fSquares += OwnSquares(m_fXX, m_fXY, m_fYY);
    fFreedom += m_fWeight * double(m_nPoints - 2) / m_nPoints;
  }
  return fFreedom > 0.0 ? fSquares / fFreedom : 0.0;
}

bool CStretchSlope::Level(double fSlope, TLevel& level) const {
  if (m_nPoints == 0) {
    if (!m_bLast) return false;
    level = m_last;
    level.fVar += OffsetVar();
    return true;
  }
  // The stretch's own middle, and the level before carried over to it.
  const TLevel own{m_fMeanX, m_fMeanY, Jitter() / m_nPoints};
  if (!m_bLast) {
    level = own;
    return true;
  }
  const double dx = m_fMeanX - m_last.fX;
  const TLevel carried{m_fMeanX, m_last.fY + fSlope * dx, m_last.fVar + OffsetVar() + SlopeVar() * dx * dx};
  const double fSum = own.fVar + carried.fVar;
  if (fSum <= 0.0) {
    level = own;
    return true;
  }
  level.fX = m_fMeanX;
  level.fY = (own.fY * carried.fVar + carried.fY * own.fVar) / fSum;
  level.fVar = own.fVar * carried.fVar / fSum;
  return true;
}

double CStretchSlope::LinkWorth() const {
  // The jitter of the two middles, in units of the positions' variance.
  const double fMiddles = 1.0 / m_nPoints + 1.0 / m_nLastPoints;
  const double fError = OffsetVar();
  return fError > 0.0 ? Jitter() / (fError + Jitter() * fMiddles) : 1.0 / fMiddles;
}

void CStretchSlope::Sums(bool bToHand, double& fXX, double& fXY) const {
  fXX = m_fDoneXX + InHand(m_fXX) + m_fLinkXX;
  fXY = m_fDoneXY + InHand(m_fXY) + m_fLinkXY;
  if (!bToHand || !m_bLast || m_nPoints == 0) return;
  // The jump to the stretch in hand, as far as it has come.
  const double fWorth = LinkWorth();
  const double dx = m_fMeanX - m_fLastMeanX, dy = m_fMeanY - m_fLastMeanY;
  fXX += fWorth * dx * dx;
  fXY += fWorth * dx * dy;
}

double CStretchSlope::Weight() const {
  double fXX = 0.0, fXY = 0.0;
  Sums(true, fXX, fXY);
  return fXX;
}

double CStretchSlope::SlopeVar() const {
  const double fWeight = Weight();
  return fWeight > 0.0 ? Jitter() / fWeight : 0.0;
}

void CStretchSlope::End() {
  if (m_nPoints == 0) return;
  const double fJitter = Jitter();
  if (m_bLast) {
    double fXX = 0.0, fXY = 0.0;
    Sums(false, fXX, fXY);
    if (fXX > 0.0) {
      // How far the jump lies off the slope of the rest, less what the
      // middles' jitter and that slope's own uncertainty make of it, is
      // the take-back's error.
      const double dx = m_fMeanX - m_fLastMeanX, dy = m_fMeanY - m_fLastMeanY;
      const double fOff = dy - fXY / fXX * dx;
      const double fExpected = fJitter * (1.0 / m_nPoints + 1.0 / m_nLastPoints + dx * dx / fXX);
      if (m_nOffsets < kOffsetMemory) ++m_nOffsets;
      m_fOffsetVar += (fOff * fOff - fExpected - m_fOffsetVar) / m_nOffsets;
    }
    // The jump weighs as much as the positions' jitter leaves of its
    // variance: all of it where the take-backs are right.
    const double fWorth = LinkWorth();
    const double dx = m_fMeanX - m_fLastMeanX, dy = m_fMeanY - m_fLastMeanY;
    m_fLinkXX += fWorth * dx * dx;
    m_fLinkXY += fWorth * dx * dy;
  }
  double fSlope = 0.0;
  TLevel level{m_fMeanX, m_fMeanY, fJitter / m_nPoints};
  if (Slope(fSlope)) Level(fSlope, level);
  m_last = level;
  m_bLast = true;
  m_fLastMeanX = m_fMeanX, m_fLastMeanY = m_fMeanY;
  m_nLastPoints = m_nPoints;
  if (m_nPoints >= kLeastPoints) m_fDoneXX += m_fXX, m_fDoneXY += m_fXY;
  if (m_nPoints > 2) {
    m_fJitterSquares += OwnSquares(m_fXX, m_fXY, m_fYY);
    m_fJitterFreedom += m_fWeight * double(m_nPoints - 2) / m_nPoints;
  }
  m_fWeight = m_fMeanX = m_fMeanY = m_fXX = m_fXY = m_fYY = 0.0;
  m_nPoints = 0;
}

bool CStretchSlope::Slope(double& fSlope) const {
  double fXX = 0.0, fXY = 0.0;
  Sums(true, fXX, fXY);
  if (fXX <= 0.0) return false;
  fSlope = fXY / fXX;
  return true;
}
