// CMostUsedContacts: every destination the logged-on user has called or
// sent an SMS to, with how often and when, ordered by total use. The list
// lives in MostUsedContacts.dat in the user's data subfolder and is
// rewritten after every change made while a user is set.
//
// Destinations of type 0 are telephone numbers and are found by number:
// +49 30 1234 and 030 1234 are one destination for a user in Germany. Other
// types are contact kinds, found by their exact text (letter case aside).
//
// All callers run on the user-interface thread; the object takes no lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "afx/afxstr.h"
#include "base/mostusedentry.h"
#include "records/user_files.h"
#include "tables/tableinstances.h"

// A place in the use order: the total use and the duplicate number among
// the entries of that total.
struct TMostUsedPosition {
  uint32_t nTotal = 0;
  uint32_t nDuplicate = 0;
};

class CMostUsedContacts {
 public:
  explicit CMostUsedContacts(const Zel::Calls::TUserFileServices& services = Zel::Calls::TUserFileServices());
  ~CMostUsedContacts();
  CMostUsedContacts(const CMostUsedContacts&) = delete;
  CMostUsedContacts& operator=(const CMostUsedContacts&) = delete;

  // The user whose file is used; empty while nobody is logged on.
  void SetUserName(const CString& strUserName) { m_strUserName = strUserName; }
  // Loads the file of the user set, when there is one.
  void LoadForUser();
  // Adds the entries of a version-2 file to the list; nothing for a file
  // that is missing, unreadable or of another version. Does not save.
  void Load(const CString& strPath);
  // True when the file was written; false without a user or when the
  // folder or the file cannot be made.
  bool Save();
  // The user's data subfolder, created when missing, with the file name.
  bool GetFilePath(const CString& strUserName, CString& strPath);

  // Count one call or one SMS to the destination, creating its entry, and
  // save; the result is the destination's call (or SMS) count after it.
  uint32_t AddCallUse(const CString& strDestination, int32_t nCountry, int32_t nDestinationType);
  uint32_t AddSmsUse(const CString& strDestination, int32_t nCountry, int32_t nDestinationType);
  bool GetEntry(const CString& strDestination, int32_t nCountry, int32_t nDestinationType, TMostUsedEntry& entry);
  // True when the destination was found and removed and the file saved.
  bool Remove(const CString& strDestination, int32_t nCountry, int32_t nDestinationType);
  // Empties the list without saving.
  void RemoveAll();
  // Empties the list and saves the empty file; true when it was written.
  bool RemoveAllAndSave();

  // The entries by total use from high to low; among equal totals the one
  // counted last comes first. Any change to the list ends a walk.
  bool GetFirst(TMostUsedPosition& position, TMostUsedEntry& entry);
  bool GetNext(TMostUsedPosition& position, TMostUsedEntry& entry);

 private:
  struct TItem;
  typedef Zel::Tables::CDestinationTable::TKey TKey;

  TItem* Find(const CString& strDestination, int32_t nCountry, int32_t nDestinationType);
  TItem* FindNumber(const CString& strDestination, int32_t nCountry);
  TItem* NewItem();
  uint32_t AddUse(const CString& strDestination, int32_t nCountry, int32_t nDestinationType, bool bSms);
  // Puts the item into the table at its key, replacing an item stored
  // under the same key; false, with the item deleted, when the table
  // cannot hold the key.
  bool Store(TItem* pItem);
  void Reindex(TItem* pItem);
  void Unindex(TItem* pItem);
  void IndexNumber(TItem* pItem);
  void UnindexNumber(TItem* pItem);

  Zel::Calls::TUserFileServices m_services;
  CString m_strUserName;
  Zel::Tables::CDestinationTable m_table;  // (destination, type) -> TItem*
  Zel::Tables::CUIntPtrTable m_order;      // total use, duplicates -> TItem*
  // The telephone numbers (type 0) by normalised form in one country, so
  // that a number is found without normalising every entry; built at the
  // first search in a country.
  std::unordered_map<std::string, std::vector<TItem*>> m_numbers;
  bool m_bNumbersBuilt = false;
  int32_t m_nNumbersCountry = 0;
};
