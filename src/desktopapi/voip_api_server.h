// CVoipApiServer: lets other programs on the desktop find the running
// client and drive it with lines of text in WM_COPYDATA.
//
// Three threads: the window thread owns a hidden window that answers
// Discover and receives commands, answering them through CApiDispatcher;
// the send thread delivers replies and notifications from a queue; the
// timer queue's thread expires idle clients, the output mute, the friends
// cache and runs the first status push.
//
// Every message to a client goes out with a time-out: a client that does
// not take it in time (hung, or gone) is dropped from the table, so it
// delays the others once and stalls neither the server nor its stop.
//
// Programs are served only once the user allowed them: a client's
// executable is identified when it attaches, the user is asked once (through
// IApiPermissionPrompt) and the answer is kept by executable path; until
// then only PING, VERSION, NAME and PROTOCOL are answered, and
// notifications go to allowed clients only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/messagequeue.h"
#include "os/os.h"
#include "base/timerqueue.h"
#include "desktopapi/api_dispatcher.h"
#include "desktopapi/api_host.h"
#include "desktopapi/api_messages.h"
#include "desktopapi/api_permissions.h"
#include "desktopapi/notification_lines.h"

// What the main window hands to Start.
struct TVoipApiServices {
  IDesktopApiHost* pHost = nullptr;
  IApiPermissionPrompt* pPrompt = nullptr;
  IApiPermissionStore* pStore = nullptr;  // may be null: nothing is kept across runs
};

class CVoipApiServer : private ITimerHandler {
 public:
  // How long a client may take to accept one message before it is dropped.
  static constexpr uint32_t kDefaultSendTimeoutMs = 3000;

  explicit CVoipApiServer(ITickSource* pTicks = nullptr);
  CVoipApiServer(const CVoipApiServer&) = delete;
  CVoipApiServer& operator=(const CVoipApiServer&) = delete;
  ~CVoipApiServer();

  // Starts the threads and announces the server; false when a thread or the
  // window cannot be made (the program then runs without the API). Not
  // repeated after Stop.
  bool Start(bool bSkypeApiMode, const TVoipApiServices& services, HWND hMainWindow);
  // Ends the threads and forgets the services; commands that still arrive are
  // ignored.
  void Stop();

  void SendTo(HWND hClient, uint32_t nData, const CString& strText);
  // Queues a line for every allowed client.
  void SendToAll(uint32_t nData, const CString& strText);
  // Drops all output for the next 5000 ms (the audio devices changed).
  void MuteOutput();
  // The user's answer to the question about a program.
  void AnswerPermission(const CString& strExecutablePath, EApiPermission eAnswer);

  // Notifications, called on the main window's thread.
  void NotifyUserStatus(int32_t nOwnStatus);
  void NotifyContactStatus(const CString& strUserName, int32_t nKind, int32_t nStatus, bool bRemoved);
  void NotifyCallInfo(uint32_t nCallId, int32_t nEvent);
  void NotifyCallProperty(uint32_t nCallId, int32_t nItem, const CString& strText);
  void NotifyDialText(const CString& strText);
  void NotifyGroup(const CString& strText);
  void NotifyAudioDevices(const CString& strInput, const CString& strOutput, bool bSpeakerPhone);
  void NotifySmsResponse(const CString& strState);
  // The same operations under the names the main window knows them by.
  void NotifyOwnStatus(int32_t nStatus) { NotifyUserStatus(nStatus); }
  void NotifyUserStatus(const CString& strUserName, int32_t nKind, int32_t nStatus, bool bRemoved) {
    NotifyContactStatus(strUserName, nKind, nStatus, bRemoved);
  }
  void NotifyCallStatus(uint32_t nCallId, int32_t nEvent) { NotifyCallInfo(nCallId, nEvent); }

  HWND GetWindow() const { return m_hWnd; }
  // For tests: a shorter or longer patience with clients.
  void SetSendTimeoutMs(uint32_t nMs) { m_nSendTimeoutMs = nMs; }
  // For tests: how many clients are attached.
  size_t GetClientCount();

 private:
  struct TSendItem {
    HWND hTarget;  // null: every allowed client
    uint32_t nData;
    uint32_t nBytes;  // text length plus its NUL
    char* pText;
  };
  struct TClient {
    HWND hWnd;
    CString strExecutable;
  };

  static unsigned WindowThread(void* pSelf);
  static unsigned SendThread(void* pSelf);
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
  bool CreateOwnWindow();
  void OnDiscover(HWND hClient);
  void OnCopyData(HWND hSender, const COPYDATASTRUCT* pData);
  // Puts the client into the table (or finds it), (re-)arms its idle timer
  // and the status push (a Discover arms it once a cycle, a command from a
  // new client again); true when the client was new.
  bool AttachClient(HWND hClient, CString& strExecutable, bool bDiscover);
  void RemoveClient(HWND hClient);
  void RunSendLoop();
  void Deliver(const TSendItem& item);
  bool SendToClient(HWND hClient, uint32_t nData, const char* pText, uint32_t nBytes);
  void Queue(HWND hTarget, uint32_t nData, const CString& strText);
  void QueueAll(const TApiLines& lines);
  void OnTimer() override;
  void PushFirstStatus();
  void Trace(const CString& strText);
  bool IsClientAllowed(HWND hClient);
  static uint32_t Key(HWND hWnd) { return uint32_t(uintptr_t(hWnd)); }

  ITickSource& m_ticks;
  CApiDispatcher m_dispatcher;
  CApiPermissions m_permissions;
  IDesktopApiHost* m_pHost = nullptr;
  IApiPermissionPrompt* m_pPrompt = nullptr;
  HWND m_hMainWindow = nullptr;
  bool m_bSkypeApiMode = false;
  TApiMessages m_messages;
  std::atomic<HWND> m_hWnd{nullptr};
  std::atomic<uint32_t> m_nSendTimeoutMs{kDefaultSendTimeoutMs};

  Zel::Os::CThread m_windowThread;
  Zel::Os::CThread m_sendThread;
  Zel::Os::CEvent m_windowReady;
  std::atomic<bool> m_bWindowFailed{false};
  std::atomic<bool> m_bStopping{false};
  bool m_bStarted = false;

  CTimerQueue m_timers;
  CCriticalSection m_lock;  // the client table, the timer calls and the flags below
  std::map<uint32_t, TClient> m_clients;
  bool m_bAttachSent = true;
  bool m_bFirstStatusArmed = false;
  std::atomic<bool> m_bMuted{false};

  CMessageQueue<TSendItem> m_sendQueue;
};
