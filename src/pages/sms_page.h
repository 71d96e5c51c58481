// CChildDlgSms: the SMS page. The user addresses a text message to one or
// more numbers (typed, or picked from the contacts), chooses the sender ID
// among his mobile numbers, sends now or at a chosen moment, and presses
// Send. The Send button's tooltip shows the price for a single recipient.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pages/charge_texts.h"
#include "pages/page_base.h"
#include "signalling/message.h"

struct TSmsPageServices {
  // The locale's list separator, "," when it gives none.
  std::function<CString()> fnListSeparator;
  std::function<void(HWND hWindow, UINT nMessage)> fnObserveConnection;
  // The own profile's mobile numbers in order, and its verified one.
  std::function<std::vector<CString>()> fnOwnMobileNumbers;
  std::function<CString()> fnVerifiedMobileNumber;
  // Whether the number is one of the own verified numbers.
  std::function<bool(const CString& strNumber)> fnIsVerifiedNumber;
  // The sender chosen before, and keeping a new one.
  std::function<CString()> fnSmsOriginator;
  std::function<void(const CString& strSender)> fnSetSmsOriginator;
  // Runs the verification of the sender: 2 cancelled, 12325 finished
  // without a verified number, 12326 verified and stored, -1 when every
  // number slot of the profile is in use (nothing was run).
  std::function<int(const CString& strSender)> fnVerifySender;
  std::function<bool()> fnAllowFreeTrialSms;
  std::function<bool()> fnIsChargeInfoEnabled;
  std::function<void(HWND hWindow, UINT nMessage, uint32_t& nRequestId, const CString& strSender,
                     const CString& strRecipient)>
      fnRequestChargeInfo;
  std::function<void(uint32_t nRequestId)> fnCancelRequest;
  std::function<CString(int64_t nAmount)> fnFormatMoney;
  // The contact picker; its choice comes back as the message with a heap
  // CString of "name <number>" entries.
  std::function<void(HWND hTarget, UINT nMessage)> fnOpenPicker;
  // Makes the window the receiver of the add-contact dialog's replies, so
  // that a contact added from the open picker shows in it.
  std::function<void(HWND hTarget, UINT nMessage)> fnReceiveAddContactReplies;
  // The add-contact dialog's reply the page was made the receiver of: the
  // main window's handling, which lists an added contact's mobile numbers
  // in the open picker, tells the user how the request ended and frees
  // the reply.
  std::function<void(WPARAM wParam, LPARAM lParam)> fnAddContactResult;
  // One message per number; true when they were started.
  std::function<bool(const CString& strNumbers, const CString& strNames, const CString& strSender,
                     const CString& strText, const CVoipSignalingMessageV2::TDateTime* pSchedule)>
      fnSendSms;
  std::function<void(int32_t nPage)> fnShowPage;
  std::function<int32_t()> fnCurrentPage;
  // Counts the sent destinations in the most-used list.
  std::function<void(const CString& strNames, const CString& strNumbers, int32_t nRecipientKind)> fnCountUses;
  // After a message to one recipient: offers to add the number as a
  // contact when no contact owns it.
  std::function<void(const CString& strNumber)> fnOfferAddContact;
  // A message box: the text, the caption (empty for the default) and the
  // MB_ flags; the button pressed.
  std::function<int(const CString& strText, const CString& strCaption, UINT nType)> fnMessageBox;
  // The current local time; the system's when not given.
  std::function<SYSTEMTIME()> fnNow;
};

class CChildDlgSms : public CPageBase {
 public:
  static constexpr UINT kConnectionState = WM_APP + 1;
  static constexpr UINT kAddContactReply = WM_APP + 2;
  static constexpr UINT kRecipientsPicked = WM_APP + 3;
  static constexpr UINT kChargeInfoReply = WM_APP + 25;
  static constexpr int32_t kLoggedOn = 3;
  static constexpr int32_t kSmsPage = 1054;
  static constexpr int32_t kHistoryPage = 1055;

  CChildDlgSms(const TPageServices& page, const TSmsPageServices& services);

  bool LoadSkin(CSkinDocument& document);

  // The main window addresses the page (the kind of the one contact it was
  // addressed to, else 0) and empties the text.
  void SetRecipients(const CString& strRecipients, int32_t nRecipientKind);
  void SetFreeTrialMode(bool bOn);
  void RefillSenderIds();
  bool IsRecipientListValid();
  void RequestSmsChargeInfo();
  void ResetToSendNow();
  const CString& GetChargeText() const { return m_charge.Text(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  bool PreTranslatePageMessage(MSG* pMsg) override;
  CString GetToolTipText(UINT nControlId) const override;
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnTimer(UINT_PTR nIdEvent);
  LRESULT OnConnectionState(WPARAM wParam, LPARAM lParam);
  LRESULT OnAddContactReply(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecipientsPicked(WPARAM wParam, LPARAM lParam);
  LRESULT OnChargeInfoReply(WPARAM wParam, LPARAM lParam);
  void OnRecipientsChanged();
  void OnTextChanged();
  void OnPickRecipients();
  void OnSend();
  void OnSendNow() { ResetToSendNow(); }
  void OnSendLater();
  void OnSenderIdEdited() { m_bChargeStale = true; }
  DECLARE_MESSAGE_MAP()

 private:
  CString Separator() const;
  SYSTEMTIME Now() const;
  void ApplySendRule();
  void ShowCharsLeft();
  void SetDateRange(const SYSTEMTIME& now);
  void ShowCurrentTime(const SYSTEMTIME& now);
  bool IsLater();
  int Ask(uint32_t nStringId, const CString& strCaption, UINT nType);
  // The sender question and verification; false when the user stopped.
  bool CheckSender(CString& strSender, bool& bRefill);

  TSmsPageServices m_sms;
  CChargeInfoRequest m_charge;
  bool m_bLoggedOn = false;
  SYSTEMTIME m_lastTick = {};
  bool m_bFreeTrialMode = true;
  int m_nTrailerLength = 0;
  bool m_bChargeStale = false;
  CString m_strSenderId;
  CString m_strText;
  CString m_strRecipients;
  int32_t m_nRecipientKind = 0;
};
