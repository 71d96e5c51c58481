/*
 * Runs the wizard's closing step: on each activation the sheet's mode decides whether the page
 * shows a finished call-back, shows the help, or has the typed code checked. While a check runs, a
 * timer animates dots behind the text. The kernel's answer then stops the timer, closes the
 * request and leads to the verified or a failure display. Success sets the sheet's mark, which
 * RunVerifyWizard reads after Finish. m_bRequestOpen and m_nRequestId tie an answer to the pending
 * request.
 */
#include "account/verify_result_page.h"

#include "account/verify_number_page.h"
#include "account/verify_states.h"

namespace {

constexpr int kPicture = 1287;
constexpr int kText = 1041;
constexpr int kFrame = 1699;
// The help text is longer: frame and text grow by this much while it shows.
constexpr int kHelpGrowth = 50;
constexpr UINT_PTR kDotsTimer = 1;
constexpr UINT kDotsMs = 500;
constexpr uint32_t kCheckTimeoutMs = 30000;
constexpr uint32_t kWrongCodeResult = 34;

constexpr UINT kVerifyingText = 656;
constexpr UINT kReasonText = 663;
constexpr UINT kVerifiedText = 664;
constexpr UINT kNotVerifiedText = 665;
constexpr UINT kWrongCodeText = 945;
constexpr UINT kHelpText = 946;

constexpr UINT kCallBackSuccessPicture = 1088;
constexpr UINT kSmsPicture = 1091;
constexpr UINT kSmsSuccessPicture = 1093;
constexpr UINT kFailurePicture = 1100;
constexpr UINT kHelpPicture = 1259;

}  // namespace

BEGIN_MESSAGE_MAP(CVerifyWizard3, CVerifyPage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(kVerifyAnswerMessage, OnAnswer)
END_MESSAGE_MAP()

BOOL CVerifyWizard3::OnInitDialog() {
  CVerifyPage::OnInitDialog();
  m_picture.SubclassDlgItem(kPicture, this);
  return TRUE;
}

BOOL CVerifyWizard3::OnSetActive() {
  const CVerifySheetData data = Data();
  m_strNumber = data.Number();
  m_strCode = data.Code();
  m_nMode = data.Mode();
  SetButtonCaptions();
  switch (m_nMode) {
    case eVerifyByCallBack:
      SetDlgItemText(kText, Format(kVerifiedText, m_strNumber.GetString()));
      SetButtons(PSWIZB_FINISH);
      // No code check is sent in this mode, so the mark has to be set here: without it
      // RunVerifyWizard would not treat Finish as a verified number.
      Data().SetVerified();
      ShowPicture(kPicture, kCallBackSuccessPicture);
      break;
    case eVerifyHelp:
      SetDlgItemText(kText, Text(kHelpText));
      SetHelpLayout(true);
      ShowPicture(kPicture, kHelpPicture);
      SetButtons(PSWIZB_NEXT);
      break;
    default:
      ShowPicture(kPicture, kSmsPicture);
      break;
  }
  if (m_nMode == eVerifyBySms || m_nMode == eVerifyFreeTimeOffer || m_nMode == eVerifyCodeReceived) {
    m_nDots = 0;
    SetDlgItemText(kText, Format(kVerifyingText, m_strNumber.GetString()));
    SetTimer(kDotsTimer, kDotsMs, nullptr);
    // Finish stays greyed while the check runs; ShowVerified enables it, and the failure displays
    // offer Back instead.
    SetButtons(PSWIZB_DISABLEDFINISH);
    SendCodeCheck();
  }
  // Changed only after the tests above, so that showing the help does not start a code check.
  if (m_nMode == eVerifyHelp) m_nMode = eVerifyBySms;
  return CVerifyPage::OnSetActive();
}

// The number goes out as a mobile number and the typed code travels in the message's GUID element.
// The request counts as open only once the kernel has taken it.
void CVerifyWizard3::SendCodeCheck() {
  CVoipSignalingMessageV2 check;
  check.m_ieHeaderV2.nMessageType = kSmsCodeRequestType;
  check.m_iePhoneNrInfoV1.aNumbers[0] = {uint32_t(kVerifyNumberMobile), m_strNumber};
  check.SetPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1);
  check.m_ieGuidV1.strText = m_strCode;
  check.SetPresent(CVoipSignalingMessageV2::eGuidV1);
  IVerifyKernel* pKernel = Data().Services().pKernel;
  uint32_t nId = 0;
  if (!pKernel || !pKernel->SendRequest(m_hWnd, kVerifyAnswerMessage, nId, check, kCheckTimeoutMs, -1)) return;
  // The answer carries the id in the 16-bit high word of wParam, so only the low 16 bits are kept
  // for comparison: 0x12345 becomes 0x2345.
  m_nRequestId = nId & 0xFFFF;
  m_bRequestOpen = true;
}

void CVerifyWizard3::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kDotsTimer) return;
  // Runs 1, 2, 3, 0 and round again; the text is built afresh each time, so dots never pile up
  // beyond three.
  m_nDots = (m_nDots + 1) % 4;
  CString strText = Format(kVerifyingText, m_strNumber.GetString());
  for (int i = 0; i < m_nDots; ++i) strText += '.';
  SetDlgItemText(kText, strText);
}

LRESULT CVerifyWizard3::OnAnswer(WPARAM wParam, LPARAM lParam) {
  auto* pReply = reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
  // An answer that comes when no request is open, or with another id, changes nothing on the page.
  // Its reply is still deleted, because the receiver owns it.
  if (!m_bRequestOpen || HIWORD(wParam) != m_nRequestId) {
    delete pReply;
    return 0;
  }
  m_bRequestOpen = false;
  if (m_pKernel) m_pKernel->CancelRequest(m_nRequestId);
  KillTimer(kDotsTimer);
  // The order matters: a time-out brings no reply, so the pointer is tested before IsPresent and
  // the result code are read.
  if (LOWORD(wParam) == 1 || !pReply || !pReply->IsPresent(CVoipSignalingMessageV2::eResultV1)) {
    ShowNotVerified(CString());
  } else if (pReply->m_ieResultV1.nCode == 1) {
    ShowVerified();
  } else if (pReply->m_ieResultV1.nCode == kWrongCodeResult) {
    SetDlgItemText(kText, Text(kWrongCodeText));
    ShowPicture(kPicture, kFailurePicture);
    SetButtons(PSWIZB_BACK);
  } else {
    // An absent end cause is shown as -1, so result 4 without one formats the reason with 4 and
    // -1.
    const int nEndCause =
        pReply->IsPresent(CVoipSignalingMessageV2::eEndCauseV1) ? int(pReply->m_ieEndCauseV1.nCause) : -1;
    ShowNotVerified(Format(kReasonText, int(pReply->m_ieResultV1.nCode), nEndCause));
  }
  delete pReply;
  return 0;
}

// Every slot of the profile that holds the number is marked verified.
void CVerifyWizard3::ShowVerified() {
  ShowPicture(kPicture, kSmsSuccessPicture);
  Data().SetVerified();
  SetDlgItemText(kText, Format(kVerifiedText, m_strNumber.GetString()));
  SetButtons(PSWIZB_FINISH);
  // The marks go into the contact given to RunVerifyWizard, which sends it after Finish.
  if (CContact* pProfile = Data().Profile())
    for (int i = 0; i < kContactNumbers; ++i)
      if (pProfile->m_astrNumbers[i] == m_strNumber) pProfile->m_abVerified[i] = 1;
}

void CVerifyWizard3::ShowNotVerified(const CString& strReason) {
  SetDlgItemText(kText, Format(kNotVerifiedText, m_strNumber.GetString(), strReason.GetString()));
  ShowPicture(kPicture, kFailurePicture);
  SetButtons(PSWIZB_BACK);
}

// From the help page the wizard starts over at the first page.
LRESULT CVerifyWizard3::OnWizardNext() {
  SetHelpLayout(false);
  return CVerifyWizard1::kTemplate;
}

LRESULT CVerifyWizard3::OnWizardBack() {
  SetHelpLayout(false);
  return CVerifyPage::OnWizardBack();
}

// Grows the frame and the text for the help, or gives them back their
// size; each only once, however often the page is shown.
void CVerifyWizard3::SetHelpLayout(bool bHelp) {
  // MoveItem works relative to the present size, so a repeated call would add another 50 pixels.
  // With this test, help on gives +50 and help off gives -50, which cancel out.
  if (m_bHelpLayout == bHelp) return;
  m_bHelpLayout = bHelp;
  const int nGrowth = bHelp ? kHelpGrowth : -kHelpGrowth;
  MoveItem(kFrame, 0, 0, 0, nGrowth);
  MoveItem(kText, 0, 0, 0, nGrowth);
}

void CVerifyWizard3::OnDestroy() {
  if (m_bRequestOpen)
    if (m_pKernel) m_pKernel->CancelRequest(m_nRequestId);
  m_bRequestOpen = false;
  CVerifyPage::OnDestroy();
}
