// The call buttons: which of them can act (every 500 ms and after a
// press), their tooltips, and the call button's price for the number in
// the dial box, asked of the server while the pointer rests on the button.
#include <winsock2.h>

#include <memory>

#include "calls/system_call_platform.h"
#include "kernel/kernel.h"
#include "mainwnd/call_buttons.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "pages/charge_texts.h"
#include "mainwndres.h"
#include "records/phone_number.h"
#include "mainwnd/ports/main_window_messages.h"
#include "shell/resourcestrings.h"
#include "signalling/message.h"

namespace {

// Contact list rows that hold a contact (the others are groups), and the
// contact kind of the mail program's contacts, which have no user to call.
constexpr int32_t kContactRow = 0;
constexpr int32_t kMostUsedRow = 2;
constexpr int32_t kModuleContact = 3;
// The kernel's charge request for a call from the dial box.
constexpr uint32_t kDialBoxCharge = 1;

// The controls that show a tooltip, and the text of each; the call
// button's price and the volume slider's mixer names are the window's.
constexpr UINT kToolTipControls[] = {
    IDC_PROFILE_BUTTON, IDC_ADD_CONTACT_BUTTON, IDC_CHAT_BUTTON,  IDC_SPEAKERPHONE_BUTTON, IDC_SEARCH_BUTTON,
    IDC_PHONE_TO_PHONE_BUTTON, IDC_OFFHOOK_BUTTON, IDC_ONHOOK_BUTTON, IDC_OPTIONS_BUTTON,  IDC_LIVEUPDATE_BUTTON,
    IDC_SHOW_START, IDC_SHOW_CONTACTS, IDC_SHOW_DIALPAD, IDC_SHOW_DIRECTCALL, IDC_SHOW_SMS,
    IDC_SHOW_CALLLIST, IDC_SHOW_ACTIVECALLS, IDC_LINK_ADDCREDITS, IDC_VOLUME_SLIDER, IDC_RECORDING_SLIDER,
};
struct TToolTipText {
  UINT nControlId;
  uint32_t nStringId;
};
constexpr TToolTipText kToolTipTexts[] = {
    {IDC_PROFILE_BUTTON, IDS_TIP_PROFILE},
    {IDC_ADD_CONTACT_BUTTON, IDS_TIP_ADD_CONTACT},
    {IDC_CHAT_BUTTON, IDS_TIP_CHAT},
    {IDC_SPEAKERPHONE_BUTTON, IDS_TIP_SPEAKERPHONE},
    {IDC_OFFHOOK_BUTTON, IDS_TIP_CONNECT},
    {IDC_ONHOOK_BUTTON, IDS_TIP_DISCONNECT},
    {IDC_OPTIONS_BUTTON, IDS_TIP_OPTIONS},
    {IDC_LIVEUPDATE_BUTTON, IDS_TIP_LIVEUPDATE},
    {IDC_SEARCH_BUTTON, IDS_TIP_SEARCH},
    {IDC_SHOW_START, IDS_TIP_SHOW_START},
    {IDC_SHOW_CONTACTS, IDS_TIP_SHOW_CONTACTS},
    {IDC_SHOW_DIALPAD, IDS_TIP_SHOW_DIALPAD},
    {IDC_SHOW_DIRECTCALL, IDS_TIP_SHOW_DIRECTCALL},
    {IDC_SHOW_SMS, IDS_TIP_SHOW_SMS},
    {IDC_SHOW_CALLLIST, IDS_TIP_SHOW_CALLLIST},
    {IDC_SHOW_ACTIVECALLS, IDS_TIP_SHOW_ACTIVECALLS},
    {IDC_LINK_ADDCREDITS, IDS_TIP_ADD_CREDITS},
    {IDC_DIAL_BOX, IDS_TIP_DIAL_BOX},
    {IDC_PHONE_TO_PHONE_BUTTON, IDS_TIP_PHONE_TO_PHONE},
    {IDC_RECORDING_SLIDER, IDS_TIP_RECORDING},
};

}  // namespace

void CPhonaroDlg::UpdateCallButtons() {
  UpdateData(TRUE);
  TCallButtonFacts facts;
  facts.bLoggedOn = m_pKernel && m_pKernel->IsLoggedOn();
  facts.bInboundRinging = GetRingingCallId() >= 0;
  facts.bPressGuardOver = GetTickCount() - m_dwLastCallButtonTick > 2000;
  facts.bDialText = !GetDialText().IsEmpty();
  if (m_pPages && m_nCurrentPage == ePageContacts) {
    CContactListModel& model = m_pPages->Contacts().GetList().Model();
    const CContactListModel::TItem* pItem = model.GetSelectedItem();
    const int32_t nType = model.GetItemType(pItem);
    facts.bCallableContactSelected = (nType == kContactRow || nType == kMostUsedRow) &&
                                     (model.GetItemContactType(pItem) != kModuleContact || model.HasAnyNumber(pItem));
  }
  if (m_pPages) {
    const CChildDlgActiveCalls& calls = m_pPages->ActiveCalls();
    for (int i = 0; i < calls.GetCallCount(); ++i) facts.rows.push_back({calls.IsCallActiveAt(i), calls.IsCallSelectedAt(i)});
  }
  const TCallButtonStates states = DecideCallButtons(facts);
  for (int nId : {IDC_OFFHOOK_BUTTON, IDC_PHONE_TO_PHONE_BUTTON})
    if (CWnd* pButton = GetDlgItem(nId)) pButton->EnableWindow(states.bCall);
  if (CWnd* pButton = GetDlgItem(IDC_ONHOOK_BUTTON)) pButton->EnableWindow(states.bHangUp);
}

bool CPhonaroDlg::GetSelectedContact(CContact& contact, CString* pUserName) {
  if (!m_pPages || !m_pKernel || m_nCurrentPage != ePageContacts) return false;
  CContactListModel& model = m_pPages->Contacts().GetList().Model();
  const CContactListModel::TItem* pItem = model.GetSelectedItem();
  if (!pItem) return false;
  const CString strUserName = model.GetItemUserName(pItem);
  int32_t nKind = model.GetItemContactType(pItem);
  if (pUserName) *pUserName = strUserName;
  return m_pKernel->GetContactStore().GetContact(strUserName, nKind, contact);
}

void CPhonaroDlg::CreateToolTips() {
  if (!m_toolTip.Create(this, TTS_ALWAYSTIP)) return;
  m_toolTip.Activate(TRUE);
  m_toolTip.SetMaxTipWidth(10000);
  for (UINT nId : kToolTipControls)
    if (CWnd* pControl = GetDlgItem(int(nId))) m_toolTip.AddTool(pControl, LPSTR_TEXTCALLBACKA);
}

CString CPhonaroDlg::GetToolTipText(UINT nControlId) {
  if (nControlId == IDC_OFFHOOK_BUTTON) {
    CWnd* pButton = GetDlgItem(IDC_OFFHOOK_BUTTON);
    if (!m_charge.Text().IsEmpty() && pButton && pButton->IsWindowEnabled()) return m_charge.Text();
  }
  if (nControlId == IDC_VOLUME_SLIDER) return GetVolumeSliderToolTip();
  for (const TToolTipText& text : kToolTipTexts)
    if (text.nControlId == nControlId) return LoadResourceString(text.nStringId);
  return CString();
}

BOOL CPhonaroDlg::OnToolTipNeedText(UINT, NMHDR* pHeader, LRESULT* pResult) {
  auto* pInfo = reinterpret_cast<NMTTDISPINFOA*>(pHeader);
  if (!(pInfo->uFlags & TTF_IDISHWND)) return FALSE;
  m_strToolTipText = GetToolTipText(UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(pHeader->idFrom))));
  pInfo->lpszText = const_cast<LPSTR>(m_strToolTipText.GetString());
  if (pResult) *pResult = 0;
  return FALSE;
}

// The pointer over the call button asks once for the price of the number
// in the dial box; the logon and a changed dial box ask again.
void CPhonaroDlg::OnPointerMoved(const MSG& msg) {
  if (!m_pKernel || !m_pCallParts) return;
  if (!m_pKernel->GetWebConfig().GetRequestChargeInfo()) {
    m_charge.ClearText();
    return;
  }
  CWnd* pButton = GetDlgItem(IDC_OFFHOOK_BUTTON);
  bool& bPending = m_pCallParts->Account().bChargeInfoPending;
  if (!pButton || msg.hwnd != pButton->m_hWnd || !pButton->IsWindowEnabled() || !bPending) return;
  m_charge.ClearText();
  RequestChargeInfo();
  bPending = false;
}

void CPhonaroDlg::RequestChargeInfo() {
  if (!m_pKernel || !m_pCallParts) return;
  UpdateData(TRUE);
  const CString strNumber = GetDialText();
  const CContact& own = m_pCallParts->Account().ownProfile;
  if (!IsValidPhoneNumber(strNumber, own.m_nCountry, false)) return;
  m_pKernel->RequestChargeInfo(m_hWnd, MainWindowMessages::kChargeInfoAnswer, m_charge.PendingId(), kDialBoxCharge,
                               uint32_t(own.m_nCountry), own.m_strUserName, strNumber, IsContactNumber(strNumber, true));
}

LRESULT CPhonaroDlg::OnChargeInfoAnswer(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<CVoipSignalingMessageV2> reply(reinterpret_cast<CVoipSignalingMessageV2*>(lParam));
  auto cancel = [this](uint32_t nId) {
    if (m_pKernel) m_pKernel->CancelRequest(nId);
  };
  auto format = [](const CVoipSignalingMessageV2* pReply) {
    // Only a call's own price counts here, not a phone-to-phone one.
    if (!pReply->IsPresent(CVoipSignalingMessageV2::eChargeInfoV2)) return CString();
    TChargeTextTools tools;
    tools.fnLoadString = [](uint32_t nId) { return LoadResourceString(nId); };
    tools.fnFormatMoney = [](int64_t nAmount) { return CSystemCallTexts().FormatMoneyAmount(nAmount); };
    return FormatContactChargeInfo(pReply, tools);
  };
  if (m_charge.TakeReply(uintptr_t(wParam), std::move(reply), cancel, format) && m_toolTip.m_hWnd) {
    m_toolTip.Activate(FALSE);
    m_toolTip.Activate(TRUE);
  }
  return 0;
}
