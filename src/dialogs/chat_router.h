// How the main window routes the notices of chat sessions (kinds 3 and 7)
// to the open chat windows: incoming requests are accepted or refused,
// ends and establishments change the window's lamp, and a chat text for
// which no window is open makes one.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "signalling/message.h"

// One chat window as the router sees it.
class IChatWindow {
 public:
  virtual bool HasSession(int32_t nSessionId) const = 0;
  virtual bool HasUser(const CString& strUserName) const = 0;
  virtual void SetSessionLamp(bool bUp) = 0;
  virtual bool ClearSession(int32_t nSessionId) = 0;
  virtual void SetChatEnabled(bool bOn) = 0;
  // True when the window handled the notice.
  virtual bool OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2* pMessage) = 0;

 protected:
  ~IChatWindow() = default;
};

// What the router needs of the main window and the kernel.
class IChatRouterHost {
 public:
  virtual bool GetPeerUserName(int32_t nSessionId, CString& strName) = 0;
  virtual uint32_t GetSessionKind(int32_t nSessionId) = 0;
  // The setting Privacy\AllowChats is 1: chats only from contacts.
  virtual bool ChatsOnlyFromContacts() = 0;
  virtual bool IsContact(const CString& strUserName) = 0;
  virtual void AcceptSession(int32_t nSessionId) = 0;
  virtual void RejectSession(int32_t nSessionId, int32_t nReason) = 0;
  // Makes, lists and shows a chat window for the incoming session; null
  // when none could be made.
  virtual IChatWindow* CreateChatWindow(int32_t nSessionId, bool bSupport) = 0;
  virtual void LogLine(const CString& strLine) = 0;

 protected:
  ~IChatRouterHost() = default;
};

// The reason a chat from someone who is not a contact is refused with.
constexpr int32_t kChatRefusedNotContact = 24;

// Routes one notice of a chat session to the windows (in list order).
void RouteChatSessionNotice(IChatRouterHost& host, const std::vector<IChatWindow*>& windows, uint32_t nCode,
                            int32_t nSessionId, const CVoipSignalingMessageV2* pMessage);
