// CSkypeImportClient: reads the friend list of the other messenger running
// on this machine through its control API. A worker thread with a hidden
// window of class "SkypeImportClass" broadcasts the registered discover
// message; the messenger attaches with the registered attach message, and
// commands and replies then travel as WM_COPYDATA between the two windows.
// The conversation itself is CSkypeConversation's; this class owns the
// window, the thread and the attach time-out, and sends the result to the
// target window with SendNotifyMessage (wparam the result, lparam the
// client's array of lines, which stays the client's).
//
// Replies are taken only from the window that attached. One client exists
// per process; its window procedure reaches it through a process-wide
// pointer.
#pragma once

#include <windows.h>

#include <atomic>

#include "contacts/skype_conversation.h"

class CSkypeImportClient : private CSkypeConversation::ILink {
 public:
  static constexpr uint32_t kAttachTimeoutMs = 5000;

  // The messenger has the attach time-out to attach after the discover
  // message (tests on a loaded machine give it longer).
  explicit CSkypeImportClient(uint32_t nAttachTimeoutMs = kAttachTimeoutMs);
  ~CSkypeImportClient();
  CSkypeImportClient(const CSkypeImportClient&) = delete;
  CSkypeImportClient& operator=(const CSkypeImportClient&) = delete;

  // True when "SkypePath" of SOFTWARE\Skype\Phone is a non-empty string
  // under HKEY_CURRENT_USER, respectively HKEY_LOCAL_MACHINE.
  static bool IsInstalledForUser();
  static bool IsInstalledForMachine();

  // Starts a new conversation on a new worker; a worker of an earlier
  // start is ended first.
  void Start(HWND hTarget, UINT nMessage);
  // Ends an unfinished conversation: at once with resStopRequest, or, when
  // the client had set the user online, once the messenger reports going
  // offline again.
  void Cancel();
  // A command of the caller's choosing (a chat message); when the messenger
  // does not take it, discovery starts again.
  void SendCommand(const CString& strCommand);
  // Ends the worker and its window.
  void Shutdown();

  CSkypeConversation::EResult GetResult() { return m_conversation.GetResult(); }

 private:
  static unsigned __stdcall WorkerThread(void* pArg);
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
  void Run();
  LRESULT OnMessage(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
  void StopWorker();

  // CSkypeConversation::ILink
  bool Send(const CString& strCommand) override;
  void Discover() override;
  void ForgetPeer() override;
  void KillAttachTimeout() override;
  void Report(CSkypeConversation::EResult eResult, const CStringArray& lines) override;
  bool IsStopping() override { return m_bStopping; }

  CSkypeConversation m_conversation;
  std::atomic<HWND> m_hTarget{nullptr};
  std::atomic<HWND> m_hOwn{nullptr};
  std::atomic<HWND> m_hSkype{nullptr};
  std::atomic<UINT> m_nMessage{0};
  uint32_t m_nAttachTimeoutMs;
  UINT m_nDiscoverMessage;
  UINT m_nAttachMessage;
  std::atomic<bool> m_bAttachTimeoutArmed{false};
  std::atomic<bool> m_bStopping{false};
  HANDLE m_hThread = nullptr;
  HANDLE m_hWindowReady = nullptr;  // set once the worker's window exists (or failed)
};
