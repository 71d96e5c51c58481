#include <winsock2.h>

#include "app/program_shell.h"

#include "app/about_dlg.h"
#include "app/firewall_control.h"
#include "app/restart_client.h"
#include "app/translate_dlg.h"
#include "kernel/kernel.h"
#include "shell/applog.h"

CProgramShell::CProgramShell(CKernel& kernel) : m_kernel(kernel) {}

CProgramShell::~CProgramShell() = default;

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

namespace {

// Whether the process runs on an administrator's limited token (a split
// token whose elevated half the user could have); false when unknown.
bool RunsOnLimitedAdministratorToken() {
  HANDLE hToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) return false;
  TOKEN_ELEVATION_TYPE eType = TokenElevationTypeDefault;
  DWORD dwSize = 0;
  const bool bRead = GetTokenInformation(hToken, TokenElevationType, &eType, sizeof(eType), &dwSize) != FALSE;
  CloseHandle(hToken);
  return bRead && eType == TokenElevationTypeLimited;
}

}  // namespace

IShellPort::ELiveUpdate CProgramShell::RunLiveUpdate(void*, unsigned nMode, const char*) {
  // The files go into the program folder, which a limited token may not
  // write: an elevated instance does the update instead.
  if (RunsOnLimitedAdministratorToken()) {
    CString strSwitch;
    strSwitch.Format("DoLiveUpdate:%u", nMode);
    return RestartClient(true, true, strSwitch, nullptr, false) ? ELiveUpdate::eRestartedElevated
                                                                 : ELiveUpdate::eNotRun;
  }
  // Otherwise the window runs the live update itself.
  return ELiveUpdate::eNotRun;
}

void CProgramShell::ToggleTranslationEditor(ITranslationEditorOwner& owner) {
  if (!m_pTranslationEditor) m_pTranslationEditor = std::make_unique<CTranslateDlg>(owner);
  m_pTranslationEditor->Toggle();
}

bool CProgramShell::IsTranslationEditorShown() { return m_pTranslationEditor && m_pTranslationEditor->IsShown(); }

void CProgramShell::RetranslateTranslationEditor() {
  if (m_pTranslationEditor) m_pTranslationEditor->Retranslate();
}
