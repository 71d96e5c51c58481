#include "account/account_dialogs.h"

#include <ctime>

#include "account/account_store.h"
#include "account/change_password_dlg.h"
#include "account/credit_message_dlg.h"
#include "account/logon_dlg.h"
#include "account/relogon_dlg.h"

CAccountDialogs::CAccountDialogs(const TAccountServices& services, IRandomSource& random)
    : m_services(services), m_random(random) {}

bool CAccountDialogs::RunLogonDialog(void* hParent, EPage ePage, bool bOwnTaskbarButton, CString& strUserName,
                                     CString& strPassword) {
  CLogonDlgV2 dialog(m_services, m_random, bOwnTaskbarButton, CWnd::FromHandle(static_cast<HWND>(hParent)));
  dialog.m_strUserName = strUserName;
  dialog.m_strPassword = strPassword;
  strPassword.Empty();
  dialog.SetActivePage(ePage == eNewAccount ? CLogonDlgV2::eNew : CLogonDlgV2::eExisting);
  const INT_PTR nResult = dialog.DoModal();
  if (nResult != IDOK) {
    dialog.m_strPassword.Empty();
    return false;
  }
  strUserName = dialog.m_strUserName;
  strPassword = dialog.m_strPassword;
  dialog.m_strPassword.Empty();
  return true;
}

void CAccountDialogs::SetRelogonCountdown(uint32_t nDelayMs, int32_t nAttempts) {
  if (m_pRelogon) m_pRelogon->SetNextAttempt(nDelayMs, uint32_t(nAttempts));
}

// Further reconnect events while the countdown shows only move its time.
void CAccountDialogs::RunRelogonDialog(void* hParent, uint32_t nDelayMs, int32_t nAttempts) {
  if (m_pRelogon) {
    SetRelogonCountdown(nDelayMs, nAttempts);
    return;
  }
  CRelogonDlg dialog(
      m_services, [] { return int64_t(time(nullptr)); }, CWnd::FromHandle(static_cast<HWND>(hParent)));
  dialog.m_fnCancelled = [this] { m_pRelogon = nullptr; };
  dialog.SetNextAttempt(nDelayMs, uint32_t(nAttempts));
  m_pRelogon = &dialog;
  dialog.DoModal();
  m_pRelogon = nullptr;
}

void CAccountDialogs::EndRelogonDialog() {
  CRelogonDlg* pDialog = m_pRelogon;
  m_pRelogon = nullptr;
  if (pDialog && pDialog->m_hWnd) pDialog->EndDialog(IDOK);
}

bool CAccountDialogs::RunChangePasswordDialog(void* hParent, CString& strNewPassword) {
  CChangePasswordDlg dialog(m_services, CWnd::FromHandle(static_cast<HWND>(hParent)));
  const bool bChanged = dialog.DoModal() == IDOK;
  if (bChanged) {
    strNewPassword = dialog.m_strNewPassword;
    // A password kept for the automatic logon would be the old one at the
    // next start.
    SaveAccount(*m_services.pApp, m_services.pSession->GetAccountUserName(), dialog.m_strNewPassword);
  }
  dialog.m_strNewPassword.Empty();
  return bChanged;
}

void CAccountDialogs::ShowCreditMessage(void* hParent, int32_t nReason) {
  CAccountPageDlg dialog(CWnd::FromHandle(static_cast<HWND>(hParent)));
  dialog.ShowModal(nReason);
}
