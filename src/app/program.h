// The program: the one composition root. It builds, in this order, the
// crash handler, the application log, the translation set, the application
// object with its profile, the Windows adapters of the kernel and of the
// calls with their service structs, the kernel with the calls' parts, the
// skin's hooks, the desktop control API's server, and the main window with
// everything it is handed (the window starts the server on itself); then
// it runs the message loop until the window's exit sequence ends it. No other file constructs a
// system adapter.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include <memory>

#include "afx/afxmt.h"
#include "afx/afxwinapp.h"
#include "app/crash_handler.h"
#include "app/program_startup.h"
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
class CAppProfile;
class CSystemSettingsHost;
class CProgramSystem;
class CMainWindowKernelHost;
class CPhonaroDlg;
class CMainDlg;
class CProgramPages;
class CProgramShell;
class CVoipApiServer;
class CRegistryPermissionStore;
class CProgramAccount;

// The exit codes of a start that fails.
constexpr int kExitWindowFailed = 1;
constexpr int kExitLoopFailed = 3;
constexpr int kExitOtherInstance = 4;
constexpr int kExitUnsupportedMachine = 5;

class CProgram {
 public:
  explicit CProgram(HINSTANCE hInstance);
  ~CProgram();
  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  // Opens the main window and runs until its exit sequence ends the
  // message loop; the exit code.
  int Run(int nShowCmd);

 private:
  // The kernel with the calls' parts, not yet initialised: the main window
  // initialises it with its own handle.
  void BuildKernel();
  // Shuts the kernel down when the window's exit did not, and lets go of
  // everything in the reverse order of building.
  void Stop();

  // Installed before anything else is built; it stays for the process.
  CCrashHandler m_crashHandler;
  HINSTANCE m_hInstance;
  CZelBase m_log;  // the application log, through LogLine
  // The application object: the profile's registry key and the message
  // loop's pre-translation through the main window.
  CWinApp m_app;
  CMutex m_kernelLock;
  std::unique_ptr<CSystemKernelServices> m_pServices;
  std::unique_ptr<CMainWindowKernelHost> m_pKernelHost;
  std::unique_ptr<CSystemCallPlatform> m_pCallPlatform;
  std::unique_ptr<CSystemCallTexts> m_pCallTexts;
  TCallServices m_callServices;
  std::unique_ptr<CSystemCallChannels> m_pCallChannels;
  std::unique_ptr<CCallKernelFactory> m_pCallFactory;
  std::unique_ptr<CKernel> m_pKernel;
  std::unique_ptr<CHistoryHandover> m_pHistory;
  std::unique_ptr<CServerMessageRouter> m_pMessages;  // SMS reports and queued messages
  std::unique_ptr<CAppProfile> m_pProfile;
  std::unique_ptr<CSystemSettingsHost> m_pSettingsHost;
  std::unique_ptr<CProgramSystem> m_pSystem;
  // The desktop control API: the main window starts it on itself and
  // stops it on the way out.
  std::unique_ptr<CVoipApiServer> m_pApiServer;
  std::unique_ptr<CRegistryPermissionStore> m_pApiPermissions;
  std::unique_ptr<CProgramAccount> m_pAccount;  // the logon dialog and countdown
  // The pages' services; the window's pages use them while it lives.
  std::unique_ptr<CProgramPages> m_pPages;
  // The about box, firewall exception and update check (program_shell.h).
  std::unique_ptr<CProgramShell> m_pShell;
  // The start's machine checks and its splash (program_startup.h).
  CProgramStartup m_startup;
  // The hidden owner dialog; it owns the main window and makes its window.
  std::unique_ptr<CMainDlg> m_pOwner;
  CPhonaroDlg* m_pWindow = nullptr;
};
