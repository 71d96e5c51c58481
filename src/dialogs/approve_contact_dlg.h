// The two sides of adding a user of the service: CApproveContactOutDlg asks
// the adding user for a greeting before the request goes out;
// CApproveContactInDlg shows an incoming request and asks Yes or No.
#pragma once

#include <windows.h>

#include <functional>

#include "afx/afxdlg.h"
#include "kernel/contact.h"
#include "ui/xhtmlstatic.h"

class CApproveContactOutDlg : public CDialog {
 public:
  static constexpr int kMaxMessage = 255;

  explicit CApproveContactOutDlg(const CContact& contact, CWnd* pParent = nullptr);

  // The request text to send: empty while the greeting is the default one.
  CString GetRequestText() const;

  CString m_strDisplayName;
  CString m_strUserName;
  CString m_strMessage;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void UpdateCharCount();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strCounterFormat;
};

class CApproveContactInDlg : public CDialog {
 public:
  // The dialog's result when the session was logged off.
  static constexpr int kLoggedOff = 3;

  // nLoggedOffMessage: the registered message that ends the question.
  CApproveContactInDlg(const CContact& requester, UINT nLoggedOffMessage,
                       std::function<void(const CContact&)> fnShowProfile, CWnd* pParent = nullptr);

  CString GetHtmlText() const;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) override;
  void OnViewProfile();
  DECLARE_MESSAGE_MAP()

 private:
  CXHTMLStatic m_html;
  CContact m_requester;
  UINT m_nLoggedOffMessage;
  std::function<void(const CContact&)> m_fnShowProfile;
  CString m_strHtml;
};
