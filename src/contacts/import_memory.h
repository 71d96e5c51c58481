// The import memory: the found lines of an import that turned out to be no
// users of the service, remembered per source for about two days, so that
// an import repeated within that time does not search them again. A source
// keeps "InsertDate" (the local date yyyymmdd on which its list was
// started) and one value "NonVoipList_%d" per remembered line, numbered from
// 0; a list whose date lies two or more days back is deleted on loading.
#pragma once

#include <cstdint>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "records/calendar_clock.h"

// The values of one source's key.
class IImportMemoryStore {
 public:
  // The text of the value; empty when it is missing or unreadable.
  virtual CString Get(const CString& strName) = 0;
  // Failures are ignored.
  virtual void Set(const CString& strName, const CString& strValue) = 0;
  // Deletes the source's key with every value.
  virtual void DeleteAll() = 0;

 protected:
  ~IImportMemoryStore() = default;
};

// The source key of the wizard's mode: "OutlookContacts" for the mail
// program (mode 10), "MsnContacts" for every other.
const char* ImportMemorySource(int32_t nMode);

// The kind of an entry that RememberEntry keeps: no user of the service.
constexpr int32_t kNonUserEntry = 3;

class CImportMemory {
 public:
  explicit CImportMemory(Zel::Calls::ICalendarClock& clock) : m_clock(clock) {}

  // Applies the expiry, then appends the stored lines to the remembered
  // list (which is never emptied, so a second load holds them twice).
  void Load(IImportMemoryStore& store);
  // The line's address (text in its first brackets) and whether the whole
  // line is not remembered.
  bool IsNewEntry(const CString& strLine, CString& strAddress) const;
  // Stores a line of kind 3 that is not remembered, numbered after those
  // loaded; the remembered list itself is not extended.
  void RememberEntry(IImportMemoryStore& store, int32_t nKind, const CString& strLine);

  int32_t GetRememberedCount() const { return m_nCount; }

 private:
  CString Today();

  Zel::Calls::ICalendarClock& m_clock;
  CStringArray m_remembered;
  int32_t m_nCount = 0;
};
