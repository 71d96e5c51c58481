// The exit sequence's steps acted out on the main window and its kernel,
// and the watchdog that ends the process when the sequence hangs.
#pragma once

#include "mainwnd/exit_sequence.h"

class CPhonaroDlg;

class CMainExitSteps : public IExitSteps {
 public:
  explicit CMainExitSteps(CPhonaroDlg& window) : m_window(window) {}

  bool ConfirmExit() override;
  void CountStop(bool bManual) override;
  void StartWatchdog(uint32_t nMilliseconds) override;
  void LogStep(int32_t nStep) override;
  void DisableUserInterface() override;
  void StopWanTest() override;
  void StopModule() override;
  bool UnloadModule(bool bForce) override;
  void Logoff(int32_t nReason, const CString& strText) override;
  bool IsOffline() override;
  void SaveAndResetUserSettings() override;
  void ShutdownEngines(int32_t nReason, const CString& strText) override;
  void CloseWindows() override;
  void Repaint() override;
  void SetTimer(uint32_t nId, uint32_t nMilliseconds) override;
  void KillTimer(uint32_t nId) override;

 private:
  CPhonaroDlg& m_window;
};

// The process's exit code when the watchdog ends it.
constexpr int kExitWatchdogCode = 5;
// The process's exit code when the kernel cannot start.
constexpr int kExitKernelFailedCode = 2;
// The process's exit code when the socket engine cannot start.
constexpr int kExitSocketFailedCode = 0;
// Starts the watchdog thread: after the time it writes what the log still
// holds and ends the process with kExitWatchdogCode.
void StartExitWatchdogThread(uint32_t nMilliseconds);
