// The main window's hand-overs to the application shell: the About command
// runs the about box; the initialisation starts the background update
// check (its finding comes back as the update notice) and adds the
// firewall exception; the window's end stops the check.
#include "mainwnd/main_wnd.h"
#include "mainwnd/ports/main_window_messages.h"
#include "shell/applog.h"

void CPhonaroDlg::OnAbout() {
  if (m_services.pShell) m_services.pShell->ShowAbout(GetSafeHwnd());
}

void CPhonaroDlg::StartShellServices() {
  if (!m_services.pShell) return;
  m_services.pShell->StartUpdateCheck(GetSafeHwnd(), MainWindowMessages::kUpdateAvailable);
  LogLine("Adjusting firewall settings");
  m_services.pShell->AddFirewallException();
  LogLine("Finished adjusting firewall settings");
}

void CPhonaroDlg::StopShellServices() {
  if (m_services.pShell) m_services.pShell->StopUpdateCheck();
}
