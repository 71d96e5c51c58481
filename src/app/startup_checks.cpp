/*
 * Puts failed machine checks before the user: each function asks a predicate, stays silent when it
 * holds, and otherwise returns false only after the user has closed the box.
 */
#include "app/startup_checks.h"

#include <windows.h>

#include "app/machine_checks.h"
#include "appres.h"
#include "shell/resourcestrings.h"

bool CheckWindowsVersion() {
  if (IsRunningWindowsSupported()) return true;
  MessageBoxA(nullptr, "This operating system is not supported.\r\nYou need at least WindowsXP/2000sp2 or higher.",
              "Operating system not supported", MB_OK | MB_ICONERROR);
  return false;
}

bool CheckDisplayColours() {
  if (DisplayHasEnoughColours()) return true;
  MessageBoxA(nullptr, LoadResourceString(IDS_TOO_FEW_COLOURS), "Too few colors", MB_OK | MB_ICONINFORMATION);
  return false;
}
