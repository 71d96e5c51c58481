// The account's dialogs as the main window opens them: the logon dialog at
// start and after a refused logon, the reconnect countdown and the live
// update, through the ports the program hands over.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/diagnostics_port.h"
#include "mainwnd/ports/getting_started_port.h"
#include "mainwnd/ports/live_update_port.h"
#include "mainwnd/ports/logon_dialog_port.h"
#include "mainwnd/ports/relogon_dialog_port.h"
#include "shell/applog.h"

namespace {

// The window's record of the kernel's logon events, which it keeps while
// the wizard runs.
class CWizardLogonWatch final : public IWizardLogonWatch {
 public:
  explicit CWizardLogonWatch(TAccountState& account) : m_account(account) {}
  void MarkLogonUnderWay() override { m_account.nWizardLogonResult = eLogonUnderWay; }
  int32_t GetLogonEvent(CString& strText, CString& strCaption, uint32_t& nStyle) override {
    strText = m_account.strWizardLogonError;
    strCaption = m_account.strWizardLogonErrorCaption;
    nStyle = m_account.nWizardLogonErrorIcon;
    return m_account.nWizardLogonResult;
  }

 private:
  TAccountState& m_account;
};

}  // namespace

// Asked for at start without a stored account or password, or with Shift
// held: the dialog gets a task-bar button of its own, since the window may
// be hidden. Its OK has already handed the logon to the kernel. Without
// any account the getting-started wizard opens instead.
LRESULT CPhonaroDlg::OnStartLogon(WPARAM, LPARAM) {
  if (!m_pKernel || !m_pKernel->IsInitialised() || m_pKernel->IsLoggedOn()) return 0;
  if (m_settings.m_strUserName.IsEmpty() && m_services.pGettingStarted) {
    RunGettingStarted(true);
    return 0;
  }
  if (!m_services.pLogonDialog) return 0;
  CString strUserName = m_settings.m_strUserName;
  CString strPassword = GetAccountPassword();
  if (RunLogonDialogAndKeep(ILogonDialogPort::eExistingAccount, true, strUserName, strPassword)) SaveSettings();
  return 0;
}

bool CPhonaroDlg::RunLogonDialogAndKeep(ILogonDialogPort::EPage ePage, bool bOwnTaskbarButton, CString& strUserName,
                                        CString& strPassword) {
  if (!m_services.pLogonDialog ||
      !m_services.pLogonDialog->RunLogonDialog(m_hWnd, ePage, bOwnTaskbarButton, strUserName, strPassword)) {
    WipeText(strPassword);
    return false;
  }
  m_settings.m_strUserName = strUserName;
  SetAccountPassword(strPassword);
  return true;
}

bool CMainWndCallParts::RunLogonDialog(CString& strUserName, CString& strPassword) {
  ILogonDialogPort* pDialog = m_window.m_services.pLogonDialog;
  if (!pDialog) return false;
  return pDialog->RunLogonDialog(m_window.m_hWnd, ILogonDialogPort::eExistingAccount, false, strUserName,
                                 strPassword);
}

bool CMainWndCallParts::IsRelogonDialogOpen() {
  IRelogonDialogPort* pDialog = m_window.m_services.pRelogonDialog;
  return pDialog && pDialog->IsRelogonDialogOpen();
}

void CMainWndCallParts::SetRelogonCountdown(uint32_t nDelayMs, int32_t nAttempts) {
  if (IRelogonDialogPort* pDialog = m_window.m_services.pRelogonDialog)
    pDialog->SetRelogonCountdown(nDelayMs, nAttempts);
}

void CMainWndCallParts::RunRelogonDialog(uint32_t nDelayMs, int32_t nAttempts) {
  if (IRelogonDialogPort* pDialog = m_window.m_services.pRelogonDialog)
    pDialog->RunRelogonDialog(m_window.m_hWnd, nDelayMs, nAttempts);
}

void CMainWndCallParts::EndRelogonDialog() {
  if (IRelogonDialogPort* pDialog = m_window.m_services.pRelogonDialog) pDialog->EndRelogonDialog();
}

// The Update button: the live update runs, and when what it installed
// needs a new start the program restarts.
void CPhonaroDlg::OnLiveUpdate() {
  if (!m_services.pLiveUpdate) return;
  bool bRestartNeeded = false;
  if (m_services.pLiveUpdate->RunLiveUpdate(m_hWnd, 2, m_settings.m_strUserName, bRestartNeeded) && bRestartNeeded)
    OnRestart();
}

// While the wizard runs the window records the kernel's logon events for
// it instead of showing a refusal itself.
void CPhonaroDlg::RunGettingStarted(bool bFirstRun) {
  if (!m_services.pGettingStarted || !m_pCallParts) return;
  const TMainSettings& settings = m_settings;
  if (settings.m_strInputDevice.IsEmpty() || settings.m_strOutputDevice.IsEmpty() ||
      settings.m_strRingDevice.IsEmpty())
    LoadSettings();
  TAccountState& account = m_pCallParts->Account();
  CWizardLogonWatch watch(account);
  TGettingStartedHost host;
  host.pDiagnostics = &Diagnostics();
  host.pTestCalls = &TestCallHost();
  host.pLogonWatch = &watch;
  account.nWizardLogonResult = 0;
  account.bWizardRunning = true;
  m_services.pGettingStarted->RunGettingStarted(m_hWnd, bFirstRun, host);
  account.bWizardRunning = false;
  SaveSettings();
}
