// CVerifyWizard2: the verification wizard's second page. By SMS it has the
// profile sent when needed, asks the operator for the code, counts down
// while the SMS is on its way and takes the code the user types; by
// call-back it shows the code and waits for the outcome of the call. A
// busy bar runs while the SMS is asked for, an arrow blinks beside the code
// field when the code may be typed, and the call-back's picture moves while
// the call is made.
#pragma once

#include "account/verify_arrow.h"
#include "account/verify_states.h"
#include "account/verify_wizard.h"
#include "afx/afxcmn.h"
#include "ui/busyprogressctrl.h"
#include "ui/gdiimagectrl.h"
#include "ui/mystatic.h"

class CVerifyWizard2 : public CVerifyPage {
 public:
  static constexpr UINT kTemplate = 1081;
  CVerifyWizard2() : CVerifyPage(kTemplate) {}

  const CVerifyArrow& Arrow() const { return m_arrow; }
  CToolTipCtrl& ToolTip() { return m_toolTip; }
  // The operator took the profile the page sent in this run (it still
  // holds it when the user goes on to cancel).
  bool ProfileStored() const { return m_bProfileStored; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  BOOL OnQueryCancel() override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  LRESULT OnAnswer(WPARAM wParam, LPARAM lParam);
  void OnCodeChange();
  void OnCodeFocus();
  void OnCodeFocusLost();
  void OnResend();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  bool IsSmsWay() const { return m_nMode != eVerifyByCallBack && m_nMode != eVerifyCodeReceived; }
  void StartCodeRequest();
  void SendProfileUpdate();
  void SendSmsCodeRequest();
  void SendCallBackRequest();
  void AddIdentity(CVoipSignalingMessageV2& request);
  bool Send(CVoipSignalingMessageV2& request, uint32_t nTimeoutMs, int nAnswers);
  void CancelRequest();
  void StopTimers(unsigned nMask);
  unsigned ModeTimers() const;
  void ShowResendChoice();
  // Empties the typed code and hides the pictures, texts and buttons that
  // belong to a code request, as before the first one.
  void ClearCodeEntry();
  void OnSmsAnswer(const CVoipSignalingMessageV2& reply);
  void OnSmsError(int nResult, int nEndCause);
  void OnCallBackAnswer(CVoipSignalingMessageV2* pReply);
  void ShowCallBackError(int nValue);
  void SetMainText(const CString& strText) { SetDlgItemText(1723, strText); }
  void SetCodeCase(bool bUpper);
  void ShowBusyBar(bool bShow);
  // The next picture of the call-back's animation, by its timer.
  void AnimateCallBack(UINT_PTR nTimer);

  CGdiImageCtrl m_picture;
  CGdiImageCtrl m_warning;
  CGdiImageCtrl m_arrowPicture;
  CGdiImageCtrl m_sendingArrowPicture;
  CVerifyArrow m_arrow{1719, 8, 4};
  CKCBusyProgressCtrl m_busyBar;
  CToolTipCtrl m_toolTip;
  bool m_bToolTip = false;
  int m_nAnimationRounds = 0;
  CMyStatic m_note;
  CString m_strNumber;
  int m_nNumberType = 0;
  int m_nMode = 0;
  CString m_strCode;
  uint32_t m_nRequestId = 0;
  bool m_bRequestOpen = false;
  CVerifyCodeRequest m_request;
  bool m_bProfileStored = false;
  bool m_bTimeoutReached = false;
  bool m_bCallBackFailed = false;
  int m_nSendingTicks = 0;
  int m_nSecondsWaited = 0;
  uint32_t m_nTimeoutMs = 0;
};
