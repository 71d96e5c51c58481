/*
 * Runs the code step of a number's verification, driven by window timers and by the kernel's
 * answers to this window. Activation reads mode, number and code from the sheet data, then sends a
 * request or just shows the field. Sending, answering and cancelling share one request id and one
 * open flag, and an answer that doesn't match them is dropped. An accepted SMS request closes that
 * request and starts the timers that reveal the field and count down to the resend choice. Next,
 * Back and Cancel stop the timers of the current mode, so the mode must still be the old one when
 * they do.
 */
#include "account/verify_code_page.h"

namespace {

constexpr int kPicture = 1287;
constexpr int kCodeEdit = 1721;
constexpr int kNoteText = 1724;
constexpr int kWarningPicture = 1718;
constexpr int kArrow = 1719;
constexpr int kSendingArrow = 1716;
constexpr int kBusyBar = 1563;
constexpr int kNoteFontHeight = -9;
constexpr COLORREF kNoteColour = RGB(128, 128, 128);

// The timers, each one bit of the mask that stops them.
constexpr unsigned kSendingTimer = 1;
constexpr unsigned kCodeEntryTimer = 2;
constexpr unsigned kBlinkDimTimer = 4;
constexpr unsigned kBlinkBrightTimer = 8;
constexpr unsigned kWaitEndTimer = 16;
constexpr unsigned kCallBackTimer1 = 32;
constexpr unsigned kCallBackTimer2 = 64;
constexpr unsigned kCallBackTimer3 = 128;
// The highest timer bit. StopTimers doubles its way up to this id, so a timer added above it must
// also move that bound.
constexpr unsigned kCountdownTimer = 256;
constexpr unsigned kBlinkTimers = kBlinkDimTimer | kBlinkBrightTimer;
constexpr unsigned kCallBackTimers = kCallBackTimer1 | kCallBackTimer2 | kCallBackTimer3;
constexpr UINT kFirstBlinkMs = 3000;
constexpr UINT kCallBackFirstMs = 4000;
constexpr UINT kCallBackStepMs = 400;
constexpr int kCallBackRounds = 10;
constexpr UINT kSendingMs = 400;
constexpr UINT kCodeEntryMs = 1000;
constexpr UINT kCountdownMs = 1000;
// At 400 ms a tick, the sending animation ends after 2800 ms.
constexpr int kSendingTicks = 7;

constexpr uint32_t kSmsTimeoutMs = 30000;
constexpr uint32_t kCallBackTimeoutMs = 120000;
constexpr int kPublicKeyLimit = 507;

constexpr UINT kCodeCue = 931;
constexpr UINT kEnterCodeText = 948;
constexpr UINT kResendText = 928;
constexpr UINT kStillWaitingNote = 925;
constexpr UINT kCodeSentText = 929;
constexpr UINT kCountdownText = 930;
constexpr UINT kCallBackCodeText = 933;
constexpr UINT kSendingText = 655;
constexpr UINT kSmsTimeoutText = 661;
constexpr UINT kCauseText = 658;
constexpr UINT kServerErrorText = 557;
constexpr UINT kUnhandledText = 730;
constexpr UINT kCallBackTimeoutText = 731;
constexpr UINT kFailedText = 732;
constexpr UINT kEnterCodeTip = 923;
constexpr UINT kCallBackCodeTip = 924;
// With this result code a call-back reply carries the cause in its detail field. It is also the
// first number put into kCauseText.
constexpr int kCauseResult = 45;

constexpr UINT kFreeTimePicture = 1085;
constexpr UINT kCallBackPicture = 1087;
constexpr UINT kCallBackFrame1 = 1089;
constexpr UINT kCallBackFrame2 = 1090;
constexpr UINT kSmsPicture = 1091;
constexpr UINT kWarningPng = 1094;
constexpr UINT kCallBackFailurePicture = 1095;
constexpr UINT kFailurePicture = 1100;

// The busy bar's look while the SMS is asked for.
constexpr int kBusyBlockGap = 20;
constexpr int kBusyIntervalMs = 50;
constexpr COLORREF kBusyBlock = RGB(160, 190, 220);
constexpr COLORREF kBusyHighlight = RGB(190, 220, 255);

int EndCause(const CVoipSignalingMessageV2& reply) {
  // -1 stands for a reply without an end cause, whose field must not be read as one.
  return reply.IsPresent(CVoipSignalingMessageV2::eEndCauseV1) ? int(reply.m_ieEndCauseV1.nCause) : -1;
}

void SetCue(HWND hEdit, const CString& strCue) {
  // The cue banner message takes wide text, so the characters are widened one by one. The string
  // has to live until SendMessageW returns.
  const std::wstring cue(strCue.GetString(), strCue.GetString() + strCue.GetLength());
  ::SendMessageW(hEdit, EM_SETCUEBANNER, FALSE, LPARAM(cue.c_str()));
}

}  // namespace

BEGIN_MESSAGE_MAP(CVerifyWizard2, CVerifyPage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(kVerifyAnswerMessage, OnAnswer)
  ON_EN_CHANGE(kCodeEdit, OnCodeChange)
  ON_EN_SETFOCUS(kCodeEdit, OnCodeFocus)
  ON_EN_KILLFOCUS(kCodeEdit, OnCodeFocusLost)
  ON_BN_CLICKED(CMyPropertySheet::eResendButton, OnResend)
  ON_BN_CLICKED(CMyPropertySheet::eHelpButton, OnHelp)
END_MESSAGE_MAP()

BOOL CVerifyWizard2::OnInitDialog() {
  CVerifyPage::OnInitDialog();
  m_picture.SubclassDlgItem(kPicture, this);
  m_warning.SubclassDlgItem(kWarningPicture, this);
  m_note.SubclassDlgItem(kNoteText, this);
  m_arrowPicture.SubclassDlgItem(kArrow, this);
  m_sendingArrowPicture.SubclassDlgItem(kSendingArrow, this);
  m_sendingArrowPicture.LoadFromResource(CVerifyArrow::kBrightPicture, "PNG");
  m_arrow.Attach(this);
  m_busyBar.SubclassDlgItem(kBusyBar, this);
  m_busyBar.SetUseSysColor(false);
  m_busyBar.SetBlockGap(kBusyBlockGap);
  m_busyBar.SetRange(-100, 100);
  m_busyBar.SetInterval(kBusyIntervalMs);
  m_busyBar.SetBkColor(::GetSysColor(COLOR_BTNFACE));
  m_busyBar.SetBlockColor(kBusyBlock);
  m_busyBar.SetHiBlockColor(kBusyHighlight);
  // The arrow's tip: the tooltip watches the arrow's mouse messages itself.
  if (m_toolTip.Create(this)) {
    TOOLINFOA tool = {};
    // The V2 size leaves out the struct's last, later field, so common controls that don't know
    // that field still accept the tool.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(m_hWnd, kArrow));
    // Empty for now: the code entry timer sets the text, which depends on the mode, when it shows
    // the arrow.
    tool.lpszText = const_cast<char*>("");
    m_bToolTip = m_toolTip.SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
  }
  return TRUE;
}

BOOL CVerifyWizard2::OnSetActive() {
  const CVerifySheetData data = Data();
  m_strNumber = data.Number();
  m_nNumberType = data.NumberType();
  m_nMode = data.Mode();
  m_strCode = data.Code();
  SetButtonCaptions();
  HWND hEdit = ::GetDlgItem(m_hWnd, kCodeEdit);
  m_arrow.Hide();
  ShowItem(kSendingArrow, false);
  switch (m_nMode) {
    case eVerifyBySms:
    case eVerifyFreeTimeOffer:
      SetCue(hEdit, Text(kCodeCue));
      ShowPicture(kPicture, m_nMode == eVerifyFreeTimeOffer ? kFreeTimePicture : kSmsPicture);
      StartCodeRequest();
      break;
    case eVerifyHelp:
      SetCue(hEdit, Text(kCodeCue));
      ShowItem(kCodeEdit, true);
      SetMainText(Text(kEnterCodeText));
      m_note.SetWindowText("");
      ShowPicture(kPicture, kSmsPicture);
      // In this mode no request goes out: StartCodeRequest turns the mode back into SMS and offers
      // the resend choice.
      StartCodeRequest();
      break;
    case eVerifyByCallBack:
      ::EnableWindow(hEdit, FALSE);
      ::SendMessageA(hEdit, EM_SETREADONLY, TRUE, 0);
      ShowPicture(kPicture, kCallBackPicture);
      m_nAnimationRounds = 0;
      SetTimer(kCallBackTimer1, kCallBackFirstMs, nullptr);
      SetButtons(PSWIZB_DISABLEDFINISH);
      // The code goes out with the call-back request and can't be typed here, as the field is
      // disabled and read-only. Without one, nothing is sent and the page offers just Back.
      if (!m_strCode.IsEmpty()) {
        SetDlgItemText(kCodeEdit, m_strCode);
        ShowItem(kCodeEdit, true);
        SetMainText(Format(kCallBackCodeText, m_strNumber.GetString()));
        SendCallBackRequest();
      } else {
        SetMainText(Format(kFailedText, m_strNumber.GetString()));
        SetButtons(PSWIZB_BACK);
      }
      break;
    case eVerifyCodeReceived:
      SetMainText(Text(kEnterCodeText));
      SetButtons(PSWIZB_BACK);
      SetCue(hEdit, Text(kCodeCue));
      ShowPicture(kPicture, kSmsPicture);
      ::EnableWindow(hEdit, TRUE);
      ShowItem(kCodeEdit, true);
      // No request precedes this mode, so the field is open at once and the first bright arrow
      // comes after 3000 ms.
      m_arrow.Begin(kFirstBlinkMs, true);
      break;
    case eVerifyNoGuid:
      ShowPicture(kPicture, kFailurePicture);
      SetMainText(Format(kFailedText, m_strNumber.GetString()));
      SetButtons(0);
      break;
    default:
      SetMainText(Format(kFailedText, m_strNumber.GetString()));
      SetButtons(PSWIZB_BACK);
      break;
  }
  return CVerifyPage::OnSetActive();
}

// The profile goes first when it has not been sent in this run; then the
// code request. With a code already there (the user came back) or for the
// help page's mode, the page offers "Resend" instead.
void CVerifyWizard2::StartCodeRequest() {
  SetButtons(0);
  if (m_strCode.IsEmpty() && m_nMode != eVerifyHelp) {
    ::EnableWindow(::GetDlgItem(m_hWnd, kCodeEdit), FALSE);
    // When the profile goes first, the code request isn't sent here but from OnSmsAnswer, once the
    // profile's answer allows it.
    if (Data().Profile() && !m_request.ProfileSent())
      SendProfileUpdate();
    else
      SendSmsCodeRequest();
    m_nSendingTicks = 0;
    SetTimer(kSendingTimer, kSendingMs, nullptr);
    return;
  }
  if (m_nMode == eVerifyHelp) {
    // The help mode serves for one activation. It is reset in the member and in the sheet data,
    // since the next activation reads the mode from there again.
    m_nMode = eVerifyBySms;
    CVerifySheetData data = Data();
    data.Set(eVerifyBySms, data.Number(), data.NumberType(), CString());
  }
  ShowResendChoice();
  m_bTimeoutReached = false;
}

void CVerifyWizard2::ShowResendChoice() {
  SetMainText(Text(kResendText));
  m_note.SetWindowText(Text(kStillWaitingNote));
  m_note.SetTextColor(kNoteColour);
  m_note.SetFontHeight(kNoteFontHeight);
  ShowPicture(kWarningPicture, kWarningPng);
  Sheet()->AddResendButton();
  Sheet()->AddHelpButton();
}

bool CVerifyWizard2::Send(CVoipSignalingMessageV2& request, uint32_t nTimeoutMs, int nAnswers) {
  IVerifyKernel* pKernel = Data().Services().pKernel;
  uint32_t nId = 0;
  // Not logged on: nothing leaves and no time-out comes; the page waits.
  if (!pKernel || !pKernel->SendRequest(m_hWnd, kVerifyAnswerMessage, nId, request, nTimeoutMs, nAnswers))
    return false;
  // OnAnswer gets the id back in the high word of wParam, so just 16 bits can be compared: id
  // 0x12345 is kept as 0x2345.
  m_nRequestId = nId & 0xFFFF;
  m_bRequestOpen = true;
  return true;
}

void CVerifyWizard2::CancelRequest() {
  // Makes repeated calls harmless: Back or Cancel may already have closed the request when
  // OnDestroy calls this again.
  if (!m_bRequestOpen) return;
  m_bRequestOpen = false;
  if (m_pKernel) m_pKernel->CancelRequest(m_nRequestId);
}

void CVerifyWizard2::SendProfileUpdate() {
  CVoipSignalingMessageV2 update;
  Data().Services().pKernel->FillProfileUpdate(*Data().Profile(), update);
  Send(update, kSmsTimeoutMs, 2);
}

void CVerifyWizard2::AddIdentity(CVoipSignalingMessageV2& request) {
  IVerifyKernel* pKernel = Data().Services().pKernel;
  // Each of the two fields is marked present just when the kernel supplied it, so a missing
  // address or key leaves the request valid without that field.
  if (pKernel->GetMacAddress(request.m_ieMacAddressV1.abAddress))
    request.SetPresent(CVoipSignalingMessageV2::eMacAddressV1);
  const CString strKey = pKernel->GetPublicKeyHex(kPublicKeyLimit);
  if (!strKey.IsEmpty()) {
    request.m_ieUniqueIdV1.strText = "PK:" + strKey + ";";
    request.SetPresent(CVoipSignalingMessageV2::eUniqueIdV1);
  }
}

void CVerifyWizard2::SendSmsCodeRequest() {
  CVoipSignalingMessageV2 request;
  request.m_ieHeaderV2.nMessageType = kSmsCodeRequestType;
  // Sent as a mobile number whatever type the sheet data holds, because the code arrives by SMS.
  // The call-back request passes the stored type on instead.
  request.m_iePhoneNrInfoV1.aNumbers[0] = {uint32_t(kVerifyNumberMobile), m_strNumber};
  request.SetPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1);
  AddIdentity(request);
  // The bar keeps running after the answer too, until the code entry timer reveals the field or an
  // error or time-out stops it.
  ShowBusyBar(true);
  Send(request, kSmsTimeoutMs, 2);
}

void CVerifyWizard2::SendCallBackRequest() {
  CVoipSignalingMessageV2 request;
  request.m_ieHeaderV2.nMessageType = kCallBackRequestType;
  request.m_iePhoneNrInfoV1.aNumbers[0] = {uint32_t(m_nNumberType), m_strNumber};
  request.SetPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1);
  // The reply returns a code as well, and OnCallBackAnswer goes on just when it equals this one.
  request.m_ieVerificationCodeV1.strText = m_strCode;
  request.SetPresent(CVoipSignalingMessageV2::eVerificationCodeV1);
  const CContact* pProfile = Data().Profile();
  request.m_ieSourceV3.nType = 1;
  request.m_ieSourceV3.strUserName = pProfile ? pProfile->m_strUserName : CString();
  request.m_ieSourceV3.nValue = pProfile ? uint32_t(pProfile->m_nCountry) : 0;
  request.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  AddIdentity(request);
  // Waits 120 s rather than the 30 s of the SMS requests, as a phone call has to take place before
  // the outcome is known.
  Send(request, kCallBackTimeoutMs, -1);
}

void CVerifyWizard2::StopTimers(unsigned nMask) {
  // The ids are powers of two, so an id is also its own mask bit: mask 12 kills timers 4 and 8,
  // the two of the blink.
  for (unsigned nTimer = 1; nTimer <= kCountdownTimer; nTimer <<= 1)
    if (nMask & nTimer) KillTimer(nTimer);
}

unsigned CVerifyWizard2::ModeTimers() const {
  if (m_nMode == eVerifyByCallBack) return kCodeEntryTimer | kBlinkTimers | kCallBackTimers;
  if (m_nMode == eVerifyCodeReceived) return kCodeEntryTimer | kBlinkTimers | kWaitEndTimer;
  return kSendingTimer | kCodeEntryTimer | kBlinkTimers | kWaitEndTimer | kCountdownTimer;
}

void CVerifyWizard2::ShowBusyBar(bool bShow) {
  // Without a window there is nothing to start or stop. OnDestroy relies on this when the control
  // was never attached.
  if (!m_busyBar.m_hWnd) return;
  if (bShow) {
    m_busyBar.ShowWindow(SW_SHOW);
    m_busyBar.Start();
  } else {
    m_busyBar.Stop();
    m_busyBar.ShowWindow(SW_HIDE);
  }
}

// 1089, 1090, then the call-back picture again, 400 ms apart, ten rounds.
void CVerifyWizard2::AnimateCallBack(UINT_PTR nTimer) {
  KillTimer(nTimer);
  if (nTimer == kCallBackTimer1) {
    ShowPicture(kPicture, kCallBackFrame1);
    SetTimer(kCallBackTimer2, kCallBackStepMs, nullptr);
  } else if (nTimer == kCallBackTimer2) {
    ShowPicture(kPicture, kCallBackFrame2);
    SetTimer(kCallBackTimer3, kCallBackStepMs, nullptr);
  } else {
    ShowPicture(kPicture, kCallBackPicture);
    // The first frame comes after 4000 ms and a round takes three steps of 400 ms, so the tenth
    // round ends 15.6 s after activation. Then no timer is set.
    if (++m_nAnimationRounds < kCallBackRounds)
      SetTimer(kCallBackTimer1, kCallBackStepMs, nullptr);
    else
      m_nAnimationRounds = 0;
  }
}

void CVerifyWizard2::OnTimer(UINT_PTR nIDEvent) {
  if (m_arrow.OnTimer(nIDEvent)) return;
  switch (nIDEvent) {
    case kCallBackTimer1:
    case kCallBackTimer2:
    case kCallBackTimer3:
      AnimateCallBack(nIDEvent);
      break;
    case kSendingTimer: {
      ++m_nSendingTicks;
      // The seventh tick ends the animation and leaves the text saying that the code was sent. An
      // answer that comes earlier kills this timer in OnSmsAnswer.
      if (m_nSendingTicks >= kSendingTicks) {
        KillTimer(kSendingTimer);
        ShowItem(kSendingArrow, false);
        SetMainText(Text(kCodeSentText));
        break;
      }
      // Odd ticks show the arrow and even ones hide it. The dots go by the remainder of four:
      // ticks 1 to 6 give 1, 2, 3, 0, 1 and 2 dots.
      ShowItem(kSendingArrow, m_nSendingTicks % 2 == 1);
      CString strText = Text(kSendingText);
      for (int i = 0; i < m_nSendingTicks % 4; ++i) strText += '.';
      SetMainText(strText);
      break;
    }
    case kCodeEntryTimer: {
      // Windows timers repeat, so this one is killed on its first tick to make it a single delay.
      KillTimer(kCodeEntryTimer);
      ShowItem(kCodeEdit, true);
      ShowBusyBar(false);
      m_arrow.ShowBright();
      if (m_bToolTip)
        m_toolTip.UpdateTipText(Text(m_nMode == eVerifyByCallBack ? kCallBackCodeTip : kEnterCodeTip),
                                &m_arrowPicture);
      // The arrow has just been shown bright without being counted, so the blink starts with the
      // dim picture and the eight counted bright steps still follow.
      m_arrow.Begin(CVerifyArrow::kStepMs, false);
      break;
    }
    case kCountdownTimer: {
      ++m_nSecondsWaited;
      // With a time-out of 90000 ms, the first tick shows 89 and the ninetieth shows 0 and falls
      // through to the end of the wait.
      const int nSeconds = int(m_nTimeoutMs / 1000);
      SetMainText(Format(kCountdownText, nSeconds - m_nSecondsWaited));
      if (!m_bTimeoutReached && m_nSecondsWaited < nSeconds) break;
      [[fallthrough]];
    }
    case kWaitEndTimer:
      // The countdown and the single long timer measure the same wait. Whichever ends first stops
      // both, so the resend choice isn't set up twice.
      StopTimers(kWaitEndTimer | kCountdownTimer);
      m_bTimeoutReached = true;
      ShowResendChoice();
      break;
    default:
      break;
  }
}

LRESULT CVerifyWizard2::OnAnswer(WPARAM wParam, LPARAM lParam) {
  auto* pReply = reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
  const uint32_t nId = HIWORD(wParam);
  const bool bTimeout = LOWORD(wParam) == 1;
  // An answer to a cancelled or replaced request is dropped. This method owns the reply, so it is
  // freed here as on the normal way out.
  if (!m_bRequestOpen || nId != m_nRequestId) {
    delete pReply;
    return 0;
  }
  if (m_nMode == eVerifyByCallBack) {
    // A matching answer ends the animation before its type is looked at; otherwise the next frame
    // would draw over a failure picture.
    StopTimers(kCallBackTimers);
    if (bTimeout) {
      CancelRequest();
      SetButtons(PSWIZB_BACK);
      SetMainText(Text(kCallBackTimeoutText));
      ShowPicture(kPicture, kCallBackFailurePicture);
    } else if (pReply) {
      OnCallBackAnswer(pReply);
    }
  } else if (bTimeout) {
    // The flag is cleared directly, so a later Back or Cancel won't ask the kernel to cancel a
    // request that has run out.
    m_bRequestOpen = false;
    StopTimers(kSendingTimer | kCountdownTimer);
    ShowBusyBar(false);
    ShowPicture(kPicture, kFailurePicture);
    SetButtons(PSWIZB_BACK);
    SetMainText(Text(kSmsTimeoutText));
  } else if (pReply) {
    ShowItem(kSendingArrow, false);
    OnSmsAnswer(*pReply);
  }
  delete pReply;
  return 0;
}

void CVerifyWizard2::OnSmsAnswer(const CVoipSignalingMessageV2& reply) {
  const int nResult = int(reply.m_ieResultV1.nCode);
  switch (m_request.OnAnswer(int(reply.m_ieHeaderV2.nMessageType), nResult)) {
    case CVerifyCodeRequest::EStep::kSendSmsCode:
      m_bProfileStored = true;
      // Once sent, this request's id replaces the profile's in m_nRequestId, so a late second
      // answer about the profile no longer matches.
      SendSmsCodeRequest();
      break;
    case CVerifyCodeRequest::EStep::kEnterCode:
      // Closed before the countdown starts: from here on the page waits for the user, and further
      // answers to this request are dropped.
      m_bRequestOpen = false;
      KillTimer(kSendingTimer);
      ::EnableWindow(::GetDlgItem(m_hWnd, kCodeEdit), TRUE);
      m_nTimeoutMs = Data().Services().pKernel->GetVerificationTimeoutMs();
      m_nSecondsWaited = 0;
      // The field appears after one second, while the countdown starts at once. The elapsed
      // seconds are reset first, or a resend would continue the old count.
      SetTimer(kCodeEntryTimer, kCodeEntryMs, nullptr);
      SetTimer(kCountdownTimer, kCountdownMs, nullptr);
      SetTimer(kWaitEndTimer, m_nTimeoutMs, nullptr);
      break;
    case CVerifyCodeRequest::EStep::kFailed:
      OnSmsError(nResult, EndCause(reply));
      break;
    default:
      break;
  }
}

void CVerifyWizard2::OnSmsError(int nResult, int nEndCause) {
  CancelRequest();
  StopTimers(kSendingTimer | kCountdownTimer);
  ShowBusyBar(false);
  const TVerifyFailureText text = VerifyFailureText(nResult, nEndCause);
  SetButtons(text.bBackAllowed ? PSWIZB_BACK : 0);
  // A text with a cause shows 45 and the cause number. A text id of 0 leaves the page's current
  // text standing.
  if (text.bWithCause)
    SetMainText(Format(kCauseText, kCauseResult, nEndCause));
  else if (text.nStringId != 0)
    SetMainText(Text(text.nStringId));
  ShowPicture(kPicture, kFailurePicture);
}

void CVerifyWizard2::OnCallBackAnswer(CVoipSignalingMessageV2* pReply) {
  // Other message types leave the request open, so the real reply can still arrive under the same
  // id.
  if (int(pReply->m_ieHeaderV2.nMessageType) != kCallBackReplyType) return;
  const int nResult = int(pReply->m_ieResultV1.nCode);
  const int nValue = int(pReply->m_ieResultV1.nDetail);
  const bool bEndCause = pReply->IsPresent(CVoipSignalingMessageV2::eEndCauseV1);
  const int nEndCause = EndCause(*pReply);
  if (nResult == 1) {
    CancelRequest();
    // A success counts just for the code this page sent. With a different one the request is
    // closed but the page stays.
    if (pReply->m_ieVerificationCodeV1.strText == m_strCode) Sheet()->SetActivePage(2);
    return;
  }
  if (nResult == 2 || nResult == 46) {
    CancelRequest();
    ShowItem(kCodeEdit, true);
    return;
  }
  ShowItem(kCodeEdit, false);
  ShowPicture(kPicture, kCallBackFailurePicture);
  if (nResult == kCauseResult) {
    // These five values close the request. With another value the error is shown but the request
    // stays open, so a later answer can still change the outcome.
    if (nValue == -8 || nValue == -7 || nValue == -3 || nValue == -2 || nValue == -1) CancelRequest();
    ShowCallBackError(nValue);
    SetButtons(PSWIZB_BACK);
    return;
  }
  CancelRequest();
  if (nResult != 4) m_bCallBackFailed = true;
  if (bEndCause) {
    ShowCallBackError(nEndCause);
    return;
  }
  SetButtons(PSWIZB_BACK);
  SetMainText(nResult == 4 ? Text(kServerErrorText) : Format(kUnhandledText, nValue));
}

void CVerifyWizard2::ShowCallBackError(int nValue) {
  const unsigned nTextId = CallBackErrorTextId(nValue);
  // The text of 728 takes just the value, while the other known texts take the number first and
  // then the value. The argument order has to follow the text.
  if (nTextId == 728) {
    SetMainText(Format(nTextId, nValue));
  } else if (nTextId != 0) {
    SetMainText(Format(nTextId, m_strNumber.GetString(), nValue));
  } else {
    const CString strCause = VerifyEndCauseText(nValue);
    // Last resort for a value that has neither an error text nor a cause text: the general text
    // with 45 and the value.
    SetMainText(strCause.IsEmpty() ? Format(kCauseText, kCauseResult, nValue) : strCause);
  }
}

void CVerifyWizard2::SetCodeCase(bool bUpper) {
  HWND hEdit = ::GetDlgItem(m_hWnd, kCodeEdit);
  // Both case bits are cleared before one is set, as the styles exclude each other. The edit
  // control applies the new style to characters entered later.
  const LONG nStyle = ::GetWindowLongA(hEdit, GWL_STYLE) & ~LONG(ES_UPPERCASE | ES_LOWERCASE);
  ::SetWindowLongA(hEdit, GWL_STYLE, nStyle | (bUpper ? ES_UPPERCASE : ES_LOWERCASE));
}

void CVerifyWizard2::OnCodeChange() {
  CString strCode;
  GetDlgItemText(kCodeEdit, strCode);
  SetCodeCase(!strCode.IsEmpty());
  // OnSetActive fills the field itself in call-back mode, which raises this notification too.
  // Without the test, Next would become available during the call.
  if (m_nMode != eVerifyByCallBack) SetButtons(strCode.IsEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

// The user found the field: the arrow stops blinking and stays bright; the
// code is typed in capitals.
void CVerifyWizard2::OnCodeFocus() {
  SetCodeCase(true);
  if (IsOpening()) return;
  // Stopping the timers comes first; a dim step still due would otherwise replace the bright
  // picture.
  StopTimers(kBlinkTimers);
  m_arrow.ShowBright();
}

void CVerifyWizard2::OnCodeFocusLost() { SetCodeCase(false); }

void CVerifyWizard2::ClearCodeEntry() {
  m_strCode.Empty();
  m_bTimeoutReached = false;
  m_nSecondsWaited = 0;
  ShowPicture(kPicture, 0);
  ShowPicture(kWarningPicture, 0);
  // Raises EN_CHANGE, so OnCodeChange sets the buttons to Back for a mode other than call-back.
  // OnResend therefore clears the page before StartCodeRequest switches the buttons off.
  SetDlgItemText(kCodeEdit, "");
  ShowItem(kCodeEdit, false);
  ShowBusyBar(false);
  m_arrow.Hide();
  m_arrow.ResetBlinks();
  ShowItem(kSendingArrow, false);
  SetMainText("");
  m_note.SetWindowText("");
  Sheet()->ShowResendButton(SW_HIDE);
  Sheet()->ShowHelpButton(SW_HIDE);
}

void CVerifyWizard2::OnResend() {
  m_nMode = eVerifyBySms;
  // Empties m_strCode, without which StartCodeRequest would show the resend choice again instead
  // of sending a request.
  ClearCodeEntry();
  m_request.Reset();
  m_nSendingTicks = 0;
  StartCodeRequest();
}

void CVerifyWizard2::OnHelp() {
  SetMainText("");
  m_note.SetWindowText("");
  Sheet()->ShowResendButton(SW_HIDE);
  Sheet()->ShowHelpButton(SW_HIDE);
  CVerifySheetData data = Data();
  // Stored before the page changes, because a page reads its mode from the sheet data as it
  // becomes active.
  data.Set(eVerifyHelp, data.Number(), data.NumberType(), CString());
  Sheet()->SetActivePage(2);
}

LRESULT CVerifyWizard2::OnWizardNext() {
  StopTimers(ModeTimers());
  if (IsSmsWay()) ShowBusyBar(false);
  CString strCode;
  GetDlgItemText(kCodeEdit, strCode);
  // In call-back mode the sheet data already holds the code, so the field isn't read back into it.
  if (m_nMode != eVerifyByCallBack) Data().SetCode(strCode);
  Sheet()->ShowResendButton(SW_HIDE);
  Sheet()->ShowHelpButton(SW_HIDE);
  return 0;
}

LRESULT CVerifyWizard2::OnWizardBack() {
  CancelRequest();
  CVerifySheetData data = Data();
  data.SetCode(CString());
  m_strCode.Empty();
  // Uses the mode this page ran in, so it comes before the sheet data is switched below.
  StopTimers(ModeTimers());
  if (IsSmsWay() || m_nMode == eVerifyCodeReceived) ClearCodeEntry();
  // A code the user already had was a side route. The sheet goes back to SMS, so the page before
  // it opens in its usual form.
  if (m_nMode == eVerifyCodeReceived) data.Set(eVerifyBySms, data.Number(), data.NumberType(), CString());
  return 0;
}

BOOL CVerifyWizard2::OnQueryCancel() {
  StopTimers(ModeTimers());
  CancelRequest();
  return TRUE;
}

void CVerifyWizard2::OnDestroy() {
  // The answer would go to this window, and its reply is freed in OnAnswer, so the request must
  // end before the window does.
  CancelRequest();
  ShowBusyBar(false);
  CVerifyPage::OnDestroy();
}
