// The commands that end the program: Exit and Restart.
#include "mainwnd/main_wnd.h"
#include "version.h"

// Both commands pass a reason code, a text and bAsk through to m_exit: Exit with true, Restart
// with false.
bool CPhonaroDlg::ExitApplication(int32_t nReason, const CString& strText, bool bAsk) {
  return m_exit.ExitApplication(nReason, strText, bAsk);
}

void CPhonaroDlg::OnExit() { ExitApplication(8, "The user exited the client", true); }

void CPhonaroDlg::OnRestart() {
  // A missing system service counts as a failed restart: the client keeps running.
  if (m_services.pSystem && m_services.pSystem->RestartProgram()) {
    ExitApplication(6, "Client restart request by user", false);
    return;
  }
  MessageBoxA(m_hWnd, "Unable to restart the client", PHONARO_PRODUCT_NAME, MB_OK);
}
