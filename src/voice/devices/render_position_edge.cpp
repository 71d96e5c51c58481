#include "voice/devices/render_position_edge.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void CRenderPositionEdge::SetRate(double fFramesPerTick) {
  if (fFramesPerTick != m_fFramesPerTick) Clear();
  m_fFramesPerTick = fFramesPerTick;
}

void CRenderPositionEdge::Clear() {
  m_nPeriod = 0;
  m_moves.clear();
  m_bLast = false;
  m_offsets.clear();
  m_fGridWidth = -1.0;
  m_bStepping = false;
  m_gridVotes.fill(0.0);
}

uint64_t CRenderPositionEdge::Refine(uint64_t nPosition, uint64_t nTime) {
  if (m_fFramesPerTick <= 0.0) return nPosition;
  const bool bMoved = !m_bLast || nPosition != m_nLastPosition;
  const uint64_t nLastTime = m_nLastTime;
  if (m_bLast && nPosition > m_nLastPosition) {
    m_moves.push_back(nPosition - m_nLastPosition);
    if (m_moves.size() > kMoves) m_moves.pop_front();
    // The period divides the most frequent move (seen kPeriodSeen times or
    // more) and every move that came twice, unless that would leave under
    // an eighth of the most frequent move (a move across a stall is any
    // size, and seldom the same twice). A smaller step then shows up as
    // soon as moves of two sizes do, without waiting for the smallest.
    uint64_t nCommon = 0;
    size_t nCommonCount = 0;
    for (const uint64_t nMove : m_moves) {
      const size_t nCount = size_t(std::count(m_moves.begin(), m_moves.end(), nMove));
      if (nCount > nCommonCount) nCommon = nMove, nCommonCount = nCount;
    }
    m_nPeriod = 0;
    if (nCommonCount >= size_t(kPeriodSeen)) {
      m_nPeriod = nCommon;
      for (const uint64_t nMove : m_moves) {
        const uint64_t nDivisor = std::gcd(m_nPeriod, nMove);
        if (nDivisor * 8 >= nCommon && std::count(m_moves.begin(), m_moves.end(), nMove) >= 2) m_nPeriod = nDivisor;
      }
    }
  }
  m_bLast = true;
  m_nLastPosition = nPosition;
  m_nLastTime = nTime;
  if (m_nPeriod <= 1) return nPosition;
  const double fPeriod = double(m_nPeriod);
  const double fSpan = fPeriod / m_fFramesPerTick;
  // Standing still a period or more: the speaker stalled; its position is
  // what it reported, and the reads start afresh once it moves.
  if (!bMoved && nTime >= nLastTime && double(nTime - nLastTime) >= fSpan) {
    m_offsets.clear();
    return nPosition;
  }
  if (m_offsets.empty()) {
    m_nOrigin = nTime;
    m_offsets.push_back(double(nPosition));
    return OnGrid(nPosition, nTime, fSpan);
  }
  // Offsets against the line through the origin; a time before it (a
  // stamp read out of order) counts backwards.
  const double fSince = nTime >= m_nOrigin ? double(nTime - m_nOrigin) : -double(m_nOrigin - nTime);
  const double fLower = double(nPosition) - fSince * m_fFramesPerTick;
  {
    const auto edges = std::minmax_element(m_offsets.begin(), m_offsets.end());
    // The ranges [lower, lower + period) of all reads kept overlap; a read
    // that misses the overlap (the speaker stood still, or the stream
    // started again) is passed as it came, and the reads after it start
    // afresh (it may lie between a stall's end and the step after it).
    if (fLower + fPeriod <= *edges.second || fLower >= *edges.first + fPeriod) {
      m_offsets.clear();
      return OnGrid(nPosition, nTime, fSpan);
    }
  }
  m_offsets.push_back(fLower);
  if (m_offsets.size() > kReads) m_offsets.pop_front();
  const auto edges = std::minmax_element(m_offsets.begin(), m_offsets.end());
  // Reads of a device that steps lie short of its line by anything up to
  // a period; those of one that moves smoothly (read, by chance, at times
  // that repeat the same move) lie on it.
  if (*edges.second - *edges.first >= 0.5 * fPeriod) m_bStepping = true;
  // This stretch puts the last step before nTime between these times
  // after it; every stretch's steps lie on one grid of the clock.
  const double fLatest = (*edges.first + fPeriod - fLower) / m_fFramesPerTick;
  const double fEarliest = (*edges.second - fLower) / m_fFramesPerTick;
  NarrowGrid(double(nTime) - fLatest, fLatest - fEarliest, fSpan);
  return OnGrid(nPosition, nTime, fSpan);
}

uint64_t CRenderPositionEdge::OnGrid(uint64_t nPosition, uint64_t nTime, double fSpan) const {
  if (m_fGridWidth < 0.0 || !m_bStepping) return nPosition;
  // The time since the last step on the grid.
  const double fSinceStep = std::fmod(std::fmod(double(nTime) - m_fGridFrom - 0.5 * m_fGridWidth, fSpan) + fSpan, fSpan);
  return nPosition + std::min(uint64_t(fSinceStep * m_fFramesPerTick), m_nPeriod - 1);
}

void CRenderPositionEdge::NarrowGrid(double fFrom, double fWidth, double fSpan) {
  // Each read votes for the places of the grid within a step that its
  // range allows; a read near a stall's edge may vote wrongly, but the
  // place every clean read allows gathers the most votes. Old votes fade
  // so that a grid that moves is followed.
  const double fBin = fSpan / double(kGridBins);
  for (double& fVotes : m_gridVotes) fVotes *= kGridFade;
  const double fFirst = std::floor(fFrom / fBin), fLast = std::floor((fFrom + fWidth) / fBin);
  for (double f = fFirst; f <= fLast && f < fFirst + double(kGridBins); f += 1.0) {
    const int64_t nBin = int64_t(f) % int64_t(kGridBins);
    m_gridVotes[size_t(nBin < 0 ? nBin + int64_t(kGridBins) : nBin)] += 1.0;
  }
  // The middle of the run of bins with the most votes.
  const size_t nBest = size_t(std::max_element(m_gridVotes.begin(), m_gridVotes.end()) - m_gridVotes.begin());
  const double fBest = m_gridVotes[nBest];
  size_t nBefore = 0, nAfter = 0;
  while (nBefore + 1 < kGridBins && m_gridVotes[(nBest + kGridBins - nBefore - 1) % kGridBins] >= fBest) ++nBefore;
  while (nAfter + nBefore + 1 < kGridBins && m_gridVotes[(nBest + nAfter + 1) % kGridBins] >= fBest) ++nAfter;
  m_fGridFrom = (double(nBest) - double(nBefore)) * fBin;
  m_fGridWidth = double(nBefore + nAfter + 1) * fBin;
}
