/*
 * Runs the SMS form from first display to sent message. Edits in the recipient and text fields
 * reach members through UpdateData, and those members together with the logon state decide whether
 * Send is enabled. A self-rearming timer keeps the clock label and the date picker current while a
 * later sending time is chosen. The price for the Send tooltip is requested only when the mouse
 * reaches the button after the recipients or sender changed. Sending checks recipients, sender,
 * text and schedule in that order, and clears the form only once the message was started. Outside
 * work goes through optional callbacks, so each is tested before it is called.
 */
#include "pages/sms_page.h"

#include <commctrl.h>

#include <memory>

#include "afx/afxdd.h"
#include "base/identity.h"
#include "pages/sms_recipients.h"
#include "pages/sms_sending_rules.h"
#include "shell/resourcestrings.h"
#include "skin/skin_edit.h"
#include "skin/skin_format.h"

namespace {

constexpr UINT kTemplate = 854;
constexpr UINT kSenderLabelId = 1484;
constexpr UINT kSenderId = 1095;
constexpr UINT kRecipientsLabelId = 1483;
constexpr UINT kRecipientsId = 1498;
constexpr UINT kPhonebookId = 1099;
constexpr UINT kTextLabelId = 1485;
constexpr UINT kCharsLeftId = 1497;
constexpr UINT kTextId = 1020;
constexpr UINT kScheduleLabelId = 1488;
constexpr UINT kNowId = 1097;
constexpr UINT kNowLabelId = 1494;
constexpr UINT kLaterId = 1098;
constexpr UINT kLaterLabelId = 1496;
constexpr UINT kDateId = 1490;
constexpr UINT kTimeId = 1491;
constexpr UINT kSendId = 1482;
constexpr UINT kCurrentTimeId = 1499;

// One timer serves the whole page. At two ticks a second, the seconds in the clock label lag by
// about half a second at most.
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriodMs = 500;

constexpr uint32_t kCharsLeft = 333;
constexpr uint32_t kSeparatorTip = 691;
constexpr uint32_t kCurrentDate = 700;
constexpr uint32_t kPastSchedule = 703;
constexpr uint32_t kNotVerified = 707;
constexpr uint32_t kProfileFull = 710;
constexpr uint32_t kSendNowQuestion = 711;
constexpr uint32_t kWizardCancelled = 712;
constexpr uint32_t kUserNameAsSender = 713;
constexpr uint32_t kNoMobileNumber = 714;
constexpr uint32_t kNoRecipient = 715;
constexpr uint32_t kNoText = 716;
constexpr uint32_t kFreeTrialTrailer = 734;

// Also used as the result when no verification callback is given, so that case follows the
// cancelled path in CheckSender.
constexpr int kWizardCancelledResult = 2;
constexpr int kWizardUnverified = 12325;
constexpr int kWizardVerified = 12326;

struct TToolTip {
  UINT nControlId;
  uint32_t nStringId;
};
// A string id of 0 marks a control whose text GetToolTipText builds itself; the row is still
// needed so that the control gets a tooltip at all. Each radio button shares its string with its
// label.
constexpr TToolTip kToolTips[] = {{kSenderId, 692},  {kRecipientsId, 0}, {kPhonebookId, 694}, {kTextId, 695},
                                  {kNowId, 696},     {kLaterId, 697},    {kSendId, 698},      {kNowLabelId, 696},
                                  {kLaterLabelId, 697}};

// Gives a number for ordering moments, not a true count of seconds. Months stay below 13 and days
// below 32, so a later moment gives a larger number, but distances are wrong across months:
// 2024-01-31 23:59:59 and 2024-02-01 00:00:00 differ by 86401. Milliseconds are ignored. The
// 64-bit cast must come first because the products exceed 32 bits.
int64_t Seconds(const SYSTEMTIME& t) {
  return ((((int64_t(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

CString FormatMoment(const SYSTEMTIME& t) {
  CString strText;
  strText.Format("%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return strText;
}

}  // namespace

BEGIN_MESSAGE_MAP(CChildDlgSms, CPageBase)
  ON_WM_TIMER()
  ON_WM_SHOWWINDOW()
  ON_MESSAGE(CChildDlgSms::kConnectionState, OnConnectionState)
  ON_MESSAGE(CChildDlgSms::kAddContactReply, OnAddContactReply)
  ON_MESSAGE(CChildDlgSms::kRecipientsPicked, OnRecipientsPicked)
  ON_MESSAGE(CChildDlgSms::kChargeInfoReply, OnChargeInfoReply)
  ON_EN_CHANGE(kRecipientsId, OnRecipientsChanged)
  ON_EN_CHANGE(kTextId, OnTextChanged)
  ON_BN_CLICKED(kPhonebookId, OnPickRecipients)
  ON_BN_CLICKED(kSendId, OnSend)
  ON_BN_CLICKED(kNowId, OnSendNow)
  ON_BN_CLICKED(kLaterId, OnSendLater)
  ON_CBN_EDITCHANGE(kSenderId, OnSenderIdEdited)
END_MESSAGE_MAP()

CChildDlgSms::CChildDlgSms(const TPageServices& page, const TSmsPageServices& services)
    : CPageBase(kTemplate, page), m_sms(services) {
  // Gives the first tick a real time to compare with, so a clock set back since construction is
  // noticed. Now() uses m_sms, which the initializer list has already filled.
  m_lastTick = Now();
}

bool CChildDlgSms::LoadSkin(CSkinDocument& document) {
  // Rearms the clock for at least one tick; OnTimer lets it lapse again unless a later sending
  // time is chosen. Before the window exists there is nothing to attach a timer to.
  if (m_hWnd) SetTimer(kClockTimer, kClockPeriodMs);
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "sms");
}

CString CChildDlgSms::Separator() const {
  return ListSeparatorOrComma(m_sms.fnListSeparator ? m_sms.fnListSeparator() : CString());
}

SYSTEMTIME CChildDlgSms::Now() const {
  if (m_sms.fnNow) return m_sms.fnNow();
  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  return now;
}

// Ties three members to their controls. UpdateData(TRUE) overwrites the members with what the user
// typed and UpdateData(FALSE) does the reverse, so a caller must pick up pending edits before
// writing members back.
void CChildDlgSms::DoDataExchange(CDataExchange* pDX) {
  CPageBase::DoDataExchange(pDX);
  DDX_Text(pDX, kSenderId, m_strSenderId);
  DDX_Text(pDX, kTextId, m_strText);
  DDX_Text(pDX, kRecipientsId, m_strRecipients);
}

// Brings the controls to the "send now" state: both pickers and Send disabled, clock label hidden.
// Send stays off until a connection message or an edit runs the send rule.
BOOL CChildDlgSms::OnInitDialog() {
  CPageBase::OnInitDialog();
  SubclassSkinControl(eSkinStatic, "sms.st_callerid", kSenderLabelId);
  SubclassSkinControl(eSkinComboBoxV2, "sms.cb_callerid", kSenderId);
  SubclassSkinControl(eSkinStatic, "sms.st_recipient", kRecipientsLabelId);
  SubclassSkinControl(eSkinTextBox, "sms.tb_recipient", kRecipientsId);
  SubclassSkinControl(eSkinButton, "sms.add", kPhonebookId);
  SubclassSkinControl(eSkinStatic, "sms.st_text", kTextLabelId);
  SubclassSkinControl(eSkinStaticV2, "sms.st_charsleft", kCharsLeftId);
  SubclassSkinControl(eSkinTextBox, "sms.tb_text", kTextId);
  SubclassSkinControl(eSkinStatic, "sms.st_timetosend", kScheduleLabelId);
  SubclassSkinControl(eSkinRadio, "sms.rb_now", kNowId);
  SubclassSkinControl(eSkinStatic, "sms.st_now", kNowLabelId);
  SubclassSkinControl(eSkinRadio, "sms.rb_later", kLaterId);
  SubclassSkinControl(eSkinStatic, "sms.st_later", kLaterLabelId);
  SubclassSkinControl(eSkinDateTime, "sms.dt_date", kDateId);
  SubclassSkinControl(eSkinDateTime, "sms.dt_time", kTimeId);
  SubclassSkinControl(eSkinButton, "sms.send", kSendId);
  SubclassSkinControl(eSkinStaticV2, "sms.st_currenttime", kCurrentTimeId);
  GetDlgItem(kCurrentTimeId)->ShowWindow(SW_HIDE);
  CheckDlgButton(kLaterId, BST_UNCHECKED);
  CheckDlgButton(kNowId, BST_CHECKED);
  SetTimer(kClockTimer, kClockPeriodMs);
  // The trailer length must be known before the text limit is set, since the limit is computed
  // from it. ShowCharsLeft in turn reads the limit back from the control, so it has to follow
  // both.
  m_nTrailerLength = FormatResourceString(kFreeTrialTrailer, GetWwwUrl().GetString()).GetLength();
  const bool bAllowTrial = m_sms.fnAllowFreeTrialSms && m_sms.fnAllowFreeTrialSms();
  GetDlgItem(kTextId)->SendMessage(EM_LIMITTEXT, WPARAM(GetSmsTextLimit(m_bFreeTrialMode, bAllowTrial, m_nTrailerLength)));
  ShowCharsLeft();
  const SYSTEMTIME now = Now();
  SetDateRange(now);
  ::SendMessageA(GetDlgItem(kDateId)->m_hWnd, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("yyyy-MM-dd"));
  ::SendMessageA(GetDlgItem(kTimeId)->m_hWnd, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("HH:mm"));
  GetDlgItem(kDateId)->EnableWindow(FALSE);
  GetDlgItem(kTimeId)->EnableWindow(FALSE);
  GetDlgItem(kSendId)->EnableWindow(FALSE);
  EnableToolTipTable();
  // Registered with empty text because the recipients and Send tips depend on the current
  // separator and price; GetToolTipText provides the words.
  for (const TToolTip& tip : kToolTips) AddToolTip(tip.nControlId, CString());
  if (m_sms.fnObserveConnection) m_sms.fnObserveConnection(m_hWnd, kConnectionState);
  // Shows recipients that SetRecipients stored before the window existed.
  UpdateData(FALSE);
  return TRUE;
}

// The recipients tip names the separator in force. Send shows the price when one is known and the
// button is enabled, and otherwise falls through to its fixed string in the table. The const_cast
// is there only to call the non-const GetDlgItem.
CString CChildDlgSms::GetToolTipText(UINT nControlId) const {
  if (nControlId == kRecipientsId) return FormatResourceString(kSeparatorTip, Separator().GetString());
  if (nControlId == kSendId) {
    CWnd* pSend = const_cast<CChildDlgSms*>(this)->GetDlgItem(kSendId);
    if (!m_charge.Text().IsEmpty() && pSend && pSend->IsWindowEnabled()) return m_charge.Text();
  }
  for (const TToolTip& tip : kToolTips)
    if (tip.nControlId == nControlId && tip.nStringId) return LoadResourceString(tip.nStringId);
  return CString();
}

// Makes the given moment the earliest one the date picker accepts. It has to run again when the
// system clock goes back, or the picker would refuse the new, earlier date.
void CChildDlgSms::SetDateRange(const SYSTEMTIME& now) {
  SYSTEMTIME range[2] = {now, {}};
  range[1].wYear = WORD(now.wYear + 5);
  range[1].wMonth = now.wMonth;
  range[1].wDay = now.wDay;
  ::SendMessageA(GetDlgItem(kDateId)->m_hWnd, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
}

// Judges the member, not the control, so the answer is only as fresh as the last UpdateData(TRUE).
bool CChildDlgSms::IsRecipientListValid() { return ::IsRecipientListValid(m_strRecipients, Separator()); }

// Needs a valid recipient list, some text and a logged-on connection all at once. It reads
// members, so handlers of edits call UpdateData(TRUE) first.
void CChildDlgSms::ApplySendRule() {
  if (CWnd* pSend = GetDlgItem(kSendId))
    pSend->EnableWindow(IsRecipientListValid() && !m_strText.IsEmpty() && m_bLoggedOn);
}

// Takes the limit from the edit control, so the count follows whatever limit was set last: with a
// limit of 160 and 12 characters in m_strText it shows 148.
void CChildDlgSms::ShowCharsLeft() {
  const int nLimit = int(GetDlgItem(kTextId)->SendMessage(EM_GETLIMITTEXT));
  GetDlgItem(kCharsLeftId)->SetWindowText(FormatResourceString(kCharsLeft, nLimit - m_strText.GetLength()));
}

// May be called before the window exists: the members keep the values and OnInitDialog shows them.
// The kind is held until the next successful send, which reports it and resets it to 0.
void CChildDlgSms::SetRecipients(const CString& strRecipients, int32_t nRecipientKind) {
  m_strRecipients = strRecipients;
  m_nRecipientKind = nRecipientKind;
  m_strText.Empty();
  if (::IsWindow(m_hWnd)) UpdateData(FALSE);
}

void CChildDlgSms::SetFreeTrialMode(bool bOn) {
  m_bFreeTrialMode = bOn;
  if (CWnd* pText = GetDlgItem(kTextId)) {
    pText->SendMessage(EM_LIMITTEXT, kSmsTextLimit);
    // EM_LIMITTEXT restricts only further typing and leaves existing text alone, so longer text is
    // cut here and written back below.
    if (m_strText.GetLength() > kSmsTextLimit) m_strText = m_strText.Left(kSmsTextLimit);
  }
  if (::IsWindow(m_hWnd)) UpdateData(FALSE);
}

void CChildDlgSms::RefillSenderIds() {
  // Saves the text and recipients being typed; without it the UpdateData(FALSE) calls below would
  // overwrite them with old member values.
  UpdateData(TRUE);
  // The cast relies on the skin control registered under this name being a CHistoryCombo. A change
  // of the control type in OnInitDialog must keep that true.
  auto* pBox = static_cast<CHistoryCombo*>(GetSkinWindow("sms.cb_callerid"));
  if (!pBox) return;
  pBox->ResetContent();
  const std::vector<CString> mobiles = m_sms.fnOwnMobileNumbers ? m_sms.fnOwnMobileNumbers() : std::vector<CString>();
  for (const CString& strNumber : mobiles) pBox->AddToHistory(strNumber);
  const CString strOriginator = m_sms.fnSmsOriginator ? m_sms.fnSmsOriginator() : CString();
  // The sender is preselected by priority: the one kept from before, then the verified number,
  // then the first own mobile number. The kept one is selected in the box only, so m_strSenderId
  // follows at the next UpdateData(TRUE).
  if (!strOriginator.IsEmpty()) {
    pBox->SelectString(0, strOriginator);
    return;
  }
  const CString strVerified = m_sms.fnVerifiedMobileNumber ? m_sms.fnVerifiedMobileNumber() : CString();
  if (!strVerified.IsEmpty()) {
    m_strSenderId = strVerified;
    UpdateData(FALSE);
  } else if (!mobiles.empty()) {
    m_strSenderId = mobiles.front();
    UpdateData(FALSE);
  }
}

// Every state other than kLoggedOn counts as logged off. The sender box is emptied then and filled
// again at the next logon, and the price is marked stale so that it is asked for anew.
LRESULT CChildDlgSms::OnConnectionState(WPARAM wParam, LPARAM) {
  if (int32_t(wParam) == kLoggedOn) {
    m_bLoggedOn = true;
    ApplySendRule();
    RefillSenderIds();
    return 0;
  }
  m_bChargeStale = true;
  m_bLoggedOn = false;
  GetDlgItem(kSenderId)->SendMessage(CB_RESETCONTENT);
  GetDlgItem(kSendId)->EnableWindow(FALSE);
  return 0;
}

void CChildDlgSms::OnRecipientsChanged() {
  UpdateData(TRUE);
  ApplySendRule();
  m_bChargeStale = true;
}

// UpdateData comes first because both the counter and the send rule work on m_strText.
void CChildDlgSms::OnTextChanged() {
  UpdateData(TRUE);
  ShowCharsLeft();
  ApplySendRule();
}

// Watches messages on their way to the controls and returns false so that they are still
// delivered. The price is fetched lazily, when the mouse moves over an enabled Send button.
bool CChildDlgSms::PreTranslatePageMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    ShowCharsLeft();
    ApplySendRule();
  } else if (pMsg->message == WM_MOUSEMOVE) {
    if (!m_sms.fnIsChargeInfoEnabled || !m_sms.fnIsChargeInfoEnabled()) {
      m_charge.ClearText();
    } else {
      CWnd* pSend = GetDlgItem(kSendId);
      if (pSend && pMsg->hwnd == pSend->m_hWnd && pSend->IsWindowEnabled() && m_bChargeStale) {
        m_charge.ClearText();
        RequestSmsChargeInfo();
        // Cleared even when no request went out, for instance with several recipients; otherwise
        // each mouse move over the button would try again.
        m_bChargeStale = false;
      }
    }
  }
  return false;
}

void CChildDlgSms::RequestSmsChargeInfo() {
  UpdateData(TRUE);
  CString strList = m_strRecipients;
  // Lines count as separate recipients too: with "," as separator, two numbers on two lines become
  // "1,2" and no price is asked. A trailing line break has the same effect.
  strList.Replace("\r\n", Separator());
  // Only a single recipient has one price.
  if (strList.IsEmpty() || strList.Find(Separator()) >= 0) return;
  // The pending id is passed by reference so that the callback can store the new request's id in
  // m_charge, where the reply handling finds it.
  if (m_sms.fnRequestChargeInfo)
    m_sms.fnRequestChargeInfo(m_hWnd, kChargeInfoReply, m_charge.PendingId(), m_strSenderId, strList);
}

LRESULT CChildDlgSms::OnChargeInfoReply(WPARAM wParam, LPARAM lParam) {
  TakeChargeReply(m_charge, wParam, lParam, m_sms.fnCancelRequest, m_sms.fnFormatMoney, FormatSmsChargeInfo);
  return 0;
}

// Returns without a choice; the picked entries arrive later as kRecipientsPicked. Replies for
// contacts added meanwhile are directed to this window as well.
void CChildDlgSms::OnPickRecipients() {
  if (m_sms.fnOpenPicker) m_sms.fnOpenPicker(m_hWnd, kRecipientsPicked);
  if (m_sms.fnReceiveAddContactReplies) m_sms.fnReceiveAddContactReplies(m_hWnd, kAddContactReply);
}

LRESULT CChildDlgSms::OnAddContactReply(WPARAM wParam, LPARAM lParam) {
  // The main window's handling frees the reply.
  if (m_sms.fnAddContactResult)
    m_sms.fnAddContactResult(wParam, lParam);
  else
    delete reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
  return 0;
}

// Takes ownership of the heap string in lParam and frees it on return; a null pointer counts as an
// empty choice. The picks are merged with what the recipients field holds now, so numbers already
// typed take part.
LRESULT CChildDlgSms::OnRecipientsPicked(WPARAM, LPARAM lParam) {
  std::unique_ptr<CString> picked(reinterpret_cast<CString*>(lParam));
  CString strCurrent;
  GetDlgItem(kRecipientsId)->GetWindowText(strCurrent);
  const CString strCombined = MergePickedRecipients(strCurrent, picked ? *picked : CString(), Separator());
  GetDlgItem(kRecipientsId)->SetWindowText(strCombined);
  if (m_sms.fnCurrentPage && m_sms.fnShowPage && m_sms.fnCurrentPage() != kSmsPage) m_sms.fnShowPage(kSmsPage);
  // Uses a length test instead of the full list check: three characters are too few, four are
  // enough, given text and a logon.
  GetDlgItem(kSendId)->EnableWindow(!strCombined.IsEmpty() && strCombined.GetLength() > 3 && !m_strText.IsEmpty() &&
                                    m_bLoggedOn);
  m_bChargeStale = true;
  return 0;
}

bool CChildDlgSms::IsLater() { return IsDlgButtonChecked(kLaterId) == BST_CHECKED; }

void CChildDlgSms::ShowCurrentTime(const SYSTEMTIME& now) {
  CWnd* pLabel = GetDlgItem(kCurrentTimeId);
  pLabel->ShowWindow(IsLater() ? SW_SHOW : SW_HIDE);
  pLabel->SetWindowText(FormatResourceString(kCurrentDate, FormatMoment(now).GetString()));
}

// Leaves the radio buttons to the caller. The timer needs no stopping here, because its next tick
// finds "later" unchecked and does not rearm.
void CChildDlgSms::ResetToSendNow() {
  GetDlgItem(kCurrentTimeId)->ShowWindow(SW_HIDE);
  const SYSTEMTIME now = Now();
  for (UINT nId : {kDateId, kTimeId}) {
    ::SendMessageA(GetDlgItem(nId)->m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
    GetDlgItem(nId)->EnableWindow(FALSE);
  }
}

// Writes the label at once instead of waiting for the first tick, and starts both pickers from the
// present moment before the user may edit them.
void CChildDlgSms::OnSendLater() {
  const SYSTEMTIME now = Now();
  CWnd* pLabel = GetDlgItem(kCurrentTimeId);
  pLabel->SetWindowText(FormatResourceString(kCurrentDate, FormatMoment(now).GetString()));
  pLabel->ShowWindow(SW_SHOW);
  SetTimer(kClockTimer, kClockPeriodMs);
  for (UINT nId : {kDateId, kTimeId}) {
    ::SendMessageA(GetDlgItem(nId)->m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
    GetDlgItem(nId)->EnableWindow(TRUE);
  }
}

void CChildDlgSms::OnTimer(UINT_PTR nIdEvent) {
  if (nIdEvent == kClockTimer) {
    // Works as a one-shot timer: it is stopped here and started again at the end only while
    // "later" is checked.
    KillTimer(kClockTimer);
    const SYSTEMTIME now = Now();
    ShowCurrentTime(now);
    // Detects a system clock that was set back, say from 10:00:05 to 09:58:00. The date range must
    // be renewed before the pickers are set, since its old minimum lies after the new time.
    const bool bBackwards = Seconds(m_lastTick) > Seconds(now);
    m_lastTick = now;
    if (bBackwards) SetDateRange(now);
    SYSTEMTIME date = {};
    ::SendMessageA(GetDlgItem(kDateId)->m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    if (bBackwards)
      ::SendMessageA(GetDlgItem(kTimeId)->m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
    // Moves a day that has passed up to today, while a future day compares greater and stays as
    // picked. The time picker is touched only after a backward clock step, so a chosen hour
    // survives and OnSend does the check against the past.
    if (Seconds(date) < Seconds(now) || bBackwards)
      ::SendMessageA(GetDlgItem(kDateId)->m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
    if (IsLater()) SetTimer(kClockTimer, kClockPeriodMs);
  }
  CPageBase::OnTimer(nIdEvent);
}

void CChildDlgSms::OnShowWindow(BOOL bShow, UINT nStatus) {
  CPageBase::OnShowWindow(bShow, nStatus);
  if (!::IsWindow(m_hWnd) || !bShow) return;
  UpdateData(TRUE);
  CWnd* pFocus = GetDlgItem(m_strRecipients.IsEmpty() ? kRecipientsId : kTextId);
  // WM_NEXTDLGCTL rather than SetFocus lets the dialog manager update the default button along
  // with the focus.
  if (pFocus) SendMessage(WM_NEXTDLGCTL, WPARAM(pFocus->m_hWnd), TRUE);
}

int CChildDlgSms::Ask(uint32_t nStringId, const CString& strCaption, UINT nType) {
  // Without a message box callback the answer is IDCANCEL, so questions that need IDOK stop the
  // send.
  return m_sms.fnMessageBox ? m_sms.fnMessageBox(LoadResourceString(nStringId), strCaption, nType) : IDCANCEL;
}

// Returns true to go on. An emptied strSender then means sending without a number as sender, which
// the user has to confirm. A number not known as verified leads to an offer to verify it;
// declining or cancelling that still allows the send with an empty sender after a further OK. A
// full profile stops the send.
bool CChildDlgSms::CheckSender(CString& strSender, bool& bRefill) {
  const CString strProduct = GetBrandProductName();
  if (strSender.IsEmpty()) return Ask(kNoMobileNumber, strProduct, MB_OKCANCEL) == IDOK;
  if (m_sms.fnIsVerifiedNumber && m_sms.fnIsVerifiedNumber(strSender)) return true;
  const int nAnswer =
      m_sms.fnMessageBox
          ? m_sms.fnMessageBox(FormatResourceString(kNotVerified, strSender.GetString()), strProduct,
                               MB_YESNO | MB_ICONINFORMATION)
          : IDNO;
  if (nAnswer != IDYES) {
    if (Ask(kUserNameAsSender, strProduct, MB_OKCANCEL) != IDOK) return false;
    strSender.Empty();
    return true;
  }
  const int nResult = m_sms.fnVerifySender ? m_sms.fnVerifySender(strSender) : kWizardCancelledResult;
  if (nResult == -1) {
    Ask(kProfileFull, CString(), MB_OK);
    return false;
  }
  if (nResult == kWizardCancelledResult) {
    if (Ask(kWizardCancelled, strProduct, MB_OKCANCEL) != IDOK) return false;
    strSender.Empty();
  } else if (nResult == kWizardUnverified || nResult == kWizardVerified) {
    // Only a newly verified number changes the own list, so only then does OnSend have to refill
    // the sender box.
    bRefill = nResult == kWizardVerified;
    if (Ask(kSendNowQuestion, strProduct, MB_OKCANCEL) != IDOK) return false;
  }
  return true;
}

void CChildDlgSms::OnSend() {
  UpdateData(TRUE);
  const CString strSeparator = Separator();
  // This local copy serves the whole method, including the steps after the fields have been
  // cleared.
  const TSmsRecipients recipients = ReadRecipientsForSending(m_strRecipients, strSeparator);
  if (const char chInvalid = FindInvalidRecipientChar(recipients.strNumbers, strSeparator)) {
    CString strMessage;
    strMessage.Format("The 'To:' field contains an invalid char '%c'...", chInvalid);
    if (m_sms.fnMessageBox) m_sms.fnMessageBox(strMessage, "Invalid char(s)", MB_OK);
    return;
  }
  // CheckSender may empty this copy; the member and the sender box keep the user's entry.
  CString strSender = m_strSenderId;
  bool bRefill = false;
  if (!CheckSender(strSender, bRefill)) return;
  // An empty sender is not stored, so it does not replace the one kept before. Storing comes
  // before the refill because RefillSenderIds selects the stored sender.
  if (!strSender.IsEmpty() && m_sms.fnSetSmsOriginator) m_sms.fnSetSmsOriginator(strSender);
  if (bRefill) RefillSenderIds();
  if (recipients.strNumbers.IsEmpty()) {
    Ask(kNoRecipient, CString(), MB_OK);
    return;
  }
  CString strText;
  GetDlgItem(kTextId)->GetWindowText(strText);
  if (strText.IsEmpty()) {
    Ask(kNoText, CString(), MB_OK);
    return;
  }
  // Appended only after the empty check, so the trailer alone cannot pass for a message. The field
  // itself keeps the user's own words.
  if (m_bFreeTrialMode && m_sms.fnAllowFreeTrialSms && m_sms.fnAllowFreeTrialSms())
    strText += FormatResourceString(kFreeTrialTrailer, GetWwwUrl().GetString());
  bool bSent = false;
  if (!IsLater()) {
    bSent = m_sms.fnSendSms && m_sms.fnSendSms(recipients.strNumbers, recipients.strNames, strSender, strText, nullptr);
  } else {
    SYSTEMTIME date = {}, time = {};
    ::SendMessageA(GetDlgItem(kDateId)->m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    ::SendMessageA(GetDlgItem(kTimeId)->m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    const SYSTEMTIME now = Now();
    // The day comes from one picker and the hour and minute from the other. Seconds are set to 0,
    // here and in the schedule, because the time picker shows only HH:mm.
    const TSmsMoment picked = {date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, 0};
    const TSmsMoment moment = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    if (IsScheduleInPast(picked, moment)) {
      Ask(kPastSchedule, CString(), MB_OK | MB_ICONINFORMATION);
      return;
    }
    CVoipSignalingMessageV2::TDateTime schedule;
    schedule.date.nYear = date.wYear;
    schedule.date.nMonth = date.wMonth;
    schedule.date.nDay = date.wDay;
    schedule.time.nHour = time.wHour;
    schedule.time.nMinute = time.wMinute;
    schedule.time.nSecond = 0;
    bSent = m_sms.fnSendSms && m_sms.fnSendSms(recipients.strNumbers, recipients.strNames, strSender, strText, &schedule);
  }
  // On failure the form stays as it is, so the user can try again without retyping.
  if (!bSent) return;
  GetDlgItem(kRecipientsId)->SetWindowText("");
  GetDlgItem(kTextId)->SetWindowText("");
  // Carries the emptied fields into the members, which ShowCharsLeft reads below.
  UpdateData(TRUE);
  // CheckDlgButton sends no click notification, so ResetToSendNow has to be called explicitly.
  CheckDlgButton(kLaterId, BST_UNCHECKED);
  CheckDlgButton(kNowId, BST_CHECKED);
  ResetToSendNow();
  ShowCharsLeft();
  GetDlgItem(kSendId)->EnableWindow(FALSE);
  if (m_sms.fnShowPage) m_sms.fnShowPage(kHistoryPage);
  if (m_sms.fnCountUses) m_sms.fnCountUses(recipients.strNames, recipients.strNumbers, m_nRecipientKind);
  // The kind describes only the recipients just sent to, so it is dropped after being counted and
  // does not stick to the next message.
  m_nRecipientKind = 0;
  // A separator in the list means several recipients, for whom no contact is offered.
  if (recipients.strNumbers.Find(strSeparator) < 0 && m_sms.fnOfferAddContact)
    m_sms.fnOfferAddContact(recipients.strNumbers);
}
