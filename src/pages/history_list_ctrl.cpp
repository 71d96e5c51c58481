/*
 * Stores each row's texts and icon in a TItem and draws them at fixed offsets inside the row. The
 * setters compare first, then store and repaint only the strip their value occupies, so their
 * offsets must agree with those in PaintRow. Sorting rearranges the row pointers, not the items,
 * so item pointers held by the owner stay valid.
 */
#include "pages/history_list_ctrl.h"

#include "pages/history_list_rules.h"

namespace {

// The PNG resource of each icon index.
constexpr UINT kIconResources[CHistoryListCtrl::kImageCount] = {902, 901, 912, 911, 900, 899, 906, 905,
                                                                914, 913, 910, 909, 904, 903, 923, 918,
                                                                916, 919, 917, 915, 920, 957, 958};

}  // namespace

CHistoryListCtrl::CHistoryListCtrl() : CRowListCtrl("HistoryListCtrl", kHistoryRowHeight, "CallList1") {
  // Images are loaded once and shared by all rows; nIcon is the index into this array and into
  // kIconResources alike.
  for (int i = 0; i < kImageCount; ++i) m_images[i].LoadFromResource(kIconResources[i], "PNG");
}

CHistoryListCtrl::TItem* CHistoryListCtrl::AddItem(int32_t nEntryId) {
  TItem* pItem = new TItem;
  pItem->nEntryId = nEntryId;
  AppendRow(pItem);
  return pItem;
}

CHistoryListCtrl::TItem* CHistoryListCtrl::FindItemByEntryId(int32_t nEntryId) const {
  // A linear search from the top: with duplicate ids the first row in the current order wins.
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemAt(i)->nEntryId == nEntryId) return GetItemAt(i);
  return nullptr;
}

void CHistoryListCtrl::SetItemName(TItem* pItem, const CString& strText) {
  if (!pItem || pItem->strName == strText) return;
  pItem->strName = strText;
  // Top 2, bottom 20, left 30, as for rcName in PaintRow; changing one without the other leaves
  // old pixels behind.
  InvalidatePart(pItem, 2, 20, 30);
}

void CHistoryListCtrl::SetItemTime(TItem* pItem, const CString& strText, int64_t nTime) {
  if (!pItem || pItem->strTimeText == strText) return;
  pItem->strTimeText = strText;
  pItem->nTime = nTime;
  InvalidatePart(pItem, 20, 34, 30);
}

void CHistoryListCtrl::SetItemDescription(TItem* pItem, const CString& strText) {
  if (!pItem || pItem->strDescription == strText) return;
  pItem->strDescription = strText;
  InvalidatePart(pItem, 34, 48, 30);
}

void CHistoryListCtrl::SetItemIcon(TItem* pItem, int nIcon) {
  if (!pItem || pItem->nIcon == nIcon) return;
  pItem->nIcon = nIcon;
  InvalidatePart(pItem, 7, 27, 5);
}

void CHistoryListCtrl::SortItems(bool bAscending, int nMode) {
  std::vector<THistorySortKey> keys;
  // Keys are gathered in row order, so each index SortHistoryRows returns also addresses Rows(). A
  // result of 2, 0, 1 puts the third row first. It must return each index once, or rows would be
  // lost or doubled by the swap.
  for (int i = 0; i < GetItemCount(); ++i) keys.push_back({GetItemAt(i)->nTime, GetItemAt(i)->strName});
  std::vector<TRow*> sorted;
  for (size_t nIndex : SortHistoryRows(keys, bAscending, nMode)) sorted.push_back(Rows()[nIndex]);
  Rows().swap(sorted);
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
}

// For a row whose top is 100, the name takes 102 to 120, the time 120 to 134, the description 134
// to 148 and the icon 107 to 127.
void CHistoryListCtrl::PaintRow(CDC& dc, TRow* pRow, const CRect& rcRow) {
  TItem* pItem = static_cast<TItem*>(pRow);
  CRect rcName(rcRow.left + 30, rcRow.top + 2, rcRow.right - 5, rcRow.top + 20);
  CFont* pOld = dc.SelectObject(&m_boldFont);
  dc.DrawText(pItem->strName, &rcName, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  dc.SelectObject(&m_plainFont);
  CRect rcTime(rcRow.left + 30, rcRow.top + 20, rcRow.right - 5, rcRow.top + 34);
  dc.DrawText(pItem->strTimeText, &rcTime, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The default icon of -1, or any index outside the array, draws no icon and leaves its space
  // blank.
  if (pItem->nIcon >= 0 && pItem->nIcon < kImageCount)
    m_images[pItem->nIcon].DrawInRect(&dc, CRect(rcRow.left + 5, rcRow.top + 7, rcRow.left + 25, rcRow.top + 27));
  CRect rcDescription(rcRow.left + 30, rcRow.top + 34, rcRow.right - 5, rcRow.top + 48);
  pItem->links.SetLogFont(&m_plainFont);
  pItem->links.Draw(&dc, pItem->strDescription, &rcDescription, DT_SINGLELINE);
  // Puts back the font found at the start, so the device context does not keep one of the
  // control's own fonts.
  dc.SelectObject(pOld);
}
