// The orderly end of the program: an optional confirmation, the stop count,
// a watchdog that ends the process whatever happens, and seven steps that
// take the user interface down, stop the workers, log off, save and clear
// the user's settings, shut the kernel and the sockets down and close the
// windows. Two steps wait: the module unload (timer 102, every second) and
// the logoff (timer 100, every second until the kernel is offline); the
// others go on at once, so one call runs the chain up to the next wait.
// A request while the sequence runs is ignored. UI thread only; the owner
// hands timer expiries to OnTimer.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// What the steps act on; the main window implements it.
class IExitSteps {
 public:
  // The question (with the calls in progress in front of it); true on OK.
  virtual bool ConfirmExit() = 0;
  // Counts the stop in the usage statistics: asked (manual) or not.
  virtual void CountStop(bool bManual) = 0;
  virtual void StartWatchdog(uint32_t nMilliseconds) = 0;
  virtual void LogStep(int32_t nStep) = 0;
  // Step 1: no menu, skin controls and pages hidden.
  virtual void DisableUserInterface() = 0;
  // Step 2: the WAN test stops; waits for its thread.
  virtual void StopWanTest() = 0;
  // Step 3: the plug-in module is stopped; unloading it may fail.
  virtual void StopModule() = 0;
  virtual bool UnloadModule(bool bForce) = 0;
  // Step 4, and the check of timer 100.
  virtual void Logoff(int32_t nReason, const CString& strText) = 0;
  virtual bool IsOffline() = 0;
  // Step 5: the user's settings saved and reset, the API server stopped.
  virtual void SaveAndResetUserSettings() = 0;
  // Step 6: kernel and socket engine shut down.
  virtual void ShutdownEngines(int32_t nReason, const CString& strText) = 0;
  // Step 7: window position saved, icon removed, loop ended, windows gone.
  virtual void CloseWindows() = 0;
  // After every step: repaint the main window when it still exists.
  virtual void Repaint() = 0;
  virtual void SetTimer(uint32_t nId, uint32_t nMilliseconds) = 0;
  virtual void KillTimer(uint32_t nId) = 0;

 protected:
  ~IExitSteps() = default;
};

class CExitSequence {
 public:
  static constexpr uint32_t kLogoffTimer = 100;
  static constexpr uint32_t kModuleTimer = 102;
  static constexpr uint32_t kTimerPeriodMs = 1000;
  static constexpr uint32_t kWatchdogMs = 15000;
  static constexpr int32_t kFailedUnloadsBeforeForce = 3;

  explicit CExitSequence(IExitSteps& steps) : m_steps(steps) {}

  // ExitApplication: false when the user cancelled or a shutdown runs.
  bool ExitApplication(int32_t nReason, const CString& strText, bool bAsk);
  // Runs step n and whatever follows at once.
  void ExitApplicationStep(int32_t nStep);
  // Timers 100 and 102; false for any other id.
  bool OnTimer(uint32_t nId);

  bool IsRunning() const { return m_nExitStep >= 0; }
  int32_t GetExitStep() const { return m_nExitStep; }
  int32_t GetExitReason() const { return m_nExitReason; }
  const CString& GetExitText() const { return m_strExitText; }
  int32_t GetModuleUnloadTicks() const { return m_nModuleUnloadTicks; }

 private:
  void Continue();

  IExitSteps& m_steps;
  int32_t m_nExitStep = -1;
  int32_t m_nExitReason = 0;
  CString m_strExitText;
  int32_t m_nModuleUnloadTicks = 0;
};
