// CSearchDlg: "Search for contacts" searches the service's user directory
// by a text and by country, state, city, language, gender and age band,
// and lists the users the server returns in an embedded results window.
// A search runs from the request's start until a reply without users, a
// failure, the kernel's time-out or Stop Search; a request that could not
// even start ends the search at once.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "afx/afxctrls.h"
#include "afx/afxdlg.h"
#include "dialogs/country_controls.h"
#include "dialogs/search_criteria.h"
#include "dialogs/search_results_dlg.h"
#include "signalling/message.h"
#include "ui/xhtmlstatic.h"

// What the search needs of the kernel.
class ISearchKernel {
 public:
  virtual bool IsLoggedOn() = 0;
  // Sends the request; the answers come to the window as the message.
  virtual bool SearchUsers(HWND hWnd, UINT nMessage, uint32_t& nRequestId,
                           const Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info) = 0;
  virtual bool CancelRequest(uint32_t nRequestId) = 0;
  virtual bool IsRequestPending(uint32_t nRequestId) = 0;

 protected:
  ~ISearchKernel() = default;
};

struct TSearchServices {
  ISearchKernel* pKernel = nullptr;
  TSearchResultsServices results;
  // Shows a message box (text, icon flags).
  std::function<void(const CString& strText, UINT nIcon)> fnMessageBox;
  // Nobody found by an e-mail address: the import wizard invites it.
  std::function<void(const CString& strAddress)> fnInvite;
  std::function<bool(const CString& strText)> fnIsEmailAddress;
};

class CSearchDlg : public CDialog {
 public:
  static constexpr UINT kReply = WM_APP;  // wparam: request id << 16 | code; lparam: the reply

  explicit CSearchDlg(TSearchServices services);
  ~CSearchDlg() override;

  // Creates the window on first use, resets it, puts the text in and shows it.
  void Show(const CString& strText);
  void CloseIfVisible();
  // After a change of language: the items built from the string table
  // anew, every choice back to its first item, the window translated.
  void Retranslate();

  CSearchResultsDlg& Results() { return *m_pResults; }
  bool IsSearching() const { return m_bSearching; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { CloseSearch(); }
  void OnClose() { CloseSearch(); }
  void OnSearch();
  void OnStop();
  void OnCriteriaChange();
  LRESULT OnReply(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Reset();
  TSearchCriteria ReadCriteria() const;
  void ApplyCriteriaRule();
  void EnableFields(bool bOn);
  void SetBusy(bool bBusy);
  void EndSearch();
  void CloseSearch();
  void FillCombos();
  void Message(UINT nString, UINT nIcon);

  TSearchServices m_services;
  std::unique_ptr<CSearchResultsDlg> m_pResults;
  CCountryComboBox m_country;
  CXHTMLStatic m_explanation;
  CGdiImage m_flags;
  uint32_t m_nRequestId = 0;
  bool m_bSearching = false;
};
