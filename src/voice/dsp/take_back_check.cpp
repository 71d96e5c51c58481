#include "voice/dsp/take_back_check.h"

#include <algorithm>
#include <cmath>

bool CTakeBackCheck::TookBack(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves) {
  if (m_nWaiting > 0 && nSamples > 0) {
    TWaiting& newest = m_waiting[m_nWaiting - 1];
    if (kCheckFrames - newest.nFramesLeft <= kStepsFrames && fEchoMoves == newest.fMovesAt) {
      Added(newest, nSamples);
      newest.nFramesLeft = kCheckFrames;
      return false;
    }
  }
  return Begin(nSamples, nEchoAt, fPeakShare, fEchoMoves);
}

bool CTakeBackCheck::TookBackCounted(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves, bool bAgain) {
  if (!bAgain) return Begin(nSamples, nEchoAt, fPeakShare, fEchoMoves);
  if (m_nWaiting > 0 && nSamples > 0) Added(m_waiting[m_nWaiting - 1], nSamples);
  return false;
}

bool CTakeBackCheck::Begin(int nSamples, int nEchoAt, double fPeakShare, double fEchoMoves) {
  if (fPeakShare < kLeastPeakShare || nSamples <= 0) return false;
  if (m_nWaiting == kMostWaiting) Remove(0);
  // A set of taps no other waiting take-back holds.
  int nSet = 0;
  while (Holds(nSet)) ++nSet;
  TWaiting& waiting = m_waiting[m_nWaiting++];
  waiting = TWaiting{};
  waiting.nSamples = nSamples;
  waiting.nEchoAt = nEchoAt;
  waiting.nFramesLeft = kCheckFrames;
  waiting.nSet = nSet;
  waiting.fMovesAt = fEchoMoves;
  return true;
}

void CTakeBackCheck::Added(TWaiting& waiting, int nSamples) {
  // What was compared was of the take-back before it grew.
  waiting.nSamples += nSamples;
  waiting.nFrames = 0;
  waiting.nCompared = 0;
  waiting.fMic = waiting.fAsTaken = waiting.fAsNot = 0.0;
  waiting.bNeverStood = false;
  waiting.bJudged = false;
}

void CTakeBackCheck::Judged(TWaiting& waiting, EJudged judged) {
  if (waiting.bJudged) return;
  waiting.bJudged = true;
  if (m_nJudged == 2 * kMostWaiting) return;
  TJudged& told = m_judged[m_nJudged++];
  told.judged = judged;
  told.nSet = waiting.nSet;
  told.nSamples = waiting.nSamples;
  told.nEchoAt = waiting.nEchoAt;
  told.nFrames = waiting.nFrames;
  told.nCompared = waiting.nCompared;
  told.fMic = waiting.fMic;
  told.fAsTaken = waiting.fAsTaken;
  told.fAsNot = waiting.fAsNot;
}

bool CTakeBackCheck::TakeJudged(TJudged& judged) {
  if (m_nJudged == 0) return false;
  judged = m_judged[0];
  for (int j = 1; j < m_nJudged; ++j) m_judged[j - 1] = m_judged[j];
  --m_nJudged;
  return true;
}

void CTakeBackCheck::Remove(int i) {
  Judged(m_waiting[i], EJudged::eEnded);
  for (int j = i; j + 1 < m_nWaiting; ++j) m_waiting[j] = m_waiting[j + 1];
  --m_nWaiting;
}

bool CTakeBackCheck::Holds(int nSet) const {
  for (int i = 0; i < m_nWaiting; ++i)
    if (m_waiting[i].nSet == nSet) return true;
  return false;
}

void CTakeBackCheck::GaveBack(int nSamples) {
  for (int i = m_nWaiting - 1; i >= 0 && nSamples > 0; --i) {
    TWaiting& waiting = m_waiting[i];
    const int nGiven = std::min(nSamples, waiting.nSamples);
    nSamples -= nGiven;
    if (nGiven == waiting.nSamples) {
      Remove(i);
      continue;
    }
    Added(waiting, -nGiven);
  }
}

bool CTakeBackCheck::WantsComparison(int nSet, int& nMove) const {
  for (int i = 0; i < m_nWaiting; ++i) {
    const TWaiting& waiting = m_waiting[i];
    if (waiting.nSet != nSet) continue;
    // The history the taps are compared over holds, for a few frames, the
    // reference from before the take-back at the echo's place: the two
    // ways are told apart only once the reference read after it reaches
    // as far back as the echo, and the stall, counted some frames after
    // it began, lay as long before.
    const bool bSettled = waiting.nFrames * m_nFrame >= std::max(waiting.nEchoAt, 0) + waiting.nSamples + 2 * m_nFrame;
    if (!bSettled || waiting.nCompared >= kMostCompared || waiting.bNeverStood) return false;
    nMove = -waiting.nSamples;
    return true;
  }
  return false;
}

bool CTakeBackCheck::OffersHeldOutput(int nSet, int& nAhead) const {
  for (int i = 0; i < m_nWaiting; ++i) {
    const TWaiting& waiting = m_waiting[i];
    if (waiting.nSet != nSet || waiting.nSamples <= 0) continue;
    nAhead = waiting.nSamples;
    return true;
  }
  return false;
}

void CTakeBackCheck::Compared(int nSet, double fMic, double fAsTaken, double fAsNot) {
  for (int i = 0; i < m_nWaiting; ++i) {
    TWaiting& waiting = m_waiting[i];
    if (waiting.nSet != nSet || waiting.bNeverStood || waiting.nCompared >= kMostCompared) continue;
    ++waiting.nCompared;
    waiting.fMic += fMic;
    waiting.fAsTaken += fAsTaken;
    waiting.fAsNot += fAsNot;
    if (waiting.nCompared < kLeastCompared) return;
    // Each way must take a good part of the echo out to be believed: near
    // end or noise in the microphone leaves both alike.
    const bool bTakenLess = kClearly * waiting.fAsTaken < waiting.fAsNot && 2.0 * waiting.fAsTaken < waiting.fMic;
    const bool bNotLess = kClearly * waiting.fAsNot < waiting.fAsTaken && 2.0 * waiting.fAsNot < waiting.fMic;
    if (bTakenLess) {
      Judged(waiting, EJudged::eReal);
      Remove(i);
    } else if (bNotLess) {
      Judged(waiting, EJudged::eFalse);
      waiting.bNeverStood = true;
    } else if (waiting.nCompared == kMostCompared) {
      Judged(waiting, EJudged::eUndecided);
    }
    return;
  }
}

CTakeBackCheck::TUndo CTakeBackCheck::MovedUndo(const TWaiting& waiting, double fEchoMoves, bool bFront) const {
  TUndo undo;
  const double fEarlier = waiting.fMovesAt - fEchoMoves;
  if (waiting.bNeverStood) {
    if (bFront) return undo;
    // The taps the canceller moved followed that much of it already.
    const int nFollowed = std::max(int(std::lround(fEarlier)), 0);
    undo.nSamples = waiting.nSamples;
    undo.nTapsBack = std::max(undo.nSamples - nFollowed, 0);
    undo.nBeyond = std::max(nFollowed - undo.nSamples, 0);
    return undo;
  }
  const int nSeen = std::min(waiting.nSamples, std::max(waiting.nEchoAt, 0));
  if (fEarlier < double(m_nLeast) || 2.0 * fEarlier < double(nSeen)) return undo;
  const int nFound = int(std::lround(fEarlier));
  // Seen moving by half the take-back or more, the echo stayed inside
  // the filter and moved as far as it was found to; seen moving by less,
  // it left at the front, and what is seen of it lies at the front.
  // Found further in, the speaker stood part of the take-back, and the
  // echo moved by the rest under the filter, which followed it.
  const bool bInside = 2 * nFound >= waiting.nSamples;
  if (bInside == bFront) return undo;
  if (bFront && waiting.nEchoAt - nFound > m_nFrontReach) return undo;
  undo.nSamples = bInside ? std::min(nFound, waiting.nSamples) : waiting.nSamples;
  undo.nTapsBack = std::max(undo.nSamples - nFound, 0);
  undo.nBeyond = std::max(nFound - undo.nSamples, 0);
  return undo;
}

CTakeBackCheck::TUndo CTakeBackCheck::GiveBack(int i, TUndo undo, double fEchoMoves) {
  const TWaiting given = m_waiting[i];
  undo.nSet = given.nSet;
  Remove(i);
  const double fEarlier = given.fMovesAt - fEchoMoves;
  const double fExplained = std::min(std::max(fEarlier, 0.0), double(undo.nSamples));
  for (int j = 0; j < m_nWaiting; ++j) {
    TWaiting& waiting = m_waiting[j];
    // The moves it explained, as far as they came after this one began.
    const double fOwn = std::max(waiting.fMovesAt - fEchoMoves, 0.0);
    const double fBefore = std::max(fEarlier - (waiting.fMovesAt - fEchoMoves), 0.0);
    waiting.fMovesAt -= std::min(std::max(fExplained - fBefore, 0.0), fOwn);
    // The reader moved forward: the echo lies as much later in the taps.
    waiting.nEchoAt += undo.nSamples;
    const int nFrames = waiting.nFrames;
    Added(waiting, 0);
    waiting.nFrames = nFrames;
  }
  return undo;
}

CTakeBackCheck::TUndo CTakeBackCheck::Undo(double fEchoMoves) {
  // The oldest take-back a move tells of takes it; a move that fits one
  // whose echo stayed inside the filter before one whose echo may have
  // left at its front (a real stall of 50 ms and a false count of 20 after
  // it: the echo's move of 20 is the count's, not a third of the stall's).
  TUndo undo;
  int nGiven = -1;
  for (int nPass = 0; nPass < 2 && nGiven < 0; ++nPass) {
    for (int i = 0; i < m_nWaiting && nGiven < 0; ++i) {
      undo = MovedUndo(m_waiting[i], fEchoMoves, nPass == 1);
      if (undo.nSamples > 0) nGiven = i;
    }
  }
  for (int j = 0; j < m_nWaiting; ++j) {
    if (j == nGiven) continue;
    ++m_waiting[j].nFrames;
    --m_waiting[j].nFramesLeft;
  }
  if (nGiven >= 0) undo = GiveBack(nGiven, undo, fEchoMoves);
  for (int j = m_nWaiting - 1; j >= 0; --j)
    if (m_waiting[j].nFramesLeft <= 0) Remove(j);
  return undo;
}

CTakeBackCheck::TUndo CTakeBackCheck::Found(double fLagSamples, double fEchoMoves) {
  for (int i = 0; i < m_nWaiting; ++i) {
    const TWaiting& waiting = m_waiting[i];
    const int nFound = int(std::lround(double(waiting.nEchoAt) - fLagSamples));
    if (nFound < std::max(m_nLeast, m_nLeastFound) || 2 * nFound < waiting.nSamples) continue;
    // The taps followed the moves the canceller followed, no more: they
    // are moved back by the rest of what is given back.
    const int nFollowed = std::max(int(std::lround(waiting.fMovesAt - fEchoMoves)), 0);
    TUndo undo;
    undo.nSamples = std::min(nFound, waiting.nSamples);
    undo.nTapsBack = std::max(undo.nSamples - nFollowed, 0);
    undo.nBeyond = std::max(nFollowed - undo.nSamples, 0);
    undo.bMeasured = true;
    return GiveBack(i, undo, fEchoMoves);
  }
  return TUndo{};
}
