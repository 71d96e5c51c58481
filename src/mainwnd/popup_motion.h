// How the taskbar popups move: the slots that stack them above each other,
// where a popup starts and ends, its slide step, how long it stays, and
// where its buttons go.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxmt.h"
#include "mainwnd/window_positions.h"

// The occupied slots of the visible stacking popups, program-wide.
class CPopupSlots {
 public:
  // Takes the lowest free slot.
  int32_t Take();
  void Free(int32_t nSlot);

 private:
  CCriticalSection m_lock;
  std::vector<int32_t> m_slots;
};
CPopupSlots& PopupSlots();

struct TPopupPath {
  TWindowRect rcStart;  // below the visible screen, right-aligned with it
  TWindowRect rcEnd;    // above the taskbar, stacked by slot
  int32_t nStep = 0;    // pixels a slide tick moves (negative: up)
};

// A popup of the size on a screen of nScreenWidth x nScreenHeight whose
// work area is rcWork; nSlot < 0 for no stacking.
TPopupPath PopupPath(int32_t nWidth, int32_t nHeight, int32_t nScreenWidth, int32_t nScreenHeight,
                     const TWindowRect& rcWork, int32_t nSlot);

// The stay phase: whether the popup, after its tick number nTicks (counted
// from 1), starts sliding out. It stays 11 ticks of 500 ms, or 121 while
// the pointer rests on it.
constexpr uint32_t kPopupStayTickMs = 500;
constexpr uint32_t kPopupSlideTickMs = 25;
bool PopupStayIsOver(int32_t nTicks, bool bHovered);
// Sliding out stops while the pointer rests on the popup, up to this tick.
constexpr int32_t kPopupMaxHoverTicks = 120;

// The rectangle of button i of nCount in a popup of the size: 30 x 30, 10
// apart, the row centred, its bottom 10 pixels above the popup's.
TWindowRect PopupButtonRect(int32_t nIndex, int32_t nCount, int32_t nWidth, int32_t nHeight);
