/*
 * Reads the friend list over two threads. Start, called by the client's user, creates a worker;
 * Run, on that worker, makes the window, broadcasts the discover message and pumps messages until
 * told to stop. OnMessage turns attach, copy-data and timer messages into calls on the
 * conversation, which answers through Send, Discover, ForgetPeer, KillAttachTimeout and Report.
 * The window handles and flags are atomic because both threads use them. StopWorker must have
 * joined one worker before the next starts or the object goes away.
 */
#include "contacts/skype_import_client.h"

#include <process.h>

#include "base/registry.h"

namespace {

// A window procedure is a plain function without an object, so WindowProc finds the client here.
// The constructor sets the pointer and the destructor clears it.
CSkypeImportClient* g_pClient = nullptr;

const char kWindowClass[] = "SkypeImportClass";
constexpr UINT_PTR kAttachTimer = 1;

bool HasSkypePath(HKEY hRoot) { return !RegGetString(hRoot, "SOFTWARE\\Skype\\Phone", "SkypePath", "").IsEmpty(); }

}  // namespace

// RegisterWindowMessage gives every program that registers the same string the same number, which
// is how both messengers agree on the two messages. The event is manual-reset and starts
// unsignalled.
CSkypeImportClient::CSkypeImportClient(uint32_t nAttachTimeoutMs)
    : m_conversation(*this),
      m_nAttachTimeoutMs(nAttachTimeoutMs),
      m_nDiscoverMessage(RegisterWindowMessageA("SkypeControlAPIDiscover")),
      m_nAttachMessage(RegisterWindowMessageA("SkypeControlAPIAttach")),
      m_hWindowReady(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  g_pClient = this;
}

CSkypeImportClient::~CSkypeImportClient() {
  // The worker uses this object and signals its event, so it has to be over before the event
  // handle is closed.
  Shutdown();
  if (m_hWindowReady) CloseHandle(m_hWindowReady);
  // A client constructed later has put itself here and keeps its place.
  if (g_pClient == this) g_pClient = nullptr;
}

bool CSkypeImportClient::IsInstalledForUser() { return HasSkypePath(HKEY_CURRENT_USER); }
bool CSkypeImportClient::IsInstalledForMachine() { return HasSkypePath(HKEY_LOCAL_MACHINE); }

void CSkypeImportClient::Start(HWND hTarget, UINT nMessage) {
  m_conversation.Start();
  m_hTarget = hTarget;
  m_nMessage = nMessage;
  // The worker of an earlier start ends before the new one begins, so no
  // thread or window is left behind.
  StopWorker();
  // StopWorker leaves this flag set; a new worker that still saw it would leave its loop at the
  // first message.
  m_bStopping = false;
  // OnMessage takes a peer only while none is known, so the old one is forgotten to let the
  // messenger attach again.
  m_hSkype = nullptr;
  // A manual-reset event stays signalled from the earlier start, and the wait below would return
  // before the new window exists.
  ResetEvent(m_hWindowReady);
  m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CSkypeImportClient::WorkerThread, this, 0, nullptr));
  // Commands may be sent as soon as Start returns: wait for the window.
  if (m_hThread) WaitForSingleObject(m_hWindowReady, INFINITE);
}

void CSkypeImportClient::Cancel() {
  if (!m_hOwn) return;
  m_conversation.Cancel();
}

void CSkypeImportClient::SendCommand(const CString& strCommand) { m_conversation.SendCommand(strCommand); }

void CSkypeImportClient::Shutdown() {
  if (m_hOwn) m_conversation.Clear();
  StopWorker();
}

// Does nothing without a thread, so repeated calls are harmless. It waits for the worker to end
// and therefore must not be called on the worker itself.
void CSkypeImportClient::StopWorker() {
  if (!m_hThread) return;
  // The flag goes first: the posted WM_CLOSE only wakes GetMessage, and the loop then sees the
  // flag and breaks before dispatching it.
  m_bStopping = true;
  const HWND hOwn = m_hOwn;
  if (hOwn) PostMessageA(hOwn, WM_CLOSE, 0, 0);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

unsigned __stdcall CSkypeImportClient::WorkerThread(void* pArg) {
  static_cast<CSkypeImportClient*>(pArg)->Run();
  return 0;
}

void CSkypeImportClient::Run() {
  m_conversation.Reset();
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &CSkypeImportClient::WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);  // fails harmlessly when a earlier worker registered it
  // The window is created on this thread because its messages go to the queue of the thread that
  // made it. Without WS_VISIBLE it stays hidden.
  const HWND hOwn = CreateWindowA(kWindowClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, windowClass.hInstance, nullptr);
  m_hOwn = hOwn;
  if (hOwn) {
    m_bAttachTimeoutArmed = true;
    SetTimer(hOwn, kAttachTimer, m_nAttachTimeoutMs, nullptr);
  }
  // Signalled after a failed creation too, as Start would otherwise wait forever.
  SetEvent(m_hWindowReady);
  if (!hOwn) return;
  Discover();
  MSG msg;
  // GetMessage returns 0 for WM_QUIT and -1 for an error, and both end the loop.
  while (m_hOwn && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (m_bStopping) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // DestroyWindow works only on the thread that owns the window, so the worker does it here. It is
  // skipped when WM_DESTROY has already cleared the handle.
  if (m_hOwn) DestroyWindow(m_hOwn);
  m_hOwn = nullptr;
}

LRESULT CALLBACK CSkypeImportClient::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (g_pClient) return g_pClient->OnMessage(hWnd, nMessage, wParam, lParam);
  return DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

LRESULT CSkypeImportClient::OnMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  // Handled before the stopping check, so that the handle is cleared during a stop as well.
  if (nMessage == WM_DESTROY) {
    m_hOwn = nullptr;
    PostQuitMessage(0);
    return 0;
  }
  // Once a stop is requested, no further reply, attach or time-out reaches the conversation.
  if (m_bStopping) return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  if (nMessage == WM_COPYDATA) {
    // Only the window that attached is listened to.
    const HWND hSender = reinterpret_cast<HWND>(wParam);
    const auto* pData = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!hSender || hSender != m_hSkype || !pData) return FALSE;
    // The count may include the terminating zero: "OK" sent as 3 bytes is cut back to length 2
    // before the string is built.
    int nLength = int(pData->cbData);
    const char* pText = static_cast<const char*>(pData->lpData);
    if (!pText) nLength = 0;
    while (nLength > 0 && pText[nLength - 1] == 0) --nLength;
    m_conversation.OnReply(CString(pText, nLength));
    return TRUE;
  }
  if (nMessage == m_nAttachMessage) {
    // The first window to report success becomes the peer and later ones do not replace it; the
    // conversation is told of every attach status.
    if (lParam == CSkypeConversation::eAttachSuccess && !m_hSkype) m_hSkype = reinterpret_cast<HWND>(wParam);
    m_conversation.OnAttach(uint32_t(lParam));
    return 0;
  }
  if (nMessage == WM_TIMER && wParam == kAttachTimer) {
    // A window timer repeats until it is killed, and this one is needed once.
    KillTimer(hWnd, kAttachTimer);
    // The exchange reads and clears the flag in one step, so the time-out is reported at most once
    // even if KillAttachTimeout runs at the same moment.
    if (m_bAttachTimeoutArmed.exchange(false)) m_conversation.OnAttachTimeout();
    return 0;
  }
  if (m_conversation.GetStep() == CSkypeConversation::mesApiAvailable) return 0;
  return DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

// Returns false without sending when no messenger is attached or the command is empty; otherwise
// the peer's answer decides. The length includes the terminating zero, so "PING" goes out as 5
// bytes. SendMessage returns after the peer has handled the data, which keeps the string's buffer
// valid for as long as it is read.
bool CSkypeImportClient::Send(const CString& strCommand) {
  const HWND hSkype = m_hSkype;
  const HWND hOwn = m_hOwn;
  if (!hSkype || strCommand.IsEmpty()) return false;
  COPYDATASTRUCT data = {};
  data.dwData = 0;
  data.cbData = DWORD(strCommand.GetLength() + 1);
  data.lpData = const_cast<char*>(strCommand.GetString());
  return SendMessageA(hSkype, WM_COPYDATA, reinterpret_cast<WPARAM>(hOwn), reinterpret_cast<LPARAM>(&data)) != 0;
}

// The own window travels in wParam so that a messenger knows where to send its attach message.
void CSkypeImportClient::Discover() {
  const HWND hOwn = m_hOwn;
  if (hOwn) PostMessageA(HWND_BROADCAST, m_nDiscoverMessage, reinterpret_cast<WPARAM>(hOwn), 0);
}

void CSkypeImportClient::ForgetPeer() { m_hSkype = nullptr; }

void CSkypeImportClient::KillAttachTimeout() {
  // The timer belongs to the worker's window; a late WM_TIMER after this is
  // ignored.
  m_bAttachTimeoutArmed = false;
}

// For a window of another thread SendNotifyMessage returns without waiting, so the array must
// still exist unchanged when the target reads it.
void CSkypeImportClient::Report(CSkypeConversation::EResult eResult, const CStringArray& lines) {
  SendNotifyMessageA(m_hTarget, m_nMessage, WPARAM(eResult), reinterpret_cast<LPARAM>(&lines));
}
