// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include "mainwnd/main_wnd_api.h"

#include <atomic>

#include "base/usersettings.h"
#include "calls/call.h"
#include "desktopapi/voip_api_server.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/notice_texts.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/post_payload.h"
#include "mainwnd/timer_rules.h"
#include "pages/direct_call_page.h"
#include "pages/main_window_pages.h"
#include "mainwndres.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "ui/extmsgbox.h"
#include "version.h"

namespace {

// How long the server's thread waits for work on the user-interface
// thread before it gives up on it.
constexpr UINT kUiCallTimeoutMs = 5000;

// Work for the user-interface thread, shared by the waiting sender and the
// window: when the wait ends first, the work may still run later, and
// writes only into what it shares.
struct TUiCall {
  // Work that may outlive its sender's wait has to carry its own copies or shared pointers; a
  // reference to the sender's locals would dangle when it runs late.
  std::function<void(CPhonaroDlg&)> fnWork;
};

// The pages the API opens, by the timer it arms.
const struct {
  // The timer number is the bridge's request and OnTimer's search key: 22, for example, ends in
  // ShowPage(IDC_SHOW_DIALPAD).
  uint32_t nTimer;
  int32_t nPage;
} kPageTimers[] = {
    {23, IDC_SHOW_START},    {21, IDC_SHOW_CONTACTS}, {22, IDC_SHOW_DIALPAD},      {24, IDC_SHOW_DIRECTCALL},
    {41, IDC_SHOW_SMS},      {20, IDC_SHOW_CALLLIST}, {19, IDC_SHOW_ACTIVECALLS},
};
// These four stay out of the page table because they need other steps: 25 brings the window up and
// leaves the current page as it is.
constexpr uint32_t kTimerFocus = 25;
constexpr uint32_t kTimerClearDialBox = 26;
constexpr uint32_t kTimerDirectCallNumber = 34;
constexpr uint32_t kTimerDirectCallerId = 35;
// A Windows timer repeats at its interval until it is killed; what makes these one-shot is that
// OnTimer kills each one before acting on it.
constexpr uint32_t kOneShotMs = 100;

}  // namespace

// The call parts must exist already, since their account record is handed to the bridge here.
CMainWndApiParts::CMainWndApiParts(CPhonaroDlg& window, CKernel& kernel, CVoipApiServer& server)
    : m_window(window), m_kernel(kernel), m_server(server) {
  TMainSettings& settings = window.Settings();
  // The bridge gets the addresses of the settings' own strings, the speakerphone pair first, so
  // the settings must stay in place while it uses them.
  const CDesktopApiBridge::TDeviceNames devices{&settings.m_strOutputDeviceSP, &settings.m_strInputDeviceSP,
                                                &settings.m_strOutputDevice, &settings.m_strInputDevice};
  // This object is passed twice because it fills two roles for the bridge, the window's operations
  // and the kernel's.
  m_pBridge = std::make_unique<CDesktopApiBridge>(kernel.GetLock(), window.m_pCallParts->Account(),
                                                  kernel.GetContactStore(), devices, *this, *this);
}

// The server was given the bridge as its host, so it has to stop before the members, the bridge
// among them, are destroyed.
CMainWndApiParts::~CMainWndApiParts() { Stop(); }

bool CMainWndApiParts::Start(bool bSkypeApiMode, IApiPermissionStore* pStore) {
  // The handle is stored before the server starts, because a request from the server's thread may
  // need it at once; OnUiThread refuses work without it.
  m_hWnd = m_window.GetSafeHwnd();
  ::LogLine("== ENABELING VOIPAPI ==");
  TVoipApiServices services;
  services.pHost = m_pBridge.get();
  services.pPrompt = this;
  services.pStore = pStore;
  if (!m_server.Start(bSkypeApiMode, services, m_hWnd)) {
    ::LogLine("ERROR ENABELING VOIPAPI");
    return false;
  }
  ::LogLine("SUCCESS ENABELING VOIPAPI");
  // Set before the first notification below, which would otherwise be dropped: every Notify method
  // checks this flag.
  m_bRunning = true;
  const TMainSettings& settings = m_window.Settings();
  // A program that connects should learn the devices in use now, not only later changes; the
  // speakerphone has its own pair.
  if (m_window.m_bSpeakerPhone)
    NotifyAudioDevices(settings.m_strInputDeviceSP, settings.m_strOutputDeviceSP, true);
  else
    NotifyAudioDevices(settings.m_strInputDevice, settings.m_strOutputDevice, false);
  return true;
}

// A second call does nothing, so an explicit stop followed by the destructor is fine. The flag
// falls before the server stops, which keeps news raised during the stop from reaching it.
void CMainWndApiParts::Stop() {
  if (!m_bRunning) return;
  m_bRunning = false;
  m_server.Stop();
}

// The page table is searched first, then the special timers. True means the timer was the API's,
// even when there was nothing to show.
bool CMainWndApiParts::OnTimer(uint32_t nTimer) {
  for (const auto& page : kPageTimers) {
    if (page.nTimer != nTimer) continue;
    // Killed before any window work, so that a message loop run by that work cannot deliver the
    // same timer again.
    m_window.KillTimer(nTimer);
    m_window.ShowMainWindow();
    m_window.ShowPage(page.nPage);
    return true;
  }
  switch (nTimer) {
    case kTimerFocus:
      m_window.KillTimer(nTimer);
      m_window.ShowMainWindow();
      return true;
    case kTimerClearDialBox:
      m_window.KillTimer(nTimer);
      m_window.ClearDialText();
      return true;
    case kTimerDirectCallNumber:
    case kTimerDirectCallerId: {
      // The direct-call page shows the number to call, or the caller ID
      // it is to call from, that a program left.
      m_window.KillTimer(nTimer);
      // The page is opened before its field is filled, and the value is fetched from the bridge
      // only now, so the latest one left there is shown.
      m_window.ShowPage(IDC_SHOW_DIRECTCALL);
      CMainWindowPages* pPages = m_window.Pages();
      if (!pPages) return true;
      CChildDlgDirectCall& page = pPages->DirectCall();
      if (nTimer == kTimerDirectCallNumber) {
        page.SetDestination(m_pBridge->GetDirectCallNumber());
      } else {
        page.SetRememberedCallerId(m_pBridge->GetDirectCallerId());
        // A remembered caller ID also sets whether the page takes input, which follows the logon;
        // a number to call leaves that alone.
        page.EnableInput(m_kernel.IsLoggedOn());
      }
      return true;
    }
    default:
      return false;
  }
}

// Takes over the holder that OnUiThread allocated and frees it on return. Being static, it needs
// no API parts, so a message arriving after they are gone still frees its holder.
void CMainWndApiParts::RunUiCall(CPhonaroDlg& window, LPARAM lParam) {
  std::unique_ptr<std::shared_ptr<TUiCall>> pCall(reinterpret_cast<std::shared_ptr<TUiCall>*>(lParam));
  if (pCall && *pCall && (*pCall)->fnWork) (*pCall)->fnWork(window);
}

bool CMainWndApiParts::OnUiThread(const std::function<void(CPhonaroDlg&)>& fnWork) {
  if (!m_hWnd) return false;
  // A caller already on the window's thread gets its work done directly, without the time limit.
  if (GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) {
    fnWork(m_window);
    return true;
  }
  auto pCall = std::make_shared<TUiCall>();
  // The function is copied because the caller's object may be gone by the time a late message is
  // handled.
  pCall->fnWork = fnWork;
  // A message parameter carries only a plain pointer, so the shared pointer itself goes on the
  // heap; the window's handler deletes it.
  auto* pHolder = new std::shared_ptr<TUiCall>(pCall);
  DWORD_PTR nResult = 0;
  // While it waits, the sending thread handles no messages sent to it. A window that Windows
  // already considers hung ends the wait early, before the 5000 ms are over.
  if (SendMessageTimeoutA(m_hWnd, MainWindowMessages::kApiUiCall, 0, reinterpret_cast<LPARAM>(pHolder),
                          SMTO_BLOCK | SMTO_ABORTIFHUNG, kUiCallTimeoutMs, &nResult))
    return true;
  // A window that is gone never takes the holder; one that timed out still
  // may, and frees it then.
  if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) delete pHolder;
  // False means no answer in time, not that the work was cancelled. Callers with a result
  // therefore return its starting value.
  return false;
}

// Owns the posted path from here on, so it is freed on every return, also when the server has
// stopped and no question is asked.
void CMainWndApiParts::OnPermissionQuestion(LPARAM lParam) {
  std::unique_ptr<CString> pPath(reinterpret_cast<CString*>(lParam));
  if (!pPath || !m_bRunning) return;
  ExtendedMessageBoxParams params;
  const CString strButtons = LoadResourceString(IDS_API_PERMISSION_BUTTONS);
  // Copies at most the size of the field with its closing null; longer button text is cut.
  lstrcpynA(params.szCustomButtons, strButtons, sizeof(params.szCustomButtons));
  const int nAnswer = ExtendedMessageBox(m_hWnd, nullptr, FormatResourceString(IDS_API_PERMISSION_QUESTION, pPath->GetString()),
                                         LoadResourceString(IDS_API_PERMISSION_CAPTION), MB_ICONQUESTION, &params) &
                      0xFFFF;
  // Refusal is the starting answer, so closing the box or any button other than the first two
  // custom ones denies the program.
  EApiPermission eAnswer = eApiPermissionDenied;
  if (nAnswer == eMsgBoxIdCustom1) eAnswer = eApiPermissionAlways;
  if (nAnswer == eMsgBoxIdCustom1 + 1) eAnswer = eApiPermissionOnce;
  // Checked again because the message box runs its own message loop, in which the server may have
  // been stopped.
  if (m_bRunning) m_server.AnswerPermission(*pPath, eAnswer);
}

void CMainWndApiParts::NotifyCallStatus(int32_t nCallId, int32_t nCode) {
  if (m_bRunning) m_server.NotifyCallStatus(uint32_t(nCallId), nCode);
}

void CMainWndApiParts::NotifyCallProperty(int32_t nCallId, int32_t nProperty, const CString& strValue) {
  if (m_bRunning) m_server.NotifyCallProperty(uint32_t(nCallId), nProperty, strValue);
}

void CMainWndApiParts::NotifyOwnStatus(int32_t nStatus) {
  if (m_bRunning) m_server.NotifyOwnStatus(nStatus);
}

void CMainWndApiParts::NotifyContactStatus(const CString& strUserName, int32_t nKind, int32_t nStatus,
                                           bool bRemoved) {
  if (m_bRunning) m_server.NotifyUserStatus(strUserName, nKind, nStatus, bRemoved);
}

void CMainWndApiParts::NotifyDialText(const CString& strText) {
  if (m_bRunning) m_server.NotifyDialText(strText);
}

void CMainWndApiParts::NotifyAudioDevices(const CString& strInput, const CString& strOutput, bool bSpeakerPhone) {
  if (m_bRunning) m_server.NotifyAudioDevices(strInput, strOutput, bSpeakerPhone);
}

void CMainWndApiParts::NotifySmsState(int32_t nState) {
  const char* pszWord = SmsApiResponse(nState);
  if (m_bRunning && pszWord) m_server.NotifySmsResponse(pszWord);
}

// Posted, not sent: the server's thread goes on at once and learns nothing of the outcome. The
// call's id and the request travel in the two message parameters.
void CMainWndApiParts::PostCallRequest(uint32_t nCallId, int32_t nRequest) {
  ::PostMessageA(m_hWnd, MainWindowMessages::kApiRequest, WPARAM(nCallId), LPARAM(nRequest));
}

void CMainWndApiParts::PostKeyPress(uint32_t nKey) {
  ::PostMessageA(m_hWnd, MainWindowMessages::kApiKeyPress, WPARAM(nKey), 0);
}

void CMainWndApiParts::ArmTimer(uint32_t nTimer) { ::SetTimer(m_hWnd, nTimer, kOneShotMs, nullptr); }

void CMainWndApiParts::HideToTray() {
  OnUiThread([](CPhonaroDlg& window) { window.HideToTray(); });
}

// The text is captured by value, since the work can run after this method has returned.
void CMainWndApiParts::SetDialText(const CString& strText) {
  OnUiThread([strText](CPhonaroDlg& window) { window.SetDialText(strText); });
}

// The result lives in shared memory that late work can still write to; the text is empty when the
// window did not run the work in time.
CString CMainWndApiParts::GetDialText() {
  auto pText = std::make_shared<CString>();
  OnUiThread([pText](CPhonaroDlg& window) { *pText = window.GetDialText(); });
  return *pText;
}

int32_t CMainWndApiParts::GetCurrentPage() {
  // Atomic because work that outlasted the wait may store the page while this thread reads it; 0
  // stands for no answer.
  auto pPage = std::make_shared<std::atomic<int32_t>>(0);
  OnUiThread([pPage](CPhonaroDlg& window) { *pPage = window.GetCurrentPage(); });
  return *pPage;
}

void CMainWndApiParts::RunMenuCommand(uint32_t nCommand) { ::PostMessageA(m_hWnd, WM_COMMAND, WPARAM(nCommand), 0); }

bool CMainWndApiParts::StartQuietCall(int32_t nKind, const CString& strText, int32_t& nCallId, bool bSkipSetupCheck,
                                      bool bPhoneToPhone) {
  struct TResult {
    // The starting values, false and -1, are what the caller gets when the work did not run or the
    // call parts are missing.
    std::atomic<bool> bStarted{false};
    std::atomic<int32_t> nCallId{-1};
  };
  auto pResult = std::make_shared<TResult>();
  OnUiThread([pResult, nKind, strText, bSkipSetupCheck, bPhoneToPhone](CPhonaroDlg& window) {
    // StartCall writes the id through a plain pointer, so it goes to a local first and then into
    // the shared atomic.
    int32_t nId = -1;
    if (!window.m_pCallParts) return;
    pResult->bStarted =
        window.m_pCallParts->Calls().StartCall(nKind, strText, false, true, &nId, bSkipSetupCheck, bPhoneToPhone, nullptr);
    pResult->nCallId = nId;
  });
  nCallId = pResult->nCallId;
  return pResult->bStarted;
}

void CMainWndApiParts::SendSms(const CString& strDestination, const CString& strSender, const CString& strText) {
  OnUiThread([strDestination, strSender, strText](CPhonaroDlg& window) {
    window.SendSms(strDestination, CString(), strSender, strText);
  });
}

// The sender chosen for SMS is a value of the logged-on user's settings,
// read and written afresh each time, on the window's thread as the other
// readers of the settings.
CString CMainWndApiParts::GetSmsOriginator() {
  // Stays empty without a kernel, when the user's settings do not load, or when the window does
  // not answer in time.
  auto pNumber = std::make_shared<CString>();
  OnUiThread([pNumber](CPhonaroDlg& window) {
    CUserSettings settings(nullptr);
    if (window.GetKernel() && settings.Load(window.GetKernel()->GetUserName())) *pNumber = settings.GetSmsOriginator();
  });
  return *pNumber;
}

bool CMainWndApiParts::SetSmsOriginator(const CString& strNumber) {
  auto pChanged = std::make_shared<std::atomic<bool>>(false);
  OnUiThread([pChanged, strNumber](CPhonaroDlg& window) {
    CUserSettings settings(nullptr);
    // The order matters: the user's settings are loaded before the number is set, so that saving
    // keeps their other values. A number that SetSmsOriginator turns down is not saved, and the
    // result stays false.
    if (!window.GetKernel() || !settings.Load(window.GetKernel()->GetUserName()) ||
        !settings.SetSmsOriginator(strNumber))
      return;
    settings.Save();
    *pChanged = true;
  });
  return *pChanged;
}

// The line goes in as an argument, not as the format, so a percent sign in it is logged as it
// stands.
void CMainWndApiParts::LogLine(const CString& strLine) { ::LogLine("%s", strLine.GetString()); }

bool CMainWndApiParts::HasSwitch(const char* pszSwitch) {
  IMainWindowSystem* pSystem = m_window.m_services.pSystem;
  return pSystem && pSystem->HasSwitch(pszSwitch);
}

// This and the next two go straight to the kernel on the calling thread; they touch no window and
// do not wait for one.
bool CMainWndApiParts::IsLoggedOn() { return m_kernel.IsLoggedOn(); }

void CMainWndApiParts::SetUserStatus(int32_t nStatus) { m_kernel.SetUserStatus(nStatus); }

bool CMainWndApiParts::IsCallEstablished(int32_t nId) { return m_kernel.IsCallEstablished(nId); }

bool CMainWndApiParts::GetCallHistory(std::vector<TApiHistoryEntry>& entries) {
  // Held for the whole walk: the next entry is found from the number of the current one, and the
  // call objects are read in place.
  CSingleLock lock(m_kernel.GetLock(), TRUE);
  CHistoryStore& history = m_kernel.GetHistoryStore();
  uint32_t nEntry = 0;
  for (bool bMore = history.GetFirstEntry(nEntry); bMore; bMore = history.GetNextEntry(nEntry)) {
    auto* pCall = dynamic_cast<CCall*>(history.GetCall(nEntry));
    // Entries that are not a CCall are skipped, so the list can be shorter than the history.
    if (!pCall) continue;
    TApiHistoryEntry entry;
    entry.strOtherParty = pCall->GetDisplayName();
    entry.nCallType = pCall->GetCallType();
    entry.strDuration = pCall->GetDurationText();
    entry.strEndCause = pCall->GetEndCauseText();
    entry.strStartTime = pCall->GetDateText(0);
    // Appends without clearing, so whatever the caller's list already held stays in front.
    entries.push_back(entry);
  }
  return true;
}

// Returns without an answer; that comes later, when OnPermissionQuestion passes the user's choice
// to the server.
void CMainWndApiParts::AskApiPermission(const CString& strExecutablePath) {
  // The question waits for the user on the window's thread; a window that
  // cannot take it refuses the program for now.
  if (!PostPayload(m_hWnd, MainWindowMessages::kApiPermissionQuestion, 0, std::make_unique<CString>(strExecutablePath)))
    m_server.AnswerPermission(strExecutablePath, eApiPermissionDenied);
}

// The window's side: the server starts with the window, and its thread's
// messages are handed to the parts.
void CPhonaroDlg::StartDesktopApi() {
  // The constructor uses the server, the kernel and the call parts without checking them, so the
  // API stays off unless all three are there.
  if (!m_services.pApiServer || !m_pKernel || !m_pCallParts) return;
  if (m_services.pSystem && m_services.pSystem->HasSwitch("novoipapi")) return;
  m_pApiParts = std::make_unique<CMainWndApiParts>(*this, *m_pKernel, *m_services.pApiServer);
  const bool bSkypeApiMode = m_services.pSystem && m_services.pSystem->HasSwitch("skypeapi");
  m_bVoipApiEnabled = m_pApiParts->Start(bSkypeApiMode, m_services.pApiPermissions);
  // After a failed start the parts are dropped, so a non-null pointer means that the server did
  // start.
  if (!m_bVoipApiEnabled) m_pApiParts.reset();
}

LRESULT CPhonaroDlg::OnApiUiCall(WPARAM, LPARAM lParam) {
  CMainWndApiParts::RunUiCall(*this, lParam);
  return 0;
}

LRESULT CPhonaroDlg::OnApiPermissionQuestion(WPARAM, LPARAM lParam) {
  if (m_pApiParts) {
    m_pApiParts->OnPermissionQuestion(lParam);
  } else {
    // The path came with the message and has no other owner, so it is freed here when nobody is
    // left to ask.
    delete reinterpret_cast<CString*>(lParam);
  }
  return 0;
}
