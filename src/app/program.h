// The program: the one composition root. It builds, in this order, the
// crash handler, the application log, the translation set, the Windows adapters of the kernel
// and of the calls with their service structs, and the kernel with the
// calls' parts; then it opens the main window, starts the session on it and
// runs the message loop. No other file constructs a system adapter.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <memory>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "app/crash_handler.h"
#include "base/zelbase.h"
#include "calls/call_services.h"

class CKernel;
class CSystemKernelServices;
class CCallKernelFactory;
class CSystemCallChannels;
class CSystemCallPlatform;
class CSystemCallTexts;
class CHistoryHandover;
class CServerMessageRouter;

class CProgram {
 public:
  explicit CProgram(HINSTANCE hInstance);
  ~CProgram();
  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  // Opens the main window and runs until it is closed; the exit code.
  int Run(int nShowCmd);

 private:
  static LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void Paint(HWND hWnd);

  // Initialises the kernel with the window and logs on when the command
  // line names a user; false, logged and shown, when the kernel cannot
  // start.
  bool Start(HWND hWnd);
  // Logs off and shuts the kernel down (the window's end).
  void Stop();
  // The kernel's notification: status changes, SMS reports and queued
  // messages; true when the status line changed.
  bool OnKernelMessage(WPARAM wParam, LPARAM lParam);
  // A call's or click-to-call's notification: hand-overs go to the history,
  // a cleaned-up object is released.
  void OnCallMessage(WPARAM wParam, LPARAM lParam);
  void OnClick2CallMessage(WPARAM wParam, LPARAM lParam);
  void ReleaseCleanedUp(bool bCleanedUp, LPARAM lParam);

  // Installed before anything else is built; it stays for the process.
  CCrashHandler m_crashHandler;
  HINSTANCE m_hInstance;
  CZelBase m_log;  // the application log, through LogLine
  CMutex m_kernelLock;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CSystemCallPlatform> m_pCallPlatform;
  std::unique_ptr<CSystemCallTexts> m_pCallTexts;
  TCallServices m_callServices;
  std::unique_ptr<CSystemCallChannels> m_pCallChannels;
  std::unique_ptr<CCallKernelFactory> m_pCallFactory;
  std::unique_ptr<CKernel> m_pKernel;
  std::unique_ptr<CHistoryHandover> m_pHistory;
  std::unique_ptr<CServerMessageRouter> m_pMessages;  // SMS reports and queued messages
  CString m_strStatus;
};
