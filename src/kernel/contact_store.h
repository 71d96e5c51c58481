// CContactStore: the user's contact list as the server reports it, keyed by
// (user name, kind), the user name compared without regard to case. The
// store owns its contacts: a contact handed to an add operation becomes the
// store's, and a replaced or removed one is destroyed. Readers get copies,
// except through FindContactPtr.
//
// Every operation takes the kernel lock for its whole run (so the kernel's
// own handlers may call it while they hold that lock), except
// FindContactPtr, whose caller holds the lock for as long as it uses the
// pointer. A lookup with kind 0 means a user, else a telephone number: it
// looks up (name, 1) and then (name, 2), and where the kind is an in/out
// parameter it receives the kind of the contact found.
#pragma once

#include <cstdint>

#include "afx/afxcoll.h"
#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "records/user_files.h"
#include "kernel/contact.h"
#include "tables/tableinstances.h"

class CContactStore {
 public:
  explicit CContactStore(CSyncObject* pKernelLock,
                         const Zel::Calls::TUserFileServices& services = Zel::Calls::TUserFileServices());
  ~CContactStore();
  CContactStore(const CContactStore&) = delete;
  CContactStore& operator=(const CContactStore&) = delete;

  // Takes the heap contact over. A user contact first gets the byte sum of
  // its display-picture file. A contact whose key the table cannot hold
  // (a name that agrees with a stored one in its first 40 characters) is
  // destroyed.
  void AddContact(CContact* pContact);
  // Stores the contact's values under its name; see contact_store.cpp.
  void UpdateContact(CString& strOldUserName, int32_t& nKind, CContact& contact);
  bool GetContact(const CString& strUserName, int32_t& nKind, CContact& contact);
  bool FindContact(CString strUserName, int32_t& nKind, CContact& contact);
  // In key order; GetNext continues after the given contact's key.
  bool GetFirst(CContact& contact);
  bool GetNext(CContact& contact);
  // Removes one entry; with kind 0 the user contact, else the telephone-
  // number contact, never both.
  void RemoveContact(const CString& strUserName, int32_t& nKind);
  void RemoveAll();
  // Not counting user contacts that ask for approval.
  int GetCount();
  // User contacts whose status is not Offline, AppearOffline,
  // WaitingForApproval or ShouldBeApproved.
  int GetOnlineCount();
  bool GetStatus(const CString& strUserName, int32_t& nKind, EUserStatus& eStatus);
  bool SetStatus(const CString& strUserName, int32_t& nKind, EUserStatus eStatus);
  bool SetLastSeenNow(const CString& strUserName, int32_t& nKind);
  bool LastSeenOverFiveMinutesAgo(const CString& strUserName, int32_t& nKind);
  // The stored contact itself; no lock is taken.
  CContact* FindContactPtr(const CString& strUserName, int32_t nKind);
  // The first contact in insertion order whose user name or display name is
  // the text (letter case aside); ambiguous when a second one matches.
  bool FindByName(const CString& strText, CContact& contact, bool& bAmbiguous);
  bool Exists(const CString& strUserName, int32_t& nKind);
  // The display name, else the user name; "echo123" answers itself.
  bool GetDisplayName(const CString& strUserName, int32_t& nKind, CString& strDisplayName);
  // The contact one of whose numbers is the number (in the country's
  // normalised form); an incoming number ends the search at once.
  bool FindByNumber(const CString& strNumber, int32_t nCountry, CString& strName, int32_t& nKind, bool& bAmbiguous,
                    bool bWantUserName);
  // Stores (name, 3) with the module's numbers, its types mapped to
  // Home (2), Office (3) and Mobile (4), every other type untyped.
  void AddModuleContact(const CString& strName, const CStringArray& numbers, const CDWordArray& types);
  void RemoveModuleContact(const CString& strName);
  void RefreshDisplayPictureSum(const CString& strUserName);

 private:
  typedef Zel::Tables::CDestinationTable::TKey TKey;

  // The stored contact by the kind rule; fills a kind of 0 with the kind found.
  CContact* Lookup(const CString& strUserName, int32_t& nKind);
  CContact* LookupExact(const CString& strUserName, int32_t nKind);
  // Puts the heap contact under its key, destroying one stored there.
  void Store(CContact* pContact);
  void RemoveExact(const CString& strUserName, int32_t nKind);
  void UpdateDisplayPictureSum(CContact& contact);
  // Hands every stored contact to visit until it returns false.
  template <class F>
  void ForEachContact(F visit);

  CSyncObject* m_pLock;
  Zel::Calls::TUserFileServices m_services;
  Zel::Tables::CDestinationTable m_table;  // (user name, kind) -> CContact*
};
