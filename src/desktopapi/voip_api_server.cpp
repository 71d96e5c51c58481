/*
 * Runs a text command service for other desktop programs over window messages. A command enters
 * OnCopyData on the window thread, passes the permission check and the dispatcher, and its reply
 * goes into the send queue; notifications join the same queue, so one thread sends both in order.
 * Start brings up the timers and the window before the send thread, and Stop ends the threads
 * before it forgets the host. m_lock guards the client table, the timer calls and the attach
 * flags, and is released before another process or the host is called.
 */
#include "desktopapi/voip_api_server.h"

#include <cstring>
#include <new>
#include <vector>

#include "desktopapi/client_process.h"

namespace {

constexpr uint32_t kClientIdleMs = 60000;
constexpr uint32_t kFirstStatusDelayMs = 1000;
// Timers are told apart by which of their four key slots is set: the first holds a window's key,
// the second kSearchCacheKey, the fourth this value. OnTimer tests the same slots, so a new timer
// needs a combination of its own.
constexpr uint32_t kFirstStatusKey = 1296;
constexpr uint32_t kSearchCacheKey = 10;
constexpr uint32_t kSearchCacheMs = 5000;
constexpr uint32_t kMuteMs = 5000;
constexpr uint32_t kSendQueueSlots = 5;
// Asks the window thread to destroy its window and end.
constexpr UINT kStopMessage = WM_APP + 1;

}  // namespace

// Without a tick source the system clock is used. The dispatcher arms its cache timer through the
// lambda, which takes m_lock because timer calls belong under it; the captured this stays valid
// since the server cannot be copied.
CVoipApiServer::CVoipApiServer(ITickSource* pTicks)
    : m_ticks(pTicks ? *pTicks : SystemTickSource()), m_dispatcher(m_ticks), m_timers(pTicks) {
  m_dispatcher.SetSearchCacheTimer([this] {
    CSingleLock lock(&m_lock, TRUE);
    m_timers.SetTimer(0, kSearchCacheKey, 0, 0, kSearchCacheMs, false);
  });
}

CVoipApiServer::~CVoipApiServer() {
  m_bStopping = true;
  Stop();
  m_timers.Stop();
}

bool CVoipApiServer::Start(bool bSkypeApiMode, const TVoipApiServices& services, HWND hMainWindow) {
  // One start per object: m_bStarted is not cleared again, so even a start that fails below cannot
  // be repeated. A call without a host is refused before the flag is set and may be tried again.
  if (m_bStarted || !services.pHost) return false;
  m_bStarted = true;
  m_bSkypeApiMode = bSkypeApiMode;
  m_pHost = services.pHost;
  m_pPrompt = services.pPrompt;
  m_permissions.SetStore(services.pStore);
  m_hMainWindow = hMainWindow;
  m_dispatcher.SetHost(services.pHost);
  if (!m_sendQueue.Init(kSendQueueSlots)) return false;
  // Started before the window exists, because the first Discover or command can arrive as soon as
  // it does and arms timers.
  m_timers.Start(static_cast<ITimerHandler*>(this));
  if (!m_windowThread.Start(&CVoipApiServer::WindowThread, this)) {
    Stop();
    return false;
  }
  // m_hWnd and m_bWindowFailed are settled only after this wait. WindowThread sets the event on
  // success and on failure; a path that skipped it would leave Start waiting.
  m_windowReady.Wait();
  if (m_bWindowFailed || !m_sendThread.Start(&CVoipApiServer::SendThread, this)) {
    Stop();
    return false;
  }
  return true;
}

// Also cleans up after a half-finished Start and runs again from the destructor, so each thread is
// joined only if it is running. The stopping flag is set before the queue closes, so the send
// thread frees what it still takes instead of delivering it.
void CVoipApiServer::Stop() {
  m_bStopping = true;
  m_sendQueue.Close();
  if (m_windowThread.IsRunning()) {
    const HWND hWnd = m_hWnd.load();
    // Windows lets only the thread that created a window destroy it, so the request is posted and
    // the join waits for that thread to leave its loop.
    if (hWnd) PostMessageA(hWnd, kStopMessage, 0, 0);
    m_windowThread.Join();
  }
  if (m_sendThread.IsRunning()) m_sendThread.Join();
  // What no send thread took (it never started) is freed here.
  TSendItem item = {};
  while (m_sendQueue.Get(item, 0) == eQueueDone) delete[] item.pText;
  // The timer thread may be using the host: stop it before forgetting it.
  m_timers.Stop();
  m_dispatcher.SetHost(nullptr);
  m_pHost = nullptr;
  m_pPrompt = nullptr;
}

unsigned CVoipApiServer::WindowThread(void* pSelf) {
  CVoipApiServer& self = *static_cast<CVoipApiServer*>(pSelf);
  // Created on this thread because a window's messages go to the queue of the thread that made it,
  // which the loop below reads.
  if (!self.CreateOwnWindow()) {
    self.m_bWindowFailed = true;
    self.m_windowReady.Set();
    return 0;
  }
  self.m_windowReady.Set();
  MSG msg;
  // Ends when WM_DESTROY has cleared m_hWnd, and also when GetMessageA returns 0 for WM_QUIT or -1
  // for an error.
  while (self.m_hWnd.load() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

bool CVoipApiServer::CreateOwnWindow() {
  const char* pszClass = ApiWindowClassName(m_bSkypeApiMode);
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &CVoipApiServer::WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = pszClass;
  RegisterClassA(&wc);  // fails harmlessly when a previous server registered it
  // A top-level window that is not shown; a message-only window would receive no broadcast
  // messages. The last argument reaches WindowProc as lpCreateParams.
  const HWND hWnd = CreateWindowExA(0, pszClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, wc.hInstance, this);
  if (!hWnd) return false;
  m_messages = RegisterApiMessages(m_bSkypeApiMode);
  m_hWnd = hWnd;
  // Programs already waiting for the client learn that it is there.
  PostMessageA(HWND_BROADCAST, m_messages.nAttach, 0, kAttachAnnounce);
  return true;
}

LRESULT CALLBACK CVoipApiServer::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  // Ties the window to its server. Messages that Windows sends before this one find no stored
  // pointer and get the default handling below.
  if (nMessage == WM_NCCREATE) {
    const auto* pCreate = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, LONG_PTR(pCreate->lpCreateParams));
  }
  auto* pSelf = reinterpret_cast<CVoipApiServer*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (!pSelf) return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  return pSelf->OnMessage(hWnd, nMessage, wParam, lParam);
}

LRESULT CVoipApiServer::OnMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  // WM_NULL is 0, so a Discover id that is still 0 must not match it.
  if (nMessage != 0 && nMessage == m_messages.nDiscover) {
    OnDiscover(reinterpret_cast<HWND>(wParam));
    return 1;
  }
  switch (nMessage) {
    case WM_COPYDATA:
      OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return 1;
    case kStopMessage:
      DestroyWindow(hWnd);
      return 0;
    case WM_DESTROY: {
      CSingleLock lock(&m_lock, TRUE);
      m_bAttachSent = false;
      m_bFirstStatusArmed = false;
      m_hWnd = nullptr;
      PostQuitMessage(0);
      return 1;
    }
    // Not passed to DefWindowProcA, which would destroy the window. A close request only clears
    // the flags, so the next Discover sends the main window's handle and arms the status push
    // again.
    case WM_CLOSE: {
      CSingleLock lock(&m_lock, TRUE);
      m_bAttachSent = false;
      m_bFirstStatusArmed = false;
      return 1;
    }
    default:
      return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  }
}

void CVoipApiServer::Trace(const CString& strText) {
  if (m_pHost) m_pHost->ApiLog(strText);
}

void CVoipApiServer::OnDiscover(HWND hClient) {
  CString strTrace;
  strTrace.Format("HWND=%d ==> Discovered", int32_t(Key(hClient)));
  Trace(strTrace);
  // In the table before it hears the answer: a notification sent once the
  // client knows it is attached must find it there.
  CString strExecutable;
  AttachClient(hClient, strExecutable, true);
  DWORD_PTR nResult = 0;
  SendMessageTimeoutA(hClient, m_messages.nAttach, WPARAM(m_hWnd.load()), kAttachAnswer,
                      SMTO_ABORTIFHUNG | SMTO_NORMAL, m_nSendTimeoutMs, &nResult);
  bool bSendMainWindow = false;
  {
    // Tested and set in one step under the lock; the message itself goes out after it, since the
    // client may use up the whole time-out.
    CSingleLock lock(&m_lock, TRUE);
    if (!m_bAttachSent) m_bAttachSent = bSendMainWindow = true;
  }
  if (bSendMainWindow)
    SendMessageTimeoutA(hClient, m_messages.nAttach, WPARAM(m_hMainWindow), kAttachMainWindow,
                        SMTO_ABORTIFHUNG | SMTO_NORMAL, m_nSendTimeoutMs, &nResult);
}

bool CVoipApiServer::AttachClient(HWND hClient, CString& strExecutable, bool bDiscover) {
  bool bKnown = false;
  {
    CSingleLock lock(&m_lock, TRUE);
    const auto it = m_clients.find(Key(hClient));
    // The key keeps only the low 32 bits of the handle, so the full handle is compared too. On a
    // mismatch the new client takes over the entry.
    bKnown = it != m_clients.end() && it->second.hWnd == hClient;
    if (bKnown) strExecutable = it->second.strExecutable;
  }
  // Identified outside the lock: it asks the system about another process.
  if (!bKnown) strExecutable = ExecutablePathOfWindow(hClient);
  // The table, the idle timer and the status push change together, so a
  // client in the table always has its timer and hears the push.
  CSingleLock lock(&m_lock, TRUE);
  if (!bKnown) m_clients[Key(hClient)] = TClient{hClient, strExecutable};
  // Runs for known clients as well, so each Discover or command starts the 60000 ms of allowed
  // silence afresh.
  m_timers.SetTimer(Key(hClient), 0, 0, 0, kClientIdleMs, false);
  // A Discover arms the push only if none has been armed since the flag was last cleared. A
  // command arms it whenever its sender was not in the table, so a client that was forgotten and
  // returns hears the status again.
  if (bDiscover ? !m_bFirstStatusArmed : !bKnown) {
    m_bFirstStatusArmed = true;
    m_timers.SetTimer(0, 0, 0, kFirstStatusKey, kFirstStatusDelayMs, false);
  }
  return !bKnown;
}

void CVoipApiServer::RemoveClient(HWND hClient) {
  CSingleLock lock(&m_lock, TRUE);
  const auto it = m_clients.find(Key(hClient));
  if (it == m_clients.end()) return;
  m_clients.erase(it);
  // Without this the old timer could later erase a new entry under the same key.
  m_timers.KillTimer(Key(hClient), 0, 0, 0);
}

size_t CVoipApiServer::GetClientCount() {
  CSingleLock lock(&m_lock, TRUE);
  return m_clients.size();
}

bool CVoipApiServer::IsClientAllowed(HWND hClient) {
  CString strExecutable;
  {
    CSingleLock lock(&m_lock, TRUE);
    const auto it = m_clients.find(Key(hClient));
    if (it == m_clients.end()) return false;
    strExecutable = it->second.strExecutable;
  }
  return m_permissions.IsAllowed(strExecutable);
}

void CVoipApiServer::OnCopyData(HWND hSender, const COPYDATASTRUCT* pData) {
  CString strExecutable;
  // Runs before the data is looked at, so even an empty message keeps its sender in the table.
  // True means the sender had not attached or had been forgotten; its command is still handled.
  if (AttachClient(hSender, strExecutable, false)) {
    CString strTrace;
    strTrace.Format("HWND=%d ==> Not found in connection dbs", int32_t(Key(hSender)));
    Trace(strTrace);
  }
  if (!pData) return;
  // At most cbData bytes, ending early at a NUL.
  const char* pText = static_cast<const char*>(pData->lpData);
  // Senders may count the NUL or not: PING with cbData 5 or 4 gives the same four characters. A
  // null pointer gives an empty line.
  const CString strLine = pText ? CString(pText, int(strnlen(pText, pData->cbData))) : CString();
  const uint32_t nData = uint32_t(pData->dwData);
  if (strLine.Find("PING") < 0) {
    CString strTrace;
    strTrace.Format("HWND=%d ==> Message = %u, %s", int32_t(Key(hSender)), nData, strLine.GetString());
    Trace(strTrace);
  }
  if (!m_pHost) return;

  const bool bAllowed = m_permissions.IsAllowed(strExecutable);
  const TApiAnswer answer = m_dispatcher.Answer(Key(hSender), nData, strLine, bAllowed);
  // BeginAsking succeeds only for the first refusal of a program, so a client that repeats refused
  // commands gets its error replies but causes no second question.
  if (answer.bRefused && m_permissions.BeginAsking(strExecutable) && m_pPrompt)
    m_pPrompt->AskApiPermission(strExecutable);
  if (answer.strReply.IsEmpty()) return;
  if (!answer.bOwnAnswer) {
    // A muted reply stops here, before it is traced or queued. Deliver tests the flag again, for
    // lines queued before the mute began.
    if (m_bMuted) return;
    CString strTrace;
    strTrace.Format("HWND=%d ==> Return = %u, %s", int32_t(Key(hSender)), nData, answer.strReply.GetString());
    Trace(strTrace);
  }
  SendTo(hSender, nData, answer.strReply);
}

void CVoipApiServer::AnswerPermission(const CString& strExecutablePath, EApiPermission eAnswer) {
  m_permissions.SetAnswer(strExecutablePath, eAnswer);
}

// Copies the text, since the caller's string may be gone before the send thread gets to it. The
// size includes the NUL, so PONG takes 5 bytes. Once Put succeeds the queue owns the copy, and
// RunSendLoop or Stop frees it; if memory runs out or Put fails, the message is dropped.
void CVoipApiServer::Queue(HWND hTarget, uint32_t nData, const CString& strText) {
  const uint32_t nBytes = uint32_t(strText.GetLength()) + 1;
  char* pCopy = new (std::nothrow) char[nBytes];
  if (!pCopy) return;
  memcpy(pCopy, strText.GetString(), nBytes);
  const TSendItem item = {hTarget, nData, nBytes, pCopy};
  if (m_sendQueue.Put(item) != eQueueDone) delete[] pCopy;
}

void CVoipApiServer::SendTo(HWND hClient, uint32_t nData, const CString& strText) { Queue(hClient, nData, strText); }

void CVoipApiServer::SendToAll(uint32_t nData, const CString& strText) { Queue(nullptr, nData, strText); }

void CVoipApiServer::QueueAll(const TApiLines& lines) {
  for (const CString& strLine : lines)
    if (!strLine.IsEmpty()) SendToAll(0, strLine);
}

void CVoipApiServer::MuteOutput() {
  CSingleLock lock(&m_lock, TRUE);
  m_bMuted = true;
  // Keyed by the server's own window in the slot that idle timers use, so OnTimer ends the mute in
  // the same branch that removes a silent client.
  m_timers.SetTimer(Key(m_hWnd.load()), 0, 0, 0, kMuteMs, false);
}

unsigned CVoipApiServer::SendThread(void* pSelf) {
  static_cast<CVoipApiServer*>(pSelf)->RunSendLoop();
  return 0;
}

void CVoipApiServer::RunSendLoop() {
  for (;;) {
    TSendItem item = {};
    // A failed lock is tried again; a result that is neither that nor an item ends the thread,
    // which is how closing the queue lets Stop join it.
    const int nResult = m_sendQueue.Get(item, INFINITE);
    if (nResult == eQueueDone) {
      // Once stopping, what is left is freed unsent: the stop waits for no client.
      if (!m_bStopping) Deliver(item);
      delete[] item.pText;
    } else if (nResult != eQueueLockFailed) {
      return;
    }
  }
}

void CVoipApiServer::Deliver(const TSendItem& item) {
  if (m_bMuted) return;
  if (item.hTarget) {
    SendToClient(item.hTarget, item.nData, item.pText, item.nBytes);
    return;
  }
  // Every allowed client in ascending key order; the lock is not held
  // while a client takes its message.
  uint32_t nNext = 0;
  bool bFirst = true;
  for (;;) {
    HWND hClient;
    CString strExecutable;
    {
      CSingleLock lock(&m_lock, TRUE);
      // Looked up afresh by key on each pass, because the table may change while a client takes
      // its message. With keys 100, 200 and 300, the pass after 100 finds 200, or 300 if 200 was
      // removed meanwhile. An iterator kept across the send could point to an erased entry.
      const auto it = bFirst ? m_clients.begin() : m_clients.upper_bound(nNext);
      if (it == m_clients.end()) return;
      nNext = it->first;
      hClient = it->second.hWnd;
      strExecutable = it->second.strExecutable;
    }
    bFirst = false;
    if (m_bStopping || m_bMuted) return;
    // Checked at delivery and not when the line was queued, so an answer the user gave in between
    // already counts.
    if (m_permissions.IsAllowed(strExecutable)) SendToClient(hClient, item.nData, item.pText, item.nBytes);
  }
}

bool CVoipApiServer::SendToClient(HWND hClient, uint32_t nData, const char* pText, uint32_t nBytes) {
  CString strTrace;
  strTrace.Format("HWND=%d ==> Transmitted Message = %u, %s", int32_t(Key(hClient)), nData, pText);
  Trace(strTrace);
  COPYDATASTRUCT data = {};
  data.dwData = nData;
  data.cbData = nBytes;
  data.lpData = const_cast<char*>(pText);
  DWORD_PTR nResult = 0;
  // Only the time-out tells a hung client: a client waiting inside its own
  // SendMessage for a command we are slow over pumps no queue, so the system
  // calls it hung after five seconds, though it takes our reply at once.
  if (SendMessageTimeoutA(hClient, WM_COPYDATA, WPARAM(m_hWnd.load()), LPARAM(&data), SMTO_NORMAL,
                          m_nSendTimeoutMs, &nResult))
    return true;
  // Hung or gone: dropped, so it delays no further message.
  strTrace.Format("HWND=%d ==> Dropped, it did not take the message (error %lu)", int32_t(Key(hClient)),
                  GetLastError());
  Trace(strTrace);
  RemoveClient(hClient);
  return false;
}

void CVoipApiServer::OnTimer() {
  if (m_bStopping) return;
  bool bPushStatus = false;
  {
    CSingleLock lock(&m_lock, TRUE);
    uint32_t anKey[4];
    // The lock covers both fetching an expired timer and acting on it, so AttachClient cannot
    // renew a client in between and then lose it to the old expiry.
    while (m_timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3])) {
      if (anKey[0] != 0) {
        m_clients.erase(anKey[0]);
        m_bMuted = false;
      }
      if (anKey[1] != 0) m_dispatcher.OnSearchCacheExpired();
      if (anKey[3] == kFirstStatusKey) bPushStatus = true;
    }
  }
  // Left until the lock is released, because the push calls the host. Several expiries in one run
  // still give one push.
  if (bPushStatus) PushFirstStatus();
}

void CVoipApiServer::PushFirstStatus() {
  IDesktopApiHost* pHost = m_pHost;
  if (!pHost) return;
  std::vector<CContact> profile;
  const bool bGot = pHost->ApiGetContacts(0, profile, CString()) && !profile.empty();
  // The first contact returned for mode 0 supplies the status. A failed call or an empty list
  // counts as offline, and a status without a word of its own below is sent as OFFLINE too.
  const int32_t nStatus = bGot ? int32_t(profile.front().m_eStatus) : eStatusOffline;
  const char* pszWord = nStatus == eStatusOnline ? "ONLINE"
                        : nStatus == eStatusAway ? "AWAY"
                        : nStatus == eStatusUnknown ? "UNKNOWN"
                                                    : "OFFLINE";
  SendToAll(0, CString("USERSTATUS ") + pszWord);
}

void CVoipApiServer::NotifyUserStatus(int32_t nOwnStatus) { QueueAll(UserStatusLines(nOwnStatus)); }

void CVoipApiServer::NotifyContactStatus(const CString& strUserName, int32_t nKind, int32_t nStatus, bool bRemoved) {
  QueueAll(ContactStatusLines(strUserName, nKind, nStatus, bRemoved));
}

// Turns one call event into lines for every allowed client: for call 3, event 12 gives CALL 3
// STATUS RINGING and event 7 gives CALL 3 STATUS INPROGRESS. The trace text is logged even when no
// line results.
void CVoipApiServer::NotifyCallInfo(uint32_t nCallId, int32_t nEvent) {
  CString strTrace;
  const TApiLines lines = CallInfoLines(nCallId, nEvent, strTrace);
  if (!strTrace.IsEmpty()) Trace(strTrace);
  QueueAll(lines);
}

void CVoipApiServer::NotifyCallProperty(uint32_t nCallId, int32_t nItem, const CString& strText) {
  QueueAll(CallPropertyLines(nCallId, nItem, strText));
}

void CVoipApiServer::NotifyDialText(const CString& strText) { QueueAll(DialTextLines(strText)); }

void CVoipApiServer::NotifyGroup(const CString& strText) { QueueAll(GroupLines(strText)); }

void CVoipApiServer::NotifyAudioDevices(const CString& strInput, const CString& strOutput, bool bSpeakerPhone) {
  // A speakerphone change is announced but leaves the dispatcher's current devices as they were.
  // The lines also depend on the protocol the dispatcher holds at this moment.
  if (!bSpeakerPhone) m_dispatcher.SetCurrentDevices(strInput, strOutput);
  QueueAll(AudioDeviceLines(strInput, strOutput, bSpeakerPhone, m_dispatcher.GetProtocol()));
}

void CVoipApiServer::NotifySmsResponse(const CString& strState) { QueueAll(SmsResponseLines(strState)); }
