// CAddContactV4Dlg: "Add a contact", the window through which the user adds
// a contact: a phone contact from the form of the first page, or a user of
// the service found by the search of the second page and added from the
// results below it. The main window holds one for its whole run; closing
// only hides it. The kernel answers by window messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "afx/afxdlg.h"
#include "dialogs/add_contact_pages.h"
#include "dialogs/search_dlg.h"
#include "dialogs/search_results_dlg.h"

// What the dialog needs of the kernel: the user search, and the request
// that adds a phone contact (its reply comes as the message).
class IAddContactKernel : public ISearchKernel {
 public:
  virtual bool AddContact(HWND hWnd, UINT nMessage, uint32_t& nRequestId, const CContact& contact) = 0;

 protected:
  ~IAddContactKernel() = default;
};

struct TAddContactServices {
  IAddContactKernel* pKernel = nullptr;
  TSearchResultsServices results;
  std::function<void(const CString& strText, UINT nIcon)> fnMessageBox;
  // Nobody found by an e-mail address: the import wizard invites it.
  std::function<void(const CString& strAddress)> fnInvite;
  std::function<bool(const CString& strText)> fnIsEmailAddress;
  std::function<CString()> fnProductName;
  // The main window reports the outcome of an add request and frees the
  // reply (wparam and lparam as the kernel sent them).
  std::function<void(WPARAM wParam, LPARAM lParam)> fnAddContactResult;
  std::function<void()> fnCloseProfile;
};

class CAddContactV4Dlg : public CDialog {
 public:
  static constexpr UINT kSearchReply = WM_APP;     // wparam: request id << 16 | code
  static constexpr UINT kAddReply = WM_APP + 1;    // wparam: request id << 16 | code; lparam: the reply
  static constexpr UINT_PTR kSearchTimer = 1;
  static constexpr UINT kSearchWaitMs = 20000;

  explicit CAddContactV4Dlg(TAddContactServices services);
  ~CAddContactV4Dlg() override;

  // Opens the dialog prefilled on the phone page; a dialog already shown
  // stays as it is. nCountry is the user's own country.
  void Open(const CString& strNumber, const CString& strName, uint64_t nGroupId, int32_t nCountry,
            EAddContactOrigin eOrigin);
  bool AddPhoneContact(const CContact& contact);
  bool SearchUser(const Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info);
  void StopSearch();
  // The add reply goes to this window and message instead of the main window.
  void SetResultTarget(HWND hWnd, UINT nMessage);
  // Hides the dialog; true when it was shown.
  bool CloseIfOpen();
  void Retranslate();
  void SelectPage(int nPage);

  bool IsSearching() const { return m_bSearching; }
  int GetPage() const { return m_nPage; }
  void Message(UINT nString, UINT nIcon);
  CAddContactPagePSTN& PhonePage() { return m_phonePage; }
  CAddContactPageP2P& UserPage() { return m_userPage; }
  CSearchResultsDlg& Results() { return *m_pResults; }

 protected:
  BOOL OnInitDialog() override;
  // Enter is the pages' own; Escape closes.
  void OnOK() override;
  void OnCancel() override { OnClose(); }
  void OnClose();
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnPhoneRadio();
  void OnUserRadio();
  LRESULT OnSearchReply(WPARAM wParam, LPARAM lParam);
  LRESULT OnAddReply(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void SetBusy(bool bBusy);
  void EnableRadios(bool bOn);
  // Ends the running search: the request is cancelled, the user page told.
  void EndSearch(bool bFailed);
  void Layout();
  void FormatUserRadio();

  TAddContactServices m_services;
  CAddContactPagePSTN m_phonePage;
  CAddContactPageP2P m_userPage;
  std::unique_ptr<CSearchResultsDlg> m_pResults;
  int m_nPage = 0;
  uint32_t m_nRequestId = 0;
  bool m_bSearching = false;
  bool m_bResultsShown = false;
  CString m_strSearchText;
  int32_t m_nOwnCountry = 0;
  bool m_bForwardReply = false;
  HWND m_hResultTarget = nullptr;
  UINT m_nResultMessage = 0;
};
