// What the relogon dialog shows while the kernel tries to get the
// connection back: the attempts made and the time until the next one. The
// clock is the caller's (seconds), so the texts can be checked at any time.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class CRelogonCountdown {
 public:
  // The next attempt comes nDelayMs from now (whole seconds count).
  void SetNextAttempt(int64_t nNowSeconds, uint32_t nDelayMs, uint32_t nAttempts);
  // Retry now: the countdown is over at once.
  void AttemptNow() { m_nNextAttempt = 0; }

  struct TTexts {
    CString attempts;   // "3"
    CString countdown;  // "01:30", or "--:--" when the time has come
    CString status;     // "" while counting down, else "connecting..."
  };
  TTexts Texts(int64_t nNowSeconds) const;

 private:
  uint32_t m_nAttempts = 0;
  int64_t m_nNextAttempt = 0;
};
