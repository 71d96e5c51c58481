// CSearchResultsDlg: the child window that lists the users a directory
// search found, owns their records, and lets the user view a profile, add
// the user as a contact or call. Embedded in the search dialog and the
// add-contact dialog.
#pragma once

#include <windows.h>

#include <functional>

#include "afx/afxcmn.h"
#include "afx/afxdlg.h"
#include "kernel/contact.h"
#include "signalling/message.h"
#include "ui/xhtmlstatic.h"

struct TSearchResultsServices {
  // The stored contact of that user name and kind; false when none.
  std::function<bool(const CString& strUserName, int32_t nKind, CContact& contact)> fnFindStoredContact;
  // The logged-on user's name and own profile record.
  std::function<CString()> fnOwnUserName;
  std::function<CContact()> fnOwnProfile;
  // The profile window: shows a contact, optionally offering "Add contact".
  std::function<void(const CContact& contact, bool bOfferAdd)> fnShowProfile;
  std::function<bool()> fnIsProfileVisible;
  std::function<void(const CContact& contact)> fnAddContact;
  std::function<void(const CContact& contact)> fnCallContact;
};

class CSearchResultsDlg : public CDialog {
 public:
  explicit CSearchResultsDlg(TSearchResultsServices services);
  ~CSearchResultsDlg() override;

  BOOL CreateResults(CWnd* pParent, UINT nControlId, const RECT& rect);
  void ClearResults();
  void ShowList(bool bShow);
  // Appends a row for the contact, which the window now owns.
  void AddResult(CContact* pContact);
  // Appends a row for each user the search reply carries.
  void AddReplyUsers(const CVoipSignalingMessageV2& reply);
  // Shows the HTML-like text instead of the list.
  void ShowMessage(const CString& strHtml);
  int GetResultCount() const;
  // Sorts by the column (-1: by the current column again).
  void SortColumn(int nColumn);

  CListCtrl& List() { return m_list; }
  CString GetMessageText() const;
  void ViewProfile();
  void AddSelected();
  void CallSelected();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnItemChanged(NMHDR* pHeader, LRESULT* pResult);
  void OnDoubleClick(NMHDR* pHeader, LRESULT* pResult);
  void OnHeaderClick(NMHDR* pHeader, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  const CContact* SelectedContact() const;

  TSearchResultsServices m_services;
  int m_nSortColumn = -1;
  bool m_bAscending = true;
  CListCtrl m_list;
  CXHTMLStatic m_message;
};
