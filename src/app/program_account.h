// The account as the program builds it: the kernel's account requests, the
// main window's account values, the password and mail rules, the texts and
// the message box, handed to the account's dialogs, which the main window
// reaches through its logon and countdown ports.
#pragma once

#include <windows.h>

#include <memory>

#include "account/account_dialogs.h"
#include "account/account_services.h"
#include "account/crypt_random_source.h"
#include "account/getting_started.h"
#include "account/kernel_account.h"
#include "account/live_update_launcher.h"
#include "account/verify_wizard.h"
#include "options/bandwidth_results.h"
#include "options/bandwidth_services.h"

class CKernel;
class CPhonaroDlg;
class CWinApp;

// The address of the operator's web page of an id, in the user's language.
CString OperatorWebPageUrl(int nPageId);

// The main window's account values; nothing before the window is set.
class CWindowAccountSession final : public IAccountSession {
 public:
  void SetWindow(CPhonaroDlg* pWindow) { m_pWindow = pWindow; }

  CString GetAccountUserName() override;
  void SetAccountUserName(const CString& strUserName) override;
  CString GetAccountPassword() override;
  void SetAccountPassword(const CString& strPassword) override;
  int GetRegistrationsThisRun() override { return m_nRegistrations; }
  void AddRegistration() override { ++m_nRegistrations; }
  // The window needs no mark of a logon the dialog started: the kernel's
  // events tell it.
  void SetLogonStarted() override {}
  // No other program takes a registration over.
  void OnRegistrationHandedOver() override {}

 private:
  CPhonaroDlg* m_pWindow = nullptr;
  int m_nRegistrations = 0;
};

// The bandwidth test's statistics, sent by the kernel.
class CKernelBandwidthStats final : public IBandwidthStatsSender {
 public:
  explicit CKernelBandwidthStats(CKernel& kernel) : m_kernel(kernel) {}
  void SendBandwidthStats(const TBandwidthStats& stats) override;

 private:
  CKernel& m_kernel;
};

class CProgramAccount {
 public:
  CProgramAccount(CKernel& kernel, CWinApp& app);
  // Once the window exists; null before it goes.
  void SetWindow(CPhonaroDlg* pWindow) { m_session.SetWindow(pWindow); }

  ILogonDialogPort* LogonDialog() { return m_pDialogs.get(); }
  IRelogonDialogPort* RelogonDialog() { return m_pDialogs.get(); }
  IPasswordDialogPort* PasswordDialog() { return m_pDialogs.get(); }
  ICreditMessagePort* CreditMessage() { return m_pDialogs.get(); }
  ILiveUpdatePort* LiveUpdate() { return m_pLiveUpdate.get(); }
  IGettingStartedPort* GettingStarted() { return m_pGettingStarted.get(); }
  IVerifyWizardPort* VerifyWizard() { return m_pVerifyWizard.get(); }
  // The bandwidth test, which the wizard's page and the window's command share.
  IBandwidthTestPort* BandwidthTest() { return &m_bandwidthTest; }

 private:
  static bool CheckForUpdate(int nReason, const CString& strUserName, CUpdateFileList& files, CString& error);
  void MakeVerifyWizard(CKernel& kernel);

  CKernelAccount m_kernel;
  CWindowAccountSession m_session;
  CCryptRandomSource m_random;
  TAccountServices m_services;
  std::unique_ptr<CAccountDialogs> m_pDialogs;
  std::unique_ptr<CLiveUpdateLauncher> m_pLiveUpdate;
  std::unique_ptr<CGettingStartedLauncher> m_pGettingStarted;
  CKernelVerify m_verifyKernel;
  std::unique_ptr<CVerifyWizardLauncher> m_pVerifyWizard;
  CKernelBandwidthStats m_bandwidthStats;
  CBandwidthTestServices m_bandwidthTest;
};
