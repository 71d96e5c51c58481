#include "pages/active_calls_page.h"

#include <cmath>

#include "afx/afxdd.h"
#include "base/identity.h"
#include "pages/page_menu.h"
#include "shell/resourcestrings.h"
#include "skin/skin_format.h"
#include "skin/skin_progress.h"
#include "ui/hyperlink.h"

namespace {

constexpr UINT kTemplate = 724;
constexpr UINT kListId = 1477;
constexpr UINT kSpeakerLevelId = 1268;
constexpr UINT kMicLevelId = 1269;
constexpr UINT kVolumeId = 1293;
constexpr UINT_PTR kLevelTimer = 1;
constexpr UINT kLevelPeriodMs = 100;
constexpr double kLevelFloorDb = -70.0;
constexpr int kActiveCallsPopup = 6;

constexpr UINT kAnswerCommand = 32895;
constexpr UINT kEndCommand = 32829;
constexpr UINT kHoldCommand = 32873;
constexpr UINT kAddToConferenceCommand = 33149;
constexpr UINT kRemoveFromConferenceCommand = 33165;

constexpr int32_t kClick2CallKind = 3;
constexpr int32_t kInbound = 1;
constexpr int32_t kOutbound = 2;
constexpr uint32_t kPhoneToPhoneTitle = 617;
constexpr uint32_t kCannotResume = 424;

}  // namespace

BEGIN_MESSAGE_MAP(CChildDlgActiveCalls, CPageBase)
  ON_WM_SHOWWINDOW()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(kAnswerCommand, OnAnswerCall)
  ON_COMMAND(kEndCommand, OnEndCall)
  ON_COMMAND(kHoldCommand, OnHoldCall)
  ON_COMMAND(kAddToConferenceCommand, OnAddToConference)
  ON_COMMAND(kRemoveFromConferenceCommand, OnRemoveFromConference)
  ON_NOTIFY(NM_DBLCLK, kListId, OnListDblClk)
  ON_WM_TIMER()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(CChildDlgActiveCalls::kOpenDisclaimer, OnOpenDisclaimer)
END_MESSAGE_MAP()

CChildDlgActiveCalls::CChildDlgActiveCalls(const TPageServices& page, IActiveCallsKernel& kernel,
                                           const TActiveCallsServices& services)
    : CPageBase(kTemplate, page), m_kernel(kernel), m_calls(services) {}

bool CChildDlgActiveCalls::LoadSkin(CSkinDocument& document) {
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "ActiveCalls");
}

void CChildDlgActiveCalls::DoDataExchange(CDataExchange* pDX) {
  CPageBase::DoDataExchange(pDX);
  DDX_Control(pDX, kListId, m_list);
}

BOOL CChildDlgActiveCalls::OnInitDialog() {
  CPageBase::OnInitDialog();
  m_pList = &m_list;
  AttachSkinWindow(eSkinActiveCallList, "ActiveCallList", m_pList);
  SubclassSkinControl(eSkinProgress, "SpeakerLevel", kSpeakerLevelId);
  SubclassSkinControl(eSkinProgress, "MicLevel", kMicLevelId);
  SubclassSkinControl(eSkinSlider, "ActiveCalls.Volume", kVolumeId);
  m_pSpeakerLevel = static_cast<CSkinProgressCtrl*>(GetSkinWindow("SpeakerLevel"));
  m_pMicLevel = static_cast<CSkinProgressCtrl*>(GetSkinWindow("MicLevel"));
  // The meters show levels in dB.
  for (CSkinProgressCtrl* pMeter : {m_pSpeakerLevel, m_pMicLevel})
    if (pMeter) pMeter->SetRange(kLevelFloorDb, 0.0, -20.0);
  SetTimer(kLevelTimer, kLevelPeriodMs);
  return TRUE;
}

void CChildDlgActiveCalls::OnShowWindow(BOOL bShow, UINT nStatus) {
  CPageBase::OnShowWindow(bShow, nStatus);
  if (bShow && m_services.fnCanPageTakeFocus && m_services.fnCanPageTakeFocus() && m_pList) m_pList->SetFocus();
}

void CChildDlgActiveCalls::AddCall(int32_t nId) {
  if (!m_pList) return;
  m_pList->AddCall(nId);
  UpdateCall(nId);
}

void CChildDlgActiveCalls::RemoveCall(int32_t nId) {
  if (m_pList) m_pList->RemoveCall(nId);
}

void CChildDlgActiveCalls::UpdateCall(int32_t nId) {
  if (!m_pList || !::IsWindow(m_pList->m_hWnd)) return;
  int32_t nGroupId = -1;
  if (m_kernel.GetCallGroupId(nId, nGroupId) && nGroupId >= 0) nId = nGroupId;
  CActiveCallListCtrl::TCall* pRow = m_pList->FindCall(nId);
  if (!pRow) return;

  if (m_kernel.GetObjectKind(nId) == kClick2CallKind) {
    CString strA, strB;
    m_kernel.GetClick2CallNumbers(nId, strA, strB);
    m_pList->SetTitle(pRow, FormatResourceString(kPhoneToPhoneTitle, strA.GetString(), strB.GetString()));
    m_pList->SetState(pRow, m_kernel.GetStateText(nId));
    m_pList->SetDuration(pRow, m_kernel.GetDurationText(nId));
    m_pList->SetCharge(pRow, m_kernel.GetChargeText(nId));
    m_pList->SetTime(pRow, m_kernel.GetTimeText(nId));
    return;
  }

  CString strUserName;
  CString strContactName;
  const bool bUser = m_kernel.GetPeerUserName(nId, strUserName) && !strUserName.IsEmpty();
  if (bUser) {
    if (strUserName.CompareNoCase("echo123") == 0)
      strContactName = strUserName;
    else if (m_calls.fnContactNameOfUser)
      strContactName = m_calls.fnContactNameOfUser(strUserName);
    CGdiImage picture;
    if (m_calls.fnLoadDisplayPicture && m_calls.fnLoadDisplayPicture(strUserName, picture))
      m_pList->SetPicture(pRow, picture);
  }
  CString strNumber, strCallName;
  m_kernel.GetCallNumberAndName(nId, strNumber, strCallName);
  CString strTitle;
  if (!strNumber.IsEmpty() && !strContactName.IsEmpty())
    strTitle = strContactName + " (" + strNumber + ")";
  else if (!strNumber.IsEmpty() && !strCallName.IsEmpty())
    strTitle = strCallName + " (" + strNumber + ")";
  else if (!strNumber.IsEmpty())
    strTitle = strNumber;
  else
    strTitle = !strContactName.IsEmpty() ? strContactName : strCallName;
  m_pList->SetTitle(pRow, strTitle);
  m_pList->SetState(pRow, m_kernel.GetStateText(nId));
  m_pList->SetDuration(pRow, m_kernel.GetDurationText(nId));
  m_pList->SetTime(pRow, m_kernel.GetTimeText(nId));
  m_pList->SetCharge(pRow, m_kernel.GetChargeText(nId));
  m_pList->SetHold(pRow, m_kernel.IsCallOnHold(nId));
  const CString strComparison = m_kernel.GetComparisonText(nId);
  if (!strComparison.IsEmpty())
    m_pList->SetNote(pRow, strComparison + " (<a href=" + DisclaimerUrl() + ">Disclaimer</a>)");
}

// The operator's disclaimer page for the account, in the user's language;
// the user name goes percent-encoded into the address.
CString CChildDlgActiveCalls::DisclaimerUrl() const {
  const CString strUser = m_calls.fnUserName ? m_calls.fnUserName() : CString();
  CString strEncoded;
  for (int i = 0; i < strUser.GetLength(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(strUser[i]);
    if (isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      strEncoded += char(ch);
    } else {
      CString strByte;
      strByte.Format("%%%02X", unsigned(ch));
      strEncoded += strByte;
    }
  }
  CString strUrl;
  strUrl.Format("%s/disclaimer/?username=%s&language=%d", GetWwwUrl().GetString(), strEncoded.GetString(),
                int(m_calls.fnLanguageId ? m_calls.fnLanguageId() : 0));
  return strUrl;
}

void CChildDlgActiveCalls::RefreshCallContacts() {
  if (!m_pList || !m_calls.fnPhoneContactNameOfNumber) return;
  for (int i = 0; i < m_pList->GetCount(); ++i) {
    const int32_t nId = m_pList->GetCallId(m_pList->GetRowAt(i));
    const int32_t nType = m_kernel.GetCallType(nId);
    if (nType != 1 && nType != 2) continue;
    CString strNumber, strName;
    m_kernel.GetCallNumberAndName(nId, strNumber, strName);
    if (!strName.IsEmpty()) continue;
    const CString strContact = m_calls.fnPhoneContactNameOfNumber(strNumber);
    if (!strContact.IsEmpty()) m_kernel.SetCallOtherPartyName(nId, strContact);
  }
}

int CChildDlgActiveCalls::GetCallCount() const { return m_pList ? m_pList->GetCount() : 0; }

int32_t CChildDlgActiveCalls::GetCallAt(int nIndex) const {
  if (!m_pList || nIndex < 0 || nIndex >= m_pList->GetCount()) return -1;
  return m_pList->GetCallId(m_pList->GetRowAt(nIndex));
}

int CChildDlgActiveCalls::GetSelectedCount() const { return m_pList ? m_pList->GetSelectedCount() : 0; }

int32_t CChildDlgActiveCalls::GetFirstSelectedCall() const {
  return m_pList ? m_pList->GetCallId(m_pList->GetFirstSelected()) : -1;
}

bool CChildDlgActiveCalls::IsCallSelectedAt(int nIndex) const {
  if (!m_pList || nIndex < 0 || nIndex >= m_pList->GetCount()) return false;
  return m_pList->IsRowSelected(m_pList->GetRowAt(nIndex));
}

bool CChildDlgActiveCalls::HasCall(int32_t nId) const { return m_pList && m_pList->FindCall(nId); }

bool CChildDlgActiveCalls::HasActiveCall() const { return GetActiveCallCount() > 0; }

bool CChildDlgActiveCalls::HasActiveSelectedCall() const {
  if (!m_pList) return false;
  for (auto* pRow = m_pList->GetFirstSelected(); pRow; pRow = m_pList->GetNextSelected(pRow))
    if (m_kernel.IsCallActive(pRow->nCallId)) return true;
  return false;
}

int CChildDlgActiveCalls::GetActiveCallCount() const {
  int nCount = 0;
  for (int i = 0; i < GetCallCount(); ++i)
    if (m_kernel.IsCallActive(GetCallAt(i))) ++nCount;
  return nCount;
}

bool CChildDlgActiveCalls::IsCallActiveAt(int nIndex) const {
  const int32_t nId = GetCallAt(nIndex);
  return nId >= 0 && m_kernel.IsCallActive(nId);
}

CString CChildDlgActiveCalls::GetCallDisplayNameAt(int nIndex) const {
  const int32_t nId = GetCallAt(nIndex);
  return nId >= 0 ? m_kernel.GetCallDisplayName(nId) : CString();
}

bool CChildDlgActiveCalls::IsRingingInbound(int32_t nId) const {
  int32_t nDirection = 0;
  return m_kernel.IsCallRinging(nId, nDirection) && nDirection == kInbound;
}

int32_t CChildDlgActiveCalls::GetCallToAnswer() const {
  if (GetSelectedCount() == 1 && IsRingingInbound(GetFirstSelectedCall())) return GetFirstSelectedCall();
  for (int i = 0; i < GetCallCount(); ++i)
    if (IsRingingInbound(GetCallAt(i))) return GetCallAt(i);
  return -1;
}

void CChildDlgActiveCalls::AnswerFirstRingingCall() {
  for (int i = 0; i < GetCallCount(); ++i) {
    if (IsRingingInbound(GetCallAt(i))) {
      if (m_calls.fnAnswerCall) m_calls.fnAnswerCall(GetCallAt(i));
      return;
    }
  }
}

void CChildDlgActiveCalls::ToggleHold(int32_t nId) {
  if (nId == -1) return;
  if (m_kernel.IsCallOnHold(nId)) {
    for (int i = 0; i < GetCallCount(); ++i) {
      if (m_kernel.IsCallSettingUp(GetCallAt(i))) {
        if (m_calls.fnShowMessage) m_calls.fnShowMessage(LoadResourceString(kCannotResume));
        return;
      }
    }
    // One call runs at a time: the others are held first.
    for (int i = 0; i < GetCallCount(); ++i)
      if (GetCallAt(i) != nId) m_kernel.HoldCall(GetCallAt(i), true);
    m_kernel.HoldCall(nId, false);
  } else if (!m_kernel.IsCallSettingUp(nId)) {
    m_kernel.HoldCall(nId, true);
  }
}

void CChildDlgActiveCalls::OnContextMenu(CWnd* pWnd, CPoint point) {
  if (GetSelectedCount() != 1) {
    if (m_calls.fnMainContextMenu) m_calls.fnMainContextMenu(this, point);
    return;
  }
  CPagePopupMenu menu(kActiveCallsPopup);
  if (!menu) return;
  TrimRowMenu(menu, GetFirstSelectedCall());
  (void)pWnd;
  menu.Track(m_hWnd, point);
}

void CChildDlgActiveCalls::TrimRowMenu(CPagePopupMenu& menu, int32_t nId) const {
  int32_t nDirection = 0;
  if (!m_kernel.IsCallRinging(nId, nDirection) || nDirection == kOutbound) menu.Remove(kAnswerCommand);
  if (m_kernel.IsCallEstablished(nId))
    menu.Check(kHoldCommand, m_kernel.IsCallOnHold(nId));
  else
    menu.Remove(kHoldCommand);
  menu.Remove(m_kernel.IsCallInConference(nId) ? kAddToConferenceCommand : kRemoveFromConferenceCommand);
}

void CChildDlgActiveCalls::OnAnswerCall() {
  if (m_calls.fnAnswerCall) m_calls.fnAnswerCall(GetFirstSelectedCall());
}

void CChildDlgActiveCalls::OnEndCall() {
  if (!m_pList) return;
  for (auto* pRow = m_pList->GetFirstSelected(); pRow; pRow = m_pList->GetNextSelected(pRow))
    m_kernel.HangupCall(pRow->nCallId, "Call ended through popup in activecalls window", 1, 8000);
}

void CChildDlgActiveCalls::OnHoldCall() { ToggleHold(GetFirstSelectedCall()); }

void CChildDlgActiveCalls::OnAddToConference() {
  if (!m_pList) return;
  const int32_t nConnected = m_kernel.GetConnectedCallId();
  if (nConnected != -1) m_kernel.AddToConference(nConnected);
  for (auto* pRow = m_pList->GetFirstSelected(); pRow; pRow = m_pList->GetNextSelected(pRow))
    if (pRow->nCallId != nConnected) m_kernel.AddToConference(pRow->nCallId);
}

void CChildDlgActiveCalls::OnRemoveFromConference() {
  if (!m_pList) return;
  for (auto* pRow = m_pList->GetFirstSelected(); pRow; pRow = m_pList->GetNextSelected(pRow))
    m_kernel.RemoveFromConference(pRow->nCallId);
}

void CChildDlgActiveCalls::OnListDblClk(NMHDR*, LRESULT* pResult) {
  ToggleHold(GetFirstSelectedCall());
  if (pResult) *pResult = 0;
}

void CChildDlgActiveCalls::OnTimer(UINT_PTR nIdEvent) {
  if (nIdEvent == kLevelTimer && m_pSpeakerLevel && ::IsWindow(m_pSpeakerLevel->m_hWnd) &&
      m_pSpeakerLevel->IsWindowVisible()) {
    double dSpeaker = kLevelFloorDb;
    double dMic = kLevelFloorDb;
    const int32_t nConnected = m_kernel.GetConnectedCallId();
    float afLevels[4] = {};
    if (nConnected != -1 && m_kernel.IsCallActive(nConnected) && m_kernel.GetCallLevels(nConnected, afLevels)) {
      dSpeaker = std::trunc(afLevels[3]);
      dMic = std::trunc(afLevels[1]);
    }
    m_pSpeakerLevel->SetPos(dSpeaker);
    if (m_pMicLevel) m_pMicLevel->SetPos(dMic);
  }
  CPageBase::OnTimer(nIdEvent);
}

void CChildDlgActiveCalls::Volume(CWnd* pScrollBar) {
  CWnd* pSlider = GetSkinWindow("ActiveCalls.Volume");
  if (pSlider && pScrollBar && pScrollBar->m_hWnd == pSlider->m_hWnd && m_calls.fnVolumeSlider)
    m_calls.fnVolumeSlider(pSlider);
}

void CChildDlgActiveCalls::OnHScroll(UINT nCode, UINT nPos, CWnd* pScrollBar) {
  Volume(pScrollBar);
  CPageBase::OnHScroll(nCode, nPos, pScrollBar);
}

void CChildDlgActiveCalls::OnVScroll(UINT nCode, UINT nPos, CWnd* pScrollBar) {
  Volume(pScrollBar);
  CPageBase::OnVScroll(nCode, nPos, pScrollBar);
}

LRESULT CChildDlgActiveCalls::OnOpenDisclaimer(WPARAM, LPARAM) {
  OpenUrlWithLanguage(DisclaimerUrl());
  return 0;
}
