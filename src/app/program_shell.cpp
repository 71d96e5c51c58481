#include <winsock2.h>

#include "app/program_shell.h"

#include "app/about_dlg.h"
#include "app/firewall_control.h"
#include "kernel/kernel.h"

void CProgramShell::ShowAbout(void* hParent) {
  CAboutDlg about(CWnd::FromHandle(static_cast<HWND>(hParent)));
  about.DoModal();
}

void CProgramShell::AddFirewallException() { ::AddFirewallException(); }

void CProgramShell::StartUpdateCheck(void* hWnd, unsigned nMessage) {
  m_updateCheck.Start(static_cast<HWND>(hWnd), nMessage, [this] { return m_kernel.GetUserName(); });
}

void* CProgramShell::StartVersionRequest(void* hWnd, unsigned nMessage, unsigned nMode) {
  return ::StartVersionRequest(static_cast<HWND>(hWnd), nMessage, nMode, m_kernel.GetUserName());
}
