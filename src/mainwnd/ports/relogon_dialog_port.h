// The countdown the account shows while the kernel gets the connection
// back: the account folder implements it and the program hands it to the
// main window, which opens it on the kernel's reconnect event and ends it
// when the next logon starts.
#pragma once

#include <cstdint>

class IRelogonDialogPort {
 public:
  virtual ~IRelogonDialogPort() = default;

  virtual bool IsRelogonDialogOpen() = 0;
  // The next attempt of the open countdown comes after the delay.
  virtual void SetRelogonCountdown(uint32_t nDelayMs, int32_t nAttempts) = 0;
  // Runs the countdown modally over the window (an HWND) until the user
  // gives up or EndRelogonDialog ends it.
  virtual void RunRelogonDialog(void* hParent, uint32_t nDelayMs, int32_t nAttempts) = 0;
  virtual void EndRelogonDialog() = 0;
};
