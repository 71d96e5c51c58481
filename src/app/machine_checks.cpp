/*
 * Reads the Windows version and the display's colours and leaves the verdict to the system rules;
 * a reading that fails counts as a pass.
 */
#include "app/machine_checks.h"

#include <windows.h>

#include "app/system_rules.h"

bool IsRunningWindowsSupported() {
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return true;
  return IsWindowsVersionSupported(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                                   info.wServicePackMajor);
}

bool DisplayHasEnoughColours() {
  HDC hDisplay = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!hDisplay) return true;
  // Depth is bits per pixel times planes: 32 by 1 gives 32. NUMCOLORS is -1 above 8 bits per
  // pixel, so both values are passed.
  const int nBits = GetDeviceCaps(hDisplay, BITSPIXEL) * GetDeviceCaps(hDisplay, PLANES);
  const int nColours = GetDeviceCaps(hDisplay, NUMCOLORS);
  DeleteDC(hDisplay);
  return HasEnoughDisplayColours(nBits, nColours);
}
