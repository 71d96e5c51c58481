// CChildDlgDirectCall: the direct call page, for phone-to-phone calls. The
// operator rings the user's own telephone (the caller ID, chosen among the
// verified own numbers and remembered per account) and then the
// destination. The Call button's tooltip shows the price of the pair,
// asked of the server the first time the pointer rests on the button after
// either number changed. Usable only while logged on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pages/charge_texts.h"
#include "pages/page_base.h"
#include "ui/captiondialog.h"

struct TDirectCallServices {
  // The account user name: the remembered caller ID is kept per account.
  std::function<CString()> fnUserName;
  // The own numbers the operator verified, in the profile's order; the
  // verified number of the profile (empty when none); the caller ID the
  // user's settings hold for calls.
  std::function<std::vector<CString>()> fnVerifiedOwnNumbers;
  std::function<CString()> fnVerifiedNumber;
  std::function<CString()> fnCallerIdSetting;
  // Starts the phone-to-phone call to the destination; the main window
  // takes the remembered own number or asks for it.
  std::function<void(const CString& strDestination)> fnStartCall;
  // Opens the phonebook picker; the chosen number comes back to the window
  // as the message with a heap CString in lParam.
  std::function<void(HWND hTarget, UINT nMessage)> fnOpenPhonebook;
  // The kernel tells the window of each new connection state.
  std::function<void(HWND hWindow, UINT nMessage)> fnObserveConnection;
  // The price of a call from the caller ID to the destination: the answer
  // comes as the message, with the request id the kernel wrote.
  std::function<bool()> fnIsChargeInfoEnabled;
  std::function<void(HWND hWindow, UINT nMessage, uint32_t& nRequestId, const CString& strCallerId,
                     const CString& strDestination)>
      fnRequestChargeInfo;
  std::function<void(uint32_t nRequestId)> fnCancelRequest;
  std::function<CString(int64_t nAmount)> fnFormatMoney;
};

class CChildDlgDirectCall : public CPageBase {
 public:
  static constexpr UINT kConnectionState = WM_APP + 1;
  static constexpr UINT kNumberPicked = WM_APP + 4;
  static constexpr UINT kChargeInfoReply = WM_APP + 25;
  static constexpr int32_t kLoggedOn = 3;

  CChildDlgDirectCall(const TPageServices& page, const TDirectCallServices& services);

  bool LoadSkin(CSkinDocument& document);

  void EnableInput(bool bEnable);
  void FillCallerIdBox();
  void SetDestination(const CString& strNumber);
  // Keeps the caller ID as the account's remembered one (shown the next
  // time the input is enabled).
  void SetRememberedCallerId(const CString& strCallerId);

  const CString& GetChargeText() const { return m_charge.Text(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  bool PreTranslatePageMessage(MSG* pMsg) override;
  CString GetToolTipText(UINT nControlId) const override;
  void OnCall();
  void OnDestinationChange();
  void OnCallerIdEdit();
  void OnCallerIdSelect();
  void OnPhonebook();
  void OnHelp();
  LRESULT OnConnectionState(WPARAM wParam, LPARAM lParam);
  LRESULT OnNumberPicked(WPARAM wParam, LPARAM lParam);
  LRESULT OnChargeInfoReply(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CString RememberedCallerId() const;
  void RememberCallerId();
  void EnableCall();
  void RequestChargeInfo();
  CWnd* CallButton() { return GetDlgItem(1047); }

  TDirectCallServices m_direct;
  CChargeInfoRequest m_charge;
  CString m_strCallerId;
  CString m_strDestination;
  bool m_bChargeStale = false;
};

// The question for the own number when none is known: the number the
// operator rings first.
class CDirectCallNumberDlg : public CCaptionDialog {
 public:
  explicit CDirectCallNumberDlg(CWnd* pParent = nullptr);

  CString m_strNumber;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
};
