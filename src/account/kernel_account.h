// The account's requests handed to the connection kernel.
#pragma once

#include "account/account_services.h"
#include "account/verify_wizard.h"
#include "kernel/kernel.h"

// Adapts the connection kernel to the two narrow interfaces that the account dialogs and the
// verification wizard use, so neither depends on the kernel class itself. Calls go straight
// through on the caller's thread, and results come back as return values, through reference
// arguments or as messages to the window handed in. Neither adapter keeps any state beyond its
// reference to the kernel.
class CKernelAccount final : public IAccountKernel {
 public:
  // Only a reference is kept, so the kernel must outlive this object.
  explicit CKernelAccount(CKernel& kernel) : m_kernel(kernel) {}

  bool IsLoggedOn() override { return m_kernel.IsLoggedOn(); }
  void Logon(const CString& strUserName, CString& strPassword) override { m_kernel.Logon(strUserName, strPassword); }
  void Register(HWND hWnd, UINT nMessage, const CString& strUserName, CString& strPassword, const CString& strEmail,
                const CString& strFirstName, const CString& strMiddleName, const CString& strLastName,
                const CString& strPhone1, const CString& strPhone2, const CString& strCity, int nYear, int nMonth,
                int nDay, int nGender) override;
  void Logoff(int nReason, const CString& strText) override;
  void Relogon() override { m_kernel.Relogon(); }
  bool ChangePassword(HWND hWnd, UINT nMessage, CString& strNewPassword, CString& strOldPassword) override {
    return m_kernel.ChangePassword(hWnd, nMessage, strNewPassword, strOldPassword);
  }
  bool SendRequest(HWND hWnd, UINT nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request,
                   uint32_t nTimeoutMs, int nAnswersExpected) override {
    // nRequestId is the caller's own variable, passed by reference; CancelRequest takes such an
    // id.
    return m_kernel.SendRequest(hWnd, nMessage, nRequestId, request, nTimeoutMs, nAnswersExpected);
  }
  bool CancelRequest(uint32_t nRequestId) override { return m_kernel.CancelRequest(nRequestId); }

 private:
  CKernel& m_kernel;
};

// The verification wizard's messages handed to the connection kernel.
class CKernelVerify final : public IVerifyKernel {
 public:
  // The kernel must outlive this object too. The calls written inline in this class take no lock
  // themselves, whereas SendMessage and GetVerificationTimeoutMs hold the kernel's lock while they
  // run.
  explicit CKernelVerify(CKernel& kernel) : m_kernel(kernel) {}

  bool SendRequest(HWND hWnd, UINT nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request,
                   uint32_t nTimeoutMs, int nAnswersExpected) override {
    return m_kernel.SendRequest(hWnd, nMessage, nRequestId, request, nTimeoutMs, nAnswersExpected);
  }
  bool CancelRequest(uint32_t nRequestId) override { return m_kernel.CancelRequest(nRequestId); }
  void FillProfileUpdate(CContact& profile, CVoipSignalingMessageV2& message) override {
    // The kernel takes the profile first and the message to fill second.
    m_kernel.FillUserInfoMessage(profile, message);
  }
  bool SendMessage(CVoipSignalingMessageV2& message) override;
  bool SendUserInfo(CContact& profile) override { return m_kernel.SendUserInfo(profile); }
  CString GetPublicKeyHex(int nLimit) override;
  bool GetMacAddress(uint8_t abAddress[6]) override;
  uint32_t GetVerificationTimeoutMs() override;
  CString GetUserName() override { return m_kernel.GetUserName(); }

 private:
  CKernel& m_kernel;
};
