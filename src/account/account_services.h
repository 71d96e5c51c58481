// What the account's windows need of the rest of the program: the kernel's
// account requests, the main window's account values, the password and
// mail rules, the texts and the message box. The composition root fills
// one of these; tests give stand-ins.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "account/signup_checks.h"
#include "afx/afxstr.h"
#include "afx/afxwinapp.h"
#include "signalling/message.h"

// The kernel's account requests. Answers come to the window as the given
// message with a heap copy of the reply (the receiver deletes it).
class IAccountKernel {
 public:
  virtual bool IsLoggedOn() = 0;
  // Takes the password over: the caller's copy is wiped.
  virtual void Logon(const CString& strUserName, CString& strPassword) = 0;
  virtual void Register(HWND hWnd, UINT nMessage, const CString& strUserName, CString& strPassword,
                        const CString& strEmail, const CString& strFirstName, const CString& strMiddleName,
                        const CString& strLastName, const CString& strPhone1, const CString& strPhone2,
                        const CString& strCity, int nYear, int nMonth, int nDay, int nGender) = 0;
  virtual void Logoff(int nReason, const CString& strText) = 0;
  virtual void Relogon() = 0;
  // False while not logged on; both passwords are wiped.
  virtual bool ChangePassword(HWND hWnd, UINT nMessage, CString& strNewPassword, CString& strOldPassword) = 0;
  // A request with its id; answers as wparam id << 16 (time-out: | 1, no reply).
  virtual bool SendRequest(HWND hWnd, UINT nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request,
                           uint32_t nTimeoutMs, int nAnswersExpected) = 0;
  virtual bool CancelRequest(uint32_t nRequestId) = 0;

 protected:
  ~IAccountKernel() = default;
};

// The main window's account values.
class IAccountSession {
 public:
  virtual CString GetAccountUserName() = 0;
  virtual void SetAccountUserName(const CString& strUserName) = 0;
  virtual CString GetAccountPassword() = 0;
  virtual void SetAccountPassword(const CString& strPassword) = 0;
  // Accounts registered during this run; a new one greys "New account".
  virtual int GetRegistrationsThisRun() = 0;
  virtual void AddRegistration() = 0;
  // Set just before a logon is handed to the kernel.
  virtual void SetLogonStarted() = 0;
  // The operator asked the client to hand the registration elsewhere.
  virtual void OnRegistrationHandedOver() = 0;

 protected:
  ~IAccountSession() = default;
};

struct TAccountServices {
  IAccountKernel* pKernel = nullptr;
  IAccountSession* pSession = nullptr;
  // The application profile: the stored account and AutoLogon.
  CWinApp* pApp = nullptr;
  TSignUpRules rules = {};
  CString strProduct = "Phonaro";
  // A text of the program's string table, translated.
  std::function<CString(UINT nId)> fnText;
  // A message box owned by the window; returns the button pressed.
  std::function<int(HWND hOwner, const CString& strText, const CString& strCaption, UINT nStyle)> fnMessageBox;
};

// "%s"/"%d" formatting of a string-table text.
CString FormatText(const TAccountServices& services, UINT nId, ...);
