/*
 * Turns late packet stamps into capture times by tracking how far each stamp lies from the time
 * the sample count alone gives. AddStamp keeps the least offset of the current half second, and
 * the first stamp of another half second makes CloseBlock judge the finished one against the line
 * of those before it. TimeOf adds the line's offset to the count's time. Init must come first:
 * without a rate, stamps are ignored and times are 0.
 */
#include "voice/devices/capture_clock.h"

#include <algorithm>
#include <cmath>

void CCaptureClock::Init(int nRate) {
  m_nRate = nRate;
  Clear();
}

void CCaptureClock::Clear() {
  m_bKnown = false;
  m_points.clear();
  m_bRisen = false;
  m_bBlock = false;
  m_nBlock = 0;
}

int64_t CCaptureClock::CountTime(uint64_t nSample) const {
  // At 48000 Hz, sample 24000 gives 5000000, half a second in 100 ns units.
  return int64_t(nSample * 10000000ull / uint64_t(m_nRate));
}

int64_t CCaptureClock::OffsetOf(uint64_t nSample, uint64_t nTime) const { return int64_t(nTime) - CountTime(nSample); }

bool CCaptureClock::LineAt(uint64_t nSample, double& fOffset) const {
  if (m_points.size() < 2) return false;
  if (m_points.size() < kSlopeBlocks) {
    // Too short a span to tell a slope from the stamps' scatter.
    fOffset = double(m_points.front().nOffset);
    for (const TPoint& p : m_points) fOffset = std::min(fOffset, double(p.nOffset));
    return true;
  }
  const uint64_t nOrigin = m_points.front().nSample;
  double fMeanX = 0.0, fMeanY = 0.0;
  for (const TPoint& p : m_points) {
    fMeanX += double(p.nSample - nOrigin);
    fMeanY += double(p.nOffset);
  }
  fMeanX /= double(m_points.size());
  fMeanY /= double(m_points.size());
  double fVarX = 0.0, fCov = 0.0;
  for (const TPoint& p : m_points) {
    const double dx = double(p.nSample - nOrigin) - fMeanX;
    fVarX += dx * dx;
    fCov += dx * (double(p.nOffset) - fMeanY);
  }
  // The slope of the least-squares line, moved down onto the earliest of
  // them: late stamps lie above the edge, none below it.
  const double fSlope = fVarX > 0.0 ? fCov / fVarX : 0.0;
  double fLowest = 0.0;
  bool bFirst = true;
  for (const TPoint& p : m_points) {
    const double fAt = double(p.nOffset) - fSlope * double(p.nSample - nOrigin);
    if (bFirst || fAt < fLowest) fLowest = fAt;
    bFirst = false;
  }
  // nSample may lie before the first point, so both are converted before subtracting; an unsigned
  // difference would wrap.
  fOffset = fLowest + fSlope * (double(nSample) - double(nOrigin));
  return true;
}

void CCaptureClock::CloseBlock() {
  const TPoint p = m_blockLeast;
  m_bBlock = false;
  double fLine = 0.0;
  if (!LineAt(p.nSample, fLine)) {
    m_points.push_back(p);
    return;
  }
  const double fOff = double(p.nOffset) - fLine;
  if (fOff < -double(kEdgeMove)) {
    // Stamps are never early: the edge fell.
    m_points.assign(1, p);
    m_least = p;
    m_bRisen = false;
  } else if (fOff > double(kEdgeMove)) {
    // With the line at 0, a half second at 300000 is held. If the next is at 315000, the two
    // differ by 15000 and start a new line, flat at 300000; one at 350000 would replace the held
    // one instead.
    if (m_bRisen && std::llabs(p.nOffset - m_risen.nOffset) <= kEdgeAgree) {
      m_points.assign({m_risen, p});
      m_least = m_risen.nOffset <= p.nOffset ? m_risen : p;
      m_bRisen = false;
    } else {
      m_bRisen = true;
      m_risen = p;
    }
    return;
  } else {
    m_points.push_back(p);
    m_bRisen = false;
  }
  while (m_points.size() > kFitBlocks) m_points.pop_front();
}

void CCaptureClock::AddStamp(uint64_t nSample, uint64_t nTime) {
  if (m_nRate <= 0) return;
  const uint64_t nBlock = nSample * uint64_t(kBlocksPerSecond) / uint64_t(m_nRate);
  // Closing comes before the new stamp is stored, because m_blockLeast still holds the finished
  // half second's earliest stamp.
  if (m_bBlock && nBlock != m_nBlock) CloseBlock();
  const TPoint p{nSample, OffsetOf(nSample, nTime)};
  if (!m_bBlock || p.nOffset < m_blockLeast.nOffset) m_blockLeast = p;
  m_bBlock = true;
  m_nBlock = nBlock;
  if (!m_bKnown || p.nOffset < m_least.nOffset) m_least = p;
  m_bKnown = true;
}

uint64_t CCaptureClock::TimeOf(uint64_t nSample) const {
  if (!m_bKnown || m_nRate <= 0) return 0;
  int64_t nOffset = m_least.nOffset;
  double fLine = 0.0;
  if (LineAt(nSample, fLine)) {
    nOffset = std::llround(fLine);
    // The open half second is not part of the line yet, so its earliest stamp is compared
    // separately.
    if (m_bBlock && m_blockLeast.nOffset < nOffset) nOffset = m_blockLeast.nOffset;
  }
  const int64_t nTime = CountTime(nSample) + nOffset;
  return nTime > 0 ? uint64_t(nTime) : 0;
}
