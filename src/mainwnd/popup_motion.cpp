/*
 * Stacks popups by giving each the lowest free slot, which sets how high its slide ends; a slot
 * stays taken until Free.
 */
#include "mainwnd/popup_motion.h"

#include <algorithm>

int32_t CPopupSlots::Take() {
  // Held over search and insertion, so two threads cannot get the same slot.
  CSingleLock lock(&m_lock, TRUE);
  int32_t nSlot = 0;
  while (std::find(m_slots.begin(), m_slots.end(), nSlot) != m_slots.end()) ++nSlot;
  m_slots.push_back(nSlot);
  return nSlot;
}

void CPopupSlots::Free(int32_t nSlot) {
  CSingleLock lock(&m_lock, TRUE);
  auto found = std::find(m_slots.begin(), m_slots.end(), nSlot);
  if (found != m_slots.end()) m_slots.erase(found);
}

CPopupSlots& PopupSlots() {
  static CPopupSlots s_slots;
  return s_slots;
}

TPopupPath PopupPath(int32_t nWidth, int32_t nHeight, int32_t nScreenWidth, int32_t nScreenHeight,
                     const TWindowRect& rcWork, int32_t nSlot) {
  TPopupPath path;
  path.rcStart = TWindowRect{nScreenWidth - nWidth, nScreenHeight, nScreenWidth, nScreenHeight + nHeight};
  const int32_t nLift = nSlot > 0 ? nSlot * nHeight : 0;
  path.rcEnd = TWindowRect{rcWork.nRight - nWidth, rcWork.nBottom - nHeight - nLift, rcWork.nRight, rcWork.nBottom - nLift};
  // The division drops the remainder: a way of -215 gives -10, and 20 steps end 15 pixels short.
  path.nStep = (path.rcEnd.nTop - path.rcStart.nTop) / 20;
  return path;
}

bool PopupStayIsOver(int32_t nTicks, bool bHovered) { return nTicks >= (bHovered ? 121 : 11); }

TWindowRect PopupButtonRect(int32_t nIndex, int32_t nCount, int32_t nWidth, int32_t nHeight) {
  // Three buttons span 3 * 40 - 10 = 110, so at width 200 the first starts at 45.
  const int32_t nFirst = nWidth / 2 - (nCount * 40 - 10) / 2;
  const int32_t nLeft = nFirst + nIndex * 40;
  return TWindowRect{nLeft, nHeight - 10 - 30, nLeft + 30, nHeight - 10};
}
