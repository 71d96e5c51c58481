// CMMTimer: a one-shot or periodic multimedia timer calling OnTimer on the
// system's timer thread, with the timer resolution raised while the object
// lives (Windows builds only).
#pragma once

#include <windows.h>

#include "afx/afxmt.h"

class CMMTimer {
 public:
  CMMTimer();
  CMMTimer(const CMMTimer&) = delete;
  CMMTimer& operator=(const CMMTimer&) = delete;
  virtual ~CMMTimer();

  // Kill any armed timer first; true when the new one is armed.
  bool SetOneShot(UINT nDelayMs);
  bool SetPeriodic(UINT nDelayMs);
  // A tick of a killed timer that is already on its way is ignored.
  void Kill();
  bool IsSet();

 protected:
  // On the timer thread. A one-shot timer is no longer set when this runs;
  // a periodic one stays set until killed.
  virtual void OnTimer() = 0;

 private:
  bool Arm(UINT nDelayMs, bool bPeriodic);
  static void CALLBACK OnTick(UINT nTimerId, UINT nMessage, DWORD_PTR pUser, DWORD_PTR, DWORD_PTR);

  UINT m_nTimerId = 0;
  bool m_bPeriodic = false;
  CCriticalSection m_lock;
  UINT m_nPeriodMin = 0;
  bool m_bResolutionRaised = false;
};
