// A small program that installs the crash handler and then divides by
// zero, so that a test can go through the problem report and watch what
// reaches the loopback operator.
#include <windows.h>

#include "app/crash_handler.h"

namespace {

volatile int g_nZero = 0;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  CCrashHandler handler;
  return 100 / g_nZero;
}
