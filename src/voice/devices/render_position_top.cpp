#include "voice/devices/render_position_top.h"

#include <algorithm>
#include <cmath>

void CRenderPositionTop::SetRate(double fFramesPerTick, double fDropFrames) {
  if (fFramesPerTick != m_fFramesPerTick) Clear();
  m_fFramesPerTick = fFramesPerTick;
  m_fDropFrames = fDropFrames;
}

uint64_t CRenderPositionTop::Refine(uint64_t nPosition, uint64_t nTime) {
  if (m_fFramesPerTick <= 0.0) return nPosition;
  if (m_nCount == 0 || nTime < m_nOrigin) {
    m_nOrigin = nTime;
    m_nCount = 0;
  }
  const double fSince = double(nTime - m_nOrigin) * m_fFramesPerTick;
  const double fOffset = double(nPosition) - fSince;
  const size_t nKept = std::min(m_nCount, kReads);
  double fTop = fOffset;
  for (size_t i = 0; i < nKept; ++i) fTop = std::max(fTop, m_offsets[i]);
  if (fOffset < fTop - m_fDropFrames) {
    m_nCount = 0;
    fTop = fOffset;
  }
  m_offsets[m_nCount % kReads] = fOffset;
  ++m_nCount;
  const double fResult = fTop + fSince;
  return fResult <= 0.0 ? 0 : uint64_t(std::llround(fResult));
}
