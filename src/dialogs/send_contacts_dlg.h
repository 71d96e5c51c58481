// CSendContactsDlg: "Send contacts to other users". The user types the
// recipients, moves contacts from all contacts to the ones to send and
// presses Send; each recipient gets a session of kind 2 over which the
// contacts go out (send_contacts.h), one a timer tick.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "afx/afxdlg.h"
#include "dialogs/send_contacts.h"
#include "kernel/contact.h"

// What the dialog needs of the kernel and the contact store.
class ISendContactsKernel {
 public:
  virtual bool IsLoggedOn() = 0;
  // Starts a session of kind 2 whose notices come to the window as the
  // message (code in wparam, the session's record in lparam).
  virtual bool StartContactsSession(HWND hWnd, UINT nMessage, const CString& strRecipient, int32_t& nId) = 0;
  virtual bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) = 0;
  virtual void CloseSession(int32_t nId, int32_t nReason) = 0;
  virtual bool GetSessionEndInfo(int32_t nId, int32_t& nCause, int32_t& nSide) = 0;
  virtual std::vector<CContact> Contacts() = 0;
  virtual bool GetContact(const CString& strUserName, CContact& contact) = 0;

 protected:
  ~ISendContactsKernel() = default;
};

struct TSendContactsServices {
  ISendContactsKernel* pKernel = nullptr;
  std::function<void(const CString& strText, UINT nIcon)> fnMessageBox;
};

class CSendContactsDlg : public CDialog, private ISendContactsLink {
 public:
  static constexpr UINT kSessionNotice = WM_APP + 7;
  static constexpr UINT_PTR kPaceTimer = 1;

  explicit CSendContactsDlg(TSendContactsServices services);
  ~CSendContactsDlg() override;

  void ShowForUser(const CString& strUserName);
  void FillLists();
  // A notice of one of its sessions (what the window message carries).
  void OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2* pMessage);
  CSendContactsSender& Sender() { return m_sender; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { ShowWindow(SW_HIDE); }
  void OnClose() { ShowWindow(SW_HIDE); }
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnAdd() { MoveRows(IDC_ALL, IDC_CHOSEN); }
  void OnRemove() { MoveRows(IDC_CHOSEN, IDC_ALL); }
  void OnAllDoubleClick() { OnAdd(); }
  void OnChosenDoubleClick() { OnRemove(); }
  void OnSend();
  void UpdateSend();
  LRESULT OnNotice(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  static constexpr int IDC_ALL = 1098;
  static constexpr int IDC_CHOSEN = 1365;

  void MoveRows(int nFrom, int nTo);
  void FreeRows(int nList);
  void Box(UINT nString, const CString& strRecipient, UINT nIcon);

  // ISendContactsLink.
  bool StartSession(const CString& strRecipient, int32_t& nId) override;
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override;
  void CloseSession(int32_t nId, int32_t nReason) override;
  bool GetContact(const CString& strUserName, CContact& contact) override;
  void SetPaceTimer(uint32_t nDelayMs) override;
  void KillPaceTimer() override;

  TSendContactsServices m_services;
  CSendContactsSender m_sender;
};
