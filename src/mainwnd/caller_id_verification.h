// The main window's part in verifying the user's own telephone number: the
// code a verification expects back, the pending request whose answers go
// on to the window that waits for them, and when the verification wizard
// is offered.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "mainwnd/account_state.h"
#include "mainwnd/profile.h"
#include "signalling/message.h"

// The code: digits derived from the user name and the number.
CString MakeVerificationCode(const CString& strUserName, const CString& strNumber, int nDigits);

class IVerificationHost {
 public:
  virtual ~IVerificationHost() = default;
  // Sends the request; its answers come as the main window's verification
  // answer message with the id in the high word of wParam.
  virtual bool SendVerificationRequest(CVoipSignalingMessageV2& request, uint32_t& nRequestId) = 0;
  virtual void CancelRequest(uint32_t nRequestId) = 0;
  // The answer window's message: sent, or posted for a time-out.
  virtual void SendToAnswerWindow(void* hWindow, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void PostToAnswerWindow(void* hWindow, uintptr_t wParam, intptr_t lParam) = 0;
  // The wizard, by kind, with the number (empty but for the offers after
  // a call) and the offer's value.
  virtual void RunVerifyWizard(int32_t nKind, const CString& strNumber, uint32_t nValue) = 0;
};

class CCallerIdVerification {
 public:
  static constexpr int32_t kAnswerMessageType = 131;

  CCallerIdVerification(TAccountState& account, IVerificationHost& host, IProfile& profile)
      : m_account(account), m_host(host), m_profile(profile) {}

  // The code the wizard shows; also the one the answers are checked with.
  CString MakeCode(const CString& strNumber, int nDigits);
  void RequestVerification(void* hAnswerWindow, CVoipSignalingMessageV2& request, const CString& strNumber);
  // The answer message: wParam (request id high, 0 answer or 1 time-out
  // low) and the reply, which it frees.
  void OnVerificationAnswer(uintptr_t wParam, CVoipSignalingMessageV2* pReply);
  // The offer message: kind in the low word of wParam, a value in lParam's.
  void OnVerificationOffer(uintptr_t wParam, intptr_t lParam);
  // Forgotten at each logon.
  void Reset();
  void SetProfileWindow(void* hWindow) { m_hProfileWindow = hWindow; }
  // The window told when the own profile's verification flags arrive,
  // while a verification is done; null when none.
  void* ProfileWindowToTell() const { return m_bDone ? m_hProfileWindow : nullptr; }

 private:
  TAccountState& m_account;
  IVerificationHost& m_host;
  IProfile& m_profile;
  uint16_t m_nRequestId = 0;
  bool m_bDone = false;
  CString m_strNumber;
  CString m_strCode;
  void* m_hAnswerWindow = nullptr;
  void* m_hProfileWindow = nullptr;
};
