/*
 * Treats the page ids as a ring, where stepping past one end lands on the other.
 */
#include "mainwnd/page_order.h"

int32_t NormalisePageId(int32_t nId, bool bStartTabHidden) {
  if (bStartTabHidden && nId == ePageStart) return ePageContacts;
  if (nId > ePageActiveCalls) return ePageStart;
  if (nId < ePageStart) return ePageActiveCalls;
  return nId;
}

int32_t NeighbourPage(int32_t nCurrent, int nStep, const std::function<bool(int32_t nId)>& isTabVisible) {
  auto wrap = [](int32_t nId) {
    if (nId > ePageActiveCalls) return int32_t(ePageStart);
    if (nId < ePageStart) return int32_t(ePageActiveCalls);
    return nId;
  };
  // nCurrent must be a page id itself: coming back to it ends the walk.
  int32_t nId = wrap(nCurrent + nStep);
  while (nId != nCurrent && !isTabVisible(nId)) nId = wrap(nId + nStep);
  return nId;
}
