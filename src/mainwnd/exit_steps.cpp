/*
 * Carries out each exit step on the main window, its kernel and its helper parts, and runs the
 * thread that ends the process when time is up. The methods keep no state or order of their own;
 * the caller's sequence decides when each one runs. Logoff only starts what IsOffline later
 * reports as finished, so the two belong together. The watchdog runs apart from the UI thread and
 * touches neither window nor kernel, only the log.
 */
#include "mainwnd/exit_steps.h"

#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_api.h"
#include "mainwnd/main_wnd_diagnostics.h"
#include "mainwnd/main_wnd_wan_test.h"
#include "mainwndres.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "ui/extmsgbox.h"

bool CMainExitSteps::ConfirmExit() {
  CString strText;
  if (m_window.m_pKernel && m_window.m_pKernel->GetEstablishedCallCount() > 0)
    strText = FormatResourceString(IDS_EXIT_CALLS_IN_PROGRESS, int(m_window.m_pKernel->GetActiveCalls()));
  strText += LoadResourceString(IDS_EXIT_QUESTION);
  const int nResult = ExtendedMessageBox(nullptr, "Exit", strText, "Exit application",
                                         MB_OKCANCEL | MB_ICONQUESTION | eMsgBoxDontAskAgain);
  // IDOK is 1 and IDCANCEL is 2, so bit 0 alone tells them apart: 1 & 1 is 1, 2 & 1 is 0. Higher
  // bits in the result do not change the answer.
  return (nResult & 1) != 0;
}

void CMainExitSteps::CountStop(bool bManual) {
  if (m_window.m_services.pSystem) m_window.m_services.pSystem->CountUsage(bManual ? "ManStops" : "AutoStops");
}

void CMainExitSteps::StartWatchdog(uint32_t nMilliseconds) {
  if (m_window.m_services.pSystem) m_window.m_services.pSystem->StartExitWatchdog(nMilliseconds);
}

void CMainExitSteps::LogStep(int32_t nStep) { LogLine("ExitApplication step %d", int(nStep)); }

void CMainExitSteps::DisableUserInterface() {
  m_window.SetMenu(nullptr);
  m_window.EnterOfflineMode();
  m_window.ShowPage(ePageNone);
}

// The WAN quality test stops and its thread ends before the kernel goes.
// The contacts module's steps are in main_wnd_outlook.cpp.
void CMainExitSteps::StopWanTest() {
  if (m_window.m_pWanTest) m_window.m_pWanTest->Route().End();
}

void CMainExitSteps::Logoff(int32_t nReason, const CString& strText) {
  if (!m_window.m_pKernel) return;
  TCodeText reason;
  reason.nCode = nReason;
  reason.strText = strText;
  m_window.m_pKernel->Logoff(reason);
}

bool CMainExitSteps::IsOffline() {
  // A missing kernel counts as offline, to match Logoff, which does nothing without one; otherwise
  // the wait for the logoff would never end.
  return !m_window.m_pKernel || m_window.m_pKernel->GetState() == eStateNull;
}

// The user's settings stay as the kernel keeps them; the password held in
// memory is wiped, and the desktop API's server stops here, before the
// kernel goes.
void CMainExitSteps::SaveAndResetUserSettings() {
  m_window.FreeAccountPassword();
  if (m_window.m_pApiParts) m_window.m_pApiParts->Stop();
  m_window.m_bVoipApiEnabled = false;
}

void CMainExitSteps::ShutdownEngines(int32_t nReason, const CString& strText) {
  if (m_window.m_pKernel) {
    TCodeText reason;
    reason.nCode = nReason;
    reason.strText = strText;
    m_window.m_pKernel->Shutdown(reason);
  }
  if (m_window.m_pDiagnostics) m_window.m_pDiagnostics->StopSocketEngine();
}

void CMainExitSteps::CloseWindows() {
  m_window.SaveWindowPosition();
  m_window.RemoveTrayIcon();
  // EndDialog and PostQuitMessage only mark the loops to end and return at once, so the windows
  // below are still destroyed within this call.
  m_window.EndDialog(1);
  PostQuitMessage(0);
  m_window.DestroyDashboard();
  if (m_window.GetSafeHwnd()) m_window.GetStatusBar().DestroyWindow();
  if (m_window.GetSafeHwnd()) m_window.DestroyWindow();
}

void CMainExitSteps::Repaint() {
  // This also runs after the step that destroyed the window, when there is no handle left to
  // repaint.
  if (m_window.GetSafeHwnd()) m_window.Invalidate();
}

void CMainExitSteps::SetTimer(uint32_t nId, uint32_t nMilliseconds) { m_window.SetTimer(nId, nMilliseconds); }

void CMainExitSteps::KillTimer(uint32_t nId) { m_window.KillTimer(nId); }

namespace {

DWORD WINAPI ExitWatchdogThread(LPVOID pParameter) {
  // The wait travels in the pointer value itself (15000 arrives as the address 15000), so there is
  // no memory to free or to keep alive for the thread.
  Sleep(DWORD(reinterpret_cast<uintptr_t>(pParameter)));
  LogLine("ExitApplication watchdog: the exit did not finish in time");
  // The log writer gets a moment to write what it holds.
  for (int i = 0; i < 200 && GetQueuedLogLines(false) + GetQueuedLogLines(true) > 0; ++i) Sleep(10);
  // The wait above ends after 200 rounds of 10 ms, about two seconds, even if the log never
  // drains. TerminateProcess then runs no static destructors and no DLL detach code, so a hung
  // thread cannot hold it up there.
  TerminateProcess(GetCurrentProcess(), kExitWatchdogCode);
  return 0;
}

}  // namespace

void StartExitWatchdogThread(uint32_t nMilliseconds) {
  HANDLE hThread = CreateThread(nullptr, 0, ExitWatchdogThread, reinterpret_cast<LPVOID>(uintptr_t(nMilliseconds)), 0, nullptr);
  // Closing the handle does not stop the thread. Nothing here can cancel it; an exit that finishes
  // in time ends it along with the process.
  if (hThread) CloseHandle(hThread);
}
