// CChildBusyDlg: the getting-started wizard's "Busy, Please wait..." step.
// Entered in logon mode it hands the logon to the kernel (the wizard then
// follows the main window's record of the outcome); in sign-up mode it
// runs the form's checks and sends the registration, and the operator's
// answer decides whether the step succeeded, failed or found the user name
// taken.
#pragma once

#include "account/account_services.h"
#include "account/logon_pages.h"
#include "ui/childdialog.h"

class IWizardLogonWatch;

// The account the step logs on with or registers, copied in by the wizard.
struct TWizardAccount {
  CString strUserName, strPassword, strRetyped, strEmail;
  CString strFirstName, strMiddleName, strLastName;
  CString strPhone1, strPhone2, strCity;
  int nYear = 1980, nMonth = 1, nDay = 1;
  int nGender = 0;
};

class CChildBusyDlg : public CChildDialog {
 public:
  static constexpr UINT kTemplate = 1067;
  static constexpr UINT kRegisterAnswer = WM_APP;  // lparam: the reply (deleted here) or null
  enum EMode { eSignUp = 0, eLogon = 1 };
  // Outcomes besides the operator's result codes.
  enum : int { eWaiting = 0, eRegistered = 1, eNameTaken = 2, eSignUpRefused = 8, ePasswordRefused = 9,
               eUnknownCode = 22, eNoResult = 45 };

  CChildBusyDlg(const TAccountServices& services, IWizardLogonWatch* pWatch)
      : CChildDialog(kTemplate), m_services(services), m_pWatch(pWatch) {}

  // The status line, shown at once.
  void SetText(const CString& strText);
  void SetMode(EMode eMode) { m_eMode = eMode; }
  EMode GetMode() const { return m_eMode; }
  int GetStatus() const { return m_nStatus; }

  // Each visit starts afresh: an earlier failure does not fail it again.
  void OnStart() override;
  void OnAbort() override;
  bool IsSucceeded() override { return m_nStatus == eRegistered; }
  bool IsFailed() override;
  bool IsOtherOutcome() override { return m_nStatus == eNameTaken; }

  TWizardAccount m_account;
  // What the operator refused last, handed back to the new-account page.
  TRejectedFields m_rejected;

 protected:
  BOOL OnInitDialog() override;
  LRESULT OnRegisterResult(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void LogOn();
  void SignUp();
  void SaveAccount();
  void Message(const CString& strText, const CString& strCaption, UINT nStyle);

  TAccountServices m_services;
  IWizardLogonWatch* m_pWatch;
  EMode m_eMode = eLogon;
  int m_nStatus = eWaiting;
  bool m_bEnded = false;
  int m_nAttempts = 0;
  CString m_strText = "Registering...";
};
