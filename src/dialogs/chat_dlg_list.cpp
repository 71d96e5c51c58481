/*
 * Keeps the open chat windows as plain pointers in the order they were added, and searches them
 * front to back, so the first match wins. A window that closes itself must be removed first,
 * because it then deletes its own object.
 */
#include "dialogs/chat_dlg_list.h"

#include <algorithm>

CChatDlgList::~CChatDlgList() {
  while (!m_windows.empty()) {
    CChatDlg* pWindow = m_windows.front();
    m_windows.erase(m_windows.begin());
    if (pWindow->m_hWnd) pWindow->DestroyWindow();
    // DestroyWindow does not pass through OnClose, so the window has not deleted itself and is
    // deleted here.
    delete pWindow;
  }
}

void CChatDlgList::Remove(CChatDlg* pWindow) {
  auto it = std::find(m_windows.begin(), m_windows.end(), pWindow);
  if (it != m_windows.end()) m_windows.erase(it);
}

int CChatDlgList::SendToAll(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  // A window may close itself while it handles the message: walk a copy.
  const std::vector<CChatDlg*> windows = m_windows;
  for (CChatDlg* pWindow : windows) {
    // A window that left the list during the loop may already be deleted, so its pointer is
    // compared but not followed.
    if (std::find(m_windows.begin(), m_windows.end(), pWindow) == m_windows.end()) continue;
    if (pWindow->m_hWnd && ::IsWindow(pWindow->m_hWnd)) pWindow->SendMessage(nMessage, wParam, lParam);
  }
  return int(windows.size());
}

CChatDlg* CChatDlgList::FindBySession(int32_t nSessionId) const {
  for (CChatDlg* pWindow : m_windows) {
    if (pWindow->HasSession(nSessionId)) return pWindow;
  }
  return nullptr;
}

CChatDlg* CChatDlgList::FindByUser(const CString& strUserName) const {
  for (CChatDlg* pWindow : m_windows) {
    if (pWindow->HasUser(strUserName)) return pWindow;
  }
  return nullptr;
}
