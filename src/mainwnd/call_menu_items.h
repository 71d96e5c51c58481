// The entries that end calls, put in front of the tray menu and the main
// context menu: one "End call with ..." per active call row (at most ten),
// then "End all calls" when there are two or more, then a separator.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

constexpr uint32_t kEndCallCommandFirst = 32910;
constexpr uint32_t kEndAllCallsCommand = 32920;
constexpr int kMaxEndCallItems = 10;

struct TCallMenuItem {
  bool bSeparator = false;
  uint32_t nCommand = 0;
  int32_t nCallId = -1;  // for the end-call items
  CString strCallName;   // the end-call item's party
};

// The items in menu order (their positions from 0), for the call ids of the
// rows whose calls are active, in row order.
std::vector<TCallMenuItem> CallMenuItems(const std::vector<std::pair<int32_t, CString>>& activeCalls);
