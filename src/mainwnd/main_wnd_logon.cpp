// Logging on and off from the window: the Logon and Logoff commands, which
// the status commands and the desktop API reach, and the Online status
// command.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/ports/logon_dialog_port.h"
#include "mainwndres.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "version.h"

// With a stored user name and password the logon starts at once; otherwise
// the logon dialog asks for them first and, on OK, has already handed the
// logon to the kernel.
void CPhonaroDlg::OnLogon() {
  CString strPassword = GetAccountPassword();
  if (m_settings.m_strUserName.IsEmpty() || strPassword.IsEmpty()) {
    WipeText(strPassword);
    if (!m_services.pLogonDialog) {
      LogLine("Logon: no user name or password, and no logon dialog");
      return;
    }
    CString strUserName = m_settings.m_strUserName;
    if (!RunLogonDialogAndKeep(ILogonDialogPort::eExistingAccount, false, strUserName, strPassword)) return;
    SaveSettings();
    SetSmsFreeTrialMode(true);
    return;
  }
  SetSmsFreeTrialMode(true);
  if (m_pKernel) m_pKernel->Logon(m_settings.m_strUserName, strPassword);
  WipeText(strPassword);
}

void CPhonaroDlg::OnLogoff() {
  if (m_pKernel && m_pKernel->GetEstablishedCallCount() > 0) {
    const CString strText = FormatResourceString(IDS_LOGOFF_CALLS_IN_PROGRESS, int(m_pKernel->GetActiveCalls()));
    if (MessageBoxA(m_hWnd, strText, PHONARO_PRODUCT_NAME, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    LogLine("OnMainpopupLogoff");
  }
  // Without automatic logon the next logon asks for the password again.
  uint32_t nAutoLogon = 0;
  if (!m_services.pProfile->ReadNumber("Accounts", "AutoLogon", nAutoLogon) || nAutoLogon == 0) FreeAccountPassword();
  if (!m_pKernel) return;
  TCodeText reason;
  reason.nCode = 1;
  reason.strText = "Manual logoff from the popupmenu";
  m_pKernel->Logoff(reason);
}

// Online while logged off logs on; while logged on it is the status.
void CPhonaroDlg::OnStatusOnline() {
  if (m_pKernel && m_pKernel->IsLoggedOn()) {
    m_pKernel->SetUserStatus(eStatusOnline);
    return;
  }
  OnLogon();
}
