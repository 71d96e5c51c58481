/*
 * Owns the program's contacts as heap objects in one table keyed by user name and kind. The public
 * operations take the kernel lock and then work through small helpers that take no lock
 * themselves, and most hand out copies, so callers do not hold pointers into the table;
 * FindContactPtr is the exception. A kind of 0 passed to a lookup means a user first, then a
 * telephone number, and the kind found is written back to the caller. Walks over the whole table
 * share one visitor loop, while callers step through it with GetFirst and GetNext, using the last
 * contact returned as the cursor.
 */
#include "kernel/contact_store.h"

#include "records/phone_number.h"
#include "kernel/display_picture.h"

namespace {

constexpr int64_t kLastSeenWindowSeconds = 300;

CContact* AsContact(void* pData) { return static_cast<CContact*>(pData); }

}  // namespace

CContactStore::CContactStore(CSyncObject* pKernelLock, const Zel::Calls::TUserFileServices& services)
    : m_pLock(pKernelLock), m_services(services), m_table(1) {}

// RemoveAll takes the kernel lock, so the lock object must outlive the store.
CContactStore::~CContactStore() { RemoveAll(); }

// The visitor returns false to end the walk early. The caller must hold the lock for the whole
// walk.
template <class F>
void CContactStore::ForEachContact(F visit) {
  TKey key;
  void* pData = nullptr;
  for (int bOk = m_table.GetFirst(key, pData); bOk; bOk = m_table.GetNext(key, pData))
    if (!visit(*AsContact(pData))) return;
}

CContact* CContactStore::LookupExact(const CString& strUserName, int32_t nKind) {
  void* pData = nullptr;
  return m_table.Find(TKey{strUserName, uint32_t(nKind)}, pData) ? AsContact(pData) : nullptr;
}

// If a user and a telephone number share the name, kind 0 finds the user. Module contacts are
// found just when kind 3 is asked for. On failure nKind stays as passed.
CContact* CContactStore::Lookup(const CString& strUserName, int32_t& nKind) {
  if (nKind != eContactNone) return LookupExact(strUserName, nKind);
  for (int32_t nTry : {int32_t(eContactUser), int32_t(eContactPhone)}) {
    if (CContact* pContact = LookupExact(strUserName, nTry)) {
      nKind = nTry;
      return pContact;
    }
  }
  return nullptr;
}

void CContactStore::Store(CContact* pContact) {
  const TKey key{pContact->m_strUserName, uint32_t(pContact->m_eKind)};
  void** ppData = nullptr;
  if (m_table.FindDataPtr(key, ppData)) {
    // Storing the pointer that is already there must not delete it, or the table would keep a
    // freed contact.
    if (*ppData != pContact) {
      delete AsContact(*ppData);
      *ppData = pContact;
    }
  } else if (!m_table.Insert(key, pContact, 1)) {
    delete pContact;  // the store owns it, and cannot keep it
  }
}

void CContactStore::RemoveExact(const CString& strUserName, int32_t nKind) {
  if (CContact* pContact = LookupExact(strUserName, nKind)) {
    m_table.Delete(TKey{strUserName, uint32_t(nKind)});
    delete pContact;
  }
}

// The sum starts at 0, which is what the contact gets if the file call writes nothing.
void CContactStore::UpdateDisplayPictureSum(CContact& contact) {
  const CString strPath = Zel::Kernel::GetDisplayPicturePath(contact.m_strUserName, m_services);
  uint32_t nSum = 0;
  Zel::Kernel::GetFileByteSum(*m_services.pFiles, strPath, nSum);
  contact.m_nDisplayPictureSum = nSum;
}

// Takes ownership: a contact already under the same key is freed and replaced, and the new one is
// freed if the table cannot take it. The caller must therefore not use the pointer afterwards.
void CContactStore::AddContact(CContact* pContact) {
  if (pContact == nullptr) return;
  CSingleLock lock(m_pLock, TRUE);
  // Done before Store, which may delete the contact.
  if (pContact->m_eKind == eContactUser) UpdateDisplayPictureSum(*pContact);
  Store(pContact);
}

// A user contact is never re-keyed. A contact whose name changed (a
// telephone number that was edited) moves to its new key and keeps the old
// entry's group; one whose name stayed takes the new values, keeping the
// stored group and, for the first kind tried, the stored picture sum, which
// the caller's contact receives too.
void CContactStore::UpdateContact(CString& strOldUserName, int32_t& nKind, CContact& contact) {
  // This also overwrites the caller's string, and makes the comparison below equal, so a user
  // takes the in-place path.
  if (contact.m_eKind == eContactUser) strOldUserName = contact.m_strUserName;
  CSingleLock lock(m_pLock, TRUE);
  if (strOldUserName.CompareNoCase(contact.m_strUserName) != 0) {
    // Group 1 is used when no contact is stored under the old name; the new contact is added even
    // then.
    uint64_t nGroupId = 1;
    if (CContact* pOld = Lookup(strOldUserName, nKind)) {
      nGroupId = pOld->m_nGroupId;
      RemoveExact(strOldUserName, nKind);
    }
    CContact* pNew = new CContact(contact);
    pNew->m_nGroupId = nGroupId;
    Store(pNew);
    return;
  }
  const int32_t nFirstKind = nKind != eContactNone ? nKind : int32_t(eContactUser);
  if (CContact* pStored = LookupExact(strOldUserName, nFirstKind)) {
    nKind = nFirstKind;
    // The stored values go into the caller's contact first because Assign then copies the whole
    // record back over the stored one. If no contact is stored under the name, nothing is added.
    contact.m_nDisplayPictureSum = pStored->m_nDisplayPictureSum;
    contact.m_nGroupId = pStored->m_nGroupId;
    pStored->Assign(contact);
    return;
  }
  if (nKind != eContactNone) return;
  if (CContact* pStored = LookupExact(strOldUserName, eContactPhone)) {
    nKind = eContactPhone;
    contact.m_nGroupId = pStored->m_nGroupId;
    pStored->Assign(contact);
  }
}

// On a miss the caller's contact is left unchanged.
bool CContactStore::GetContact(const CString& strUserName, int32_t& nKind, CContact& contact) {
  CSingleLock lock(m_pLock, TRUE);
  const CContact* pStored = Lookup(strUserName, nKind);
  if (pStored) contact.Assign(*pStored);
  return pStored != nullptr;
}

bool CContactStore::FindContact(CString strUserName, int32_t& nKind, CContact& contact) {
  return GetContact(strUserName, nKind, contact);
}

bool CContactStore::GetFirst(CContact& contact) {
  CSingleLock lock(m_pLock, TRUE);
  TKey key;
  void* pData = nullptr;
  if (!m_table.GetLowest(key, pData)) return false;
  contact.Assign(*AsContact(pData));
  return true;
}

// The name and kind in the contact are the position in the walk, so the caller must not change
// them between calls. The lock is released in between, so the table can change during such a walk.
bool CContactStore::GetNext(CContact& contact) {
  CSingleLock lock(m_pLock, TRUE);
  TKey key{contact.m_strUserName, uint32_t(contact.m_eKind)};
  void* pData = nullptr;
  if (!m_table.FindNextKey(key, pData)) return false;
  contact.Assign(*AsContact(pData));
  return true;
}

// Lookup first turns kind 0 into the kind found; when a user and a telephone number share the
// name, one call removes just the user.
void CContactStore::RemoveContact(const CString& strUserName, int32_t& nKind) {
  CSingleLock lock(m_pLock, TRUE);
  if (Lookup(strUserName, nKind)) RemoveExact(strUserName, nKind);
}

void CContactStore::RemoveAll() {
  CSingleLock lock(m_pLock, TRUE);
  // The contacts are freed while the table still points to them, so the table must be emptied
  // before the lock is released.
  ForEachContact([](CContact& contact) {
    delete &contact;
    return true;
  });
  m_table.RemoveAll();
}

// Users who still ask for approval are left out: two users, one of them with status 101, and one
// telephone number give 2.
int CContactStore::GetCount() {
  CSingleLock lock(m_pLock, TRUE);
  int nCount = 0;
  ForEachContact([&](const CContact& contact) {
    if (!(contact.m_eKind == eContactUser && contact.m_eStatus == eStatusShouldBeApproved)) ++nCount;
    return true;
  });
  return nCount;
}

// Counts users in every status but the four listed, so Unknown and Unspecified count here although
// IsOnlineStatus is false for them.
int CContactStore::GetOnlineCount() {
  CSingleLock lock(m_pLock, TRUE);
  int nCount = 0;
  ForEachContact([&](const CContact& contact) {
    if (contact.m_eKind != eContactUser) return true;
    switch (contact.m_eStatus) {
      case eStatusOffline:
      case eStatusAppearOffline:
      case eStatusWaitingForApproval:
      case eStatusShouldBeApproved:
        break;
      default:
        ++nCount;
    }
    return true;
  });
  return nCount;
}

bool CContactStore::GetStatus(const CString& strUserName, int32_t& nKind, EUserStatus& eStatus) {
  CSingleLock lock(m_pLock, TRUE);
  const CContact* pStored = Lookup(strUserName, nKind);
  if (pStored) eStatus = pStored->m_eStatus;
  return pStored != nullptr;
}

// Changes the status alone; the last-seen time is set by a separate call to SetLastSeenNow.
bool CContactStore::SetStatus(const CString& strUserName, int32_t& nKind, EUserStatus eStatus) {
  CSingleLock lock(m_pLock, TRUE);
  CContact* pStored = Lookup(strUserName, nKind);
  if (pStored) pStored->m_eStatus = eStatus;
  return pStored != nullptr;
}

bool CContactStore::SetLastSeenNow(const CString& strUserName, int32_t& nKind) {
  CSingleLock lock(m_pLock, TRUE);
  CContact* pStored = Lookup(strUserName, nKind);
  if (pStored) pStored->m_nLastSeen = m_services.pClock->NowSeconds();
  return pStored != nullptr;
}

// The limit itself does not count: a contact last seen at 1000 gives false at 1300 and true at
// 1301. An unknown contact gives false.
bool CContactStore::LastSeenOverFiveMinutesAgo(const CString& strUserName, int32_t& nKind) {
  CSingleLock lock(m_pLock, TRUE);
  const CContact* pStored = Lookup(strUserName, nKind);
  return pStored != nullptr && m_services.pClock->NowSeconds() - pStored->m_nLastSeen > kLastSeenWindowSeconds;
}

// Takes no lock and returns the stored object itself, so the caller must hold the kernel lock for
// as long as it uses the pointer; an update or removal may free the contact. The kind found is not
// passed back.
CContact* CContactStore::FindContactPtr(const CString& strUserName, int32_t nKind) {
  return Lookup(strUserName, nKind);
}

// Returns true for an ambiguous name too, with the first match in the contact, so callers must
// check bAmbiguous. An empty text matches contacts without a display name.
bool CContactStore::FindByName(const CString& strText, CContact& contact, bool& bAmbiguous) {
  CSingleLock lock(m_pLock, TRUE);
  bAmbiguous = false;
  bool bFound = false;
  ForEachContact([&](const CContact& stored) {
    if (strText.CompareNoCase(stored.m_strUserName) != 0 && strText.CompareNoCase(stored.m_strDisplayName) != 0)
      return true;
    if (bFound) {
      bAmbiguous = true;
      return false;
    }
    bFound = true;
    contact.Assign(stored);
    return true;
  });
  return bFound;
}

bool CContactStore::Exists(const CString& strUserName, int32_t& nKind) {
  CSingleLock lock(m_pLock, TRUE);
  return Lookup(strUserName, nKind) != nullptr;
}

bool CContactStore::GetDisplayName(const CString& strUserName, int32_t& nKind, CString& strDisplayName) {
  CSingleLock lock(m_pLock, TRUE);
  // The echo test's account is always known, as the user typed it.
  if (strUserName.CompareNoCase("echo123") == 0) {
    nKind = eContactUser;
    strDisplayName = strUserName;
    return true;
  }
  const CContact* pStored = Lookup(strUserName, nKind);
  if (pStored == nullptr) return false;
  strDisplayName = pStored->m_strDisplayName.IsEmpty() ? pStored->m_strUserName : pStored->m_strDisplayName;
  return true;
}

// Here nKind is purely an output. Callers must check bAmbiguous, because an ambiguous number also
// returns true. An invalid number returns before the lock is taken and leaves strName unchanged.
bool CContactStore::FindByNumber(const CString& strNumber, int32_t nCountry, CString& strName, int32_t& nKind,
                                 bool& bAmbiguous, bool bWantUserName) {
  bAmbiguous = false;
  nKind = eContactNone;
  if (!IsValidPhoneNumber(strNumber, nCountry, false)) return false;
  CSingleLock lock(m_pLock, TRUE);
  auto equal = [&](const CString& strOther) { return PhoneNumbersEqual(strNumber, strOther, nCountry, true, true); };
  bool bFound = false;
  ForEachContact([&](const CContact& contact) {
    const CString strReported =
        (!bWantUserName && !contact.m_strDisplayName.IsEmpty()) ? contact.m_strDisplayName : contact.m_strUserName;
    // A match on the incoming number ends the walk at once and replaces an earlier single match
    // without counting as ambiguous.
    if (equal(contact.m_strIncomingNumber)) {
      strName = strReported;
      nKind = contact.m_eKind;
      bFound = true;
      return false;
    }
    bool bMatch = false;
    // The three number sets are searched until the first hit, so a contact that holds the number
    // twice still counts as one match.
    for (int i = 0; i < kContactNumbers && !bMatch; ++i) bMatch = equal(contact.m_astrNumbers[i]);
    for (int i = 0; i < kContactNumbers && !bMatch; ++i) bMatch = equal(contact.m_astrSecondNumbers[i]);
    for (INT_PTR i = 0; i < contact.m_astrNumberList.GetSize() && !bMatch; ++i)
      bMatch = equal(contact.m_astrNumberList[i]);
    if (!bMatch) return true;
    strName = strReported;
    nKind = contact.m_eKind;
    if (bFound) {
      bAmbiguous = true;
      return false;
    }
    bFound = true;
    return true;
  });
  // The second match has already overwritten the name and kind, so both are cleared rather than
  // reporting an arbitrary contact.
  if (bAmbiguous) {
    strName.Empty();
    nKind = eContactNone;
  }
  return bFound;
}

// A module contact of the same name is replaced as a whole.
void CContactStore::AddModuleContact(const CString& strName, const CStringArray& numbers, const CDWordArray& types) {
  CSingleLock lock(m_pLock, TRUE);
  CContact* pContact = new CContact;
  pContact->m_eKind = eContactModule;
  pContact->m_strUserName = strName;
  pContact->m_astrNumberList.Copy(numbers);
  // One type per number, so that the two lists keep the same length.
  for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
    // Missing types count as 0: three numbers with types 2 and 4 become home, mobile and untyped.
    // Surplus types are ignored.
    const DWORD nModuleType = i < types.GetSize() ? types[i] : 0;
    pContact->m_anNumberListTypes.Add(nModuleType == 2   ? eNumberHome
                                      : nModuleType == 3 ? eNumberOffice
                                      : nModuleType == 4 ? eNumberMobile
                                                         : eNumberUntyped);
  }
  Store(pContact);
}

void CContactStore::RemoveModuleContact(const CString& strName) {
  CSingleLock lock(m_pLock, TRUE);
  // The fixed kind leaves a user or telephone number of the same name in place.
  RemoveExact(strName, eContactModule);
}

// Needed after a user's picture file changes, since UpdateContact keeps the stored sum for users.
void CContactStore::RefreshDisplayPictureSum(const CString& strUserName) {
  CSingleLock lock(m_pLock, TRUE);
  if (CContact* pStored = LookupExact(strUserName, eContactUser)) UpdateDisplayPictureSum(*pStored);
}
