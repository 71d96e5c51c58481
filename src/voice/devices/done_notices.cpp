#include "voice/devices/done_notices.h"

void CDoneNotices::Reset() {
  m_lock.Lock();
  m_nAdded = m_nTaken = m_nDoneBytes = 0;
  m_lock.Unlock();
}

void CDoneNotices::Add(uint32_t nBytes, uint64_t nTime, uint64_t nFine) {
  m_lock.Lock();
  m_nDoneBytes += nBytes;
  m_aNotices[m_nAdded++ % kKept] = TDoneNotice{m_nDoneBytes, nTime, nFine};
  m_lock.Unlock();
}

uint64_t CDoneNotices::GetDoneBytes() {
  m_lock.Lock();
  const uint64_t nDone = m_nDoneBytes;
  m_lock.Unlock();
  return nDone;
}

int CDoneNotices::Take(TDoneNotice* pNotices, int nMax) {
  m_lock.Lock();
  uint64_t nFrom = m_nTaken;
  if (m_nAdded - nFrom > uint64_t(kKept)) nFrom = m_nAdded - kKept;
  if (nMax < 0) nMax = 0;
  if (m_nAdded - nFrom > uint64_t(nMax)) nFrom = m_nAdded - uint64_t(nMax);
  int nCount = 0;
  for (uint64_t i = nFrom; i < m_nAdded; ++i) pNotices[nCount++] = m_aNotices[i % kKept];
  m_nTaken = m_nAdded;
  m_lock.Unlock();
  return nCount;
}
