// What the main window takes from the messages before they are dispatched:
// clicks on the status bar's status part, the global hot keys, the
// keyboard shortcuts of the window and its pages, and the key presses of
// the desktop control API (WM_APP + 14); and the hot keys' registration.
#include "mainwnd/dial_keys.h"
#include "mainwnd/hot_keys.h"
#include "mainwnd/main_wnd.h"
#include "mainwndres.h"

namespace {
constexpr UINT kApiKeyPressMessage = WM_APP + 14;
}

void CPhonaroDlg::RegisterHotKeys() {
  for (int nId = 0; nId < kHotKeyCount; ++nId) {
    const HotKeySetting& key = m_settings.m_HotKeys[nId];
    if (IsHotKeyRegistered(m_settings.m_bHotKeysEnabled, key))
      ::RegisterHotKey(m_hWnd, nId, key.Modifiers, key.VKCode);
    else
      ::UnregisterHotKey(m_hWnd, nId);
  }
}

BOOL CPhonaroDlg::PreTranslateMessage(MSG* pMsg) {
  // The notices' clicks go on to the notices themselves.
  if (HandleNoticeClick(pMsg)) return FALSE;
  if (pMsg->message == WM_HOTKEY && pMsg->wParam < WPARAM(kHotKeyCount)) DoHotKey(int(pMsg->wParam));
  if ((pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_RBUTTONDOWN) && GetStatusBar().GetSafeHwnd() &&
      pMsg->hwnd == GetStatusBar().GetSafeHwnd()) {
    // Between the right edges of parts 0 and 1: the status part.
    CPoint point;
    GetCursorPos(&point);
    GetStatusBar().ScreenToClient(&point);
    RECT rcIcon = {}, rcStatus = {};
    GetStatusBar().SendMessage(SB_GETRECT, 0, reinterpret_cast<LPARAM>(&rcIcon));
    GetStatusBar().SendMessage(SB_GETRECT, 1, reinterpret_cast<LPARAM>(&rcStatus));
    if (point.x > rcIcon.right && point.x < rcStatus.right) ShowStatusMenu();
  }
  if (pMsg->message == WM_SYSCOMMAND && (pMsg->wParam & 0xFFF0) == ID_ABOUT) return TRUE;
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && HandleKeyboardShortcut(pMsg)) return TRUE;
  if (pMsg->message == kApiKeyPressMessage && HandleApiKeyPress(pMsg)) return TRUE;
  return CSkinDialog::PreTranslateMessage(pMsg);
}

// The call and answer hot keys need the window's call control, which is
// not part of this program yet; the off-hook key brings the dial box.
void CPhonaroDlg::DoHotKey(int nId) {
  if (nId == eHotKeyOffhook) {
    ShowMainWindow();
    if (CWnd* pDialBox = GetDlgItem(IDC_DIAL_BOX)) pDialBox->SetFocus();
  }
}

namespace {
// Whether the message is for the edit inside the dial box.
bool IsForDialEdit(CWnd& window, HWND hTarget) {
  CWnd* pCombo = window.GetDlgItem(IDC_DIAL_BOX);
  return pCombo && hTarget && ::GetParent(hTarget) == pCombo->m_hWnd;
}
}  // namespace

bool CPhonaroDlg::HandleKeyboardShortcut(MSG* pMsg) {
  UpdateData(TRUE);
  const bool bControl = GetKeyState(VK_CONTROL) < 0;
  const bool bShift = GetKeyState(VK_SHIFT) < 0;
  if (pMsg->wParam == VK_TAB && bControl) {
    if (bShift)
      ShowPreviousPage();
    else
      ShowNextPage();
    return true;
  }
  const TDialKey key = KeyboardDialKey(uint32_t(pMsg->wParam), bShift);
  switch (key.eAction) {
    case eDialKeyOffHook:
      return true;
    case eDialKeyOnHook:
      return true;
    case eDialKeyNone:
      return false;
    default:
      break;
  }
  if (IsForDialEdit(*this, pMsg->hwnd)) return false;
  if (key.eAction == eDialKeyBackspace) {
    DialBackspace();
    return true;
  }
  AppendDialChar(key.cChar);
  return true;
}

bool CPhonaroDlg::HandleApiKeyPress(MSG* pMsg) {
  UpdateData(TRUE);
  const TDialKey key = ApiDialKey(uint32_t(pMsg->wParam));
  switch (key.eAction) {
    case eDialKeyOffHook:
    case eDialKeyOnHook:
      return true;
    case eDialKeyNone:
      return false;
    default:
      break;
  }
  if (IsForDialEdit(*this, pMsg->hwnd)) return false;
  if (key.eAction == eDialKeyBackspace) {
    DialBackspace();
    return true;
  }
  // A leading '*' of the API dials as '+'.
  AppendDialChar(key.cChar == '*' && GetDialText().IsEmpty() ? '+' : key.cChar);
  return true;
}
