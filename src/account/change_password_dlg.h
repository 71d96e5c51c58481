// CChangePasswordDlg: the logged-on user changes the account password on
// the server. The old password must match the one the program holds and
// the new one the password rule; while the server's answer is awaited the
// fields and buttons are disabled.
#pragma once

#include "account/account_services.h"
#include "ui/captiondialog.h"

class CChangePasswordDlg : public CCaptionDialog {
 public:
  static constexpr UINT kTemplate = 725;
  static constexpr UINT kAnswer = WM_APP;  // lparam: the reply, deleted here

  explicit CChangePasswordDlg(const TAccountServices& services, CWnd* pParent = nullptr);

  // After IDOK: the password the server accepted.
  CString m_strNewPassword;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  LRESULT OnAnswer(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void EnableFields(bool bOn);
  void Message(const CString& strText, UINT nIcon);

  TAccountServices m_services;
  CString m_strOldPassword;
  CString m_strConfirmation;
};
