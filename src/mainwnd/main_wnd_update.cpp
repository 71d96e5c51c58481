// The main window's side of the update check: the notice balloon at the
// notification-area icon when the background check finds a newer version,
// the user's own check (Check for Update... and the skin's update button)
// with its busy box and answer, and the live update either of them starts.
#include "mainwnd/main_wnd.h"

#include "kernel/kernel.h"
#include "kernel/kernel_types.h"
#include "mainwnd/main_wnd_language.h"
#include "mainwnd/ports/live_update_port.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/taken_payload.h"
#include "mainwnd/timer_rules.h"
#include "pages/active_calls_page.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "shell/switches.h"
#include "shell/translationset.h"
#include "base/identity.h"
#include "ui/balloonhelp.h"
#include "ui/busydlg.h"
#include "ui/trayiconposition.h"
#include "updateres.h"

namespace {

// The notice lives a day unless the user closes it; its options: close on a
// click (the click comes back as kUpdateNoticeClick), a close button, top-most.
constexpr UINT kUpdateNoticeOptions = CBalloonHelp::eCloseOnLButtonUp | CBalloonHelp::eShowCloseButton |
                                      CBalloonHelp::eShowTopMost;
constexpr UINT kUpdateNoticeLifetimeMs = 86400000;
constexpr UINT kUpdateNoticeAgainMs = 5000;
constexpr int32_t kExitLiveUpdateRequested = 17;
constexpr int32_t kExitLiveUpdateRestart = 5;

}  // namespace

bool CPhonaroDlg::HasCallRows() {
  return m_pPages && m_pPages->ActiveCalls().GetSafeHwnd() && m_pPages->ActiveCalls().GetCallCount() > 0;
}

CString CPhonaroDlg::KernelUserName() { return m_pKernel ? m_pKernel->GetUserName() : CString(); }

LRESULT CPhonaroDlg::OnUpdateAvailable(WPARAM, LPARAM) {
  if (m_services.pSystem && m_services.pSystem->HasSwitch("noballoon")) return 0;
  CTrayIconPosition position;
  position.Initialize(m_hWnd, 0);
  POINT ptIcon = {};
  if (position.GetPosition(ptIcon) != 1) return 0;
  if (m_hUpdateNotice && ::IsWindow(m_hUpdateNotice) && ::IsWindowVisible(m_hUpdateNotice)) return 0;
  const COLORREF crLink = GetSysColor(COLOR_HOTLIGHT);
  const CString strText = FormatResourceString(IDS_UPDATE_NOTICE_TEXT, GetBrandProductName().GetString(),
                                               unsigned(GetRValue(crLink)), unsigned(GetGValue(crLink)),
                                               unsigned(GetBValue(crLink)), GetVersionsUrl().GetString());
  m_hUpdateNotice = CBalloonHelp::Open(LoadResourceString(IDS_UPDATE_NOTICE_TITLE), strText, CPoint(ptIcon), nullptr,
                                       kUpdateNoticeOptions, this, "", kUpdateNoticeLifetimeMs,
                                       MainWindowMessages::kUpdateNoticeClick);
  return 0;
}

LRESULT CPhonaroDlg::OnDisplayChange(WPARAM, LPARAM) {
  // The notice points at the icon's old place: it comes back where the
  // icon is once the display has settled.
  if (m_hUpdateNotice && ::IsWindow(m_hUpdateNotice) && ::IsWindowVisible(m_hUpdateNotice)) {
    ::SendMessageA(m_hUpdateNotice, WM_CLOSE, 0, 0);
    SetTimer(MainTimers::eUpdateNoticeAgain, kUpdateNoticeAgainMs, nullptr);
  }
  return 1;
}

void CPhonaroDlg::OnCheckForUpdate() {
  if (HasCallRows()) {
    ::MessageBoxA(m_hWnd, LoadResourceString(IDS_UPDATE_BLOCKED_BY_CALLS), "", MB_OK);
    return;
  }
  RunUserVersionRequest();
}

bool CPhonaroDlg::RunUserVersionRequest() {
  if (m_hVersionRequestThread || !m_services.pShell) return false;
  m_hVersionRequestThread = static_cast<HANDLE>(
      m_services.pShell->StartVersionRequest(m_hWnd, MainWindowMessages::kVersionAnswer, IShellPort::kUpdateModeUser));
  if (!m_hVersionRequestThread) return false;
  // The answer closes the box; it may come in before the box shows.
  CBusyDlg busy(this);
  m_pBusyDlg = &busy;
  busy.ShowModal("%s", LoadResourceString(IDS_CHECKING_FOR_UPDATES).GetString());
  m_pBusyDlg = nullptr;
  return true;
}

LRESULT CPhonaroDlg::OnVersionAnswer(WPARAM, LPARAM lParam) {
  TTakenPayload<TCodeText> answer(lParam);
  if (m_pBusyDlg) m_pBusyDlg->Close(1);
  if (answer) {
    if (answer->nCode & IShellPort::kVersionAnswerSucceeded) {
      if (answer->nCode & IShellPort::kVersionAnswerNewer)
        StartLiveUpdate("LiveUpdate manually invoked", IShellPort::kUpdateModeUser, KernelUserName());
      else
        ::MessageBoxA(m_hWnd, LoadResourceString(IDS_NO_UPDATES), "", MB_OK);
    } else {
      ::MessageBoxA(m_hWnd, FormatResourceString(IDS_VERSION_SERVER_ERROR, answer->strText.GetString()), "", MB_OK);
    }
  }
  if (m_hVersionRequestThread) {
    WaitForSingleObject(m_hVersionRequestThread, INFINITE);
    CloseHandle(m_hVersionRequestThread);
    m_hVersionRequestThread = nullptr;
  }
  return 0;
}

void CPhonaroDlg::StartLiveUpdate(const CString& strReason, unsigned nMode, const CString& strUserName) {
  if (!m_services.pShell) return;
  switch (m_services.pShell->RunLiveUpdate(m_hWnd, nMode, strUserName)) {
    case IShellPort::ELiveUpdate::eRestartedElevated:
      ExitApplication(kExitLiveUpdateRequested, "LiveUpdate requested", false);
      break;
    case IShellPort::ELiveUpdate::eRestartNeeded:
      if (m_services.pSystem && m_services.pSystem->RestartProgram())
        ExitApplication(kExitLiveUpdateRestart, strReason, false);
      else
        ::MessageBoxA(m_hWnd, "Live update is not yet complete. Please restart the voip application", "", MB_OK);
      break;
    case IShellPort::ELiveUpdate::eFilesUpdated:
      ReloadUpdatedLanguage();
      break;
    case IShellPort::ELiveUpdate::eNotRun:
      RunLiveUpdateHere(strReason, nMode, strUserName);
      break;
  }
}

// The live update's own window, in this instance.
void CPhonaroDlg::RunLiveUpdateHere(const CString& strReason, unsigned nMode, const CString& strUserName) {
  if (!m_services.pLiveUpdate) return;
  bool bRestartNeeded = false;
  if (!m_services.pLiveUpdate->RunLiveUpdate(m_hWnd, int(nMode), strUserName, bRestartNeeded)) return;
  if (!bRestartNeeded) {
    ReloadUpdatedLanguage();
  } else if (m_services.pSystem && m_services.pSystem->RestartProgram()) {
    ExitApplication(kExitLiveUpdateRestart, strReason, false);
  } else {
    ::MessageBoxA(m_hWnd, "Live update is not yet complete. Please restart the voip application", "", MB_OK);
  }
}

// A live update may bring new language files and a newer revision of the
// language in use: the menu offers them, and the newer revision is loaded
// and every window shown in it.
void CPhonaroDlg::ReloadUpdatedLanguage() {
  m_pLanguage->LoadList();
  BuildLanguageMenu();
  const CString& strFile = m_settings.m_strSelectedLanguageFile;
  int nListedVersion = 0;
  if (strFile.IsEmpty() || !m_pLanguage->List().GetVersionByPath(strFile, nListedVersion)) return;
  CTranslationSet& active = GetTranslationSet();
  if (nListedVersion <= active.GetLanguageVersion()) return;
  if (active.LoadLanguageFile(strFile)) TranslateMainWindow();
}
