// The history and most-used readers on arbitrary bytes. The input is read
// as a user's history file and as a most-used file; what each store saves
// must read back into the same entries, and two rounds of saving and
// loading must reach a file that no further round changes (one round may
// still settle values the readers mend, such as an SMS direction of 0).
// The loaded most-used list is then counted and emptied entry by entry,
// which walks its use order through every renumbering.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/history_records.h"
#include "records/history_store.h"
#include "records/most_used_contacts.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"

namespace {

using Zel::Calls::CFixedZoneClock;
using Zel::Calls::CMemoryFileSystem;
using Zel::Calls::JoinPath;
using Zel::Calls::TUserFileServices;

void Check(bool bCondition) {
  if (!bCondition) abort();
}

TUserFileServices Services(CMemoryFileSystem& files, CFixedZoneClock& clock) {
  TUserFileServices services;
  services.pFiles = &files;
  services.pClock = &clock;
  services.fnDataFolder = [&files](CString& strFolder) {
    strFolder = "data";
    return files.EnsureFolder(strFolder);
  };
  services.strLegacyHistoryFolder = "root";
  return services;
}

uint32_t CountEntries(CHistoryStore& store) {
  uint32_t nCount = 0, nEntry = 0;
  for (bool bOk = store.GetFirstEntry(nEntry); bOk; bOk = store.GetNextEntry(nEntry)) ++nCount;
  return nCount;
}

// Loads the user's history file into a fresh store, saves it, and returns
// the number of entries.
uint32_t LoadAndSave(const TUserFileServices& services) {
  CHistoryRecordFactory factory(services);
  CHistoryStore store(nullptr, factory, services);
  store.SetUserName("u");
  store.LoadUserHistory();
  Check(store.Save());
  const uint32_t nCount = CountEntries(store);
  Check(nCount == store.CountEntries(eHistoryCall) + store.CountEntries(eHistoryQueuedMessage) +
                      store.CountEntries(eHistorySms) + store.CountEntries(eHistoryClick2Call));
  CVoicemailList list;
  store.BuildVoicemailList(&list, true, true);
  uint32_t nUnread = 0;
  store.GetFirstUnreadQueuedMessage(nUnread);
  store.FindSmsByGuid("x");
  return nCount;
}

void FuzzHistory(const std::string& input) {
  CMemoryFileSystem files;
  CFixedZoneClock clock(1276603200, 3600);
  const TUserFileServices services = Services(files, clock);
  const std::string path = JoinPath("data", "History_u.dat").Std();
  files.m_files[path] = input;
  const uint32_t nFirst = LoadAndSave(services);
  Check(LoadAndSave(services) == nFirst);
  const std::string second = files.Contents(path);
  Check(LoadAndSave(services) == nFirst);
  Check(files.Contents(path) == second);
}

// The list's entries in use order; totals never rise along it.
std::vector<TMostUsedEntry> Walk(CMostUsedContacts& list) {
  std::vector<TMostUsedEntry> entries;
  TMostUsedPosition position;
  TMostUsedEntry entry;
  for (bool bOk = list.GetFirst(position, entry); bOk; bOk = list.GetNext(position, entry)) {
    Check(entries.empty() || uint32_t(entries.back().nUseCount) + uint32_t(entries.back().nSmsUseCount) >=
                                 uint32_t(entry.nUseCount) + uint32_t(entry.nSmsUseCount));
    entries.push_back(entry);
  }
  return entries;
}

// Loads the user's list into a fresh object and saves it; returns the
// number of entries.
size_t LoadAndSaveList(const TUserFileServices& services) {
  CMostUsedContacts list(services);
  list.SetUserName("u");
  list.LoadForUser();
  Check(list.Save());
  return Walk(list).size();
}

void FuzzMostUsed(const std::string& input) {
  CMemoryFileSystem files;
  CFixedZoneClock clock(1276603200, 3600);
  const TUserFileServices services = Services(files, clock);
  const std::string path = JoinPath(JoinPath("data", "u"), "MostUsedContacts.dat").Std();
  files.m_files[path] = input;
  LoadAndSaveList(services);
  const size_t nCount = LoadAndSaveList(services);
  const std::string second = files.Contents(path);
  Check(LoadAndSaveList(services) == nCount);
  Check(files.Contents(path) == second);

  // Count each entry once more and remove it, without a user (nothing is
  // saved): every step finds its entry, by number or by key, and the use
  // order stays whole through the renumbering of equal totals.
  files.m_files[path] = input;
  CMostUsedContacts list(services);
  list.Load(path.c_str());
  const std::vector<TMostUsedEntry> entries = Walk(list);
  for (size_t i = 0; i < entries.size(); ++i) {
    const TMostUsedEntry& entry = entries[i];
    list.AddSmsUse(entry.destination, 276, entry.nDestinationType);
    if (i % 2) list.Remove(entry.destination, 276, entry.nDestinationType);
    Walk(list);
  }
  for (const TMostUsedEntry& entry : entries) list.Remove(entry.destination, 276, entry.nDestinationType);
  Check(Walk(list).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string input(reinterpret_cast<const char*>(pData), nSize);
  FuzzHistory(input);
  FuzzMostUsed(input);
  return 0;
}
