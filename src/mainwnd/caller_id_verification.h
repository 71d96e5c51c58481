// The main window's part in verifying the user's own telephone number: the
// code the wizard shows for a call-back, and when the wizard is offered.
// The wizard's pages send their requests and take the answers themselves.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "mainwnd/account_state.h"
#include "mainwnd/profile.h"

// The code: digits derived from the user name and the number.
CString MakeVerificationCode(const CString& strUserName, const CString& strNumber, int nDigits);

class IVerificationHost {
 public:
  virtual ~IVerificationHost() = default;
  // The wizard, by kind, with the number (empty but for the offers after
  // a call) and the offer's value.
  virtual void RunVerifyWizard(int32_t nKind, const CString& strNumber, uint32_t nValue) = 0;
};

class CCallerIdVerification {
 public:
  CCallerIdVerification(TAccountState& account, IVerificationHost& host, IProfile& profile)
      : m_account(account), m_host(host), m_profile(profile) {}

  // The offer message: kind in the low word of wParam, a value in lParam's.
  void OnVerificationOffer(uintptr_t wParam, intptr_t lParam);

 private:
  TAccountState& m_account;
  IVerificationHost& m_host;
  IProfile& m_profile;
};
