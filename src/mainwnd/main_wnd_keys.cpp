// What the main window takes from the messages before they are dispatched:
// clicks on the status bar's status part, the global hot keys, the
// keyboard shortcuts of the window and its pages, and the key presses of
// the desktop control API (its key-press message); and the hot keys' registration.
#include <algorithm>

#include "mainwnd/dial_keys.h"
#include "mainwnd/hot_keys.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwndres.h"

namespace {
constexpr UINT kApiKeyPressMessage = MainWindowMessages::kApiKeyPress;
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
  if (pMsg->message == WM_MOUSEMOVE) OnPointerMoved(*pMsg);
  if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
  return CSkinDialog::PreTranslateMessage(pMsg);
}

namespace {

// Copies the foreground program's selection: Ctrl+C as key events.
void SimulateCopyKeystroke() {
  BYTE keys[256];
  GetKeyboardState(keys);
  INPUT inputs[4] = {};
  const WORD aKeys[4] = {VK_CONTROL, 'C', 'C', VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = aKeys[i];
    inputs[i].ki.wScan = 0x45;
    inputs[i].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | (i >= 2 ? KEYEVENTF_KEYUP : 0);
  }
  SendInput(4, inputs, sizeof(INPUT));
}

// The clipboard's text up to 128 characters, cut before its first line end.
CString ClipboardNumber(HWND hWnd) {
  CString strText;
  if (!OpenClipboard(hWnd)) return strText;
  if (HANDLE hData = GetClipboardData(CF_TEXT)) {
    if (const char* pszText = static_cast<const char*>(GlobalLock(hData))) {
      strText = CString(pszText).Left(128);
      GlobalUnlock(hData);
    }
  }
  CloseClipboard();
  for (char c : {'\r', '\n'}) {
    const int nEnd = strText.Find(c);
    if (nEnd >= 0) strText = strText.Left(nEnd);
  }
  return strText;
}

}  // namespace

void CPhonaroDlg::DoHotKey(int nId) {
  switch (nId) {
    case eHotKeyClipboard:
      Beep(1000, 100);
      SimulateCopyKeystroke();
      Sleep(500);
      SetDialText(ClipboardNumber(m_hWnd));
      UpdateData(FALSE);
      ShowMainWindow();
      StartDialledCall(2, false);
      break;
    case eHotKeyDial:
      ShowMainWindow();
      UpdateData(TRUE);
      StartDialledCall(2, false);
      break;
    case eHotKeyHangup:
      if (m_pCallParts) m_pCallParts->Calls().HangUpCalls("Hangup Hotkey pressed", 1);
      break;
    case eHotKeyAnswer:
      if (m_pCallParts && GetRingingCallId() >= 0) m_pCallParts->Calls().AnswerIncomingCall(GetRingingCallId());
      break;
    case eHotKeyOffhook:
      ShowMainWindow();
      if (CWnd* pDialBox = GetDlgItem(IDC_DIAL_BOX)) pDialBox->SetFocus();
      break;
    default:
      break;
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
  if (IsNoShortcutWindow(pMsg->hwnd)) return false;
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
  if (!IsForDialEdit(*this, pMsg->hwnd) && HandlePageEditKey(*pMsg, bControl, bShift)) return true;
  return ApplyDialKey(KeyboardDialKey(uint32_t(pMsg->wParam), bShift), pMsg->hwnd, false);
}

bool CPhonaroDlg::HandleApiKeyPress(MSG* pMsg) {
  if (std::find(m_noShortcutWindows.begin(), m_noShortcutWindows.end(), pMsg->hwnd) != m_noShortcutWindows.end())
    return false;
  UpdateData(TRUE);
  if (PostApiArrowKey(*pMsg)) return true;
  return ApplyDialKey(ApiDialKey(uint32_t(pMsg->wParam)), pMsg->hwnd, true);
}

// A dial key from the keyboard or from the desktop API: the hook keys press
// their buttons (the API's off-hook only while its button is enabled), the
// rest edit the dialled text unless the dial box's own edit takes the key.
bool CPhonaroDlg::ApplyDialKey(const TDialKey& key, HWND hTarget, bool bFromApi) {
  auto enabled = [this](int nButton) {
    CWnd* pButton = GetDlgItem(nButton);
    return pButton && pButton->IsWindowEnabled();
  };
  switch (key.eAction) {
    case eDialKeyOffHook:
      if (!bFromApi || enabled(IDC_OFFHOOK_BUTTON)) OnOffHook();
      return true;
    case eDialKeyOnHook:
      if (enabled(IDC_ONHOOK_BUTTON)) OnOnHook();
      return true;
    case eDialKeyNone:
      return false;
    default:
      break;
  }
  if (IsForDialEdit(*this, hTarget)) return false;
  if (key.eAction == eDialKeyBackspace) {
    DialBackspace();
    return true;
  }
  // A leading '*' of the API dials as '+'.
  AppendDialChar(bFromApi && key.cChar == '*' && GetDialText().IsEmpty() ? '+' : key.cChar);
  return true;
}
