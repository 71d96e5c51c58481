/*
 * Passes the account's and the verification wizard's requests on to the kernel where more than a
 * plain call is needed. Values are converted to the kernel's types, the kernel's lock is taken
 * around sending a message and reading the configuration, and failures become defaults the caller
 * can use.
 */
#include "account/kernel_account.h"

#include "afx/afxmt.h"
#include "kernel/system_services.h"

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

bool CKernelVerify::SendMessage(CVoipSignalingMessageV2& message) {
  CSingleLock lock(m_kernel.GetLock(), TRUE);
  int32_t nRoute = IKernelTransport::eRouteAuto;
  return m_kernel.SendSignalingMessage(message, nRoute, nullptr, -1);
}

CString CKernelVerify::GetPublicKeyHex(int nLimit) {
  CString strKey;
  // A failed call may leave something in strKey; the caller gets an empty string instead.
  if (!m_kernel.GetSessionKeys().GetPublicKeyHex(strKey, nLimit)) strKey.Empty();
  return strKey;
}

bool CKernelVerify::GetMacAddress(uint8_t abAddress[6]) { return CSystemKernelHost().GetMacAddress(abAddress); }

uint32_t CKernelVerify::GetVerificationTimeoutMs() {
  CSingleLock lock(m_kernel.GetLock(), TRUE);
  const int32_t nMs = m_kernel.GetWebConfig().GetInt(eCfgVerificationTimeout);
  // A configured 30000 is returned as it is; zero or a negative value gives 60000 ms, one minute.
  return nMs > 0 ? uint32_t(nMs) : 60000;
}
