// The main window's chat windows and the P2P sessions' notices it gets:
// chats open from the contacts and from incoming chat texts, and sessions
// of the kinds this window does not take are refused.
#pragma once

#include <windows.h>

#include "dialogs/chat_history.h"
#include "dialogs/chat_windows.h"

class CMainWndChats {
 public:
  CMainWndChats(TChatWindowsServices services, TChatHistoryServices history);

  CChatWindows& Windows() { return m_windows; }
  CChatHistory& History() { return m_history; }

 private:
  // The windows write to this history, on the system's clock.
  static TChatWindowsServices WithHistory(TChatWindowsServices services, CChatHistory& history);

  CChatHistory m_history;
  CChatWindows m_windows;
};
