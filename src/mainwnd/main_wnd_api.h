// The main window's side of the desktop control API on Windows: the server
// is started on the window with the bridge as its host, the window's and
// the kernel's operations the bridge asks for are carried out here (those
// that touch a window on the user-interface thread), the user is asked
// about programs the API does not know yet, and the window's news goes to
// the server's notifications. CPhonaroDlg owns one while the server runs.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "desktopapi/api_host.h"
#include "mainwnd/desktop_api_bridge.h"

class CPhonaroDlg;
class CKernel;
class CVoipApiServer;

class CMainWndApiParts final : public IApiWindow, public IApiKernel, public IApiPermissionPrompt {
 public:
  // The kernel and the server outlive this object.
  CMainWndApiParts(CPhonaroDlg& window, CKernel& kernel, CVoipApiServer& server);
  ~CMainWndApiParts() override;

  // Starts the server on the window; false (logged) when it cannot start.
  bool Start(bool bSkypeApiMode, IApiPermissionStore* pStore);
  // Stops the server; its callbacks are not called afterwards.
  void Stop();
  bool IsRunning() const { return m_bRunning; }

  // The one-shot timers the bridge arms for work on this thread; false for
  // a timer that is not the API's.
  bool OnTimer(uint32_t nTimer);
  // A call the server's thread handed to this thread (the window's
  // message), and the question about a program (its message).
  static void RunUiCall(CPhonaroDlg& window, LPARAM lParam);
  void OnPermissionQuestion(LPARAM lParam);

  // The window's news, sent only while the server runs.
  void NotifyCallStatus(int32_t nCallId, int32_t nCode);
  void NotifyCallProperty(int32_t nCallId, int32_t nProperty, const CString& strValue);
  void NotifyOwnStatus(int32_t nStatus);
  void NotifyContactStatus(const CString& strUserName, int32_t nKind, int32_t nStatus, bool bRemoved);
  void NotifyDialText(const CString& strText);
  void NotifyAudioDevices(const CString& strInput, const CString& strOutput, bool bSpeakerPhone);
  // An SMS's state after its reply or delivery report; states without an
  // API word send nothing.
  void NotifySmsState(int32_t nState);

  // IApiWindow (any thread)
  void PostCallRequest(uint32_t nCallId, int32_t nRequest) override;
  void PostKeyPress(uint32_t nKey) override;
  void ArmTimer(uint32_t nTimer) override;
  void HideToTray() override;
  void SetDialText(const CString& strText) override;
  CString GetDialText() override;
  int32_t GetCurrentPage() override;
  void RunMenuCommand(uint32_t nCommand) override;
  bool StartQuietCall(int32_t nKind, const CString& strText, int32_t& nCallId, bool bSkipSetupCheck,
                      bool bPhoneToPhone) override;
  void SendSms(const CString& strDestination, const CString& strSender, const CString& strText) override;
  void LogLine(const CString& strLine) override;
  bool HasSwitch(const char* pszSwitch) override;

  // IApiKernel (any thread)
  bool IsLoggedOn() override;
  void SetUserStatus(int32_t nStatus) override;
  bool IsCallEstablished(int32_t nId) override;
  CString GetSmsOriginator() override;
  // Writes the user's settings when the choice changed.
  bool SetSmsOriginator(const CString& strNumber) override;
  void SaveSettings() override {}
  bool GetCallHistory(std::vector<TApiHistoryEntry>& entries) override;

  // IApiPermissionPrompt (the server's thread)
  void AskApiPermission(const CString& strExecutablePath) override;

 private:
  // Runs the work on the user-interface thread and waits for it, at most a
  // few seconds: a window that does not answer in time (it is stopping the
  // server, or hung) leaves the work undone; false then. On the
  // user-interface thread itself the work runs at once.
  bool OnUiThread(const std::function<void(CPhonaroDlg&)>& fnWork);

  CPhonaroDlg& m_window;
  CKernel& m_kernel;
  CVoipApiServer& m_server;
  std::unique_ptr<CDesktopApiBridge> m_pBridge;
  HWND m_hWnd = nullptr;
  bool m_bRunning = false;
};
