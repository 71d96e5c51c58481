/*
 * Keeps, per import source, the found lines that need no second search. Load first applies the
 * two-day expiry, then reads the numbered lines into m_remembered and leaves m_nCount at the first
 * free number. IsNewEntry compares against that list, and RememberEntry writes new lines from
 * m_nCount on. Load therefore has to come before RememberEntry: without it numbering would start
 * at 0 and overwrite stored lines.
 */
#include "contacts/import_memory.h"

#include <cstdlib>

#include "contacts/found_lines.h"

namespace {

// Dates at or below this are not read as dates: the list is kept.
constexpr long kOldestDate = 20060000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kExpiryDays = 2;

CString ValueName(int32_t nIndex) {
  CString name;
  name.Format("NonVoipList_%d", int(nIndex));
  return name;
}

}  // namespace

const char* ImportMemorySource(int32_t nMode) { return nMode == 10 ? "OutlookContacts" : "MsnContacts"; }

// Packs the local date into one number: year 124, month 2, day 5 of the tm give 20240305. Empty
// when the clock cannot convert the time.
CString CImportMemory::Today() {
  tm local = {};
  CString date;
  if (m_clock.ToLocalTime(m_clock.NowSeconds(), local))
    date.Format("%d", (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
  return date;
}

void CImportMemory::Load(IImportMemoryStore& store) {
  const CString inserted = store.Get("InsertDate");
  if (inserted.IsEmpty()) {
    store.Set("InsertDate", Today());
  } else {
    const long nDate = atol(inserted);
    tm midnight = {};
    midnight.tm_year = int(nDate / 10000) - 1900;
    midnight.tm_mon = int(nDate / 100 % 100) - 1;
    midnight.tm_mday = int(nDate % 100);
    // A negative value leaves it to the conversion whether daylight saving time applies on that
    // day.
    midnight.tm_isdst = -1;
    int64_t nSeconds = 0;
    const bool bValid = nDate > kOldestDate && midnight.tm_mon >= 0 && midnight.tm_mon < 12 && midnight.tm_mday >= 1 &&
                        midnight.tm_mday <= 31 && m_clock.FromLocalTime(midnight, nSeconds);
    // Whole days are counted from local midnight of the start date, not from the hour of the first
    // import: a list started at 23:00 on the 5th is deleted from 0:00 on the 7th.
    if (bValid && (m_clock.NowSeconds() - nSeconds) / kSecondsPerDay >= kExpiryDays) {
      store.DeleteAll();
      // DeleteAll took the old date along, so the new one must be written after it.
      store.Set("InsertDate", Today());
      m_nCount = 0;
      return;
    }
  }
  m_nCount = 0;
  for (;;) {
    const CString line = store.Get(ValueName(m_nCount));
    // The first gap ends the list; lines numbered beyond it are not read.
    if (line.IsEmpty()) break;
    m_remembered.Add(line);
    ++m_nCount;
  }
}

bool CImportMemory::IsNewEntry(const CString& strLine, CString& strAddress) const {
  strAddress = FoundLineAddress(strLine);
  for (int i = 0; i < m_remembered.GetSize(); ++i)
    if (m_remembered[i] == strLine) return false;
  return true;
}

void CImportMemory::RememberEntry(IImportMemoryStore& store, int32_t nKind, const CString& strLine) {
  if (nKind != kNonUserEntry) return;
  for (int i = 0; i < m_remembered.GetSize(); ++i)
    if (m_remembered[i] == strLine) return;
  store.Set(ValueName(m_nCount), strLine);
  ++m_nCount;
}
