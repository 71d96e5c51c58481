/*
 * Settles which number is verified and by what way, and leaves mode, number, type and code in the
 * sheet data for the page that follows. Activation sets the page up for the mode found there, and
 * each change of the field is copied into m_strNumber. Next checks a typed number, enters it in
 * the profile if a slot is found, and picks SMS for a mobile number or a call-back for a home
 * number. Controls are moved by relative distances, so flags record which moves are in force and
 * keep them from being applied twice.
 */
#include "account/verify_number_page.h"

#include "account/verify_states.h"
#include "base/winsysinfo.h"
#include "records/phone_number.h"

namespace {

constexpr int kPicture = 1287;
constexpr int kMainText = 1723;
constexpr int kSecondText = 1731;
constexpr int kNoteText = 1724;
constexpr int kNumberEdit = 1722;
constexpr int kNumberTypeList = 1729;
constexpr int kFrame = 1730;
constexpr int kArrow = 1716;
// The blink's timers (2 and 3) and the one no step uses but that stopping
// the blink stops too.
constexpr UINT_PTR kBlinkTimers[] = {1, 2, 3};
constexpr UINT kFirstBlinkMs = 3000;
constexpr int kListHome = 0;
constexpr int kListMobile = 1;
constexpr int kNoteFontHeight = -9;
constexpr COLORREF kNoteColour = RGB(128, 128, 128);
// The country the typed number is checked against.
constexpr int32_t kCheckCountry = 528;
constexpr int kBalloonDelayMs = 100;

constexpr UINT kSmsText = 899;
constexpr UINT kSmsRatesNote = 900;
constexpr UINT kCallBackText = 901;
constexpr UINT kFreeTimeText = 902;
constexpr UINT kCodeReceivedText = 921;
constexpr UINT kInternationalFormatNote = 151;
constexpr UINT kNoCallerIdText = 950;
constexpr UINT kEnterNumberNote = 951;
constexpr UINT kNumberCue = 949;
constexpr UINT kNumberCueReceived = 932;
constexpr UINT kBadNumberText = 756;
constexpr UINT kBonusText = 897;
constexpr UINT kNextText = 844;

constexpr UINT kCallBackPicture = 1087;
constexpr UINT kFreeTimePicture = 1085;
constexpr UINT kSmsPicture = 1091;
constexpr UINT kCodeReceivedPicture = 1092;

void SetCue(HWND hEdit, const CString& strCue) {
  const std::wstring cue(strCue.GetString(), strCue.GetString() + strCue.GetLength());
  ::SendMessageW(hEdit, EM_SETCUEBANNER, FALSE, LPARAM(cue.c_str()));
}

}  // namespace

BEGIN_MESSAGE_MAP(CVerifyWizard1, CVerifyPage)
  ON_WM_TIMER()
  ON_EN_CHANGE(kNumberEdit, OnNumberChange)
  ON_EN_SETFOCUS(kNumberEdit, OnNumberFocus)
  ON_CBN_SELCHANGE(kNumberTypeList, OnListChange)
  ON_BN_CLICKED(CMyPropertySheet::eCodeReceivedButton, OnCodeReceived)
END_MESSAGE_MAP()

BOOL CVerifyWizard1::OnInitDialog() {
  CVerifyPage::OnInitDialog();
  m_picture.SubclassDlgItem(kPicture, this);
  m_note.SubclassDlgItem(kNoteText, this);
  m_second.SubclassDlgItem(kSecondText, this);
  m_arrowPicture.SubclassDlgItem(kArrow, this);
  m_arrow.Attach(this);
  // Added in the order of kListHome and kListMobile, since the code reads the choice by index and
  // not by text.
  SendDlgItemMessage(kNumberTypeList, CB_ADDSTRING, 0, LPARAM("home"));
  SendDlgItemMessage(kNumberTypeList, CB_ADDSTRING, 0, LPARAM("mobile"));
  SendDlgItemMessage(kNumberTypeList, CB_SETCURSEL, kListMobile, 0);
  return TRUE;
}

BOOL CVerifyWizard1::OnSetActive() {
  const CVerifySheetData data = Data();
  m_strNumber = data.Number();
  m_nMode = data.Mode();
  SetButtonCaptions();
  DWORD dwButtons = PSWIZB_NEXT;
  auto note = [this](CMyStatic& text, UINT nId) {
    text.SetWindowText(Text(nId));
    text.SetTextColor(kNoteColour);
    text.SetFontHeight(kNoteFontHeight);
  };
  switch (m_nMode) {
    case eVerifyBySms:
    case eVerifySmsFailureOnly:
      SetDlgItemText(kMainText, Format(kSmsText, m_strNumber.GetString()));
      note(m_note, kSmsRatesNote);
      ShowPicture(kPicture, kSmsPicture);
      Sheet()->AddCodeReceivedButton();
      break;
    case eVerifyByCallBack:
      SetDlgItemText(kMainText, Format(kCallBackText, m_strNumber.GetString()));
      // Both notes are emptied because an earlier activation in another mode may have filled them.
      m_note.SetWindowText("");
      m_second.SetWindowText("");
      ShowPicture(kPicture, kCallBackPicture);
      break;
    case eVerifyFreeTimeOffer:
      SetDlgItemText(kMainText, Text(kFreeTimeText));
      note(m_note, kEnterNumberNote);
      GrowNote();
      ShowPicture(kPicture, kFreeTimePicture);
      ShowItem(kNumberEdit, true);
      SetCue(::GetDlgItem(m_hWnd, kNumberEdit), Text(kNumberCue));
      Sheet()->SetNextText(Text(kBonusText));
      break;
    case eVerifyCodeReceived:
      SetDlgItemText(kMainText, Text(kCodeReceivedText));
      note(m_second, kInternationalFormatNote);
      ShowPicture(kPicture, kCodeReceivedPicture);
      m_bBalloon = m_balloon.Create(this) != FALSE;
      SetCue(::GetDlgItem(m_hWnd, kNumberEdit), Text(kNumberCueReceived));
      ShowItem(kNumberEdit, true);
      SetCodeReceivedLayout(true);
      m_arrow.Begin(kFirstBlinkMs, true);
      // Next stays off until the user types something, when OnNumberChange turns it on.
      dwButtons = 0;
      break;
    case eVerifyNoCallerId:
      SetDlgItemText(kMainText, Text(kNoCallerIdText));
      note(m_note, kEnterNumberNote);
      GrowNote();
      ShowPicture(kPicture, kSmsPicture);
      ShowItem(kNumberTypeList, true);
      SendDlgItemMessage(kNumberTypeList, CB_SETCURSEL, kListMobile, 0);
      m_bBalloon = m_balloon.Create(this) != FALSE;
      SetCue(::GetDlgItem(m_hWnd, kNumberEdit), Text(kNumberCue));
      ShowItem(kNumberEdit, true);
      // The controls move 50 to the right once. Without the flag, coming back to this page would
      // shift them again, to 100.
      if (!m_bNoCallerIdLayout) {
        MoveItem(kNumberEdit, 50, 0, 0, 0);
        MoveItem(kNumberTypeList, 50, 0, 0, 0);
        m_bNoCallerIdLayout = true;
      }
      if (!m_strNumber.IsEmpty()) m_strNumber = PrepareVerifyNumber(m_strNumber);
      // Raises EN_CHANGE, so OnNumberChange runs here and may set the buttons. The call after the
      // switch has the last word, and an empty number leaves Next off.
      SetDlgItemText(kNumberEdit, m_strNumber);
      dwButtons = m_strNumber.IsEmpty() ? 0 : PSWIZB_NEXT;
      break;
    default:
      break;
  }
  SetButtons(dwButtons);
  return CVerifyPage::OnSetActive();
}

void CVerifyWizard1::StopBlink() {
  for (UINT_PTR nTimer : kBlinkTimers) KillTimer(nTimer);
}

// The note on international numbers needs two lines more than the others.
void CVerifyWizard1::GrowNote() {
  if (m_bNoteGrown) return;
  // Adds 20 to the present height, so it may run just once however often the page is activated.
  MoveItem(kNoteText, 0, 0, 0, 20);
  m_bNoteGrown = true;
}

void CVerifyWizard1::OnTimer(UINT_PTR nIDEvent) { m_arrow.OnTimer(nIDEvent); }

void CVerifyWizard1::SetCodeReceivedLayout(bool bOn) {
  // The distances are relative: switching on adds 50 to the frame and switching off takes the same
  // 50 away. A second call with the same value must do nothing, or the controls would drift.
  if (m_bCodeReceivedLayout == bOn) return;
  m_bCodeReceivedLayout = bOn;
  const int nSign = bOn ? 1 : -1;
  MoveItem(kFrame, 0, 0, 0, 50 * nSign);
  MoveItem(kMainText, 0, 0, 0, -30 * nSign);
  MoveItem(kSecondText, 0, 30 * nSign, 0, 10 * nSign);
  MoveItem(kArrow, 0, 50 * nSign, 0, 0);
  MoveItem(kNumberEdit, 0, 50 * nSign, 0, 0);
}

// The user found the field: the arrow stops blinking and stays bright.
void CVerifyWizard1::OnNumberFocus() {
  // The no-caller-ID mode starts no blink, and ShowBright would bring up an arrow there.
  if (m_nMode == eVerifyNoCallerId || IsOpening()) return;
  StopBlink();
  m_arrow.ShowBright();
}

void CVerifyWizard1::OnNumberChange() {
  StopBlink();
  CString strText;
  GetDlgItemText(kNumberEdit, strText);
  if (!strText.IsEmpty()) SetButtons(PSWIZB_NEXT);
  // Kept exactly as typed; OnWizardNext prepares it where the mode needs that.
  m_strNumber = strText;
}

bool CVerifyWizard1::IsMobileChosen() {
  // Compared with home, so a list without a selection, which returns -1, counts as mobile.
  return SendDlgItemMessage(kNumberTypeList, CB_GETCURSEL, 0, 0) != kListHome;
}

void CVerifyWizard1::OnListChange() { ShowPicture(kPicture, IsMobileChosen() ? kSmsPicture : kCallBackPicture); }

LRESULT CVerifyWizard1::OnWizardNext() {
  CVerifySheetData data = Data();
  int nType = data.NumberType();
  StopBlink();
  ShowItem(kNumberEdit, false);
  m_arrow.Hide();
  if (m_nMode == eVerifyCodeReceived || m_nMode == eVerifyFreeTimeOffer || m_nMode == eVerifyNoCallerId) {
    // A number for a code already received is checked and stored as the user typed it; the other
    // two modes prepare it first.
    if (m_nMode != eVerifyCodeReceived) m_strNumber = PrepareVerifyNumber(m_strNumber);
    if (m_bBalloon && !IsValidPhoneNumber(m_strNumber, kCheckCountry, false)) {
      // The field and arrow were hidden above, so they come back before the balloon points at the
      // field. Returning -1 keeps the wizard on this page.
      ShowItem(kNumberEdit, true);
      if (m_nMode == eVerifyCodeReceived) m_arrow.ShowBright();
      GetDlgItem(kNumberEdit)->SetFocus();
      m_balloon.ShowAtControl(kNumberEdit, kBalloonDelayMs, "%s", Text(kBadNumberText).GetString());
      return -1;
    }
  }
  if (m_nMode == eVerifyCodeReceived) {
    // The moves are taken back before the page is left, so that another mode finds the controls in
    // their usual places.
    SetCodeReceivedLayout(false);
    data.Set(m_nMode, m_strNumber, nType, data.Code());
  } else if (m_nMode == eVerifyFreeTimeOffer || m_nMode == eVerifyNoCallerId) {
    // The free-time offer has no type list and goes by SMS, so its number is mobile by definition.
    const bool bMobile = m_nMode == eVerifyFreeTimeOffer || IsMobileChosen();
    if (m_nMode == eVerifyNoCallerId) ShowItem(kNumberTypeList, false);
    const int nChosenType = AddNumberToProfile(m_strNumber, bMobile ? kVerifyNumberMobile : kVerifyNumberHome);
    if (nChosenType == -2) {
      // The next page meets this mode with its failure text and no buttons, so no request is sent
      // for the number.
      data.Set(eVerifyNoGuid, m_strNumber, bMobile ? kVerifyNumberMobile : kVerifyNumberHome, CString());
      Sheet()->ShowCodeReceivedButton(SW_HIDE);
      return 0;
    }
    // -1 means that no slot was written, and the type from the sheet data stands. Verification
    // still goes on in that case.
    if (nChosenType >= 0) nType = nChosenType;
    if (bMobile) {
      data.Set(eVerifyBySms, m_strNumber, kVerifyNumberMobile, CString());
    } else {
      // Without a way to make a code the string stays empty, and the code page then shows its
      // failure text and Back instead of sending a call-back request.
      const CString strCode = data.CanMakeCode() ? data.Services().fnMakeCode(m_strNumber) : CString();
      data.Set(eVerifyByCallBack, m_strNumber, nType, strCode);
    }
  }
  Sheet()->SetNextText(Text(kNextText));
  Sheet()->ShowCodeReceivedButton(SW_HIDE);
  return 0;
}

// -1: no slot was chosen (the number is there already, or verified, or no
// slot is free); -2: no GUID could be made for the update.
int CVerifyWizard1::AddNumberToProfile(const CString& strNumber, int nType) {
  CContact* pProfile = Data().Profile();
  // A verified number isn't entered again, which would put it back among the numbers still to be
  // verified.
  if (!pProfile || pProfile->IsVerifiedNumber(strNumber)) return -1;
  const int nSlot = ChooseNumberSlot(pProfile->m_astrNumbers, strNumber);
  if (nSlot < 0) return -1;
  pProfile->m_astrNumbers[nSlot] = strNumber;
  pProfile->m_anNumberTypes[nSlot] = uint32_t(nType);
  CString strGuid;
  if (!CreateGuidString(strGuid)) return -2;
  m_strGuid = strGuid;
  IVerifyKernel* pKernel = Data().Services().pKernel;
  // The profile already holds the number at this point; without a kernel just the message is left
  // out, and the type is returned all the same.
  if (pKernel) {
    CVoipSignalingMessageV2 update;
    pKernel->FillProfileUpdate(*pProfile, update);
    // Window handles have 32 significant bits in 64-bit Windows too, so the narrowing loses
    // nothing.
    update.m_ieWindowMsgV1.nWindow = uint32_t(uintptr_t(m_hWnd));
    update.m_ieWindowMsgV1.nMessage = kVerifyAnswerMessage;
    update.m_ieWindowMsgV1.strTag = strGuid;
    update.SetPresent(CVoipSignalingMessageV2::eWindowMsgV1);
    pKernel->SendMessage(update);
  }
  return nType;
}

void CVerifyWizard1::OnCodeReceived() {
  CVerifySheetData data = Data();
  StopBlink();
  ShowItem(kNumberEdit, false);
  m_arrow.Hide();
  // The number and its type are kept but the old code is dropped. This comes before the page
  // change, since activation reads the mode from the sheet data.
  data.Set(eVerifyCodeReceived, data.Number(), data.NumberType(), CString());
  Sheet()->ShowCodeReceivedButton(SW_HIDE);
  Sheet()->SetActivePage(1);
}
