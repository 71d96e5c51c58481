// What calls show outside the pages: the popup of a ringing call, whose
// buttons answer or end it, and the active-calls tab that a skin may keep
// hidden while no call is on.
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/taskbar_wnd.h"

namespace {

constexpr int32_t kActionAnswer = 0;
constexpr int32_t kActionEnd = 1;

TaskbarButtonInfo CallButton(int32_t nAction, int32_t nCallId, HBITMAP hBitmap, const char* pszCaption) {
  TaskbarButtonInfo button;
  button.nValue = nAction;
  lstrcpynA(button.szCaption, pszCaption, sizeof(button.szCaption));
  button.nData = nCallId;
  button.hBitmap = hBitmap;
  return button;
}

}  // namespace

void CMainWndCallParts::ShowIncomingCallPopup(int32_t nCallId, const CString& strText) {
  const TaskbarButtonInfo buttons[2] = {
      CallButton(kActionAnswer, nCallId, m_window.m_skinTaskBarWnd[1].hBitmap, "A"),
      CallButton(kActionEnd, nCallId, m_window.m_skinTaskBarWnd[2].hBitmap, "H"),
  };
  // The popup deletes itself when it goes.
  CTaskbarWnd::ShowNotificationPopup(2, m_window.GetSafeHwnd(), MainWindowMessages::kPopupButton, buttons, strText);
}

void CMainWndCallParts::OnPopupButton(const TaskbarButtonInfo& button) {
  m_calls.OnPopupButton(button.nValue, button.nData, button.strData);
}

bool CMainWndCallParts::IsActiveCallsTabAutoHidden() { return m_window.m_bActiveCallsAutoHide; }

void CMainWndCallParts::ShowActiveCallsTab(bool bShow) {
  CSkinDialog::TSkinElement* pRecord = nullptr;
  if (!m_window.FindSkinElement("show.activecalls", pRecord) || !pRecord) return;
  // While a call is on, the tab also comes back with the skin's controls.
  pRecord->bStayHidden = !bShow;
  if (pRecord->pWnd && pRecord->pWnd->GetSafeHwnd()) pRecord->pWnd->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

LRESULT CPhonaroDlg::OnPopupButton(WPARAM, LPARAM lParam) {
  const auto* pButton = reinterpret_cast<const TaskbarButtonInfo*>(lParam);
  if (m_pCallParts && pButton) m_pCallParts->OnPopupButton(*pButton);
  return 0;
}
