#include "ui/busydlg.h"

#include <cstdarg>

#include "shell/translationset.h"
#include "ui/uires.h"

namespace {

constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kCloseTimerMs = 250;

}  // namespace

BEGIN_MESSAGE_MAP(CBusyDlg, CDialog)
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_BUSY_ABORT, OnAbort)
  ON_MESSAGE(CBusyDlg::kEndNow, OnEndNow)
END_MESSAGE_MAP()

CBusyDlg::CBusyDlg(CWnd* pParent) : CDialog(IDD_BUSY, pParent), m_closeEvent(FALSE, FALSE) {}

INT_PTR CBusyDlg::ShowModal(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  m_strText.FormatV(pszFormat, args);
  va_end(args);
  return DoModal();
}

void CBusyDlg::Close(int nResult) {
  m_nResult = nResult;  // written before the event is signalled
  m_closeEvent.SetEvent();
}

void CBusyDlg::SetCancelTarget(HWND hWnd, UINT nMessage) {
  m_hCancelWnd = hWnd;
  m_nCancelMessage = nMessage;
}

BOOL CBusyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  SetDlgItemText(IDC_BUSY_TEXT, m_strText);
  SetTimer(kCloseTimer, kCloseTimerMs);
  if (m_animation.SubclassDlgItem(IDC_BUSY_ANIMATION, this) && m_animation.Open(IDR_BUSY_ANIMATION))
    m_animation.Play(0, UINT(-1), UINT(-1));
  if (m_hCancelWnd && m_nCancelMessage) GetDlgItem(IDC_BUSY_ABORT)->ShowWindow(SW_SHOW);
  return TRUE;
}

void CBusyDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kCloseTimer) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  if (m_closeEvent.Lock(0)) {
    KillTimer(kCloseTimer);
    EndDialog(m_nResult);
  }
}

void CBusyDlg::OnAbort() {
  GetDlgItem(IDC_BUSY_ABORT)->EnableWindow(FALSE);
  ::SendNotifyMessageA(m_hCancelWnd, m_nCancelMessage, 0, 0);
}

LRESULT CBusyDlg::OnEndNow(WPARAM, LPARAM) {
  EndDialog(1);
  return 0;
}
