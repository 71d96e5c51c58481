/*
 * Saves the main window's normal rectangle as four numbers and turns them back into a placement.
 * Restoring first moves an older pair of values to the current names, so that everything after it
 * reads one set.
 */
#include "mainwnd/window_positions.h"

#include <algorithm>

namespace {

bool Read(IMainProfile& profile, const char* pszValue, int32_t& nValue) {
  uint32_t nStored = 0;
  if (!profile.ReadNumber(kWindowPositionsSection, pszValue, nStored)) return false;
  // The cast undoes the one made on saving, so negative edges survive: -8 is stored as 4294967288
  // and comes back as -8.
  nValue = int32_t(nStored);
  return true;
}

}  // namespace

void SaveWindowPosition(IMainProfile& profile, const TWindowRect& rcNormal) {
  profile.WriteNumber(kWindowPositionsSection, "MainWindowX", uint32_t(rcNormal.nLeft));
  profile.WriteNumber(kWindowPositionsSection, "MainWindowY", uint32_t(rcNormal.nTop));
  profile.WriteNumber(kWindowPositionsSection, "MainWindowWidth", uint32_t(rcNormal.nRight - rcNormal.nLeft));
  profile.WriteNumber(kWindowPositionsSection, "MainWindowHeight", uint32_t(rcNormal.nBottom - rcNormal.nTop));
}

TRestoredPosition RestoreWindowPosition(IMainProfile& profile, int32_t nCurrentWidth, int32_t nCurrentHeight,
                                        uint32_t nViewMode, int32_t nMinWidth, int32_t nMinHeight) {
  int32_t nOldX = 0, nOldY = 0;
  // Both old values must be present; they then replace the current pair, and deleting them makes
  // this happen once.
  if (Read(profile, "MainWindowXX", nOldX) && Read(profile, "MainWindowYY", nOldY)) {
    profile.WriteNumber(kWindowPositionsSection, "MainWindowX", uint32_t(nOldX));
    profile.WriteNumber(kWindowPositionsSection, "MainWindowY", uint32_t(nOldY));
    profile.DeleteValue(kWindowPositionsSection, "MainWindowXX");
    profile.DeleteValue(kWindowPositionsSection, "MainWindowYY");
  }
  TRestoredPosition position;
  int32_t x = 0, y = 0, nWidth = 0, nHeight = 0;
  const bool bX = Read(profile, "MainWindowX", x);
  const bool bY = Read(profile, "MainWindowY", y);
  const bool bWidth = Read(profile, "MainWindowWidth", nWidth);
  const bool bHeight = Read(profile, "MainWindowHeight", nHeight);
  // A size without a full position is not used.
  if (!bX || !bY) {
    position.bCentre = true;
    return position;
  }
  if (bWidth && bHeight && nViewMode != 4) {
    // A stored width of 300 with a minimum of 400 gives 400.
    nWidth = std::max(nWidth, nMinWidth);
    nHeight = std::max(nHeight, nMinHeight);
  } else {
    nWidth = nCurrentWidth;
    nHeight = nCurrentHeight;
  }
  position.rcNormal = TWindowRect{x, y, x + nWidth, y + nHeight};
  return position;
}
