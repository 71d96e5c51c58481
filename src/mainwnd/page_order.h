// The seven pages, addressed by the control ids of their tab buttons, and
// the walks between them.
#pragma once

#include <cstdint>
#include <functional>

enum EPageId : int32_t {
  ePageNone = 0,
  ePageStart = 1050,
  ePageContacts = 1051,
  ePageNumpad = 1052,
  ePageDirectCall = 1053,
  ePageSms = 1054,
  ePageHistory = 1055,
  ePageActiveCalls = 1056,
};

// The page ShowPage shows for a requested id while the skin's elements are
// shown: the Start page's stand-in when its tab is hidden, and ids beyond
// either end wrapped to the other.
int32_t NormalisePageId(int32_t nId, bool bStartTabHidden);

// The next (nStep 1) or previous (-1) page whose tab is visible, walking
// round from the current page; the current page when no other tab shows.
int32_t NeighbourPage(int32_t nCurrent, int nStep, const std::function<bool(int32_t nId)>& isTabVisible);
