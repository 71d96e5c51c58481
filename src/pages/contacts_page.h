// CChildDlgContacts: the contacts page. The user's contacts, groups and
// most-used destinations in one list, kept in step with the stores as the
// main window reports changes; selecting a contact puts its destination
// into the main window's dial box, and the open groups are remembered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kernel/contact.h"
#include "pages/contact_list_ctrl.h"
#include "pages/page_base.h"

struct TContactsPageServices {
  // The store's copy of the contact (name, kind); false when there is none.
  std::function<bool(const CString& strUserName, int32_t nKind, CContact& contact)> fnGetContact;
  // The group's parent and name; false when there is none.
  std::function<bool(int32_t nGroupId, int32_t& nParentId, CString& strName)> fnGetGroup;
  // The contact's speed-dial slot as text; empty when it has none.
  std::function<CString(const CString& strUserName)> fnSpeedDialOf;
  // The open-group text of the user's settings (";0;5;").
  std::function<CString()> fnOpenGroups;
  std::function<void(const CString& strText)> fnSetOpenGroups;
  // The main window's sort method (1 by kind and state, then by name).
  std::function<int()> fnSortMethod;
  std::function<void(const CString& strText)> fnSetDialText;
  std::function<void()> fnClearDialText;
  std::function<void(const CString& strUserName)> fnRequestDisplayPicture;
  std::function<void(HWND hWindow)> fnExcludeFromShortcuts;
};

class CChildDlgContacts : public CPageBase {
 public:
  CChildDlgContacts(const TPageServices& page, const TContactsPageServices& services);
  ~CChildDlgContacts() override;

  bool LoadSkin(CSkinDocument& document);
  CContactListCtrl& GetList() { return *m_pList; }

  void UpdateContact(const CString* pOldName, const CString& strUserName, int32_t nKind, bool* pAdded = nullptr);
  void RefreshContact(const CString& strUserName, int32_t nKind);
  void RemoveContact(const CString& strUserName, int32_t nKind);
  void UpdateGroup(int32_t nGroupId, bool* pAdded = nullptr);
  void RemoveGroup(int32_t nGroupId);
  void RemoveAll();
  void RefreshList();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnDestroy();
  void OnListItemChanged(NMHDR* pHeader, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  TContactsPageServices m_contacts;
  std::unique_ptr<CContactListCtrl> m_pList;
};
