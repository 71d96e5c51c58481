/*
 * Keeps the caller ID and the destination in two members that UpdateData exchanges with the
 * controls. Connection state messages drive the page: logon enables the input, fills the caller ID
 * box and settles the caller ID, while other states empty the box and disable Call. The edit
 * handlers pull the controls into the members first, because UpdateData(FALSE) writes both fields
 * back together and would overwrite newer typing. User edits also set a flag that makes the next
 * mouse move over an enabled Call button ask for a new price.
 */
#include "pages/direct_call_page.h"

#include <memory>

#include "afx/afxdd.h"
#include "base/identity.h"
#include "base/registry.h"
#include "signalling/message.h"
#include "skin/skin_edit.h"
#include "skin/skin_format.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"
#include "ui/hyperlink.h"

namespace {

constexpr UINT kTemplate = 853;
constexpr UINT kInfoId = 1382;
constexpr UINT kOwnNumberLabelId = 1444;
constexpr UINT kDestinationLabelId = 1445;
constexpr UINT kCallerIdId = 1095;
constexpr UINT kDestinationId = 1443;
constexpr UINT kPhonebookId = 1541;
constexpr UINT kCallId = 1047;
constexpr UINT kHelpId = 1565;

constexpr UINT kNumberDlgTemplate = 857;
constexpr UINT kNumberId = 1020;
constexpr uint32_t kNumberQuestion = 641;

// The remembered caller ID of the account: Click2Call\<user>, "Cli". A
// user name that would reach another key than its own has none.
bool CallerIdSection(const CString& strUser, CString& strSection) {
  if (strUser.Find('\\') >= 0) return false;
  strSection = "Click2Call\\" + strUser;
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CChildDlgDirectCall, CPageBase)
  ON_BN_CLICKED(kCallId, OnCall)
  ON_EN_CHANGE(kDestinationId, OnDestinationChange)
  ON_CBN_EDITCHANGE(kCallerIdId, OnCallerIdEdit)
  ON_CBN_SELCHANGE(kCallerIdId, OnCallerIdSelect)
  ON_BN_CLICKED(kPhonebookId, OnPhonebook)
  ON_BN_CLICKED(kHelpId, OnHelp)
  ON_MESSAGE(CChildDlgDirectCall::kConnectionState, OnConnectionState)
  ON_MESSAGE(CChildDlgDirectCall::kNumberPicked, OnNumberPicked)
  ON_MESSAGE(CChildDlgDirectCall::kChargeInfoReply, OnChargeInfoReply)
END_MESSAGE_MAP()

CChildDlgDirectCall::CChildDlgDirectCall(const TPageServices& page, const TDirectCallServices& services)
    : CPageBase(kTemplate, page), m_direct(services) {}

bool CChildDlgDirectCall::LoadSkin(CSkinDocument& document) {
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "DirectCall");
}

void CChildDlgDirectCall::DoDataExchange(CDataExchange* pDX) {
  CPageBase::DoDataExchange(pDX);
  DDX_Text(pDX, kCallerIdId, m_strCallerId);
  DDX_Text(pDX, kDestinationId, m_strDestination);
}

BOOL CChildDlgDirectCall::OnInitDialog() {
  CPageBase::OnInitDialog();
  SubclassSkinControl(eSkinStatic, "directcall.info", kInfoId);
  SubclassSkinControl(eSkinStatic, "directcall.st_anr", kOwnNumberLabelId);
  SubclassSkinControl(eSkinStatic, "directcall.st_bnr", kDestinationLabelId);
  SubclassSkinControl(eSkinComboBoxV2, "directcall.cb_callerid", kCallerIdId);
  SubclassSkinControl(eSkinTextBox, "directcall.tb_bnr", kDestinationId);
  SubclassSkinControl(eSkinButton, "directcall.phonebook", kPhonebookId);
  SubclassSkinControl(eSkinButton, "directcall.call", kCallId);
  SubclassSkinControl(eSkinButton, "directcall.help", kHelpId);
  // Both fields start in the state EnableInput(false) gives them; the logon message switches them
  // on.
  if (auto* pBox = static_cast<CSkinComboV2*>(GetSkinWindow("directcall.cb_callerid"))) pBox->SetHighlight(false);
  if (CWnd* pPhonebook = GetDlgItem(kPhonebookId)) pPhonebook->ShowWindow(SW_SHOW);
  EnableToolTipTable();
  AddToolTip(kCallerIdId, CString());
  AddToolTip(kCallId, CString());
  if (auto* pEdit = static_cast<CSkinEdit*>(GetSkinWindow("directcall.tb_bnr"))) pEdit->SetHighlight(false);
  // Registered last, because OnConnectionState works on the controls bound above.
  if (m_direct.fnObserveConnection) m_direct.fnObserveConnection(m_hWnd, kConnectionState);
  return TRUE;
}

// Empty when there is no user name callback, when the name is refused as a section, or when
// nothing is stored.
CString CChildDlgDirectCall::RememberedCallerId() const {
  CString strSection;
  if (!m_direct.fnUserName || !CallerIdSection(m_direct.fnUserName(), strSection)) return CString();
  return AppRegGetString(strSection, "Cli", "");
}

void CChildDlgDirectCall::RememberCallerId() { SetRememberedCallerId(m_strCallerId); }

// Writes only the registry; the box and m_strCallerId keep their values until EnableInput or
// FillCallerIdBox reads the stored one.
void CChildDlgDirectCall::SetRememberedCallerId(const CString& strCallerId) {
  CString strSection;
  if (m_direct.fnUserName && CallerIdSection(m_direct.fnUserName(), strSection))
    AppRegSetString(strSection, "Cli", strCallerId);
}

void CChildDlgDirectCall::EnableInput(bool bEnable) {
  if (!::IsWindow(m_hWnd)) return;
  if (auto* pBox = static_cast<CSkinComboV2*>(GetSkinWindow("directcall.cb_callerid"))) pBox->SetHighlight(bEnable);
  if (auto* pEdit = static_cast<CSkinEdit*>(GetSkinWindow("directcall.tb_bnr"))) pEdit->SetHighlight(bEnable);
  // Disabling empties only the shown caller ID. The stored one is not written here, so it returns
  // at the next logon.
  if (bEnable)
    m_strCallerId = RememberedCallerId();
  else
    m_strCallerId.Empty();
  UpdateData(FALSE);
}

// The number replaces the destination, unlike OnNumberPicked, which appends. Without a window the
// call does nothing and the number is not kept.
void CChildDlgDirectCall::SetDestination(const CString& strNumber) {
  if (!::IsWindow(m_hWnd)) return;
  if (auto* pBox = static_cast<CSkinComboV2*>(GetSkinWindow("directcall.cb_callerid"))) pBox->SetHighlight(true);
  if (auto* pEdit = static_cast<CSkinEdit*>(GetSkinWindow("directcall.tb_bnr"))) pEdit->SetHighlight(true);
  m_strDestination = strNumber;
  UpdateData(FALSE);
}

// Rebuilds the list and settles the caller ID. With a caller ID setting, a remembered number wins,
// and the setting is used only when nothing is remembered and the list can select it. Without a
// setting, the profile's verified number wins even over a remembered one, and the first list row
// comes next.
void CChildDlgDirectCall::FillCallerIdBox() {
  // Brings the current destination into its member, since the UpdateData(FALSE) calls below write
  // that field back too.
  UpdateData(TRUE);
  auto* pBox = static_cast<CSkinComboV2*>(GetSkinWindow("directcall.cb_callerid"));
  if (!pBox) return;
  pBox->ResetContent();
  m_strCallerId = RememberedCallerId();
  // Only verified own numbers are offered.
  if (m_direct.fnVerifiedOwnNumbers)
    for (const CString& strNumber : m_direct.fnVerifiedOwnNumbers()) pBox->AddToHistory(strNumber);
  const CString strSetting = m_direct.fnCallerIdSetting ? m_direct.fnCallerIdSetting() : CString();
  if (!strSetting.IsEmpty()) {
    if (m_strCallerId.IsEmpty()) {
      if (pBox->SelectString(-1, strSetting) != CB_ERR) {
        m_strCallerId = strSetting;
        UpdateData(FALSE);
      }
    } else {
      UpdateData(FALSE);
    }
  } else {
    const CString strVerified = m_direct.fnVerifiedNumber ? m_direct.fnVerifiedNumber() : CString();
    if (!strVerified.IsEmpty()) {
      m_strCallerId = strVerified;
      UpdateData(FALSE);
    } else if (pBox->GetCount() > 0) {
      pBox->GetLBText(0, m_strCallerId);
      UpdateData(FALSE);
    }
  }
  // Stores the outcome for the account: with 100 remembered, no setting and 200 as the verified
  // number, 200 is stored from now on.
  RememberCallerId();
}

// Judges by the member, not the control, so callers must have run UpdateData(TRUE) or set
// m_strDestination themselves.
void CChildDlgDirectCall::EnableCall() {
  if (CWnd* pCall = CallButton()) pCall->EnableWindow(!m_strDestination.IsEmpty());
}

void CChildDlgDirectCall::OnCall() {
  UpdateData(TRUE);
  if (m_direct.fnStartCall) m_direct.fnStartCall(m_strDestination);
}

void CChildDlgDirectCall::OnDestinationChange() {
  UpdateData(TRUE);
  EnableCall();
  m_bChargeStale = true;
}

// Runs at each change of the typed text, so partly typed numbers are stored as well, and the last
// edit stands.
void CChildDlgDirectCall::OnCallerIdEdit() {
  UpdateData(TRUE);
  RememberCallerId();
  m_bChargeStale = true;
}

void CChildDlgDirectCall::OnCallerIdSelect() {
  UpdateData(TRUE);
  // When CBN_SELCHANGE arrives, the edit part still holds the old text, so the value UpdateData
  // read is replaced by the selected row's text.
  if (auto* pBox = static_cast<CComboBox*>(GetDlgItem(kCallerIdId))) {
    const int nSelected = pBox->GetCurSel();
    if (nSelected != CB_ERR) pBox->GetLBText(nSelected, m_strCallerId);
  }
  RememberCallerId();
  m_bChargeStale = true;
}

void CChildDlgDirectCall::OnPhonebook() {
  if (m_direct.fnOpenPhonebook) m_direct.fnOpenPhonebook(m_hWnd, kNumberPicked);
}

void CChildDlgDirectCall::OnHelp() { OpenUrlWithLanguage(GetWwwUrl() + "/directcall"); }

// EnableInput comes before FillCallerIdBox: the first loads and shows the remembered number, the
// second then rebuilds the list and may choose another. Each state other than kLoggedOn takes the
// path below.
LRESULT CChildDlgDirectCall::OnConnectionState(WPARAM wParam, LPARAM) {
  if (int32_t(wParam) == kLoggedOn) {
    EnableInput(true);
    if (!m_strDestination.IsEmpty())
      if (CWnd* pCall = CallButton()) pCall->EnableWindow(TRUE);
    FillCallerIdBox();
    return 0;
  }
  // Makes the price be asked again after the next logon, even if neither number changes.
  m_bChargeStale = true;
  EnableInput(false);
  if (CWnd* pBox = GetDlgItem(kCallerIdId)) pBox->SendMessage(CB_RESETCONTENT);
  if (CWnd* pCall = CallButton()) pCall->EnableWindow(FALSE);
  return 0;
}

LRESULT CChildDlgDirectCall::OnNumberPicked(WPARAM, LPARAM lParam) {
  // The message hands over ownership of the heap string; unique_ptr frees it on return, and a null
  // lParam adds nothing.
  std::unique_ptr<CString> number(reinterpret_cast<CString*>(lParam));
  UpdateData(TRUE);
  // Appends to what is typed, so a prefix survives: "0" in the field and a picked "301234" give
  // "0301234".
  if (number) m_strDestination += *number;
  UpdateData(FALSE);
  EnableCall();
  m_bChargeStale = true;
  return 0;
}

// Sees messages before they are dispatched; true swallows one. Beyond the Enter rule it only
// watches the mouse over Call and lets the message go on.
bool CChildDlgDirectCall::PreTranslatePageMessage(MSG* pMsg) {
  // Enter in the caller-ID box never presses Call.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    CWnd* pBox = GetDlgItem(kCallerIdId);
    if (pBox && (pMsg->hwnd == pBox->m_hWnd || ::IsChild(pBox->m_hWnd, pMsg->hwnd))) return true;
    // The dropped list of a combo box is not its child window, so IsChild misses it and its handle
    // is asked for here. GetComboBoxInfo fails unless cbSize is set.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    if (pBox && ::GetComboBoxInfo(pBox->m_hWnd, &info) && pMsg->hwnd == info.hwndList) return true;
  }
  // With prices switched off, any message that gets this far clears the old text, so the tooltip
  // cannot show an outdated price.
  if (!m_direct.fnIsChargeInfoEnabled || !m_direct.fnIsChargeInfoEnabled()) {
    m_charge.ClearText();
    return false;
  }
  CWnd* pCall = CallButton();
  if (pMsg->message == WM_MOUSEMOVE && pCall && pMsg->hwnd == pCall->m_hWnd) {
    // Mouse moves come in streams; clearing the flag after the first request limits them to one
    // request per change. The old price goes first, so the tooltip stays empty until the reply.
    if (pCall->IsWindowEnabled() && m_bChargeStale) {
      m_charge.ClearText();
      RequestChargeInfo();
      m_bChargeStale = false;
    }
  }
  return false;
}

void CChildDlgDirectCall::RequestChargeInfo() {
  UpdateData(TRUE);
  // PendingId is passed by reference and receives the request id, so m_charge must outlive the
  // call; as a member it does.
  if (m_direct.fnRequestChargeInfo)
    m_direct.fnRequestChargeInfo(m_hWnd, kChargeInfoReply, m_charge.PendingId(), m_strCallerId, m_strDestination);
}

LRESULT CChildDlgDirectCall::OnChargeInfoReply(WPARAM wParam, LPARAM lParam) {
  // Uses the same m_charge that received the request id; GetToolTipText later reads the resulting
  // text from it.
  TakeChargeReply(m_charge, wParam, lParam, m_direct.fnCancelRequest, m_direct.fnFormatMoney, FormatClick2CallChargeInfo);
  return 0;
}

// Gives text for Call alone, and only while the button is enabled and a price text is there. The
// const_cast is needed because CallButton is not const.
CString CChildDlgDirectCall::GetToolTipText(UINT nControlId) const {
  if (nControlId != kCallId) return CString();
  const CWnd* pCall = const_cast<CChildDlgDirectCall*>(this)->CallButton();
  if (m_charge.Text().IsEmpty() || !pCall || !pCall->IsWindowEnabled()) return CString();
  return m_charge.Text();
}

CDirectCallNumberDlg::CDirectCallNumberDlg(CWnd* pParent) : CCaptionDialog(kNumberDlgTemplate, pParent) {}

void CDirectCallNumberDlg::DoDataExchange(CDataExchange* pDX) {
  CCaptionDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kNumberId, m_strNumber);
}

BOOL CDirectCallNumberDlg::OnInitDialog() {
  CCaptionDialog::OnInitDialog();
  SetWindowText(GetBrandProductName());
  // The text goes in as an argument, so a percent sign in a translation is not taken for a format.
  SetCaptionText("%s", LoadResourceString(kNumberQuestion).GetString());
  TranslateWindow(this, true);
  return TRUE;
}
