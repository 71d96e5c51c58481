/*
 * Turns version, memory, disk and display numbers into names, scaled figures and yes-or-no answers
 * without calling the system. Results depend on the arguments alone, so the rules can be tried
 * with made-up values. Memory and disk figures have separate scalers because they round
 * differently and treat a zero total differently.
 */
#include "app/system_rules.h"

namespace {

// "Microsoft" followed by the registered sign in the ANSI code page.
const char kWindowsPrefix[] = "Microsoft\xAE Windows ";

}  // namespace

// bWithBuild matters only on platform 2, and there not for major version 6. Version 10.0 falls
// through to the last branches and reads "NT 10.0", with the build added on request.
CString FormatOsName(const TOsVersion& v, bool bWithBuild) {
  CString name;
  switch (v.nPlatform) {
    case 0:
      return CString(kWindowsPrefix) + "3.1";
    case 1:
      // Minor 0 gives 95 and any other 98. The space after the number stays even when the
      // service-pack text is empty.
      return CString(kWindowsPrefix) + (v.nMinor != 0 ? "98 " : "95 ") + v.strServicePack;
    case 2:
      break;
    default:
      return CString();
  }
  const CString prefix(kWindowsPrefix);
  if (v.nMajor == 5 && v.nMinor <= 1) {
    const char* pszName = v.nMinor == 0 ? "2000" : "XP";
    if (bWithBuild)
      name.Format("%s%s (Build %u)", prefix.GetString(), pszName, v.nBuild);
    else
      name.Format("%s%s", prefix.GetString(), pszName);
  } else if (v.nMajor == 5) {
    if (bWithBuild)
      name.Format("%sUnknown Major:%u Minor:%u (Build %u)", prefix.GetString(), v.nMajor, v.nMinor, v.nBuild);
    else
      name.Format("%sUnknown Major:%u Minor:%u", prefix.GetString(), v.nMajor, v.nMinor);
  } else if (v.nMajor == 6 && v.nMinor == 0) {
    // Vista's name carries the build either way.
    name.Format("%sVista (Build %u)", prefix.GetString(), v.nBuild);
  } else if (v.nMajor == 6) {
    name.Format("%sVista Unknown Major:%u Minor:%u (Build %u)", prefix.GetString(), v.nMajor, v.nMinor, v.nBuild);
  } else if (bWithBuild) {
    name.Format("%sNT %u.%u (Build %u)", prefix.GetString(), v.nMajor, v.nMinor, v.nBuild);
  } else {
    name.Format("%sNT %u.%u", prefix.GetString(), v.nMajor, v.nMinor);
  }
  return name;
}

double ScaleMemoryFigure(uint64_t nFigure, uint64_t nTotal, int nUnit) {
  switch (nUnit) {
    case kKilobytes:
      // Whole-number division drops the remainder: 1536 bytes give 1, where ScaleDiskFigure gives
      // 1.5.
      return double(nFigure / 1024);
    case kMegabytes:
      return double(nFigure / 1024 / 1024);
    case kGigabytes:
      return double(nFigure / 1024 / 1024 / 1024);
    case kPercent:
      if (nTotal == 0) return double(nFigure);
      if (nFigure > 0xFFFFFFFFull || nTotal > 0xFFFFFFFFull) {
        // Both are shifted together to keep their ratio roughly: 12 GB of 16 GB become 3 and 4,
        // hence 75.
        nFigure >>= 32;
        nTotal >>= 32;
        // Only a figure larger than its own total leaves a zero total here.
        if (nTotal == 0) return 0.0;
      }
      // The cast cuts rather than rounds, so 2 of 3 gives 66.
      return double(uint64_t(double(nFigure) / double(nTotal) * 100.0));
    default:
      return double(nFigure);
  }
}

double ScaleDiskFigure(uint64_t nFigure, uint64_t nTotal, int nUnit) {
  const double figure = double(nFigure);
  switch (nUnit) {
    case kKilobytes:
      return figure / 1024.0;
    case kMegabytes:
      return figure / (1024.0 * 1024.0);
    case kGigabytes:
      return figure / (1024.0 * 1024.0 * 1024.0);
    case kPercent:
      // A zero total gives 0 here, not the byte count that ScaleMemoryFigure returns.
      return nTotal == 0 ? 0.0 : figure / double(nTotal) * 100.0;
    default:
      return figure;
  }
}

// The first number that differs from 5.0 decides: 4.0 fails and 5.1 passes with any service pack.
// Only 5.0 itself gets as far as the service-pack test.
bool IsWindowsVersionSupported(unsigned nPlatform, unsigned nMajor, unsigned nMinor, unsigned nServicePackMajor) {
  if (nPlatform != 2) return true;
  // Each number compared as greater or equal, as the system's own version
  // check does for a major, minor and service-pack condition.
  if (nMajor != 5) return nMajor > 5;
  if (nMinor != 0) return true;
  return nServicePackMajor >= 2;
}

// Above one bit per pixel the depth alone decides: 4 fails and 8 passes, whatever nColours holds.
bool HasEnoughDisplayColours(int nBitsPerPixel, int nColours) {
  if (nBitsPerPixel == 1 && nColours >= 0 && nColours < 256) return false;
  return nBitsPerPixel >= 8;
}
