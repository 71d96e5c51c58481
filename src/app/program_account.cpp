#include "app/program_account.h"

#include "app/text_checks.h"
#include "base/identity.h"
#include "mainwnd/main_wnd.h"
#include "shell/resourcestrings.h"

CString CWindowAccountSession::GetAccountUserName() {
  return m_pWindow ? m_pWindow->Settings().m_strUserName : CString();
}

void CWindowAccountSession::SetAccountUserName(const CString& strUserName) {
  if (m_pWindow) m_pWindow->Settings().m_strUserName = strUserName;
}

CString CWindowAccountSession::GetAccountPassword() { return m_pWindow ? m_pWindow->GetAccountPassword() : CString(); }

void CWindowAccountSession::SetAccountPassword(const CString& strPassword) {
  if (!m_pWindow) return;
  // The window wipes the copy it is given.
  CString strCopy = strPassword;
  m_pWindow->SetAccountPassword(strCopy);
}

CProgramAccount::CProgramAccount(CKernel& kernel, CWinApp& app) : m_kernel(kernel) {
  m_services.pKernel = &m_kernel;
  m_services.pSession = &m_session;
  m_services.pApp = &app;
  m_services.rules = {CheckNewPasswordRule, IsValidEmailAddress};
  m_services.strProduct = GetBrandProductName();
  m_services.fnText = [](UINT nId) { return LoadResourceString(nId); };
  m_services.fnMessageBox = [](HWND hOwner, const CString& strText, const CString& strCaption, UINT nStyle) {
    return ::MessageBoxA(hOwner, strText, strCaption, nStyle);
  };
  m_pDialogs = std::make_unique<CAccountDialogs>(m_services, m_random);
}
