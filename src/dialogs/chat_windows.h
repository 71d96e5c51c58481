// CChatWindows: the chat windows the main window holds, and their way to
// the kernel. It opens a chat with a user (or brings the open one to the
// front), starts the windows' outbound sessions on the kernel's session
// host with their notices addressed to the main window, and routes every
// chat session notice the main window receives to the window it concerns,
// making one for a chat that arrives while none is open.
#pragma once

#include <windows.h>

#include <functional>

#include "afx/afxstr.h"
#include "dialogs/chat_dlg_list.h"
#include "dialogs/chat_router.h"
#include "dialogs/chat_sessions.h"

class CKernel;
class CKernelSessionHost;
class CChatHistory;
struct TSessionNotify;

struct TChatWindowsServices {
  CKernel* pKernel = nullptr;
  // Without a host no session starts.
  CKernelSessionHost* pSessions = nullptr;
  // Where the sessions' notices go: the main window and the kernel's
  // session message, which it hands to OnSessionNotice.
  HWND hNoticeWindow = nullptr;
  UINT nNoticeMessage = 0;
  CChatHistory* pHistory = nullptr;
  Zel::Calls::ICalendarClock* pClock = nullptr;
  // The product name followed by " Support staff".
  CString strSupportLabel;
  // Privacy\AllowChats is 1: chats only from contacts.
  std::function<bool()> fnChatsOnlyFromContacts;
  std::function<void(const CString& strUserName)> fnStartCall;
  std::function<void(HWND hWnd, bool bAdd)> fnObserveKernel;
};

class CChatWindows final : private IChatSessionLink, private IChatRouterHost {
 public:
  explicit CChatWindows(TChatWindowsServices services) : m_services(std::move(services)) {}
  CChatWindows(const CChatWindows&) = delete;
  CChatWindows& operator=(const CChatWindows&) = delete;

  // Brings the user's chat window to the front, making it when there is
  // none; null when no window could be made.
  CChatDlg* OpenChat(const CString& strUserName, bool bSupport);
  // A session notice the main window received (the record and its message
  // stay the caller's). False when it was no chat session's.
  bool OnSessionNotice(uint32_t nCode, const TSessionNotify& notify);
  CChatDlgList& List() { return m_list; }

 private:
  TChatWindowServices WindowServices();
  CChatDlg* Show(CChatDlg* pWindow);

  // IChatSessionLink.
  bool StartSession(uint32_t nKind, const CString& strUserName, int32_t& nId) override;
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override;
  void CloseSession(int32_t nId, int32_t nReason) override;
  bool GetPeerUserName(int32_t nId, CString& strName) override;
  CString GetPeerDisplayName(int32_t nId) override;
  // IChatRouterHost (GetPeerUserName above).
  uint32_t GetSessionKind(int32_t nId) override;
  bool ChatsOnlyFromContacts() override;
  bool IsContact(const CString& strUserName) override;
  void AcceptSession(int32_t nId) override;
  void RejectSession(int32_t nId, int32_t nReason) override;
  IChatWindow* CreateChatWindow(int32_t nId, bool bSupport) override;
  void LogLine(const CString& strLine) override;

  TChatWindowsServices m_services;
  CChatDlgList m_list;
};
