// Holds Wine's default desktop for as long as it runs.
//
// Wine starts the process that manages a desktop (explorer.exe /desktop) as
// a child of the first program that needs the desktop's window, and ends it
// a few seconds after the last program using the desktop has gone. The
// child inherits its parent's standard output and error, so when a test
// started it, CTest waits for that test's output to close until the desktop
// is idle again, long after the test itself has ended. The test environment
// starts this program once, with its output in a log: the desktop's manager
// is then its child and stays up until the environment stops.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Asking for the desktop's window starts the manager and makes this
  // process one of the desktop's users.
  if (!GetDesktopWindow()) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
