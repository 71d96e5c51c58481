// CVoicemailList: voicemail recordings of the history, newest first, with
// a current item that a call's voicemail menu moves through.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

class CVoicemailList {
 public:
  // Inserts the item before the first older one: the list stays newest
  // first, and an item goes after those of the same time.
  void InsertByTime(uint32_t nEntry, uint32_t nTime, const CString& strPath);
  int GetCount() const { return int(m_entries.size()); }

  // One item on; from no current item to the first. False, and no current
  // item, past the last.
  bool MoveNext();
  // One item back; from no current item to the last. False, and no current
  // item, before the first.
  bool MovePrevious();
  // The current item's entry number and recording path; there must be a
  // current item.
  uint32_t GetCurrentEntry() const { return m_entries[size_t(m_nCurrent)]; }
  const CString& GetCurrentPath() const { return m_paths[size_t(m_nCurrent)]; }
  int GetCurrentIndex() const { return m_nCurrent; }

 private:
  int m_nCurrent = -1;
  std::vector<uint32_t> m_entries;
  std::vector<uint32_t> m_times;  // low 32 bits of the entry time
  std::vector<CString> m_paths;
};
