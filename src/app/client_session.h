// The program's session with the operator while the main window is still
// bare: the kernel with the program's services and the calls' parts (call
// groups, the conference, the history's call objects), initialised with the
// window, logging on with the "Username" and "Password" switches, the
// line of text the window shows about the connection, and the calls' and
// click-to-calls' messages: finished ones go to the user's history, and
// their objects are released once they are cleaned up.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <memory>

#include "afx/afxmt.h"
#include "afx/afxstr.h"

#include "calls/call_services.h"

class CKernel;
class CSystemKernelServices;
class CCallKernelFactory;
class CSystemCallChannels;
class CSystemCallPlatform;
class CSystemCallTexts;
class CHistoryHandover;
class CServerMessageRouter;

class CClientSession {
 public:
  static constexpr UINT kKernelMessage = WM_APP + 5;
  static constexpr UINT kCallMessage = WM_APP + 6;
  static constexpr UINT kClick2CallMessage = WM_APP + 18;

  CClientSession();
  ~CClientSession();
  CClientSession(const CClientSession&) = delete;
  CClientSession& operator=(const CClientSession&) = delete;

  // Initialises the kernel with the window and logs on when the command
  // line names a user; false when the kernel cannot start.
  bool Start(HWND hWnd);
  // Logs off and shuts the kernel down (the window's end).
  void Stop();
  // The kernel message: the status changes, SMS reports and queued
  // messages reach the history, and the payload is released.
  // True when the window should show the new status.
  bool OnKernelMessage(WPARAM wParam, LPARAM lParam);
  const CString& StatusText() const { return m_strStatus; }
  // A call's or click-to-call's notification; its payload is released.
  void OnCallMessage(WPARAM wParam, LPARAM lParam);
  void OnClick2CallMessage(WPARAM wParam, LPARAM lParam);

 private:
  // The end of a notification: its text payload is deleted, and the
  // object is released once it is cleaned up (lparam its id).
  void FinishNotification(bool bTextPayload, bool bCleanedUp, LPARAM lParam);

  CMutex m_lock;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CSystemCallPlatform> m_pCallPlatform;
  std::unique_ptr<CSystemCallTexts> m_pCallTexts;
  TCallServices m_callServices;
  std::unique_ptr<CSystemCallChannels> m_pCallChannels;
  std::unique_ptr<CCallKernelFactory> m_pCallFactory;
  std::unique_ptr<CKernel> m_pKernel;
  std::unique_ptr<CHistoryHandover> m_pHistory;
  std::unique_ptr<CServerMessageRouter> m_pMessages;  // SMS reports and queued messages
  CString m_strStatus = "Not connected";
};
