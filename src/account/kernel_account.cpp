#include "account/kernel_account.h"

void CKernelAccount::Register(HWND hWnd, UINT nMessage, const CString& strUserName, CString& strPassword,
                              const CString& strEmail, const CString& strFirstName, const CString& strMiddleName,
                              const CString& strLastName, const CString& strPhone1, const CString& strPhone2,
                              const CString& strCity, int nYear, int nMonth, int nDay, int nGender) {
  m_kernel.Register(hWnd, nMessage, strUserName, strPassword, strEmail, strFirstName, strMiddleName, strLastName,
                    strPhone1, strPhone2, strCity, uint16_t(nYear), uint16_t(nMonth), uint16_t(nDay), nGender);
}

void CKernelAccount::Logoff(int nReason, const CString& strText) {
  TCodeText reason;
  reason.nCode = nReason;
  reason.strText = strText;
  m_kernel.Logoff(reason);
}
