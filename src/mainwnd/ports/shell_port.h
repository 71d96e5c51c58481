// What the main window asks of the application shell: the about box, the
// firewall exception at start-up, and the background update check that
// tells the window when a newer version exists. The program hands it to
// the main window; without it the window does without them.
#pragma once

#include <functional>

class IShellPort {
 public:
  virtual ~IShellPort() = default;

  // Runs the about box modally over the window (an HWND).
  virtual void ShowAbout(void* hParent) = 0;
  // Puts the program among the firewall's allowed programs.
  virtual void AddFirewallException() = 0;
  // Starts the background update check, which posts nMessage to the window
  // when it finds a newer version; stopping waits for a request under way.
  virtual void StartUpdateCheck(void* hWnd, unsigned nMessage) = 0;
  virtual void StopUpdateCheck() = 0;
  // One version request on demand (mode 2 for the user's own check): the
  // answer comes to the window as nMessage with a new'd TCodeText whose
  // code holds 1 for success and 2 for a newer version. The returned thread
  // handle (null when none started) is the caller's to wait for and close.
  virtual void* StartVersionRequest(void* hWnd, unsigned nMessage, unsigned nMode) = 0;
};
