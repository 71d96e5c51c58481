// The history list's geometry and order without its window: rows of 50
// pixels, a vertical scroll range in pixels with 18-pixel lines, and the
// stable sort by time or name.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

constexpr int kHistoryRowHeight = 50;
constexpr int kHistoryScrollLine = 18;

// The scroll maximum: content height - 1 when the rows do not fit the
// client height, else 0.
int HistoryScrollMaximum(int nRows, int nClientHeight, int nRowHeight = kHistoryRowHeight);

// The position a scroll code leads to (the SB_ codes 0 to 7); -1 when the
// code does nothing at this position.
int HistoryScrollTarget(int nCode, int nPos, int nMax, int nClientHeight, int nThumbPos);

// The scroll messages one wheel turn posts: a count of SB_PAGEUP (positive)
// or SB_PAGEDOWN (negative) with the page setting (wheel lines -1), else
// of SB_LINEUP (positive) or SB_LINEDOWN (negative or zero).
struct TWheelScroll {
  bool bPages = false;
  int nCount = 0;
};
TWheelScroll HistoryWheelScroll(int nDelta, int nWheelLines);

// The facts the sort compares.
struct THistorySortKey {
  int64_t nTime = 0;
  CString strName;
};
// Mode 1 keeps the order, mode 2 compares times (the low 32 bits of the
// difference, signed), any other mode names without regard to case.
int CompareHistoryRows(const THistorySortKey& a, const THistorySortKey& b, int nMode);
// The stable insertion sort of the list over row indexes: returns the new
// order of the rows.
std::vector<size_t> SortHistoryRows(const std::vector<THistorySortKey>& rows, bool bAscending, int nMode);
