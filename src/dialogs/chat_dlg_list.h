// CChatDlgList: the open chat windows, held by the main window, which owns
// them. It finds the window of a session or a user, forwards the main
// window's messages to all of them, and hands the router its windows.
#pragma once

#include <windows.h>

#include <vector>

#include "afx/afxstr.h"
#include "dialogs/chat_dlg.h"

class CChatDlgList {
 public:
  CChatDlgList() = default;
  CChatDlgList(const CChatDlgList&) = delete;
  CChatDlgList& operator=(const CChatDlgList&) = delete;
  // Destroys and deletes every window, first to last.
  ~CChatDlgList();

  void Add(CChatDlg* pWindow) { m_windows.push_back(pWindow); }
  // Forgets the first entry equal to the window.
  void Remove(CChatDlg* pWindow);
  // Sends the message to every window that still exists; the number of
  // entries.
  int SendToAll(UINT nMessage, WPARAM wParam, LPARAM lParam);
  CChatDlg* FindBySession(int32_t nSessionId) const;
  CChatDlg* FindByUser(const CString& strUserName) const;
  // The windows as the router of session notices takes them.
  std::vector<IChatWindow*> Windows() const { return {m_windows.begin(), m_windows.end()}; }
  int GetCount() const { return int(m_windows.size()); }

 private:
  std::vector<CChatDlg*> m_windows;
};
