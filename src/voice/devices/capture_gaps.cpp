#include "voice/devices/capture_gaps.h"

#include <algorithm>

void CCaptureGaps::Start(uint64_t nPeriod) {
  m_nPeriod = nPeriod;
  m_nFrames = m_nLost = 0;
  m_bStarted = false;
  m_fStart = 0.0;
  m_nCount = m_nNext = 0;
}

CCaptureGaps::TGap CCaptureGaps::Returned(uint64_t nTime) {
  TGap gap;
  if (m_nPeriod == 0) return gap;
  ++m_nFrames;
  const double fPeriod = double(m_nPeriod);
  // When the stream's first sample would have been heard, had this buffer
  // come back without delay.
  const double fOffset = double(nTime) - double(m_nFrames) * fPeriod;
  if (!m_bStarted) {
    m_fStart = fOffset;
    m_bStarted = true;
  }
  m_anTimes[m_nNext] = nTime;
  m_afLate[m_nNext] = fOffset - m_fStart;
  m_nNext = (m_nNext + 1) % kWindow;
  if (m_nCount < kWindow) ++m_nCount;

  // The kRank-th least, so that one callback that came uncommonly soon
  // does not set the start.
  double afSorted[kWindow];
  std::copy(m_afLate, m_afLate + m_nCount, afSorted);
  const int nRank = m_nCount < kRank ? m_nCount - 1 : kRank - 1;
  std::nth_element(afSorted, afSorted + nRank, afSorted + m_nCount);
  const double fLeast = afSorted[nRank];
  // In the first second the start learns the driver's usual latency; later,
  // a callback earlier than the start says makes it the start.
  if (fLeast < 0.0 || m_nFrames < uint64_t(kLearnFrames)) {
    m_fStart += fLeast;
    for (int i = 0; i < m_nCount; ++i) m_afLate[i] -= fLeast;
    return gap;
  }
  if (m_nCount < kWindow) return gap;
  const uint64_t nSpan = nTime - m_anTimes[m_nNext];  // since the oldest
  const bool bSpread = double(nSpan) >= kMinWindowShare * double(kWindow - 1) * fPeriod;
  if (fLeast >= kLimitPeriods * fPeriod) {
    // Within a burst nothing is told yet, and the start stays.
    if (!bSpread) return gap;
    const int nMissing = int(fLeast / fPeriod + 0.5);
    m_nFrames += uint64_t(nMissing);
    m_nLost += uint64_t(nMissing);
    const double fShift = double(nMissing) * fPeriod;
    for (int i = 0; i < m_nCount; ++i) m_afLate[i] -= fShift;
    if (nMissing > kMaxFill) {
      gap.nSkipped = nMissing;
    } else {
      gap.nFill = nMissing;
    }
    return gap;
  }
  // A device clock off the counter's moves the least lateness slowly.
  const double fFollow = fLeast / 16.0;
  m_fStart += fFollow;
  for (int i = 0; i < m_nCount; ++i) m_afLate[i] -= fFollow;
  return gap;
}
