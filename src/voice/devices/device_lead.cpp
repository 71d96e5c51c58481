#include "voice/devices/device_lead.h"

void CDeviceLead::Reset(uint32_t nBytesPerMs, uint32_t nBufferBytes) {
  m_nBytesPerMs = nBytesPerMs;
  m_nBufferBytes = nBufferBytes;
  m_nReads = 0;
  m_nBlockLeast = m_nLastBlockLeast = kNone;
  m_bAhead = false;
}

void CDeviceLead::Add(uint64_t nPosition, uint64_t nDoneBytes) {
  const uint64_t nBehind = nDoneBytes + m_nBufferBytes;
  const uint64_t nLead = nPosition > nBehind ? nPosition - nBehind : 0;
  if (nLead < m_nBlockLeast) m_nBlockLeast = nLead;
  if (++m_nReads < kBlockReads) return;
  m_nLastBlockLeast = m_nBlockLeast;
  m_nBlockLeast = kNone;
  m_nReads = 0;
  if (GetLeadMs() >= kAheadMs) m_bAhead = true;
}

uint32_t CDeviceLead::GetLeadMs() const {
  if (m_nLastBlockLeast == kNone || m_nBytesPerMs == 0) return 0;
  const uint64_t nLeast = m_nBlockLeast < m_nLastBlockLeast ? m_nBlockLeast : m_nLastBlockLeast;
  return uint32_t(nLeast / m_nBytesPerMs);
}
