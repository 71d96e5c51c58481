#include "voice/dsp/take_back_check.h"

#include <algorithm>
#include <cmath>

bool CTakeBackCheck::TookBack(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves) {
  if (m_nSamples > 0 && nSamples > 0 && kCheckFrames - m_nFramesLeft <= kStepsFrames && fEchoMoves == m_fMovesAt) {
    m_nSamples += nSamples;
    m_nFramesLeft = kCheckFrames;
    return false;
  }
  return Begin(nSamples, nEchoAt, fPeakShare, fEchoMoves);
}

bool CTakeBackCheck::TookBackCounted(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves, bool bAgain) {
  if (!bAgain) return Begin(nSamples, nEchoAt, fPeakShare, fEchoMoves);
  if (m_nSamples > 0 && nSamples > 0) m_nSamples += nSamples;
  return false;
}

bool CTakeBackCheck::Begin(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves) {
  m_nSamples = fPeakShare >= kLeastPeakShare && nSamples > 0 ? nSamples : 0;
  m_nEchoAt = nEchoAt;
  m_fMovesAt = fEchoMoves;
  m_nFramesLeft = kCheckFrames;
  return m_nSamples > 0;
}

void CTakeBackCheck::GaveBack(int nSamples) {
  if (m_nSamples <= 0 || nSamples <= 0) return;
  m_nSamples = nSamples >= m_nSamples ? 0 : m_nSamples - nSamples;
}

CTakeBackCheck::TUndo CTakeBackCheck::Undo(double fEchoMoves) {
  TUndo undo;
  if (m_nSamples <= 0) return undo;
  const double fEarlier = m_fMovesAt - fEchoMoves;
  const int nSeen = std::min(m_nSamples, std::max(m_nEchoAt, 0));
  if (fEarlier >= double(m_nLeast) && 2.0 * fEarlier >= double(nSeen)) {
    const int nFound = int(std::lround(fEarlier));
    // Seen moving by half the take-back or more, the echo stayed inside
    // the filter and moved as far as it was found to; seen moving by less,
    // it left at the front.
    undo.nSamples = 2 * nFound >= m_nSamples ? std::min(nFound, m_nSamples) : m_nSamples;
    undo.nTapsBack = std::max(undo.nSamples - nFound, 0);
    undo.nBeyond = std::max(nFound - undo.nSamples, 0);
    m_nSamples = 0;
    return undo;
  }
  if (--m_nFramesLeft <= 0) m_nSamples = 0;
  return undo;
}

CTakeBackCheck::TUndo CTakeBackCheck::Found(double fLagSamples, double fEchoMoves) {
  TUndo undo;
  if (m_nSamples <= 0) return undo;
  const int nFound = int(std::lround(double(m_nEchoAt) - fLagSamples));
  if (nFound < std::max(m_nLeast, m_nLeastFound) || 2 * nFound < m_nSamples) return undo;
  // The taps followed the moves the canceller followed, no more: they
  // are moved back by the rest of what is given back.
  const int nFollowed = std::max(int(std::lround(m_fMovesAt - fEchoMoves)), 0);
  undo.nSamples = std::min(nFound, m_nSamples);
  undo.nTapsBack = std::max(undo.nSamples - nFollowed, 0);
  undo.nBeyond = std::max(nFollowed - undo.nSamples, 0);
  m_nSamples = 0;
  return undo;
}
