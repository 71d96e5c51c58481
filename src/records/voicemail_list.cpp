/*
 * Keeps entries, times and paths in three parallel vectors, so one index names the same item in
 * each, and steps a current index over them, -1 meaning none.
 */
#include "records/voicemail_list.h"

void CVoicemailList::InsertByTime(uint32_t nEntry, uint32_t nTime, const CString& strPath) {
  size_t nPosition = m_times.size();
  for (size_t i = 0; i < m_times.size(); ++i) {
    if (nTime > m_times[i]) {
      nPosition = i;
      break;
    }
    // For 20 into 30, 10: not above 30, but above the following 10, so it goes to position 1.
    const uint32_t nNext = i + 1 < m_times.size() ? m_times[i + 1] : 0;
    if (nTime > nNext) {
      nPosition = i + 1;
      break;
    }
  }
  m_entries.insert(m_entries.begin() + std::ptrdiff_t(nPosition), nEntry);
  m_times.insert(m_times.begin() + std::ptrdiff_t(nPosition), nTime);
  m_paths.insert(m_paths.begin() + std::ptrdiff_t(nPosition), strPath);
}

bool CVoicemailList::MoveNext() {
  ++m_nCurrent;
  if (m_nCurrent < GetCount()) return true;
  m_nCurrent = -1;
  return false;
}

bool CVoicemailList::MovePrevious() {
  if (m_nCurrent == -1) m_nCurrent = GetCount();
  --m_nCurrent;
  if (m_nCurrent >= 0) return true;
  m_nCurrent = -1;
  return false;
}
