#include "voice/devices/device_lead.h"

void CDeviceLead::Reset(uint32_t nBytesPerMs, uint32_t nBufferBytes) {
  m_nBytesPerMs = nBytesPerMs;
  m_nBufferBytes = nBufferBytes;
  m_nReads = 0;
  m_nBlockLeast = m_nLastBlockLeast = kNone;
}

void CDeviceLead::Add(uint64_t nPosition, uint64_t nDoneBytes) {
  const uint64_t nBehind = nDoneBytes + m_nBufferBytes;
  const uint64_t nLead = nPosition > nBehind ? nPosition - nBehind : 0;
  if (nLead < m_nBlockLeast) m_nBlockLeast = nLead;
  if (++m_nReads < kBlockReads) return;
  m_nLastBlockLeast = m_nBlockLeast;
  m_nBlockLeast = kNone;
  m_nReads = 0;
}

uint32_t CDeviceLead::GetLeadMs() const {
  if (m_nLastBlockLeast == kNone || m_nBytesPerMs == 0) return 0;
  const uint64_t nLeast = m_nBlockLeast < m_nLastBlockLeast ? m_nBlockLeast : m_nLastBlockLeast;
  return uint32_t(nLeast / m_nBytesPerMs);
}

uint32_t CDeviceLead::GetPlayoutDelayMs() const {
  const uint32_t nLead = GetLeadMs();
  const uint32_t nDelay = nLead < m_nNominalMs ? m_nNominalMs - nLead : 0;
  return nDelay > m_nLeastMs ? nDelay : m_nLeastMs;
}
