// CLogonDlgV2: the modal dialog through which the user logs on with an
// existing account or signs up for a new one. It hosts the three logon
// pages on a tab control, hands a logon to the kernel or runs a sign-up
// behind a busy box, interprets the operator's answer and stores the
// account. DoModal gives IDOK after a logon was handed over or an account
// was registered; the caller then takes the user name and password.
#pragma once

#include <memory>

#include "account/logon_pages.h"
#include "afx/afxcmn.h"
#include "ui/busydlg.h"
#include "ui/captiondialog.h"

class CLogonDlgV2 : public CCaptionDialog, private ILogonPageHost {
 public:
  static constexpr UINT kTemplate = 722;
  static constexpr UINT kRegisterAnswer = WM_APP;     // lparam: the reply (deleted here) or null
  static constexpr UINT kRegisterAbort = WM_APP + 1;  // the busy box's Abort
  enum EPage { eExisting = 0, eNew = 1, eSuggestions = 2 };

  CLogonDlgV2(const TAccountServices& services, IRandomSource& random, bool bOwnTaskbarButton,
              CWnd* pParent = nullptr);
  ~CLogonDlgV2() override;

  // Before DoModal only the index is kept.
  void SetActivePage(int nPage);
  int GetActivePage() const { return m_nActivePage; }

  // Preset by the caller; after IDOK what was logged on or registered.
  CString m_strUserName;
  CString m_strPassword;

  CLogonDlgV2Existing& ExistingPage() { return *m_pExisting; }
  CLogonDlgV2New& NewPage() { return *m_pNew; }
  CLogonDlgV2Suggestions& SuggestionsPage() { return *m_pSuggestions; }
  CBusyDlg& BusyBox() { return m_busy; }
  int GetAttempts() const { return m_nAttempts; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnTabChanged(NMHDR* pNotify, LRESULT* pResult);
  LRESULT OnRegisterResult(WPARAM wParam, LPARAM lParam);
  LRESULT OnRegisterAbort(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void SetOkAllowed(bool bAllowed) override { ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), bAllowed); }
  HWND OkButton() override { return ::GetDlgItem(m_hWnd, IDOK); }

  CLogonPageBase* Page(int nPage);
  void LogOnExisting();
  void SignUp();
  void SaveAccount();
  void Message(const CString& strText, const CString& strCaption, UINT nStyle);
  void ShowSuggestionsTab(bool bShow);
  void FocusFirstTabStop();

  TAccountServices m_services;
  IRandomSource& m_random;
  bool m_bOwnTaskbarButton;
  int m_nActivePage = eExisting;
  int m_nAttempts = 0;
  TRejectedFields m_rejected;
  std::unique_ptr<CLogonDlgV2Existing> m_pExisting;
  std::unique_ptr<CLogonDlgV2New> m_pNew;
  std::unique_ptr<CLogonDlgV2Suggestions> m_pSuggestions;
  CTabCtrl m_tabs;
  CBusyDlg m_busy;
};
