// The main window's side of the contact dialogs: the account port through
// which the dialogs reach the window, the reports of add-contact answers,
// the question to a user whom another user asks to add, and the windows it
// opens for the contacts page (send contacts, the chat history viewer).
#pragma once

#include <windows.h>

#include <memory>

#include "kernel/contact.h"
#include "mainwnd/ports/account_port.h"

class CPhonaroDlg;
class CChatHistoryFrame;
class CSendContactsDlg;

class CMainWndContactDialogs final : public IAccountPort {
 public:
  explicit CMainWndContactDialogs(CPhonaroDlg& window);
  ~CMainWndContactDialogs() override;
  CMainWndContactDialogs(const CMainWndContactDialogs&) = delete;
  CMainWndContactDialogs& operator=(const CMainWndContactDialogs&) = delete;

  // IAccountPort.
  CString GetUserName() override;
  CString GetOwnDisplayName() override;
  int32_t GetOwnCountry() override;
  bool IsLoggedOn() override;
  CString GetAccountPassword() override;
  void SetAccountPassword(const CString& strPassword) override;
  void OpenAddContactDialog(const CString& strNumber, const CString& strName, uint64_t nGroupMask) override;
  // Asks for the greeting, then sends the request; the answer comes back to
  // the window as kAddContactResult.
  bool AddUserContact(const CContact& contact) override;

  // The server's answer to an add-contact request (the message's wparam and
  // lparam): tells the user and frees the reply.
  void OnAddContactResult(WPARAM wParam, LPARAM lParam);
  // A contact that asks to be approved (status 101) is put to the user
  // first, with the main window in front. True when the contact's row is
  // to be shown: it was not asking, or the user approved it.
  bool ApproveIfAsked(const CContact& contact);

  // The contacts page's commands.
  void ShowSendContacts(const CString& strUserName);
  void ShowChatHistory(const CString& strPartner);
  bool HasChatHistory(const CString& strPartner);

  // After a language change: the send-contacts window's texts, and the
  // history viewer's texts and stylesheet.
  void RetranslateSendContacts();
  void Retranslate();

 private:
  class CSendContactsKernel;

  bool MakeHistoryFrame();

  CPhonaroDlg& m_window;
  std::unique_ptr<CSendContactsKernel> m_pSendKernel;
  std::unique_ptr<CSendContactsDlg> m_pSendContacts;
  std::unique_ptr<CChatHistoryFrame> m_pHistoryFrame;
};
