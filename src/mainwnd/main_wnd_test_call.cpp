/*
 * Lets the echo test call page place and follow a call through the main window without knowing the
 * kernel. Most requests fetch the kernel from the window when they are made, and answer false or
 * do nothing while there is none. Starting a call goes through the window's call parts, which
 * build it, start it and leave it to the kernel; from then on the page refers to it by its id
 * alone. Sounds use the same call parts, and the host itself holds only a reference to the window.
 */
#include "mainwnd/main_wnd_test_call.h"

#include <memory>

#include "calls/call.h"
#include "calls/call_payloads.h"
#include "kernel/kernel.h"
#include "mainwnd/connection_view.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_wan_test.h"
#include "pages/main_window_pages.h"

namespace {

// The kernel's directions of a call being set up.
enum : int32_t { eDirectionInbound = 1, eDirectionOutbound = 2 };
// The end cause of a call the user ended, and where it was ended.
constexpr int32_t kEndCauseUser = 1;
constexpr int32_t kEndLocationUser = 0;

}  // namespace

bool CWindowTestCallHost::IsLoggedOn() {
  CKernel* pKernel = m_window.GetKernel();
  return pKernel && pKernel->IsLoggedOn();
}

// Judges by the first row of the active-calls page only. Without a kernel or pages there is no
// other call; a first call that is no longer being set up counts as in progress, whatever its
// direction.
ITestCallHost::EOtherCall CWindowTestCallHost::GetOtherCall() {
  CKernel* pKernel = m_window.GetKernel();
  CMainWindowPages* pPages = m_window.m_pPages.get();
  if (!pKernel || !pPages || pPages->ActiveCalls().GetCallCount() == 0) return eNoOtherCall;
  const int32_t nCallId = pPages->ActiveCalls().GetCallAt(0);
  int32_t nDirection = 0;
  if (!pKernel->IsCallSettingUp(nCallId, nDirection)) return eCallInProgress;
  if (nDirection == eDirectionInbound) return eInboundSetup;
  if (nDirection == eDirectionOutbound) return eOutboundSetup;
  return eOtherSetup;
}

void CWindowTestCallHost::StopWanTest() { m_window.WanRoute().Stop(); }

// Returns the new call's id, or -1 with the reason in strError. Only a call that really started is
// counted in the usage figures.
int32_t CWindowTestCallHost::StartUserCall(const CString& strUser, HWND hNotify, CString& strError) {
  if (!m_window.m_pCallParts) {
    strError = "No kernel";
    return -1;
  }
  int32_t nCallId = -1;
  if (!m_window.m_pCallParts->StartTestCall(strUser, hNotify, WM_APP, nCallId, strError)) return -1;
  m_window.m_pCallParts->CountUsage("StartP2P");
  return nCallId;
}

bool CWindowTestCallHost::IsCallActive(int32_t nCallId) {
  CKernel* pKernel = m_window.GetKernel();
  return pKernel && pKernel->IsCallActive(nCallId);
}

void CWindowTestCallHost::HangUpCall(int32_t nCallId, const CString& strReason) {
  if (CKernel* pKernel = m_window.GetKernel()) pKernel->HangupCall(nCallId, strReason, kEndCauseUser, kEndLocationUser);
}

void CWindowTestCallHost::ReleaseCall(int32_t nCallId) {
  int32_t nGroupId = 0;
  // The group id is an output the kernel's method asks for; the page has no use for it.
  if (CKernel* pKernel = m_window.GetKernel()) pKernel->ReleaseCall(nCallId, nGroupId);
}

void CWindowTestCallHost::FreeCallPayload(int32_t nCode, LPARAM lParam) { DeleteCallPayload(nCode, lParam); }

bool CWindowTestCallHost::IsInCallGroup(int32_t nCallId) {
  int32_t nGroupId = 0;
  CKernel* pKernel = m_window.GetKernel();
  return pKernel && pKernel->GetCallGroupId(nCallId, nGroupId);
}

bool CWindowTestCallHost::IsGroupRingingOutbound(int32_t nCallId) {
  int32_t nDirection = 0;
  CKernel* pKernel = m_window.GetKernel();
  // The direction is read only after IsCallRinging has succeeded, as it is filled in by that call.
  return pKernel && pKernel->IsCallRinging(nCallId, nDirection) && nDirection == eDirectionOutbound;
}

void CWindowTestCallHost::PlayDialTone() {
  if (m_window.m_pCallParts) m_window.m_pCallParts->Tones().PlayDialTones();
}

void CWindowTestCallHost::PlayRingBack(bool bOn) {
  if (m_window.m_pCallParts) m_window.m_pCallParts->Tones().PlayRingBack(bOn);
}

ITestCallHost& CPhonaroDlg::TestCallHost() {
  // Made on first use and kept by the window, so every later request gets the same host.
  if (!m_pTestCallHost) m_pTestCallHost = std::make_unique<CWindowTestCallHost>(*this);
  return *m_pTestCallHost;
}

// The test call is a direct call of the account to the service's user, with
// the page as its notification window.
bool CMainWndCallParts::StartTestCall(const CString& strUser, HWND hNotify, UINT nMessage, int32_t& nCallId,
                                      CString& strError) {
  if (!m_pCallKernel) {
    strError = "No kernel";
    return false;
  }
  const TMainSettings& settings = m_window.Settings();
  auto pCall = std::make_unique<CCall>(nullptr, m_account.strUserName, hNotify, nMessage, m_pCallKernel, false,
                                       settings.m_strOutputDevice, settings.m_strInputDevice, true, 0, 0);
  // The user's caller ID goes with it when the operator allows one.
  if (!pCall->StartOutboundP2PCall(int32_t(GetLanguageId()), strUser, 0, false, nCallId, GetAllowedCallerId(), nullptr,
                                   1, true)) {
    // The call is still owned here and is destroyed on return, so its end cause has to be copied
    // out first.
    strError = pCall->GetEndCauseText();
    return false;
  }
  // The kernel's table of calls owns it now.
  pCall.release();
  return true;
}
