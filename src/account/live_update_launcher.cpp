/*
 * Runs the live-update dialog modally and turns its result into two answers: whether the update
 * finished and whether a restart is needed.
 */
#include "account/live_update_launcher.h"

#include "account/live_update_dlg.h"

bool CLiveUpdateLauncher::RunLiveUpdate(void* hParent, int nReason, const CString& strUserName, bool& bRestartNeeded) {
  // An offered update starts without a further click.
  CLiveUpdateDlg dialog(m_services, m_fnCheck, m_strSiteUrl, true, nReason, strUserName,
                        CWnd::FromHandle(static_cast<HWND>(hParent)));
  const bool bFinished = dialog.DoModal() == IDOK;
  // The dialog can note a restart while listing files, so this counts only after IDOK.
  bRestartNeeded = bFinished && dialog.IsRestartNeeded();
  return bFinished;
}
