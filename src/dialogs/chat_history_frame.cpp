/*
 * Shows one partner's history file in an embedded browser view under a two-button toolbar.
 * OnCreate builds the toolbar first and the view second, since the view is optional and
 * ShowForUser gives up without it. ShowForUser is the central path: it remembers the partner, has
 * the viewer core refresh the stylesheet, asks it for the file's path and navigates there. Refresh
 * repeats that path for the remembered partner. Closing and deleting only hide the window, so the
 * same frame can serve the next partner.
 */
#include "dialogs/chat_history_frame.h"

#include <commctrl.h>

#include "afx/afxmodule.h"
#include "dialogs/dialogsres.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

BEGIN_MESSAGE_MAP(CChatHistoryFrame, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_COMMAND(CChatHistoryFrame::kRefresh, OnRefresh)
  ON_COMMAND(CChatHistoryFrame::kDeleteHistory, OnDeleteHistory)
END_MESSAGE_MAP()

CChatHistoryFrame::CChatHistoryFrame(TChatHistoryFrameServices services)
    : m_services(std::move(services)), m_viewer(m_services.viewer) {}

CChatHistoryFrame::~CChatHistoryFrame() {
  // The destructor body runs before the members go, so the window is destroyed while the handlers
  // and the view can still be used.
  if (m_hWnd) DestroyWindow();
}

BOOL CChatHistoryFrame::CreateFrame() {
  LPCTSTR pszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  // WS_VISIBLE is left out, so the window stays hidden until ShowForUser has a page for it.
  return CreateEx(0, pszClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 750, 500, ::GetDesktopWindow(), nullptr);
}

int CChatHistoryFrame::OnCreate(LPCREATESTRUCT pCreate) {
  if (CWnd::OnCreate(pCreate) == -1) return -1;
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  m_hToolbar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                 WS_CHILD | WS_VISIBLE | CCS_TOP | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT,
                                 0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(UINT_PTR(kToolbarId)),
                                 ::GetModuleHandleA(nullptr), nullptr);
  // Returning -1 from the create handler makes CreateEx fail, so a frame that exists has its
  // toolbar.
  if (!m_hToolbar) return -1;
  ::SendMessageA(m_hToolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[2] = {};
  const UINT commands[2] = {kRefresh, kDeleteHistory};
  for (int i = 0; i < 2; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = int(commands[i]);
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  }
  // The toolbar steps through the array by the structure size announced above, so that message has
  // to come first.
  if (!::SendMessageA(m_hToolbar, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons))) return -1;
  RetranslateToolbar();

  // Without a browser on the system the frame stays without a view (and
  // shows nothing).
  auto pView = std::make_unique<CHtmlView>();
  CRect rcClient;
  GetClientRect(&rcClient);
  if (pView->Create(this, rcClient, kViewId, WS_CHILD | WS_VISIBLE | WS_BORDER)) {
    pView->SetSilent(TRUE);
    // The member is set only after Create succeeded, so a null m_pView reliably means there is no
    // browser to navigate.
    m_pView = std::move(pView);
  }
  return 0;
}

// The button is found by its command id, not its position. The cast is needed because the
// structure also serves for reading text; setting only reads from it.
void CChatHistoryFrame::SetButtonText(UINT nCommand, UINT nString) {
  const CString strText = LoadResourceString(nString);
  TBBUTTONINFOA info = {};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_TEXT;
  info.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(strText));
  ::SendMessageA(m_hToolbar, TB_SETBUTTONINFOA, nCommand, reinterpret_cast<LPARAM>(&info));
}

void CChatHistoryFrame::RetranslateToolbar() {
  SetButtonText(kRefresh, IDS_HISTORY_REFRESH);
  // Both texts must be in place before the toolbar is sized, because the buttons take their width
  // from them.
  SetButtonText(kDeleteHistory, IDS_HISTORY_DELETE);
  ::SendMessageA(m_hToolbar, TB_AUTOSIZE, 0, 0);
  TranslateWindow(this, false);
}

void CChatHistoryFrame::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (!m_hToolbar) return;
  ::SendMessageA(m_hToolbar, TB_AUTOSIZE, 0, 0);
  RECT rcBar;
  ::GetWindowRect(m_hToolbar, &rcBar);
  const int nBar = rcBar.bottom - rcBar.top;
  // The view gets what the toolbar leaves: with a bar of 30, a client height of 500 gives 470, and
  // a height of 20 gives 0 instead of -10.
  if (m_pView) m_pView->MoveWindow(0, nBar, cx, cy > nBar ? cy - nBar : 0);
}

// The base handler is not called, as it would destroy the window.
void CChatHistoryFrame::OnClose() { ShowWindow(SW_HIDE); }

void CChatHistoryFrame::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWnd::OnShowWindow(bShow, nStatus);
  if (bShow && m_services.fnRestorePosition) m_services.fnRestorePosition(this);
  if (!bShow && m_services.fnSavePosition) m_services.fnSavePosition(this);
}

bool CChatHistoryFrame::WriteStyleSheet(bool bForce) {
  return m_services.fnOwnUserName && m_viewer.WriteStyleSheet(m_services.fnOwnUserName(), bForce);
}

void CChatHistoryFrame::ShowForUser(const CString& strPartner) {
  m_strPartner = strPartner;
  SetWindowText(FormatResourceString(IDS_HISTORY_TITLE, (LPCTSTR)strPartner));
  if (!m_pView || !m_services.fnOwnUserName) return;
  // The history file names this stylesheet, so it has to be on disk before the view loads the
  // page.
  WriteStyleSheet(false);
  CString strPath;
  if (!m_viewer.HistoryPath(m_services.fnOwnUserName(), strPartner, strPath)) return;
  m_strTarget = strPath;
  m_pView->Navigate2(strPath);
  ShowWindow(SW_SHOWNORMAL);
}

void CChatHistoryFrame::OnRefresh() { Refresh(); }

void CChatHistoryFrame::OnDeleteHistory() {
  const CString strQuestion = FormatResourceString(IDS_HISTORY_DELETE_QUESTION, (LPCTSTR)m_strPartner);
  const bool bYes = m_services.fnConfirm
                        ? m_services.fnConfirm(strQuestion)
                        : ::MessageBoxA(m_hWnd, strQuestion, "", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
  if (!bYes) return;
  if (m_services.fnOwnUserName) m_viewer.DeleteHistory(m_services.fnOwnUserName(), m_strPartner);
  ShowWindow(SW_HIDE);
}
