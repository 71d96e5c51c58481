// The mail program's contacts in the contact list: the View item that
// switches them on and off, and the events the contacts module reports
// from its own thread (each handed to the window as one event object). The
// module, the list, the store, the setting and the message boxes are
// behind IOutlookContactsHost, so the rules are tested without a window or
// a mail program. UI thread only, except BuildOutlookContactEvent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "mainwnd/texts.h"

// What the module reports about one contact or about itself.
struct TOutlookContactEvent {
  enum ECode : int32_t { eError = 1, eAdded = 2, eRemoved = 3, eChanged = 4, eDone = 5, eListComplete = 6 };
  int32_t nCode = 0;
  CString strName;  // the contact's name; its user name as a module contact
  CStringArray numbers;
  std::vector<uint32_t> types;  // the module's type of each number
  int32_t nError = 0;           // of eError
};

// The event of the module's callback, with the first nCount numbers and types.
std::unique_ptr<TOutlookContactEvent> BuildOutlookContactEvent(int32_t nCode, const char* pszName,
                                                               const char* const* ppszNumbers,
                                                               const int32_t* pnTypes, int32_t nCount,
                                                               int32_t nError);

// The module's number type as a contact number type: 2 Office, 3 Fax,
// 4 Mobile, any other the plain "Phone" (6).
uint32_t MapOutlookNumberType(uint32_t nModuleType);

class IOutlookContactsHost {
 public:
  // The module: loaded ("mapiitf.dll") and started with the window and its
  // callback; the error code when either fails.
  virtual bool LoadModule(int32_t& nError) = 0;
  virtual bool StartModule(int32_t& nError) = 0;
  virtual void StopModule() = 0;
  // Unloads the module, not forced, giving it 250 ms to end.
  virtual void UnloadModule() = 0;
  virtual CString ModuleErrorName(int32_t nError) = 0;

  // View\ShowYourOutlookContacts, stored at once.
  virtual bool GetShowSetting() = 0;
  virtual void SetShowSetting(bool bOn) = 0;

  // The contacts page's list rows of kind 3.
  virtual bool AddListRow(const CString& strName) = 0;
  virtual bool HasListRow(const CString& strName) = 0;
  virtual void SetListRowNumber(const CString& strName, int nSlot, const CString& strNumber, uint32_t nType) = 0;
  virtual void RemoveListRow(const CString& strName) = 0;
  virtual void RefreshList() = 0;
  // The contact store's module contacts.
  virtual void AddStoreContact(const CString& strName, const CStringArray& numbers, const std::vector<uint32_t>& types) = 0;
  virtual void RemoveStoreContact(const CString& strName) = 0;
  // The start page's contact counts, from the store.
  virtual void ShowContactCounts() = 0;

  virtual void ShowError(const CString& strText, const CString& strCaption) = 0;
  virtual CString ProductName() = 0;

 protected:
  ~IOutlookContactsHost() = default;
};

class COutlookContacts {
 public:
  static constexpr int kListNumbers = 10;  // number slots of a list row
  static constexpr uint32_t kTextUnableToShow = 772;
  static constexpr uint32_t kTextWrongInterface = 808;

  COutlookContacts(IOutlookContactsHost& host, ITexts& texts) : m_host(host), m_texts(texts) {}

  // The View item: switches the setting and the module.
  void Toggle();
  // The item's state: enabled while logged on, checked while the setting is on.
  void GetItemState(bool bLoggedOn, bool& bEnabled, bool& bChecked);
  // The event the module reported; the caller frees it.
  void OnEvent(const TOutlookContactEvent& event);

  // At the logon: the module starts when the setting is on; false with the
  // error's name and number when it could not (the caller tells the user
  // and switches the setting off).
  bool IsWanted() { return m_host.GetShowSetting(); }
  bool StartModule(CString& strErrorName, uint32_t& nError);

 private:
  void SwitchOff();
  void SetRowNumbers(const TOutlookContactEvent& event, bool bClearRest);

  IOutlookContactsHost& m_host;
  ITexts& m_texts;
};
