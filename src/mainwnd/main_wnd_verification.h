// The main window's offers of the caller-ID verification wizard: the Help
// menu's "Received Verification Code..." and the offers the call
// notifications post (WM_APP+28), judged by CCallerIdVerification (how
// often, for which profile) and run through the account's wizard port.
// UI thread only.
#pragma once

#include <windows.h>

#include "mainwnd/caller_id_verification.h"

class CPhonaroDlg;
class CMainWndCallParts;

class CMainWndVerification final : private IVerificationHost {
 public:
  CMainWndVerification(CPhonaroDlg& window, CMainWndCallParts& parts);

  void OnOffer(WPARAM wParam, LPARAM lParam) { m_verification.OnVerificationOffer(wParam, lParam); }

 private:
  // IVerificationHost
  void RunVerifyWizard(int32_t nKind, const CString& strNumber, uint32_t nValue) override;

  CPhonaroDlg& m_window;
  CMainWndCallParts& m_parts;
  CCallerIdVerification m_verification;
};
