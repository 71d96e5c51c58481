// The import memory: the insert date, the expiry after two days, loading up
// to the first gap, and what is remembered where.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "contacts/import_memory.h"
#include "records/testing/fixed_zone_clock.h"

namespace {

using Zel::Calls::CFixedZoneClock;

// Checks the import memory against a store kept in a map and a clock that stands still. The tests
// put dates and numbered lines straight into m_values, call Load, and read the map again to see
// what was written. Load comes before any question or new entry, because it settles the date and
// the count that the later calls build on. The number of DeleteAll calls shows whether the list
// expired.
class CMapStore : public IImportMemoryStore {
 public:
  CString Get(const CString& strName) override {
    auto it = m_values.find(strName.Std());
    return it == m_values.end() ? CString() : CString(it->second);
  }
  void Set(const CString& strName, const CString& strValue) override { m_values[strName.Std()] = strValue.Std(); }
  void DeleteAll() override {
    m_values.clear();
    ++m_nDeletes;
  }
  std::map<std::string, std::string> m_values;
  int m_nDeletes = 0;
};

// 15 March 2009, 12:00 UTC, in a zone one hour ahead.
constexpr int64_t kNoon15March2009 = 1237118400;

TEST(ImportMemory, FirstLoadDatesTheList) {
  CFixedZoneClock clock(kNoon15March2009, 3600);
  CMapStore store;
  CImportMemory memory(clock);
  memory.Load(store);
  EXPECT_EQ("20090315", store.m_values["InsertDate"]);
  EXPECT_EQ(0, memory.GetRememberedCount());
}

TEST(ImportMemory, ExpiryByDate) {
  // Seen from 15 March, the 14th is one day old and is kept, while the 13th is two days old and
  // expires. A text that is no real date, with month 0 or 13 for instance, never expires the list,
  // even with the year 2006.
  const struct {
    const char* pszDate;
    bool bExpired;
  } aCases[] = {{"20090314", false}, {"20090313", true}, {"20060000", false}, {"garbage", false},
                {"20091399", false}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszDate);
    CFixedZoneClock clock(kNoon15March2009, 3600);
    CMapStore store;
    store.m_values = {{"InsertDate", c.pszDate}, {"NonVoipList_0", "Ann <ann@example.org>"}};
    CImportMemory memory(clock);
    memory.Load(store);
    EXPECT_EQ(c.bExpired ? 1 : 0, store.m_nDeletes);
    EXPECT_EQ(c.bExpired ? 0 : 1, memory.GetRememberedCount());
    CString address;
    EXPECT_EQ(c.bExpired, memory.IsNewEntry("Ann <ann@example.org>", address));
    // The address is filled in whether or not the entry is new.
    EXPECT_EQ("ann@example.org", address.Std());
    if (c.bExpired) {
      EXPECT_EQ("20090315", store.m_values["InsertDate"]);
    }
  }
}

TEST(ImportMemory, GapEndsLoadingAndNumberingGoesOn) {
  CFixedZoneClock clock(kNoon15March2009, 3600);
  CMapStore store;
  store.m_values = {{"InsertDate", "20090315"}, {"NonVoipList_0", "a <a@x.org>"}, {"NonVoipList_1", "b <b@x.org>"},
                    {"NonVoipList_3", "d <d@x.org>"}};
  CImportMemory memory(clock);
  memory.Load(store);
  // Number 2 is missing, so loading stops after 0 and 1 and never reaches the line under 3.
  EXPECT_EQ(2, memory.GetRememberedCount());
  memory.RememberEntry(store, kNonUserEntry, "a <a@x.org>");  // remembered already
  memory.RememberEntry(store, 1, "e <e@x.org>");              // not a non-user entry
  memory.RememberEntry(store, kNonUserEntry, "c <c@x.org>");
  // The new line takes the number after the two loaded ones, which fills the gap and leaves number
  // 3 as it was.
  EXPECT_EQ("c <c@x.org>", store.m_values["NonVoipList_2"]);
  EXPECT_EQ("d <d@x.org>", store.m_values["NonVoipList_3"]);
  // Uses count because operator[] would create the key it asks for.
  EXPECT_EQ(0u, store.m_values.count("NonVoipList_4"));
  // Until the next load the new line is not seen as remembered.
  CString address;
  EXPECT_TRUE(memory.IsNewEntry("c <c@x.org>", address));
  EXPECT_STREQ("OutlookContacts", ImportMemorySource(10));
  EXPECT_STREQ("MsnContacts", ImportMemorySource(2));
}

}  // namespace
