/*
 * Shows a live countdown to the next reconnect attempt and passes the user's choice to the kernel.
 * SetNextAttempt stores the deadline, and a half-second timer calls Refresh, which works the texts
 * out from m_fnNow each time, so a late tick does not make the countdown drift.
 */
#include "account/relogon_dlg.h"

#include "shell/translationset.h"

namespace {

constexpr int kAttemptsText = 1404;
constexpr int kCountdownText = 1405;
constexpr int kStatusText = 1322;
constexpr int kRetryNowButton = 1047;
constexpr int kCancelButton = 1021;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 500;

}  // namespace

BEGIN_MESSAGE_MAP(CRelogonDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_BN_CLICKED(kRetryNowButton, OnRetryNow)
  ON_BN_CLICKED(kCancelButton, OnGiveUp)
END_MESSAGE_MAP()

CRelogonDlg::CRelogonDlg(const TAccountServices& services, std::function<int64_t()> fnNow, CWnd* pParent)
    : CDialog(kTemplate, pParent), m_services(services), m_fnNow(std::move(fnNow)) {}

BOOL CRelogonDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  Refresh();
  SetTimer(kRefreshTimer, kRefreshMs, nullptr);
  return TRUE;
}

void CRelogonDlg::SetNextAttempt(uint32_t nDelayMs, uint32_t nAttempts) {
  m_countdown.SetNextAttempt(m_fnNow(), nDelayMs, nAttempts);
  // Values set before the window exists are kept and shown by OnInitDialog. The timer is armed
  // again because OnRetryNow may have stopped it; if it still runs, SetTimer with the same id just
  // replaces it.
  if (m_hWnd != nullptr) {
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    Refresh();
  }
}

void CRelogonDlg::Refresh() { Show(m_countdown.Texts(m_fnNow())); }

void CRelogonDlg::Show(const CRelogonCountdown::TTexts& texts) {
  SetDlgItemText(kAttemptsText, texts.attempts);
  SetDlgItemText(kCountdownText, texts.countdown);
  SetDlgItemText(kStatusText, texts.status);
}

void CRelogonDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kRefreshTimer) Refresh();
}

void CRelogonDlg::OnRetryNow() {
  // With the deadline set to 0 the texts stay at "--:--" and "connecting...", so no refresh is
  // needed until SetNextAttempt brings a new delay.
  KillTimer(kRefreshTimer);
  m_countdown.AttemptNow();
  Refresh();
  m_services.pKernel->Relogon();
}

void CRelogonDlg::OnGiveUp() {
  m_services.pKernel->Logoff(0, "Close button in relogon dialog was pressed");
  EndDialog(IDOK);
  if (m_fnCancelled) m_fnCancelled();
}
