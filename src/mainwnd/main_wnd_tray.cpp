// The main window's notification-area icon, its menus and the status bar's
// status display; the shell's re-created taskbar and a second start.
#include "afx/afxmodule.h"
#include "base/identity.h"
#include "kernel/kernel.h"
#include "mainwnd/call_menu_items.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/timer_rules.h"
#include "mainwnd/tray_icon.h"
#include "mainwndres.h"
#include "updateres.h"
#include "shell/resourcestrings.h"
#include "version.h"

namespace {
constexpr UINT kTrayIconMessage = MainWindowMessages::kTrayIcon;
// The status values 3, 2, 4, 5, 6, 7 by their index in m_hStatusIcons.
int StatusIconIndex(int32_t nStatus) {
  // Status 5 gives index 3; a status outside the list gives -1. The order must match the way
  // m_hStatusIcons is filled.
  static const int32_t kOrder[] = {3, 2, 4, 5, 6, 7};
  for (int i = 0; i < 6; ++i)
    if (kOrder[i] == nStatus) return i;
  return -1;
}
}  // namespace

void CPhonaroDlg::AddTrayIcon() {
  // When adding fails, the timer kills itself and calls this method again, so the attempts go on
  // until one succeeds.
  if (!m_pTrayIcon->Add(m_hWnd, kTrayIconMessage, GetEditionName(), m_hIcon))
    SetTimer(MainTimers::eTrayIconRetry, MainTimers::kRetryPeriodMs);
}

void CPhonaroDlg::RemoveTrayIcon() { m_pTrayIcon->Remove(); }

void CPhonaroDlg::SetTrayIconState(int32_t nStatus) {
  // The -1 stands for the animation frame, which is not given here; SetTrayIconFrame passes it for
  // the status instead. Only ePaintFailed leads to a retry.
  if (m_pTrayIcon->Paint(m_hWnd, AfxGetResourceHandle(), nStatus, -1) == CTrayIcon::ePaintFailed)
    SetTimer(MainTimers::eTrayIconRepaint, MainTimers::kRetryPeriodMs);
}

void CPhonaroDlg::SetTrayIconFrame(int32_t nFrame) {
  // The retry paints the own status through SetTrayIconState, not the frame that failed.
  if (m_pTrayIcon->Paint(m_hWnd, AfxGetResourceHandle(), -1, nFrame) == CTrayIcon::ePaintFailed)
    SetTimer(MainTimers::eTrayIconRepaint, MainTimers::kRetryPeriodMs);
}

void CPhonaroDlg::SetStatusIcon(int32_t nStatus) {
  const int nIndex = StatusIconIndex(nStatus);
  // A status without an icon leaves the status bar's picture as it was, but still goes to the tray
  // icon.
  if (GetStatusBar().GetSafeHwnd() && nIndex >= 0)
    GetStatusBar().SendMessage(SB_SETICON, 1, reinterpret_cast<LPARAM>(m_hStatusIcons[nIndex]));
  SetTrayIconState(nStatus);
}

void CPhonaroDlg::SetStatusText(const CString* pText) {
  if (!GetStatusBar().GetSafeHwnd()) return;
  // A null pointer shows the remembered text again.
  if (pText) m_strStatusText = *pText;
  GetStatusBar().SendMessage(SB_SETTEXTA, 2, reinterpret_cast<LPARAM>(m_strStatusText.GetString()));
}

LRESULT CPhonaroDlg::OnTrayNotify(WPARAM, LPARAM lParam) {
  switch (LOWORD(lParam)) {
    case WM_LBUTTONDOWN:
      // The place is kept because the menu opens only after the wait, when the pointer may have
      // moved.
      GetCursorPos(&m_ptTrayClick);
      // The menu waits until a double click is ruled out: with a double-click time of 500 ms it
      // opens after 600 ms. A double click kills the timer and shows the window instead.
      SetTimer(MainTimers::eTrayClick, GetDoubleClickTime() + 100);
      break;
    case WM_LBUTTONDBLCLK:
      KillTimer(MainTimers::eTrayClick);
      ShowMainWindow();
      break;
    case WM_RBUTTONUP:
      GetCursorPos(&m_ptTrayClick);
      ShowTrayMenu();
      break;
    default:
      break;
  }
  return 0;
}

void CPhonaroDlg::ShowTrayMenu() {
  CMenu menu;
  if (!menu.LoadMenu(IDR_POPUP_MENUS)) return;
  CMenu* pPopup = menu.GetSubMenu(POPUP_TRAY);
  if (!pPopup) return;
  pPopup->DeleteMenu(ID_SELECT_SKIN, MF_BYCOMMAND);
  pPopup->DeleteMenu(ID_REACTIVATE_SKIN, MF_BYCOMMAND);
  pPopup->DeleteMenu(ID_RESTART, MF_BYCOMMAND);
  // Position 5 is counted in the menu as the deletions above have left it, so their order matters.
  pPopup->DeleteMenu(5, MF_BYPOSITION);
  pPopup->DeleteMenu(ID_LOGON, MF_BYCOMMAND);
  pPopup->DeleteMenu(ID_LOGOFF, MF_BYCOMMAND);
  pPopup->ModifyMenu(ID_SHOW, MF_BYCOMMAND | MF_STRING, ID_SHOW, FormatResourceString(IDS_SHOW_PRODUCT, PHONARO_PRODUCT_NAME));
  pPopup->SetDefaultItem(ID_SHOW);
  // Comes after the deletion by position, since the call items are inserted at the top and would
  // shift the count.
  AddCallMenuItems(*pPopup);
  // Windows closes a tray menu on a click elsewhere only if its owner is in the foreground; the
  // WM_NULL posted afterwards makes the menu behave when it is opened again soon.
  SetForegroundWindow();
  pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, m_ptTrayClick.x, m_ptTrayClick.y, this);
  PostMessage(WM_NULL);
}

void CPhonaroDlg::ShowStatusMenu() {
  CMenu menu;
  if (!menu.LoadMenu(IDR_POPUP_MENUS)) return;
  CMenu* pPopup = menu.GetSubMenu(POPUP_STATUSBAR);
  if (!pPopup) return;
  CPoint point;
  GetCursorPos(&point);
  pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CPhonaroDlg::AddCallMenuItems(CMenu& menu) {
  if (!m_pKernel) return;
  // The calls of the active-calls page, in row order.
  std::vector<int32_t> ids;
  m_pKernel->GetActiveCalls(&ids);
  std::vector<std::pair<int32_t, CString>> calls;
  // A row whose call is not active gets no menu item.
  for (int32_t nId : ids)
    if (m_pKernel->IsCallActive(nId)) calls.emplace_back(nId, m_pKernel->GetCallDisplayName(nId));
  const std::vector<TCallMenuItem> items = CallMenuItems(calls);
  // The index doubles as the menu position, so the items land above the existing ones in their own
  // order.
  for (size_t i = 0; i < items.size(); ++i) {
    const TCallMenuItem& item = items[i];
    if (item.bSeparator) {
      menu.InsertMenu(UINT(i), MF_BYPOSITION | MF_SEPARATOR);
    } else if (item.nCommand == kEndAllCallsCommand) {
      menu.InsertMenu(UINT(i), MF_BYPOSITION | MF_STRING, item.nCommand, LoadResourceString(IDS_END_ALL_CALLS));
    } else {
      // Remembers which call the command stands for. The commands from CallMenuItems must stay
      // within the array's places.
      m_nTrayMenuCallIds[item.nCommand - kEndCallCommandFirst] = item.nCallId;
      menu.InsertMenu(UINT(i), MF_BYPOSITION | MF_STRING, item.nCommand,
                      FormatResourceString(IDS_END_CALL_WITH, item.strCallName.GetString()));
    }
  }
}

LRESULT CPhonaroDlg::OnUpdateNoticeClick(WPARAM wParam, LPARAM) {
  if (wParam != WM_LBUTTONUP) return 0;
  ShowMainWindow();
  // An update may end the program, so it is not started while there are call rows; the user gets a
  // message instead.
  if (HasCallRows())
    ::MessageBoxA(m_hWnd, LoadResourceString(IDS_UPDATE_AFTER_CALLS), "", MB_OK);
  else
    StartLiveUpdate("LiveUpdate invoked from popup-balloon", IShellPort::kUpdateModeNoticeClick, KernelUserName());
  return 0;
}

LRESULT CPhonaroDlg::OnTaskbarCreated(WPARAM, LPARAM) {
  // A newly created taskbar has none of the earlier icons, so the icon has to be added again.
  AddTrayIcon();
  return 1;
}

LRESULT CPhonaroDlg::OnSecondApplicationStart(WPARAM, LPARAM) {
  ShowMainWindow();
  return 1;
}
