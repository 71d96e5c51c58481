/*
 * Runs the start page: it shows credit, expiry and contact counts and keeps the account link up to
 * date. UpdateBalance turns the account's figures into texts; the midnight and voucher timers
 * lower those figures and call it again. The account link has its own exchange: RequestAutoLogon
 * sends a GUID, and either OnAutoLogonReply puts it into the link through ApplyAccountLink or the
 * logon timer falls back to the plain page. Two flags carry that exchange between messages:
 * m_bRequestPending means an answer is awaited, m_bOpenPending that the page is to open when it
 * comes.
 */
#include "pages/start_page.h"

#include "base/identity.h"
#include "base/registry.h"
#include "afx/afxdd.h"
#include "base/winsysinfo.h"
#include "shell/resourcestrings.h"

namespace {

constexpr UINT kTemplate = 723;
constexpr UINT kCreditLine = 1249;
constexpr UINT kAccountHeading = 1250;
constexpr UINT kContactHeading = 1251;
constexpr UINT kAccountLink = 1252;
constexpr UINT kBuyLink = 1253;
constexpr UINT kContactLine = 1254;
constexpr UINT kExpiryLine = 1255;

constexpr UINT_PTR kMidnightTimer = 2;
constexpr UINT_PTR kVoucherTimer = 3;
constexpr UINT_PTR kAutoLogonTimer = 4;
constexpr UINT kDayMs = 86400000;
constexpr UINT kVoucherStepMs = 30000;
constexpr UINT kAutoLogonWaitMs = 7000;
// Must stay equal to kVoucherStepMs in seconds, or the remaining time drifts from the real one.
constexpr int32_t kVoucherStepSeconds = 30;
constexpr int kLinkShift = 15;

constexpr uint32_t kContactCount = 619;
constexpr uint32_t kFreeDaysFigure = 816;
constexpr int32_t kAutoLogonRequest = 33;
constexpr int32_t kAutoLogonAnswer = 132;

}  // namespace

BEGIN_MESSAGE_MAP(CChildDlgStart, CPageBase)
  ON_MESSAGE(CChildDlgStart::kOpenAccountPage, OnOpenAccountPage)
  ON_MESSAGE(CChildDlgStart::kPrepareAccountLink, OnPrepareAccountLink)
  ON_MESSAGE(CChildDlgStart::kAutoLogonReply, OnAutoLogonReply)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CChildDlgStart::CChildDlgStart(const TPageServices& page, const TStartPageServices& services)
    : CPageBase(kTemplate, page), m_start(services) {}

CChildDlgStart::~CChildDlgStart() {
  if (m_hHeaderFont) ::DeleteObject(m_hHeaderFont);
}

bool CChildDlgStart::LoadSkin(CSkinDocument& document) {
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "Start");
}

void CChildDlgStart::DoDataExchange(CDataExchange* pDX) {
  CPageBase::DoDataExchange(pDX);
  DDX_Control(pDX, kAccountHeading, m_heading);
  DDX_Control(pDX, kContactHeading, m_contactHeading);
  DDX_Control(pDX, kAccountLink, m_accountLink);
  DDX_Control(pDX, kBuyLink, m_buyLink);
  DDX_Control(pDX, kContactLine, m_contactLine);
  DDX_Control(pDX, kCreditLine, m_creditLine);
  DDX_Control(pDX, kExpiryLine, m_expiryLine);
}

BOOL CChildDlgStart::OnInitDialog() {
  CPageBase::OnInitDialog();
  // The two headings in a larger, half-bold form of their font.
  LOGFONTA logFont = {};
  // WM_GETFONT returns null for a control that draws in the system font; the default GUI font then
  // serves as the base.
  HFONT hFont = reinterpret_cast<HFONT>(m_heading.SendMessage(WM_GETFONT));
  if (!hFont) hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  if (::GetObjectA(hFont, sizeof(logFont), &logFont)) {
    // Scaling keeps the sign, and so the meaning, of the height: -11 becomes -14 once the fraction
    // is cut.
    logFont.lfHeight = LONG(logFont.lfHeight * 1.3);
    logFont.lfWeight = 550;
    m_hHeaderFont = ::CreateFontIndirectA(&logFont);
  }
  if (m_hHeaderFont) {
    m_heading.SendMessage(WM_SETFONT, WPARAM(m_hHeaderFont), TRUE);
    m_contactHeading.SendMessage(WM_SETFONT, WPARAM(m_hHeaderFont), TRUE);
  }
  m_bRequestPending = false;
  m_bOpenPending = false;
  // The empty user name leads to the branch that sets the plain account page, so the link has a
  // target before an account is known.
  SetAccountNotice(CString(), CString(), 0);
  m_buyLink.ShowWindow(SW_HIDE);
  return TRUE;
}

void CChildDlgStart::SetContactCount(int nTotal, int nOnline) {
  if (m_contactLine.m_hWnd) m_contactLine.SetWindowText(FormatResourceString(kContactCount, nTotal, nOnline));
}

void CChildDlgStart::UpdateBalance(bool bRestart, const CVoipSignalingMessageV2::TDateTime* pServerTime) {
  // New figures restart the countdowns; a timer tick passes false, so that the running timers are
  // neither killed nor started anew here.
  if (bRestart) {
    KillTimer(kMidnightTimer);
    KillTimer(kVoucherTimer);
  }
  TStartAccountFigures empty;
  const TStartAccountFigures& figures = m_start.fnAccount ? m_start.fnAccount() : empty;
  TStartTextTools tools;
  tools.fnLoadString = [](uint32_t nId) { return LoadResourceString(nId); };
  tools.fnFormatCurrency = [this](const CString& strCurrency, const CString& strAmount) {
    return m_start.fnFormatCurrency ? m_start.fnFormatCurrency(strCurrency, strAmount) : strAmount;
  };
  tools.bBonusEnabled = m_start.fnIsBonusEnabled && m_start.fnIsBonusEnabled();
  const TStartPageTexts texts = BuildStartPageTexts(figures, tools);

  if (bRestart && texts.bCountDownDays) StartMidnightTimer(pServerTime);
  if (m_start.fnSetFreeDaysText) m_start.fnSetFreeDaysText(FormatResourceString(kFreeDaysFigure, int(texts.nFreeDays)));
  if (texts.bCountDownVoucher) {
    Log("Remaining voucher: " + texts.strVoucherLog);
    if (bRestart) SetTimer(kVoucherTimer, kVoucherStepMs);
  }
  m_creditLine.SetWindowText(texts.strCredit);
  m_expiryLine.SetWindowText(texts.strExpiry);
  // Set before ArrangeLinks, which decides by it where the links belong.
  if (!texts.strExpiry.IsEmpty()) m_bNoticeShown = true;
  ArrangeLinks();
}

void CChildDlgStart::ArrangeLinks() {
  int nShift = 0;
  // m_bLinksMoved records where the links stand, so repeated calls do not push them further. A
  // first call without a notice moves them up 15, the first one with a notice moves them back down
  // 15, and more calls in the same state shift nothing.
  if (!m_bNoticeShown && !m_bLinksMoved) {
    m_bLinksMoved = true;
    nShift = -kLinkShift;
  } else if (m_bNoticeShown && m_bLinksMoved) {
    m_bLinksMoved = false;
    nShift = kLinkShift;
  }
  if (nShift != 0) {
    for (CWnd* pLink : {static_cast<CWnd*>(&m_accountLink), static_cast<CWnd*>(&m_buyLink)}) {
      CRect rect;
      pLink->GetWindowRect(&rect);
      // SetWindowPos places a child in its parent's client coordinates, whereas GetWindowRect
      // gives screen ones.
      ScreenToClient(&rect);
      pLink->SetWindowPos(nullptr, rect.left, rect.top + nShift, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  // The links were moved with SWP_NOREDRAW, so the page is repainted as a whole here.
  Invalidate(TRUE);
}

void CChildDlgStart::StartMidnightTimer(const CVoipSignalingMessageV2::TDateTime* pServerTime) {
  if (!pServerTime) {
    // Without a server time the first step comes a full day from now.
    SetTimer(kMidnightTimer, kDayMs);
    return;
  }
  const UINT nMs =
      MillisecondsToServerMidnight(pServerTime->time.nHour, pServerTime->time.nMinute, pServerTime->time.nSecond);
  SetTimer(kMidnightTimer, nMs);
  CString strLine;
  strLine.Format("ServerTime     : %04u-%02u-%02u %02u:%02u:%02u", unsigned(pServerTime->date.nYear),
                 unsigned(pServerTime->date.nMonth), unsigned(pServerTime->date.nDay), unsigned(pServerTime->time.nHour),
                 unsigned(pServerTime->time.nMinute), unsigned(pServerTime->time.nSecond));
  Log(strLine);
  strLine.Format("Server midnight: %04u-%02u-%02u 23:59:59", unsigned(pServerTime->date.nYear),
                 unsigned(pServerTime->date.nMonth), unsigned(pServerTime->date.nDay));
  Log(strLine);
  const UINT nSeconds = nMs / 1000;
  // 3725 seconds print as 01:02:05; the modulo 60 takes the full hours out of the minutes.
  strLine.Format("Midnight is in 0 days %02u:%02u:%02u", nSeconds / 3600, nSeconds / 60 % 60, nSeconds % 60);
  Log(strLine);
}

void CChildDlgStart::OnTimer(UINT_PTR nIdEvent) {
  if (nIdEvent == kMidnightTimer) {
    KillTimer(kMidnightTimer);
    if (m_start.fnAccount && m_start.fnAccount().bFreeDays) {
      --m_start.fnAccount().nDaysLeft;
      UpdateBalance(false, nullptr);
    }
    // The interval that just ended may have been a shorter one, up to the server's midnight; from
    // now on the steps are whole days.
    SetTimer(kMidnightTimer, kDayMs);
  } else if (nIdEvent == kVoucherTimer) {
    if (m_start.fnAccount && m_start.fnAccount().bVoucher) {
      TStartAccountFigures& figures = m_start.fnAccount();
      figures.nVoucherSecondsLeft -= kVoucherStepSeconds;
      // With 20 seconds left the step gives -10, which becomes 0 and stops the timer. With exactly
      // 30 left the result is 0, and the timer runs for one more step.
      if (figures.nVoucherSecondsLeft < 0) {
        figures.nVoucherSecondsLeft = 0;
        KillTimer(kVoucherTimer);
      }
      UpdateBalance(false, nullptr);
    }
  } else if (nIdEvent == kAutoLogonTimer) {
    // No usable answer came in time: the link goes back to the plain page, and both flags are
    // cleared so that a new request can start.
    SetPlainAccountLink();
    m_bRequestPending = false;
    m_bOpenPending = false;
    KillTimer(kAutoLogonTimer);
  }
  CPageBase::OnTimer(nIdEvent);
}

// The account page without logging on: for the link user when there is one.
void CChildDlgStart::SetPlainAccountLink() {
  if (m_strLinkUser.IsEmpty())
    m_accountLink.SetUrl(GetWwwUrl() + "/myaccount");
  else
    m_accountLink.SetUrl(GetWwwUrl() + "/myaccount/?username=" + m_strLinkUser);
}

void CChildDlgStart::SetAccountNotice(const CString& strUserName, const CString& strText, int32_t nAction) {
  m_accountLink.SetNotifyParent(true);
  const bool bLoggedOn = m_start.fnIsLoggedOn && m_start.fnIsLoggedOn();
  if (!bLoggedOn || strUserName.IsEmpty()) {
    m_bRequestPending = false;
    m_strLinkUser.Empty();
    if (strUserName.IsEmpty())
      m_accountLink.SetUrl(GetWwwUrl() + "/myaccount");
    else
      m_accountLink.SetUrl(GetWwwUrl() + "/myaccount/?username=" + strUserName);
    return;
  }
  // The answer builds its link from the stored user and action, so this call must not change them
  // while it is awaited.
  if (m_bRequestPending) return;
  m_strLinkUser = strUserName;
  m_nAction = nAction;
  m_strNotice = strText;
  if (!m_bOpenPending && m_nAction != 0) MarkAutoLogonAction();
}

bool CChildDlgStart::RequestAutoLogon() {
  if (m_strLinkUser.IsEmpty()) return false;
  const bool bGuid = m_start.fnCreateGuid ? m_start.fnCreateGuid(m_strGuid) : CreateGuidString(m_strGuid);
  if (!bGuid || m_bRequestPending) {
    m_accountLink.SetNotifyParent(false);  // later clicks open the link directly
    return false;
  }
  m_bRequestPending = true;
  CVoipSignalingMessageV2 request;
  request.m_ieHeaderV2.nMessageType = kAutoLogonRequest;
  request.SetPresent(CVoipSignalingMessageV2::eGuidV1);
  // ApplyAccountLink puts this same GUID into the link, which ties the opened page to the request.
  request.m_ieGuidV1.strText = m_strGuid;
  m_accountLink.SetNotifyParent(true);
  if (m_start.fnSendRequest) m_start.fnSendRequest(m_hWnd, kAutoLogonReply, m_nRequestId, request);
  SetTimer(kAutoLogonTimer, kAutoLogonWaitMs);
  return true;
}

LRESULT CChildDlgStart::OnOpenAccountPage(WPARAM, LPARAM) {
  // Set before the request so that the answer finds it and opens the page; action 0 goes out as
  // actionid=0 and leaves no mark in the registry.
  m_bOpenPending = true;
  m_nAction = 0;
  if (RequestAutoLogon()) return 0;  // the answer opens the page
  SetPlainAccountLink();
  if (m_start.fnOpenUrlAsync) m_start.fnOpenUrlAsync(m_accountLink.GetUrl());
  m_bOpenPending = false;
  return 0;
}

LRESULT CChildDlgStart::OnPrepareAccountLink(WPARAM, LPARAM) {
  // The action is kept here, so the link carries its number, and a positive answer opens the page.
  // If no request goes out, only the link is set and nothing opens.
  if (RequestAutoLogon())
    m_bOpenPending = true;
  else
    SetPlainAccountLink();
  return 0;
}

LRESULT CChildDlgStart::OnAutoLogonReply(WPARAM wParam, LPARAM lParam) {
  // The message arrives as a raw pointer that this handler owns; wrapping it first frees it on
  // each return, including the one for a stale request.
  std::unique_ptr<CVoipSignalingMessageV2> reply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  // The high word is the request number, the low word the result: 0x00050001 is request 5 with
  // result 1.
  const uint32_t nRequestId = uint32_t(wParam >> 16) & 0xFFFF;
  const uint32_t nResult = uint32_t(wParam) & 0xFFFF;
  if (nRequestId != m_nRequestId) return 0;
  m_bRequestPending = false;
  if (nResult == 0) {
    if (reply && reply->m_ieHeaderV2.nMessageType == kAutoLogonAnswer) {
      if (m_start.fnCancelRequest) m_start.fnCancelRequest(m_nRequestId);
      // With another code the timer is left running, and OnTimer then sets the plain link.
      if (reply->IsPresent(CVoipSignalingMessageV2::eResultV1) && reply->m_ieResultV1.nCode == 1) {
        KillTimer(kAutoLogonTimer);
        ApplyAccountLink();
      }
    }
  } else if (nResult == 1) {
    KillTimer(kAutoLogonTimer);
    // Cleared before ApplyAccountLink so that it sets the link without opening the page.
    m_bOpenPending = false;
    if (m_nRequestId != 0) {
      if (m_start.fnCancelRequest) m_start.fnCancelRequest(m_nRequestId);
      m_nRequestId = 0;
    }
    ApplyAccountLink();
  }
  return 0;
}

void CChildDlgStart::ApplyAccountLink() {
  if (m_strLinkUser.IsEmpty()) {
    m_accountLink.SetUrl(GetWwwUrl() + "/myaccount");
  } else {
    CString strUrl;
    strUrl.Format("%s?username=%s&guid=%s&actionid=%d", GetAutoLogonUrl().GetString(), m_strLinkUser.GetString(),
                  m_strGuid.GetString(), int(m_nAction));
    m_accountLink.SetUrl(strUrl);
  }
  // Either the action is marked in the registry or the page is opened, not both; a waiting page
  // takes precedence.
  if (!m_bOpenPending && m_nAction != 0) {
    MarkAutoLogonAction();
  } else if (m_bOpenPending) {
    m_bOpenPending = false;
    OpenUrlWithLanguage(m_accountLink.GetUrl());
  }
}

bool CChildDlgStart::MarkAutoLogonAction() {
  const char* pszValue = AutoLogonValueName(m_nAction);
  // The user name names a key of its own, never a path below another one.
  if (m_strLinkUser.IsEmpty() || m_strLinkUser.Find('\\') >= 0) return false;
  CRegistryKey user;
  if (!user.OpenAppSubKey(m_strLinkUser)) return false;
  CRegistryKey autoLogon;
  if (!autoLogon.OpenSubKey(user, "AutoLogon", true)) return false;
  // Null means the action has no value name, so there is nothing to write.
  if (!pszValue) return false;
  // For the actions that count once, a value already set gives false; the others write 1 again.
  if (IsAutoLogonNoticeOnce(m_nAction) && autoLogon.GetDword(pszValue, 0) != 0) return false;
  return autoLogon.SetDword(pszValue, 1);
}

void CChildDlgStart::Log(const CString& strLine) {
  if (m_start.fnLog) m_start.fnLog(strLine);
}
