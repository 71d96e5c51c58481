/*
 * Runs one test call through the host and mirrors its course in a status text and a single button
 * that starts or stops it. OnMakeCall passes this window to the host, and from then on WM_APP
 * messages, with a code and a call id, drive the state in OnCallMessage. m_bConnected decides what
 * the button does; m_bWorking is what IsBusy reports, and it lasts until the release message.
 */
#include "options/test_call_page.h"

#include "options/optionsres.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// The call's notification codes the page reacts to.
enum ECallCode : int32_t {
  eAudioStarted = 0,
  eAudioStopped = 1,
  eConnecting = 4,
  eEnded = 5,
  eReleased = 6,
  eConnected = 7,
  eRingingStarted = 12,
  eRingingStopped = 13,
  eOnHold = 15,
  eHeldByPeer = 23,
};

void SetPriority(DWORD dwClass) {
  if (::GetPriorityClass(::GetCurrentProcess()) != dwClass) ::SetPriorityClass(::GetCurrentProcess(), dwClass);
}

}  // namespace

BEGIN_MESSAGE_MAP(CTestCallDlg, CChildDialog)
  ON_BN_CLICKED(IDC_TEST_CALL_BUTTON, OnMakeCall)
  ON_MESSAGE(WM_APP, OnCallMessage)
END_MESSAGE_MAP()

CTestCallDlg::CTestCallDlg() : CChildDialog(IDD_TEST_CALL) {}

// The host must still exist here if a call id is held, because HangUp calls it.
CTestCallDlg::~CTestCallDlg() { HangUp(); }

BOOL CTestCallDlg::OnInitDialog() {
  CChildDialog::OnInitDialog();
  TranslateWindow(this, false);
  return TRUE;
}

void CTestCallDlg::SetStatus(const CString& strText) {
  if (m_hWnd) SetDlgItemText(IDC_TEST_CALL_STATUS, strText);
}

void CTestCallDlg::SetStatus(UINT nText) { SetStatus(LoadResourceString(nText)); }

void CTestCallDlg::EnableButton(bool bEnable) {
  if (CWnd* pButton = m_hWnd ? GetDlgItem(IDC_TEST_CALL_BUTTON) : nullptr) pButton->EnableWindow(bEnable);
}

// Forgets the id even if the call is no longer active, so leaving, aborting and destroying the
// page may each call this in turn. The two state flags are left alone; the release message clears
// them.
void CTestCallDlg::HangUp() {
  if (m_pHost && m_nCallId >= 0 && m_pHost->IsCallActive(m_nCallId))
    m_pHost->HangUpCall(m_nCallId, LoadResourceString(IDS_TEST_CALL_ENDED_BY_USER));
  m_nCallId = -1;
}

void CTestCallDlg::OnMakeCall() {
  if (!m_pHost) return;
  if (!m_pHost->IsLoggedOn()) {
    ::MessageBoxA(m_hWnd, LoadResourceString(IDS_NOT_LOGGED_ON), "", MB_ICONINFORMATION);
    return;
  }
  // The button stays disabled until there is an outcome. The failure paths below enable it again;
  // otherwise the connected, ended or released message does.
  EnableButton(false);
  if (m_bConnected) {
    HangUp();
    return;
  }
  SetStatus(IDS_TEST_CALL_STARTING);
  m_pHost->StopWanTest();
  // Indexed by the EOtherCall value, so the order of the texts must follow that enum.
  static const UINT kOtherCallTexts[] = {0, IDS_TEST_CALL_BEING_CALLED, IDS_TEST_CALL_ALREADY_CALLING,
                                         IDS_TEST_CALL_ONE_SETUP, IDS_TEST_CALL_OTHER_CALL};
  const ITestCallHost::EOtherCall eOther = m_pHost->GetOtherCall();
  if (eOther != ITestCallHost::eNoOtherCall) {
    SetStatus(kOtherCallTexts[eOther]);
    EnableButton(true);
    return;
  }
  CString strError;
  const int32_t nCallId = m_pHost->StartUserCall(kEchoUser, m_hWnd, strError);
  if (nCallId < 0) {
    CString strText;
    strText.Format(LoadResourceString(IDS_TEST_CALL_START_FAILED), strError.GetString());
    SetStatus(strText);
    EnableButton(true);
    return;
  }
  // Set only after a successful start, so a refused call does not leave the page busy.
  m_bWorking = true;
  m_nCallId = nCallId;
  m_pHost->PlayDialTone();
}

LRESULT CTestCallDlg::OnCallMessage(WPARAM wParam, LPARAM lParam) {
  const int32_t nCode = int32_t(wParam);
  const int32_t nCallId = int32_t(lParam);
  switch (nCode) {
    case eAudioStarted:
      SetPriority(HIGH_PRIORITY_CLASS);
      break;
    case eAudioStopped:
      SetPriority(NORMAL_PRIORITY_CLASS);
      break;
    case eConnecting:
      SetStatus(IDS_TEST_CALL_CONNECTING);
      break;
    case eEnded:
      SetStatus(IDS_TEST_CALL_ENDED);
      EnableButton(true);
      break;
    case eReleased:
      // The release is the end of the call's life: the host lets go of it, the flags are reset and
      // the button offers a new call. The priority is lowered here as well, in case no
      // audio-stopped message came first.
      if (m_pHost) m_pHost->ReleaseCall(nCallId);
      SetPriority(NORMAL_PRIORITY_CLASS);
      m_bWorking = false;
      m_bConnected = false;
      SetStatus(IDS_TEST_CALL_ENDED);
      SetDlgItemText(IDC_TEST_CALL_BUTTON, LoadResourceString(IDS_TEST_CALL_MAKE));
      EnableButton(true);
      break;
    case eConnected:
      SetStatus(IDS_TEST_CALL_CONNECTED);
      m_bConnected = true;
      SetDlgItemText(IDC_TEST_CALL_BUTTON, LoadResourceString(IDS_TEST_CALL_STOP));
      EnableButton(true);
      break;
    case eRingingStarted:
      if (m_pHost && m_pHost->IsInCallGroup(nCallId)) m_pHost->PlayRingBack(true);
      break;
    case eRingingStopped:
      // The tone goes on while the host still reports outbound ringing for the call's group.
      if (m_pHost && !m_pHost->IsGroupRingingOutbound(nCallId)) m_pHost->PlayRingBack(false);
      break;
    case eOnHold:
      SetStatus(IDS_TEST_CALL_ON_HOLD);
      break;
    case eHeldByPeer:
      SetStatus(IDS_TEST_CALL_HELD_BY_PEER);
      break;
    default:
      break;
  }
  // Runs last and for each code, even those the switch ignores, so a message's payload is handed
  // back whatever happened above.
  if (m_pHost) m_pHost->FreeCallPayload(nCode, lParam);
  return 0;
}
