// The platform-free rules behind the machine facts and the start-up checks:
// the readable Windows name, memory figures in a unit, and whether the
// Windows version and the display are good enough to run on.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// Version numbers as the system reports them.
struct TOsVersion {
  unsigned nPlatform = 0;  // 0 Win32s, 1 Windows 9x, 2 NT
  unsigned nMajor = 0;
  unsigned nMinor = 0;
  unsigned nBuild = 0;
  CString strServicePack;  // the service-pack text of the version information
};

// "Microsoft® Windows ..." for the version; empty for an unknown platform.
CString FormatOsName(const TOsVersion& version, bool bWithBuild);

// Units of memory and disk figures.
enum EMemoryUnit : int { kBytes = 0, kKilobytes = 1, kMegabytes = 2, kGigabytes = 3, kPercent = 4 };

// A memory figure in the unit: kilo-, mega- and gigabytes by whole-number
// division, percent of the reference total (cut to a whole number; both
// scaled down by 2^32 first when either needs more than 32 bits); any
// other unit, and percent of a zero total, give bytes.
double ScaleMemoryFigure(uint64_t nFigure, uint64_t nTotal, int nUnit);

// A disk figure in the unit, by floating-point division; percent of the
// total size; any other unit gives bytes.
double ScaleDiskFigure(uint64_t nFigure, uint64_t nTotal, int nUnit);

// NT from 5.0 with service pack 2 on; other platforms are not checked.
bool IsWindowsVersionSupported(unsigned nPlatform, unsigned nMajor, unsigned nMinor, unsigned nServicePackMajor);

// A display with fewer than 256 colours is refused: one bit per pixel with
// fewer than 256 colours, or fewer than 8 bits per pixel. nColours is the
// device's colour count (-1 when it has more than a palette holds).
bool HasEnoughDisplayColours(int nBitsPerPixel, int nColours);
