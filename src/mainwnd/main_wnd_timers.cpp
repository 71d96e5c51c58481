// The main window's timers: each id's work, then the skin base's handler.
#include <ctime>

#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_api.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/main_wnd_wan_test.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/timer_rules.h"
#include "mainwndres.h"

namespace {
// Milliseconds since the last input of the user; false when unknown.
bool GetIdleMs(uint32_t& nIdleMs) {
  LASTINPUTINFO info = {};
  // Windows requires the size to be set, otherwise GetLastInputInfo fails.
  info.cbSize = sizeof(info);
  if (!GetLastInputInfo(&info)) return false;
  // The unsigned subtraction stays right when the tick count wraps after about 49.7 days: now 0x10
  // and last input 0xFFFFFFF0 give 0x20, or 32 ms.
  nIdleMs = GetTickCount() - info.dwTime;
  return true;
}
}  // namespace

// Hourly: once the statistics' period is a week old, the kernel sends the
// usage counters while logged on, and a new period begins.
void CPhonaroDlg::SendWeeklyUsageReport() {
  IMainWindowSystem* pSystem = m_services.pSystem;
  if (!m_pKernel || !pSystem) return;
  if (!IsWeeklyReportDue(m_pKernel->IsLoggedOn(), pSystem->GetUsagePeriodStart(), int64_t(time(nullptr)))) return;
  m_pKernel->SendUsageStatistics();
  pSystem->ResetUsage();
}

// The exit sequence sees each id first, then the control API; an id that either of them handles
// skips the switch. The skin base's handler gets every tick in any case.
void CPhonaroDlg::OnTimer(UINT_PTR nIDEvent) {
  using namespace MainTimers;
  const uint32_t nId = uint32_t(nIDEvent);
  if (!m_exit.OnTimer(nId) && !(m_pApiParts && m_pApiParts->OnTimer(nId))) {
    switch (nId) {
      case eTrayClick:
        // Windows timers repeat until killed, so the one-shot ids are killed before their work;
        // otherwise the menu would come up again while it is open.
        KillTimer(eTrayClick);
        if (IsWindowVisible()) ShowMainWindow();
        ShowTrayMenu();
        break;
      case eIdle:
        IdleTick();
        break;
      case eCallButtons:
        UpdateCallButtons();
        break;
      case eUpdateNoticeAgain:
        KillTimer(nId);
        // Runs OnUpdateAvailable again, which looks up the icon's present place.
        SendMessage(MainWindowMessages::kUpdateAvailable, 0, 0);
        break;
      case eStartup:
        KillTimer(nId);
        break;
      case eKeepAwake:
        KeepAwakeTick();
        break;
      case eTrayIconRetry:
        KillTimer(eTrayIconRetry);
        AddTrayIcon();
        break;
      case eTrayIconRepaint:
        KillTimer(eTrayIconRepaint);
        SetTrayIconState(m_nOwnStatus);
        break;
      case eSizeTabs:
        SizeTabsTick();
        break;
      case eCreditLayout:
        ArrangeCreditStrip();
        break;
      case eWeeklyStats:
        SendWeeklyUsageReport();
        break;
      case eSkypeClientStop:
        // Unlike the waits below, this timer is not killed here and goes on ticking until other
        // code stops it.
        if (m_pImportParts) m_pImportParts->OnSkypeStopTimer();
        break;
      case eMessengerImportWait:
      case eSkypePromptWait:
      case eOutlookPromptWait:
        KillTimer(nId);
        if (m_pImportParts) m_pImportParts->OnPromptWaitOver(nId);
        break;
      case eCallWaitingBeep:
        if (m_pCallParts) m_pCallParts->OnCallWaitingTimer();
        break;
      case eOnlineContacts:
        if (m_pCallParts) m_pCallParts->OnOnlineContactsTimer();
        break;
      case eWanTestStart:
        WanRoute().OnStartTimer();
        break;
      default:
        break;
    }
  }
  CSkinDialog::OnTimer(nIDEvent);
}

void CPhonaroDlg::IdleTick() {
  uint32_t nIdleMs = 0;
  if (!m_pKernel || !GetIdleMs(nIdleMs)) return;
  const int32_t nStatus =
      IdleStatusChange(nIdleMs, m_nOwnStatus, m_settings.m_nAwayMinutes, m_settings.m_nNotAvailableMinutes);
  // A status of 0 means that no change is due.
  if (nStatus != 0) m_pKernel->SetUserStatus(nStatus);
}

void CPhonaroDlg::KeepAwakeTick() {
  uint32_t nIdleMs = 0;
  // An unknown idle time is treated as if the user had just been active.
  if (!GetIdleMs(nIdleMs)) nIdleMs = 0;
  const bool bCallRows = m_pKernel && m_pKernel->GetActiveCalls() > 0;
  const TKeepAwake step = KeepAwakeStep(bCallRows, nIdleMs, m_bSleepAllowed);
  if (step.bInjectShift) {
    // Shift goes down and up again in one call, so that the key is not left pressed.
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = VK_SHIFT;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
  }
  // ES_CONTINUOUS keeps the request in force until the same thread makes another call with that
  // flag, which is how the line below lifts it.
  if (step.bHoldAwake) SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
  if (step.bReleaseAwake) SetThreadExecutionState(ES_CONTINUOUS);
}

// With an auto-hiding size button, a narrow window shows the size button in
// place of the active-calls tab.
void CPhonaroDlg::SizeTabsTick() {
  if (!IsOnline() || !m_bSizeButtonAutoHide) return;
  CWnd* pSize = GetDlgItem(IDC_SIZE_BUTTON);
  CWnd* pActiveCalls = GetDlgItem(IDC_SHOW_ACTIVECALLS);
  if (!pSize || !pActiveCalls) return;
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // With a small width of 300, a window 280 wide is narrow and one 300 wide is not.
  const bool bNarrow = rcWindow.Width() < m_sizeButtonSmall.cx;
  // ShowWindow is called only when the state has to change, as this runs on every tick. The tab
  // must be the opposite of the size button, so the test below acts when its visibility equals
  // bNarrow.
  if (bool(pSize->IsWindowVisible()) != bNarrow) pSize->ShowWindow(bNarrow ? SW_SHOW : SW_HIDE);
  if (bool(pActiveCalls->IsWindowVisible()) == bNarrow) pActiveCalls->ShowWindow(bNarrow ? SW_HIDE : SW_SHOW);
}
