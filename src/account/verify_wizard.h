// The caller-ID verification wizard: three pages on a wizard sheet that
// verify one of the own profile's numbers, by a code the operator sends by
// SMS or by a call-back on which the user keys in the code shown. Finish on
// a verified number makes it the caller ID (and, for a mobile, the SMS
// sender) and sends the profile.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>

#include "afx/afxpropsheet.h"
#include "kernel/contact.h"
#include "mainwnd/ports/verify_wizard_port.h"
#include "signalling/message.h"
#include "ui/mypropertysheet.h"

// What the wizard sends through the kernel. Answers to a request come to
// the window as the given message: wparam high word the request id, low
// word 0 with a heap copy of the reply (the receiver deletes it) or 1 for
// a time-out.
class IVerifyKernel {
 public:
  virtual bool SendRequest(HWND hWnd, UINT nMessage, uint32_t& nRequestId, CVoipSignalingMessageV2& request,
                           uint32_t nTimeoutMs, int nAnswersExpected) = 0;
  virtual bool CancelRequest(uint32_t nRequestId) = 0;
  // The profile as a profile update (type 9 with its forwarding).
  virtual void FillProfileUpdate(CContact& profile, CVoipSignalingMessageV2& message) = 0;
  // Sent as it stands, under the kernel's lock; no answer is awaited.
  virtual bool SendMessage(CVoipSignalingMessageV2& message) = 0;
  virtual bool SendUserInfo(CContact& profile) = 0;
  // The session's public key as hex; empty when there is none.
  virtual CString GetPublicKeyHex(int nLimit) = 0;
  virtual bool GetMacAddress(uint8_t abAddress[6]) = 0;
  // The web configuration's time allowed for the SMS, in milliseconds.
  virtual uint32_t GetVerificationTimeoutMs() = 0;
  virtual CString GetUserName() = 0;

 protected:
  ~IVerifyKernel() = default;
};

struct TVerifyServices {
  IVerifyKernel* pKernel = nullptr;
  // A text of the program's string table, translated.
  std::function<CString(UINT nId)> fnText;
  // The main window's call-back code for a number (it keeps it to check
  // the answers); none: no window to make one.
  std::function<CString(const CString& strNumber)> fnMakeCode;
  // The user's caller-ID settings: compare-and-set of the number for calls
  // and, for a mobile number, for SMS; then saved.
  std::function<void(const CString& strNumber, bool bMobile)> fnKeepCallerId;
};

// The modes of the wizard, as the sheet's method carries them.
enum EVerifyMode : int {
  eVerifyBySms = 1,
  eVerifyByCallBack = 2,
  eVerifyFreeTimeOffer = 3,
  eVerifyCodeReceived = 4,
  eVerifyHelp = 5,
  eVerifySmsFailureOnly = 6,
  eVerifyNoCallerId = 7,
  eVerifyNoGuid = 10,
};

enum : int { kVerifyNumberMobile = 3, kVerifyNumberHome = 1 };

// The answers' window message of every page.
constexpr UINT kVerifyAnswerMessage = WM_APP;
// Posted to a page as it is shown, so it knows when it has been.
constexpr UINT kVerifyPageOpenedMessage = WM_APP + 1;
// The result when Finish ended the wizard on a verified number.
constexpr int kVerifyWizardVerified = 12326;

// The sheet's values as the pages use them: the services ride in the
// sheet's service slot, the profile in its contact slot, the code in its
// second text, the verified mark in its flag; the owner slot is set only
// where a page may make a call-back code itself (mode 7).
class CVerifySheetData {
 public:
  explicit CVerifySheetData(CMyPropertySheet* pSheet) : m_pSheet(pSheet) {}
  int Mode() const { return m_pSheet->GetMethod(); }
  CString Number() const { return m_pSheet->GetNumber(); }
  int NumberType() const { return m_pSheet->GetNumberType(); }
  CString Code() const { return m_pSheet->GetSecondText(); }
  const TVerifyServices& Services() const { return *static_cast<TVerifyServices*>(m_pSheet->GetService()); }
  CContact* Profile() const { return static_cast<CContact*>(m_pSheet->GetContact()); }
  bool CanMakeCode() const { return m_pSheet->GetOwner() != nullptr; }
  // Replaces mode, number, type and code; the rest stays. Clears the mark.
  void Set(int nMode, const CString& strNumber, int nType, const CString& strCode) {
    m_pSheet->SetWizardData(nMode, m_pSheet->GetService(), m_pSheet->GetOwner(), m_pSheet->GetContact(), strNumber,
                            nType, strCode);
  }
  void SetCode(const CString& strCode) { Set(Mode(), Number(), NumberType(), strCode); }
  void SetVerified() { m_pSheet->SetFlag(true); }

 private:
  CMyPropertySheet* m_pSheet;
};

// What every page of the wizard shares: the sheet's data, the button
// captions set on activation, the texts.
class CVerifyPage : public CPropertyPage {
 public:
  explicit CVerifyPage(UINT nTemplate) : CPropertyPage(nTemplate) {}

  // The picture a control was last given, 0 for none.
  UINT ShownPicture(int nControl) const {
    const auto it = m_shownPictures.find(nControl);
    return it == m_shownPictures.end() ? 0 : it->second;
  }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  // While the page is being shown: the focus the sheet then gives the
  // page's first field is not the user's doing.
  bool IsOpening() const { return m_bOpening; }
  LRESULT OnOpened(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
  CMyPropertySheet* Sheet() const { return static_cast<CMyPropertySheet*>(GetSheet()); }
  CVerifySheetData Data() const { return CVerifySheetData(Sheet()); }
  CString Text(UINT nId) const;
  CString Format(UINT nId, ...) const;
  void SetButtonCaptions();
  void SetButtons(DWORD dwFlags) { Sheet()->SetWizardButtons(dwFlags); }
  void ShowPicture(int nControl, UINT nPicture);
  void ShowItem(int nId, bool bShow);
  // Moves and resizes a control by so many pixels.
  void MoveItem(int nId, int nDx, int nDy, int nDWidth, int nDHeight);

  // Kept from the start, so that a page going away can still cancel.
  IVerifyKernel* m_pKernel = nullptr;

 private:
  std::map<int, UINT> m_shownPictures;
  bool m_bOpening = false;
};

// Runs the wizard modally over the window. With no profile given there is
// nothing to verify against. Returns kVerifyWizardVerified when Finish
// ended it on a verified number (which is then kept and sent), else what
// the sheet returned. pProfileStored, when given, tells whether the
// operator took the profile as the wizard sent it, whatever the end.
int RunVerifyWizard(const TVerifyServices& services, HWND hParent, int nMode, const CString& strNumber,
                    int nNumberType, CContact& profile, bool* pProfileStored = nullptr);

// Opens the wizard for the main window.
class CVerifyWizardLauncher final : public IVerifyWizardPort {
 public:
  explicit CVerifyWizardLauncher(const TVerifyServices& services) : m_services(services) {}
  int RunVerifyWizard(void* hParent, int nMode, const CString& strNumber, int nNumberType, CContact& profile,
                      bool* pProfileStored) override {
    return ::RunVerifyWizard(m_services, static_cast<HWND>(hParent), nMode, strNumber, nNumberType, profile,
                             pProfileStored);
  }

 private:
  TVerifyServices m_services;
};
