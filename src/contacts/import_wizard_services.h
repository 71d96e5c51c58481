// What the contact import wizard needs of the kernel, of the main window
// and of the program around it. The main window hands these over when it
// creates its wizards; tests hand in their own.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "records/calendar_clock.h"
#include "signalling/ie_values.h"

class CWnd;
class CSkypeImportClient;
class COutlookContactReader;

class IImportKernel {
 public:
  using TSignalingValues = Zel::Ng::Signalling::TSignalingValues;

  virtual bool IsLoggedOn() = 0;
  // The logged-on user name; empty when the kernel has none.
  virtual CString GetLoggedOnUserName() = 0;
  // Requests whose answers come to the window as the message: wparam the
  // request id in its high 16 bits and 0 (an answer, lparam a heap copy the
  // window deletes) or 1 (the time-out) in its low 16 bits.
  virtual bool SearchUsersV3(HWND hWnd, UINT nMessage, uint32_t& nRequestId,
                             const TSignalingValues::IESearchInfoV3& search) = 0;
  virtual bool SearchUsersV2(HWND hWnd, UINT nMessage, uint32_t& nRequestId,
                             const TSignalingValues::IESearchInfoV2& search) = 0;
  virtual bool AddContact(HWND hWnd, UINT nMessage, uint32_t& nRequestId, const CContact& contact) = 0;
  virtual bool IsRequestPending(uint32_t nRequestId) = 0;
  virtual bool CancelRequest(uint32_t nRequestId) = 0;
  // The answer comes with wparam 0 and a heap copy in lparam, only while
  // the window is visible.
  virtual bool SendMailRequest(HWND hWnd, UINT nMessage, const TSignalingValues::IEMailRequestV1& request) = 0;
  virtual void CancelMailRequest() = 0;
  // The contact store: whether it holds the user name (any kind), and a
  // copy of every contact.
  virtual bool HoldsContact(const CString& strUserName) = 0;
  virtual std::vector<CContact> GetContacts() = 0;
  // The server's tell-a-friend text; empty when it sent none.
  virtual CString GetTellAFriendText() = 0;

 protected:
  ~IImportKernel() = default;
};

// The main window as the wizard sees it.
class IImportHost {
 public:
  // The window the outside readers report to.
  virtual HWND GetReportWindow() = 0;
  // The user's own profile record.
  virtual CContact GetOwnProfile() = 0;
  virtual void CloseProfileDlg() = 0;
  virtual void ShowProfile(const CContact& contact, CWnd* pParent) = 0;
  virtual void ActivateMainWindow() = 0;
  // The add-contact dialog, asking for phone numbers.
  virtual void OpenAddPhoneContact() = 0;

 protected:
  ~IImportHost() = default;
};

struct TImportWizardServices {
  IImportKernel* pKernel = nullptr;
  IImportHost* pHost = nullptr;
  // The outside readers the wizard starts (they report to the host).
  CSkypeImportClient* pSkype = nullptr;
  COutlookContactReader* pOutlook = nullptr;
  // The import memory's dates.
  Zel::Calls::ICalendarClock* pClock = nullptr;
  // A message box with the wizard as owner and an OK button.
  std::function<void(CWnd* pOwner, const CString& strText)> fnMessageBox;
  std::function<bool(const CString& strText)> fnIsEmailAddress;
  // The profile's numbers in section "Contacts".
  std::function<int(const CString& strKey, int nDefault)> fnGetProfileInt;
  std::function<void(const CString& strKey, int nValue)> fnWriteProfileInt;
  // Forgets the friend who invited the user (the "TellAfriend" key).
  std::function<void()> fnForgetInviter;
  std::function<void(CWnd* pDialog)> fnSetDialogIcon;
  // The first character of the user's list separator.
  std::function<char()> fnListSeparator;
};
