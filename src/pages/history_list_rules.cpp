/*
 * Works out scroll ranges, scroll positions, wheel steps and row order as plain calculations,
 * keeping no state between calls. SortHistoryRows asks CompareHistoryRows about pairs of rows and
 * returns indexes, so the rows themselves stay where they are.
 */
#include "pages/history_list_rules.h"

#include <algorithm>

namespace {

// The scroll bar codes of the window system.
enum : int {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
};

}  // namespace

int HistoryScrollMaximum(int nRows, int nClientHeight, int nRowHeight) {
  const int nContent = nRowHeight * nRows;
  // Ten rows of 50 pixels in a client 300 high give 499, the last pixel of a content 500 high.
  return nClientHeight < nContent - 1 ? nContent - 1 : 0;
}

int HistoryScrollTarget(int nCode, int nPos, int nMax, int nClientHeight, int nThumbPos) {
  switch (nCode) {
    case kLineUp:
      return nPos > 0 ? std::max(nPos - kHistoryScrollLine, 0) : -1;
    case kLineDown:
      return nPos < nMax ? nPos + kHistoryScrollLine : -1;
    case kPageUp:
      return nPos > 0 ? std::max(nPos - nClientHeight, 0) : -1;
    case kPageDown:
      return nPos < nMax ? std::min(nPos + nClientHeight, nMax) : -1;
    case kThumbPosition:
    case kThumbTrack:
      return nThumbPos;
    case kTop:
      return nPos > 0 ? 0 : -1;
    case kBottom:
      return nPos < nMax ? nMax : -1;
    default:
      return -1;
  }
}

TWheelScroll HistoryWheelScroll(int nDelta, int nWheelLines) {
  TWheelScroll scroll;
  if (nWheelLines == -1) {
    scroll.bPages = true;
    scroll.nCount = nDelta / 120;
  } else {
    // Multiplying before dividing lets part of a notch count: a delta of 40 with 3 lines gives 1,
    // where 40 / 120 first would give 0.
    scroll.nCount = nDelta * nWheelLines / 120;
  }
  return scroll;
}

int CompareHistoryRows(const THistorySortKey& a, const THistorySortKey& b, int nMode) {
  if (nMode == 1) return 0;
  if (nMode == 2) return int32_t(uint32_t(uint64_t(a.nTime - b.nTime)));
  return a.strName.CompareNoCase(b.strName);
}

std::vector<size_t> SortHistoryRows(const std::vector<THistorySortKey>& rows, bool bAscending, int nMode) {
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t i = 1; i < order.size(); ++i) {
    const size_t nRow = order[i];
    size_t j = i;
    while (j > 0) {
      const int nCompare = CompareHistoryRows(rows[nRow], rows[order[j - 1]], nMode);
      // Only a strict difference moves a row up, so equal rows keep their order in both
      // directions, and mode 1, which compares as 0, moves nothing.
      if (!(bAscending ? nCompare < 0 : nCompare > 0)) break;
      order[j] = order[j - 1];
      --j;
    }
    order[j] = nRow;
  }
  return order;
}
