// CChildDlgStart: the start page. The contact count, the credit or free
// calling time left, the free-days line, and the link to the account web
// page. The link logs the user on without a password: a fresh GUID is
// registered with the server first, and the answer opens the operator's
// auto-logon address with the user, the GUID and the notice's action.
#pragma once

#include <cstdint>
#include <functional>

#include "pages/page_base.h"
#include "pages/start_page_texts.h"
#include "signalling/message.h"
#include "skin/skin_static.h"
#include "ui/hyperlink.h"

struct TStartPageServices {
  std::function<bool()> fnIsLoggedOn;
  // The account's figures, which the page's timers count down.
  std::function<TStartAccountFigures&()> fnAccount;
  std::function<bool()> fnIsBonusEnabled;
  std::function<CString(const CString& strCurrency, const CString& strAmount)> fnFormatCurrency;
  // The main window's "freedays" element.
  std::function<void(const CString&)> fnSetFreeDaysText;
  // Sends the request to the server; the answer comes as the given message
  // to the window, with the request id the kernel wrote.
  std::function<void(HWND hWindow, UINT nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request)>
      fnSendRequest;
  std::function<void(uint32_t nRequestId)> fnCancelRequest;
  // Opens the address on a thread of its own.
  std::function<void(const CString& strUrl)> fnOpenUrlAsync;
  std::function<bool(CString& strGuid)> fnCreateGuid;
  std::function<void(const CString& strLine)> fnLog;
};

class CChildDlgStart : public CPageBase {
 public:
  static constexpr UINT kOpenAccountPage = CMyHyperLink::kClickedMessage;  // WM_USER + 101
  static constexpr UINT kPrepareAccountLink = WM_APP + 20;
  static constexpr UINT kAutoLogonReply = WM_APP + 0;

  CChildDlgStart(const TPageServices& page, const TStartPageServices& services);
  ~CChildDlgStart() override;

  bool LoadSkin(CSkinDocument& document);

  void SetContactCount(int nTotal, int nOnline);
  // Rebuilds the account lines; bRestart after new account information
  // (with the server's time when the answer carried one).
  void UpdateBalance(bool bRestart, const CVoipSignalingMessageV2::TDateTime* pServerTime);
  void SetAccountNotice(const CString& strUserName, const CString& strText, int32_t nAction);

  CString GetAccountLinkUrl() const { return m_accountLink.GetUrl(); }
  bool IsRequestPending() const { return m_bRequestPending; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  LRESULT OnOpenAccountPage(WPARAM wParam, LPARAM lParam);
  LRESULT OnPrepareAccountLink(WPARAM wParam, LPARAM lParam);
  LRESULT OnAutoLogonReply(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR nIdEvent);
  DECLARE_MESSAGE_MAP()

 private:
  bool RequestAutoLogon();
  void SetPlainAccountLink();
  void ApplyAccountLink();
  bool MarkAutoLogonAction();
  void StartMidnightTimer(const CVoipSignalingMessageV2::TDateTime* pServerTime);
  void ArrangeLinks();
  void Log(const CString& strLine);

  TStartPageServices m_start;
  CStatic m_heading;
  CStatic m_contactHeading;
  CMyHyperLink m_accountLink;
  CMyHyperLink m_buyLink;
  CSkinStaticV2 m_contactLine;
  CSkinStaticV2 m_creditLine;
  CSkinStaticV2 m_expiryLine;
  bool m_bLinksMoved = false;
  HFONT m_hHeaderFont = nullptr;
  bool m_bOpenPending = false;
  CString m_strLinkUser;
  int32_t m_nAction = 0;
  CString m_strGuid;
  CString m_strNotice;  // kept for callers; shown nowhere
  uint32_t m_nRequestId = 0;
  bool m_bRequestPending = false;
  bool m_bNoticeShown = false;
};
