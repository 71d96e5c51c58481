/*
 * Runs the program's exit as numbered steps that lead on to each other through Continue. Step 3
 * may wait for a timer and step 4 always does; OnTimer then resumes the chain, so ExitApplication
 * can return while the exit is still going on. Step 7 closes the windows and ends the chain.
 */
#include "mainwnd/exit_sequence.h"

bool CExitSequence::ExitApplication(int32_t nReason, const CString& strText, bool bAsk) {
  // A second request (the Exit command while a restart runs, the end of the
  // Windows session during an exit) would start a second chain and a second
  // watchdog over windows that are going away.
  if (IsRunning()) return false;
  if (bAsk && !m_steps.ConfirmExit()) return false;
  m_nExitStep = 0;
  // Kept for steps 4 and 6, which may run from a timer after this call has returned.
  m_nExitReason = nReason;
  m_strExitText = strText;
  m_steps.CountStop(bAsk);
  // Started before the first step, so that it covers the whole chain.
  m_steps.StartWatchdog(kWatchdogMs);
  m_nExitStep = 1;
  ExitApplicationStep(1);
  return true;
}

void CExitSequence::Continue() {
  ++m_nExitStep;
  ExitApplicationStep(m_nExitStep);
}

void CExitSequence::ExitApplicationStep(int32_t nStep) {
  m_steps.LogStep(nStep);
  switch (nStep) {
    case 1:
      m_steps.DisableUserInterface();
      m_steps.Repaint();
      Continue();
      return;
    case 2:
      m_steps.StopWanTest();
      m_steps.Repaint();
      Continue();
      return;
    case 3:
      m_nModuleUnloadTicks = 0;
      m_steps.StopModule();
      if (m_steps.UnloadModule(false)) {
        m_steps.Repaint();
        Continue();
      } else {
        m_steps.SetTimer(kModuleTimer, kTimerPeriodMs);
        m_steps.Repaint();
      }
      return;
    case 4:
      m_steps.Logoff(m_nExitReason, m_strExitText);
      // Even when already offline, the chain waits for this timer's first tick.
      m_steps.SetTimer(kLogoffTimer, kTimerPeriodMs);
      m_steps.Repaint();
      return;
    case 5:
      m_steps.SaveAndResetUserSettings();
      m_steps.Repaint();
      Continue();
      return;
    case 6:
      m_steps.ShutdownEngines(m_nExitReason, m_strExitText);
      m_steps.Repaint();
      Continue();
      return;
    case 7:
      m_steps.CloseWindows();
      m_steps.Repaint();
      return;
    default:
      m_steps.Repaint();
      return;
  }
}

bool CExitSequence::OnTimer(uint32_t nId) {
  if (nId == kLogoffTimer) {
    if (m_steps.IsOffline()) {
      // Stopped before going on, since a further tick would advance the chain a second time.
      m_steps.KillTimer(kLogoffTimer);
      Continue();
    }
    return true;
  }
  if (nId == kModuleTimer) {
    bool bDone = false;
    // Only failures on ticks count, not the first try in step 3. The failure that reaches the
    // limit forces the unload in the same tick: with a limit of 3, the third failed tick.
    if (m_nModuleUnloadTicks < kFailedUnloadsBeforeForce) {
      bDone = m_steps.UnloadModule(false);
      if (!bDone) ++m_nModuleUnloadTicks;
    }
    if (!bDone && m_nModuleUnloadTicks >= kFailedUnloadsBeforeForce) {
      m_steps.UnloadModule(true);
      bDone = true;
    }
    if (bDone) {
      m_steps.KillTimer(kModuleTimer);
      Continue();
    }
    return true;
  }
  return false;
}
