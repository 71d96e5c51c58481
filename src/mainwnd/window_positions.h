// Where the main window comes back on the screen: the four stored values
// of its normal rectangle (and an older pair of the left and top edges,
// migrated on the way), raised to the skin's minimum size, or centred when
// nothing is stored.
#pragma once

#include <cstdint>

#include "mainwnd/main_settings.h"

struct TWindowRect {
  int32_t nLeft = 0;
  int32_t nTop = 0;
  int32_t nRight = 0;
  int32_t nBottom = 0;
};

struct TRestoredPosition {
  bool bCentre = false;  // nothing stored: centre the window
  TWindowRect rcNormal;  // otherwise the normal rectangle to place
};

constexpr const char kWindowPositionsSection[] = "WindowPositions";

// Writes the normal rectangle's edges and size.
void SaveWindowPosition(IMainProfile& profile, const TWindowRect& rcNormal);

// Migrates the old pair and decides the placement. nViewMode 4 is a window
// cut from its background picture: its size stays the current one.
TRestoredPosition RestoreWindowPosition(IMainProfile& profile, int32_t nCurrentWidth, int32_t nCurrentHeight,
                                        uint32_t nViewMode, int32_t nMinWidth, int32_t nMinHeight);
