#include "voice/devices/notice_grid.h"

#include <algorithm>
#include <limits>

// The phase with the most of the last notices within kNearTick after it,
// tried every quarter of a millisecond. Notices handed on at random
// moments put about a quarter there, notices handed on at a tick nearly
// all.
void CNoticeGrid::LearnPhase(uint64_t nFine) {
  m_aPhases[m_nNext] = nFine % kTick;
  m_nNext = (m_nNext + 1) % kPhaseNotices;
  if (m_nPhases < kPhaseNotices) ++m_nPhases;
  constexpr uint64_t kTry = 2500;
  int nBest = -1;
  for (uint64_t nPhase = 0; nPhase < kTick; nPhase += kTry) {
    int nNear = 0;
    for (int i = 0; i < m_nPhases; ++i)
      if ((m_aPhases[i] + kTick - nPhase) % kTick < kNearTick) ++nNear;
    if (nNear > nBest) nBest = nNear, m_nPhase = nPhase;
  }
  // Seen once two thirds come near them, they are lost only when fewer
  // than half do: notices held back now and then, or the phase moving at a
  // loss, took the line off the ticks' term and back at each change.
  if (m_nPhases < kPhaseNotices) return;
  if (3 * nBest >= 2 * kPhaseNotices) m_bSeen = m_bEverSeen = true;
  if (2 * nBest < kPhaseNotices) m_bSeen = false;
}

uint64_t CNoticeGrid::Lateness(uint64_t nFine, uint64_t nDoneBytes, double fBytesPer100ns) {
  LearnPhase(nFine);
  if (!m_bStarted) {
    m_bStarted = true;
    m_nOriginFine = nFine;
    m_nOriginBytes = nDoneBytes;
  }
  const double fPlayed = double(int64_t(nDoneBytes - m_nOriginBytes)) / fBytesPer100ns;
  const double fLate = double(int64_t(nFine - m_nOriginFine)) - fPlayed;
  // The tick the notice came at, the last one at or before it. A notice
  // that came well after it was handed on late, and the tick before it
  // may be its buffer's: it bounds nothing from below, and neither does
  // any while the ticks are lost. The line then follows the notices' tops
  // alone, as far as they force it, and the term stays taken out: let go
  // and taken again at each change, it was counted as a stall.
  // Neither does one handed on together with the one before it (within
  // the near span) that lies more than a period and the near span above
  // the line: a thread held past its buffer's tick hands its notices on
  // together when it wakes, and should that be just after a tick, each of
  // them would bound the line from below a tick or more too high: a loss
  // the device never had.
  const uint64_t nAfterTick = (nFine + kTick - m_nPhase) % kTick;
  const bool bHandedOnLate = m_nBounds > 0 && nFine - m_nLastFine < kNearTick &&
                             fLate > m_fLine + double(kTick + kNearTick);
  m_nLastFine = nFine;
  const double fLow = m_bSeen && nAfterTick < kNearTick && !bHandedOnLate
                          ? double(int64_t(nFine - nAfterTick - m_nOriginFine)) - fPlayed - double(kTick)
                          : -std::numeric_limits<double>::infinity();
  // A notice handed back a period late, or handed on late with the one
  // before it, bounds the line a period too high from below: a bound from
  // below holds only as far as the notice before it shows it too.
  const double fLowBoth = std::min(fLow, m_fLastLow);
  m_fLastLow = fLow;
  m_afLow[m_nBounds % kBoundNotices] = fLowBoth;
  m_afHigh[m_nBounds % kBoundNotices] = fLate;
  ++m_nBounds;
  // The bounds of the newest notices back to the first whose bounds no
  // longer meet those after it: the device lost some time there. A loss
  // that moves the ticks (as Wine's do) leaves the notices after it with
  // no bound from below until the phase is learnt again: there, a notice
  // that lay more than a period and the near span below the kRiseNotices
  // after it lay before a loss (fewer are a burst handed on late).
  double fLowest = fLowBoth, fHighest = fLate, fNewest = fLate;
  bool bRose = false;
  for (int i = 2; i <= std::min(m_nBounds, int(kBoundNotices)); ++i) {
    const int n = (m_nBounds - i) % kBoundNotices;
    if (i <= kRiseNotices) fNewest = std::min(fNewest, m_afHigh[n]);
    if (i > kRiseNotices && m_afHigh[n] < fNewest - double(kTick + kNearTick)) {
      bRose = true;
      break;
    }
    const double fNewLowest = std::max(fLowest, m_afLow[n]);
    const double fNewHighest = std::min(fHighest, m_afHigh[n]);
    if (fNewLowest > fNewHighest) break;
    fLowest = fNewLowest, fHighest = fNewHighest;
  }
  if (!m_bEverSeen) {
    // Nothing to take out: the line follows the notices.
    m_fLine = m_fShown = fHighest;
    return 0;
  }
  // Risen with nothing to bound it from below, the line is taken up to the
  // notices after the loss less half a period, the ticks' term they hold
  // on average: the ticks may have moved at the loss.
  if (bRose && fLowest == -std::numeric_limits<double>::infinity())
    m_fLine = std::max(m_fLine, fHighest - double(kTick / 2));
  m_fLine = std::min(std::max(m_fLine, fLowest), fHighest);
  // A loss is shown once its rises add up to what a stall is counted at,
  // in one step: the bounds close in on it a few milliseconds at a time,
  // as short buffers move the ticks' term, and steps that small were
  // taken for the device's drift.
  if (m_fLine < m_fShown || m_fLine > m_fShown + double(kShownRise)) m_fShown = m_fLine;
  return uint64_t(fLate - m_fShown);
}
