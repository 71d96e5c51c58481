// The account's dialogs as the main window opens them: the logon dialog,
// the reconnect countdown, the password change and the credit message
// behind the main window's ports. One per program, on the UI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "account/account_services.h"
#include "mainwnd/ports/credit_message_port.h"
#include "mainwnd/ports/logon_dialog_port.h"
#include "mainwnd/ports/password_dialog_port.h"
#include "mainwnd/ports/relogon_dialog_port.h"

class IRandomSource;
class CRelogonDlg;

class CAccountDialogs final : public ILogonDialogPort,
                              public IRelogonDialogPort,
                              public IPasswordDialogPort,
                              public ICreditMessagePort {
 public:
  // The random source draws the captcha texts.
  CAccountDialogs(const TAccountServices& services, IRandomSource& random);

  bool RunLogonDialog(void* hParent, EPage ePage, bool bOwnTaskbarButton, CString& strUserName,
                      CString& strPassword) override;

  bool IsRelogonDialogOpen() override { return m_pRelogon != nullptr; }
  void SetRelogonCountdown(uint32_t nDelayMs, int32_t nAttempts) override;
  void RunRelogonDialog(void* hParent, uint32_t nDelayMs, int32_t nAttempts) override;
  void EndRelogonDialog() override;

  bool RunChangePasswordDialog(void* hParent, CString& strNewPassword) override;
  void ShowCreditMessage(void* hParent, int32_t nReason) override;

 private:
  TAccountServices m_services;
  IRandomSource& m_random;
  // The countdown while its DoModal runs.
  CRelogonDlg* m_pRelogon = nullptr;
};
