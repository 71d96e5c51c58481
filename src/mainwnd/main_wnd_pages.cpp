// The main window's own commands: page switching, bringing the window
// forward and hiding it, the dial box, the window buttons and messages.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/timer_rules.h"
#include "mainwndres.h"
#include "skin/skin_button.h"

namespace {

// Brings the window above the others and gives it the focus. Only a
// screen saver in front is closed; no other program's window is touched.
void BringWindowToForeground(CWnd* pWnd) {
  BOOL bScreenSaver = FALSE;
  if (SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &bScreenSaver, 0) && bScreenSaver) {
    HWND hForeground = ::GetForegroundWindow();
    char szClass[64] = {};
    if (hForeground && GetClassNameA(hForeground, szClass, sizeof(szClass)) &&
        lstrcmpiA(szClass, "WindowsScreenSaverClass") == 0)
      ::PostMessageA(hForeground, WM_CLOSE, 0, 0);
  }
  pWnd->ShowWindow(SW_RESTORE);
  pWnd->UpdateWindow();
  HWND hForeground = ::GetForegroundWindow();
  const DWORD dwForegroundThread = hForeground ? GetWindowThreadProcessId(hForeground, nullptr) : 0;
  const DWORD dwThisThread = GetCurrentThreadId();
  if (dwForegroundThread && dwForegroundThread != dwThisThread) {
    AttachThreadInput(dwForegroundThread, dwThisThread, TRUE);
    ::SetForegroundWindow(pWnd->m_hWnd);
    AttachThreadInput(dwForegroundThread, dwThisThread, FALSE);
  } else {
    ::SetForegroundWindow(pWnd->m_hWnd);
  }
  pWnd->Invalidate();
  if (!(pWnd->GetExStyle() & WS_EX_TOPMOST)) {
    const UINT nFlags = SWP_NOMOVE | SWP_NOSIZE;
    ::SetWindowPos(pWnd->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, nFlags);
    ::SetWindowPos(pWnd->m_hWnd, HWND_TOP, 0, 0, 0, 0, nFlags);
    ::SetWindowPos(pWnd->m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, nFlags);
  }
}

const char* const kTabNames[] = {"show.start", "show.contacts", "show.dialpad", "show.directcall",
                                 "show.sms",   "show.calllist", "show.activecalls"};

}  // namespace

bool CPhonaroDlg::IsStartTabHidden() {
  CWnd* pTab = GetSkinWindow("show.start");
  return !pTab || !pTab->IsWindowVisible();
}

void CPhonaroDlg::ShowPage(int32_t nId) {
  if (nId == -1) return;
  if (nId == ePageNone) return;  // no page windows of their own yet
  if (IsOnline()) nId = NormalisePageId(nId, IsStartTabHidden());
  for (int32_t nTab = ePageStart; nTab <= ePageActiveCalls; ++nTab) {
    if (auto* pButton = static_cast<CSkinButton2*>(GetSkinWindow(kTabNames[nTab - ePageStart])))
      pButton->SetSelected(nTab == nId);
    if (nTab == nId && nTab == ePageNumpad) ClearDialText();
  }
  m_nCurrentPage = nId;
}

void CPhonaroDlg::ShowNextPage() {
  ShowPage(NeighbourPage(m_nCurrentPage, 1, [this](int32_t nId) {
    CWnd* pTab = GetSkinWindow(kTabNames[nId - ePageStart]);
    return pTab && pTab->IsWindowVisible();
  }));
}

void CPhonaroDlg::ShowPreviousPage() {
  ShowPage(NeighbourPage(m_nCurrentPage, -1, [this](int32_t nId) {
    CWnd* pTab = GetSkinWindow(kTabNames[nId - ePageStart]);
    return pTab && pTab->IsWindowVisible();
  }));
}

void CPhonaroDlg::ShowMainWindow() { BringWindowToForeground(this); }

void CPhonaroDlg::HideToTray() {
  ShowWindow(SW_MINIMIZE);
  ShowWindow(SW_HIDE);
}

void CPhonaroDlg::OnPageButton(UINT nId) {
  m_nPageBeforeCall = -1;
  ShowPage(int32_t(nId));
}

void CPhonaroDlg::OnMaximizeButton() {
  if (IsIconic())
    ShowWindow(SW_MAXIMIZE);
  else
    ShowWindow(IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
}

void CPhonaroDlg::OnShow() { ShowMainWindow(); }

LRESULT CPhonaroDlg::OnDisplayChange(WPARAM, LPARAM) { return 1; }

// The dial box: the edit inside combo box 1096.
CString CPhonaroDlg::GetDialText() {
  CString strText;
  CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX);
  if (pCombo) pCombo->GetWindowText(strText);
  return strText;
}

void CPhonaroDlg::SetDialText(const CString& strText) {
  CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX);
  if (!pCombo) return;
  if (GetDialText() != strText) pCombo->SetWindowText(strText);
  OnDialTextChanged(false);
}

void CPhonaroDlg::AppendDialChar(char c) {
  CString strText = GetDialText();
  strText += c;
  if (CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX)) pCombo->SetWindowText(strText);
  OnDialTextChanged(false);
}

void CPhonaroDlg::ClearDialText() {
  if (GetDialText().IsEmpty()) return;
  if (CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX)) pCombo->SetWindowText("");
  OnDialTextChanged(false);
}

void CPhonaroDlg::DialBackspace() {
  const CString strText = GetDialText();
  if (strText.IsEmpty()) return;
  if (CWnd* pCombo = GetDlgItem(IDC_DIAL_BOX)) pCombo->SetWindowText(strText.Left(strText.GetLength() - 1));
  OnDialTextChanged(false);
}

// Only the user's own typing reaches the desktop API's clients; the API
// server is not part of this program yet.
void CPhonaroDlg::OnDialTextChanged(bool) {}

void CPhonaroDlg::OnDialEditChange() { OnDialTextChanged(true); }

void CPhonaroDlg::OnDialSelChange() {}

// A call's other party got a name (WM_APP + 3, posted by the kernel's
// threads): the heap text is the window's from delivery on.
LRESULT CPhonaroDlg::OnCallPartyName(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<CString> name(reinterpret_cast<CString*>(lParam));
  if (m_pKernel) m_pKernel->SetCallOtherPartyName(int32_t(wParam), name ? *name : CString());
  return 0;
}
