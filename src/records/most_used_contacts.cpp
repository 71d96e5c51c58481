/*
 * Counts calls and SMS per destination, keeps the counts in a file per user and lists the
 * destinations by total use. Three structures share the same TItem objects: m_table owns them by
 * destination and type, m_order sorts them by total, and m_numbers finds telephone numbers by
 * their normalised form. AddUse finds or makes an item, raises a count, moves the item in m_order
 * and saves. Code that deletes a stored item must also take it out of m_order and m_numbers, or
 * they would keep a dead pointer.
 */
#include "records/most_used_contacts.h"

#include <algorithm>

#include "records/phone_number.h"
#include "records/record_file.h"

using Zel::Calls::CRecordFileReader;
using Zel::Calls::CRecordFileWriter;

// One destination, with its place in the use order and, for a telephone
// number, its normalised form in the country of the number index.
struct CMostUsedContacts::TItem {
  TMostUsedEntry entry;
  // True while m_order holds the item. nTotal and nDuplicate are then its exact key there, which
  // Unindex needs to delete this item and not another with the same total.
  bool bIndexed = false;
  uint32_t nTotal = 0;
  uint32_t nDuplicate = 0;
  CString strNumber;  // empty when the destination is no valid number there
};

namespace {

// The form under which PhoneNumbersEqual (with numbers required and
// validated) finds a destination: its normalised form when it is a valid
// number in the country (its text where that fails), else nothing.
CString NumberKey(const CString& strDestination, int32_t nCountry) {
  if (!IsValidPhoneNumber(strDestination, nCountry, false)) return CString();
  CString strNumber = strDestination;
  NormalizePhoneNumber(strNumber, nCountry, false);
  return strNumber;
}

}  // namespace

CMostUsedContacts::CMostUsedContacts(const Zel::Calls::TUserFileServices& services)
    : m_services(services), m_table(1), m_order(2) {}

CMostUsedContacts::~CMostUsedContacts() { RemoveAll(); }

void CMostUsedContacts::LoadForUser() {
  CString strPath;
  if (GetFilePath(m_strUserName, strPath)) Load(strPath);
}

bool CMostUsedContacts::GetFilePath(const CString& strUserName, CString& strPath) {
  if (!Zel::Calls::IsSafeFileNamePart(strUserName)) return false;
  CString strData;
  if (!m_services.fnDataFolder || !m_services.fnDataFolder(strData)) return false;
  const CString strFolder = Zel::Calls::JoinPath(strData, strUserName);
  if (!m_services.pFiles->EnsureFolder(strFolder)) return false;
  strPath = Zel::Calls::JoinPath(strFolder, "MostUsedContacts.dat");
  return true;
}

// Both dates start as the current time, so a record without a LASTUSED= line gets the time of
// loading, and a destination that was only called has its creation time as SMS date.
CMostUsedContacts::TItem* CMostUsedContacts::NewItem() {
  TItem* pItem = new TItem;
  pItem->entry.nLastUse = pItem->entry.nLastSmsUse = m_services.pClock->NowSeconds();
  return pItem;
}

// A file whose version is not 2 adds nothing. When a key occurs twice, Store replaces the earlier
// record with the later one.
void CMostUsedContacts::Load(const CString& strPath) {
  Zel::Calls::RemoveStaleTemporary(*m_services.pFiles, strPath);
  std::string contents;
  if (!m_services.pFiles->ReadWholeFile(strPath, contents)) return;
  CRecordFileReader file(contents, *m_services.pClock);
  if (ReadHistoryFileVersion(file) != 2) return;

  // Values accumulate until a separator stores them; a separator without a
  // destination keeps them for the next record, and a last record without
  // its separator is dropped.
  TItem* pItem = NewItem();
  while (file.ReadLine()) {
    TMostUsedEntry& entry = pItem->entry;
    if (file.IsKey("DESTINATION=")) {
      entry.destination = file.Text();
    } else if (file.IsKey("DESTINATIONTYPE=")) {
      entry.nDestinationType = file.Number();
    } else if (file.IsKey("LASTUSED=")) {
      file.Date(entry.nLastUse);
    } else if (file.IsKey("USAGECOUNT=")) {
      entry.nUseCount = file.Number();
    } else if (file.IsKey("LASTUSEDSMS=")) {
      file.Date(entry.nLastSmsUse);
    } else if (file.IsKey("USAGECOUNTSMS=")) {
      entry.nSmsUseCount = file.Number();
    } else if (file.LineEquals(Zel::Calls::kRecordSeparator) && !entry.destination.IsEmpty()) {
      // Store takes the item over and has already deleted it when it returns false, so only a
      // stored item may be indexed, and a new one is needed either way.
      if (Store(pItem)) Reindex(pItem);
      pItem = NewItem();
    }
  }
  delete pItem;
}

// Writes in key order and not by use; Load rebuilds the use order from the counts.
bool CMostUsedContacts::Save() {
  CString strPath;
  if (m_strUserName.IsEmpty() || !GetFilePath(m_strUserName, strPath)) return false;
  CRecordFileWriter file(*m_services.pClock, *m_services.pFiles);
  file.Reserve(size_t(m_table.GetCount()) * 200 + 32);
  file.Line("FILEVERSION=2");
  file.Separator();
  TKey key{};
  void* pData = nullptr;
  for (int bOk = m_table.GetLowest(key, pData); bOk; bOk = m_table.FindNextKey(key, pData)) {
    const TMostUsedEntry& entry = static_cast<TItem*>(pData)->entry;
    file.Text("DESTINATION=", entry.destination);
    file.Unsigned("DESTINATIONTYPE=", uint32_t(entry.nDestinationType));
    file.PaddedDate("LASTUSED=", entry.nLastUse);
    file.Unsigned("USAGECOUNT=", uint32_t(entry.nUseCount));
    file.PaddedDate("LASTUSEDSMS=", entry.nLastSmsUse);
    file.Unsigned("USAGECOUNTSMS=", uint32_t(entry.nSmsUseCount));
    file.Separator();
  }
  return Zel::Calls::WriteFileReplacing(*m_services.pFiles, strPath, file.Contents());
}

// Does nothing until FindNumber has built the index, which then picks up the items stored before.
// Several spellings can share one normalised form, so a form maps to a list.
void CMostUsedContacts::IndexNumber(TItem* pItem) {
  if (!m_bNumbersBuilt || pItem->entry.nDestinationType != 0) return;
  pItem->strNumber = NumberKey(pItem->entry.destination, m_nNumbersCountry);
  if (!pItem->strNumber.IsEmpty()) m_numbers[pItem->strNumber.Std()].push_back(pItem);
}

void CMostUsedContacts::UnindexNumber(TItem* pItem) {
  if (!m_bNumbersBuilt || pItem->entry.nDestinationType != 0 || pItem->strNumber.IsEmpty()) return;
  const auto it = m_numbers.find(pItem->strNumber.Std());
  if (it == m_numbers.end()) return;
  std::vector<TItem*>& items = it->second;
  items.erase(std::remove(items.begin(), items.end(), pItem), items.end());
  if (items.empty()) m_numbers.erase(it);
}

// The index serves one country at a time. A lookup for another country rebuilds it from the whole
// table, so lookups that alternate between two countries rebuild it each time.
CMostUsedContacts::TItem* CMostUsedContacts::FindNumber(const CString& strDestination, int32_t nCountry) {
  const CString strNumber = NumberKey(strDestination, nCountry);
  if (strNumber.IsEmpty()) return nullptr;
  if (!m_bNumbersBuilt || m_nNumbersCountry != nCountry) {
    // The flag and the country are set before the loop, because IndexNumber returns at once
    // without the flag and normalises for m_nNumbersCountry.
    m_numbers.clear();
    m_bNumbersBuilt = true;
    m_nNumbersCountry = nCountry;
    TKey key{};
    void* pData = nullptr;
    for (int bOk = m_table.GetFirst(key, pData); bOk; bOk = m_table.GetNext(key, pData))
      IndexNumber(static_cast<TItem*>(pData));
  }
  const auto it = m_numbers.find(strNumber.Std());
  if (it == m_numbers.end()) return nullptr;
  // Of several entries with one number, the first in the table's key order.
  TItem* pFirst = nullptr;
  for (TItem* pItem : it->second)
    if (!pFirst || pItem->entry.destination.CompareNoCase(pFirst->entry.destination) < 0) pFirst = pItem;
  return pFirst;
}

// For type 0 the number is tried first, so that another spelling of a stored number finds the
// existing entry and AddUse does not add a second one.
CMostUsedContacts::TItem* CMostUsedContacts::Find(const CString& strDestination, int32_t nCountry,
                                                  int32_t nDestinationType) {
  if (nDestinationType == 0) {
    if (TItem* pItem = FindNumber(strDestination, nCountry)) return pItem;
  }
  // Other types by their key; a text of type 0 that is no valid number too,
  // so that its uses are counted and it can be removed.
  void* pData = nullptr;
  return m_table.Find(TKey{strDestination, uint32_t(nDestinationType)}, pData) ? static_cast<TItem*>(pData) : nullptr;
}

// Takes ownership whatever the result: on true the item is in the table, on false it is deleted.
// It does not enter m_order; the caller follows with Reindex.
bool CMostUsedContacts::Store(TItem* pItem) {
  const TKey key{pItem->entry.destination, uint32_t(pItem->entry.nDestinationType)};
  void** ppData = nullptr;
  if (m_table.FindDataPtr(key, ppData)) {
    TItem* pStored = static_cast<TItem*>(*ppData);
    Unindex(pStored);
    UnindexNumber(pStored);
    delete pStored;
    *ppData = pItem;
  } else if (!m_table.Insert(key, pItem, 1)) {
    delete pItem;
    return false;
  }
  IndexNumber(pItem);
  return true;
}

void CMostUsedContacts::Unindex(TItem* pItem) {
  if (!pItem->bIndexed) return;
  // The table keeps the duplicate numbers of a total dense: the total's
  // highest-numbered entry takes the number that is freed.
  uint32_t nTotal = pItem->nTotal, nHighest = kMemDbsNoDup;
  void* pHighest = nullptr;
  // Has to run before the deletion, while the old numbers still hold. Starting from kMemDbsNoDup,
  // it looks for the highest number of the total, as in Reindex.
  m_order.FindPrevDup(nTotal, pHighest, nHighest);
  m_order.DeleteDuplicate(pItem->nTotal, pItem->nDuplicate);
  // With duplicates 1, 2 and 3, removing 1 gives that number to 3, and the moved item must record
  // it or its own Unindex would use a wrong key. Removing the highest moves nothing.
  if (pHighest && nTotal == pItem->nTotal && nHighest > pItem->nDuplicate)
    static_cast<TItem*>(pHighest)->nDuplicate = pItem->nDuplicate;
  pItem->bIndexed = false;
}

// Unindex comes first because it needs the old nTotal as key. With 3 calls and 2 SMS the total is
// 5; one more call moves the item to 6.
void CMostUsedContacts::Reindex(TItem* pItem) {
  Unindex(pItem);
  pItem->nTotal = uint32_t(pItem->entry.nUseCount) + uint32_t(pItem->entry.nSmsUseCount);
  m_order.Insert(pItem->nTotal, pItem, 1);
  // The new entry is the highest-numbered of its total.
  uint32_t nTotal = pItem->nTotal, nDuplicate = kMemDbsNoDup;
  void* pData = nullptr;
  m_order.FindPrevDup(nTotal, pData, nDuplicate);
  pItem->nDuplicate = nDuplicate;
  pItem->bIndexed = true;
}

uint32_t CMostUsedContacts::AddUse(const CString& strDestination, int32_t nCountry, int32_t nDestinationType,
                                   bool bSms) {
  TItem* pItem = Find(strDestination, nCountry, nDestinationType);
  const bool bNew = !pItem;
  if (bNew) {
    pItem = NewItem();
    pItem->entry.destination = strDestination;
    pItem->entry.nDestinationType = nDestinationType;
  }
  TMostUsedEntry& entry = pItem->entry;
  const int64_t nNow = m_services.pClock->NowSeconds();
  int32_t& nCount = bSms ? entry.nSmsUseCount : entry.nUseCount;
  (bSms ? entry.nLastSmsUse : entry.nLastUse) = nNow;
  // Added as unsigned, because signed overflow is undefined: after 2147483647 the result is
  // 2147483648, which the field holds as a negative number.
  nCount = int32_t(uint32_t(nCount) + 1);
  // Copied out now, since nCount refers into the item, which a failed Store deletes.
  const uint32_t nResult = uint32_t(nCount);
  if (bNew && !Store(pItem)) return nResult;  // a key the table cannot hold: counted, not kept
  Reindex(pItem);
  Save();
  return nResult;
}

uint32_t CMostUsedContacts::AddCallUse(const CString& strDestination, int32_t nCountry, int32_t nDestinationType) {
  return AddUse(strDestination, nCountry, nDestinationType, false);
}

uint32_t CMostUsedContacts::AddSmsUse(const CString& strDestination, int32_t nCountry, int32_t nDestinationType) {
  return AddUse(strDestination, nCountry, nDestinationType, true);
}

bool CMostUsedContacts::GetEntry(const CString& strDestination, int32_t nCountry, int32_t nDestinationType,
                                 TMostUsedEntry& entry) {
  const TItem* pItem = Find(strDestination, nCountry, nDestinationType);
  if (!pItem) return false;
  entry = pItem->entry;
  return true;
}

bool CMostUsedContacts::Remove(const CString& strDestination, int32_t nCountry, int32_t nDestinationType) {
  TItem* pItem = Find(strDestination, nCountry, nDestinationType);
  if (!pItem) return false;
  Unindex(pItem);
  UnindexNumber(pItem);
  // The key comes from the item and not from the arguments, because Find may have matched by
  // number an entry with a different text.
  m_table.Delete(TKey{pItem->entry.destination, uint32_t(pItem->entry.nDestinationType)});
  delete pItem;
  return Save();
}

// m_bNumbersBuilt stays set if it was: an empty index is right for an empty table, and later calls
// of Store fill it through IndexNumber.
void CMostUsedContacts::RemoveAll() {
  TKey key{};
  void* pData = nullptr;
  for (int bOk = m_table.GetFirst(key, pData); bOk; bOk = m_table.GetNext(key, pData)) delete static_cast<TItem*>(pData);
  m_table.RemoveAll();
  m_order.RemoveAll();
  m_numbers.clear();
}

bool CMostUsedContacts::RemoveAllAndSave() {
  RemoveAll();
  return Save();
}

bool CMostUsedContacts::GetFirst(TMostUsedPosition& position, TMostUsedEntry& entry) {
  void* pData = nullptr;
  if (!m_order.GetHighest(position.nTotal, pData, position.nDuplicate)) return false;
  entry = static_cast<TItem*>(pData)->entry;
  return true;
}

// Goes on from the position the previous call left. A use or removal in between can renumber
// duplicates, so a walk in progress may skip or repeat an entry.
bool CMostUsedContacts::GetNext(TMostUsedPosition& position, TMostUsedEntry& entry) {
  void* pData = nullptr;
  if (!m_order.FindPrevDup(position.nTotal, pData, position.nDuplicate)) return false;
  entry = static_cast<TItem*>(pData)->entry;
  return true;
}
