// The network headers go before windows.h.
#include "options/net_adapters.h"

#include "mainwnd/main_wnd_wan_test.h"

#include "base/identity.h"
#include "base/usersettings.h"
#include "kernel/kernel.h"
#include "mainwnd/connection_view.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_diagnostics.h"
#include "mainwnd/ports/main_window_messages.h"
#include "options/wan_testing.h"

// The order of the members matters here: the test takes a raw pointer to the socket and the route
// a raw pointer to the test. Socket, test and route are therefore built in that order and
// destroyed in the reverse one.
CMainWndWanTest::CMainWndWanTest(CPhonaroDlg& window)
    : m_window(window),
      m_hWnd(window.GetSafeHwnd()),
      m_pUdp(std::make_unique<CWanUdpSocket>()),
      m_pTest(std::make_unique<CWanTesting>(std::make_shared<CWanDns>(GetOperatorDnsServer()), m_pUdp.get(),
                                            GetWanConfigName())),
      m_route(*this, m_pTest.get()) {
  // The route starts only in the body, when the socket and the test it works with exist.
  m_route.Start(nullptr);
}

// The body runs before any member is destroyed, so the route shuts down while the test and its
// socket are still there.
CMainWndWanTest::~CMainWndWanTest() { m_route.Shutdown(); }

bool CMainWndWanTest::IsLoggedOn() {
  CKernel* pKernel = m_window.GetKernel();
  return pKernel && pKernel->IsLoggedOn();
}

bool CMainWndWanTest::IsWanTestingEnabled() {
  return m_window.m_pCallParts && m_window.m_pCallParts->WebConfig().abFlags[eCfgWanTestingEnabled];
}

void CMainWndWanTest::KillWanTestTimer() { m_window.KillTimer(kTimerWanTestStart); }

// Gives -1 when there is no kernel, no user name or no loadable settings.
int32_t CMainWndWanTest::GetStoredWanRoute() {
  CKernel* pKernel = m_window.GetKernel();
  if (!pKernel || pKernel->GetUserName().IsEmpty()) return -1;
  CUserSettings settings(pKernel->GetLock());
  return settings.Load(pKernel->GetUserName()) ? settings.GetCashedBestWanNumber() : -1;
}

void CMainWndWanTest::StoreWanRoute(int32_t nWan) {
  CKernel* pKernel = m_window.GetKernel();
  if (!pKernel || pKernel->GetUserName().IsEmpty()) return;
  // The settings take the kernel's lock, as the kernel's own readers do.
  CUserSettings settings(pKernel->GetLock());
  // If the load fails nothing is written, so a failed read can't end in a save.
  if (!settings.Load(pKernel->GetUserName())) return;
  settings.SetCashedBestWanNumber(nWan);
  settings.Save();
}

// Uses the handle stored by the constructor, so the test's thread needn't touch the window object.
// A result of -1 survives the trip through WPARAM, as OnWanTestFinished casts it back to int32_t.
void CMainWndWanTest::PostTestFinished(int32_t nWan) {
  ::PostMessage(m_hWnd, MainWindowMessages::kWanTestFinished, WPARAM(nWan), 0);
}

CWanRoute& CPhonaroDlg::WanRoute() {
  if (!m_pWanTest) m_pWanTest = std::make_unique<CMainWndWanTest>(*this);
  return m_pWanTest->Route();
}

LRESULT CPhonaroDlg::OnWanTestFinished(WPARAM wParam, LPARAM) {
  WanRoute().OnTestFinished(int32_t(wParam));
  return 0;
}

int32_t CMainWndCallParts::TakeBestWanRoute() { return m_window.WanRoute().TakeBestRoute(); }

void CMainWndCallParts::StartWanTest() { m_window.WanRoute().StartTest(); }

void CWindowDiagnostics::StartWanTest() { m_window.WanRoute().StartTest(); }

int32_t CWindowDiagnostics::GetBestWan() { return m_window.WanRoute().GetBestWan(); }
