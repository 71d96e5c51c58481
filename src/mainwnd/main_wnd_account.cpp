// The account's dialogs as the main window opens them: the logon dialog at
// start and after a refused logon, the reconnect countdown and the live
// update, through the ports the program hands over.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/live_update_port.h"
#include "mainwnd/ports/logon_dialog_port.h"
#include "mainwnd/ports/relogon_dialog_port.h"
#include "shell/applog.h"

// Asked for at start without a stored account or password, or with Shift
// held: the dialog gets a task-bar button of its own, since the window may
// be hidden. Its OK has already handed the logon to the kernel.
LRESULT CPhonaroDlg::OnStartLogon(WPARAM, LPARAM) {
  if (!m_services.pLogonDialog || !m_pKernel || !m_pKernel->IsInitialised() || m_pKernel->IsLoggedOn()) return 0;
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
