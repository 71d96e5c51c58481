// CHistoryListCtrl: the list of the history page and of the skin's list
// elements: rows of 50 pixels with a bold name line, a time line, a
// description line in the small HTML subset (its links clickable) and an
// icon. The control knows nothing of calls: its owner binds each row to an
// entry id and fills the texts. UI thread only.
#pragma once

#include <cstdint>

#include "pages/row_list_ctrl.h"
#include "ui/gdiimage.h"

class CHistoryListCtrl : public CRowListCtrl {
 public:
  static constexpr int kImageCount = 23;

  struct TItem : TRow {
    int32_t nEntryId = -1;
    CString strName;
    int64_t nTime = 0;
    CString strTimeText;
    CString strDescription;
    int nIcon = -1;
  };

  CHistoryListCtrl();

  TItem* AddItem(int32_t nEntryId);
  void RemoveItem(TItem* pItem) { DeleteRow(pItem); }
  void RemoveAllItems() { DeleteAllRows(); }
  TItem* FindItemByEntryId(int32_t nEntryId) const;
  int32_t GetItemEntryId(const TItem* pItem) const { return pItem ? pItem->nEntryId : -1; }
  TItem* GetItemAt(int nIndex) const { return static_cast<TItem*>(RowAt(nIndex)); }
  int GetItemCount() const { return GetRowCount(); }
  TItem* GetSelectedItem() const { return GetNextSelectedItem(nullptr); }
  TItem* GetNextSelectedItem(const TItem* pItem) const { return static_cast<TItem*>(NextSelectedRow(pItem)); }
  void SetItemName(TItem* pItem, const CString& strText);
  void SetItemTime(TItem* pItem, const CString& strText, int64_t nTime);
  void SetItemDescription(TItem* pItem, const CString& strText);
  void SetItemIcon(TItem* pItem, int nIcon);
  void SortItems(bool bAscending, int nMode);
  void SelectItem(TItem* pItem, bool bClearOthers, bool bRepaint) { SelectRow(pItem, bClearOthers, bRepaint); }
  void SetFocusItem(TItem* pItem, bool bRepaint) { SetFocusRow(pItem, bRepaint); }
  TItem* HitTest(CPoint point) const { return static_cast<TItem*>(HitTestRow(point)); }

 protected:
  void PaintRow(CDC& dc, TRow* pRow, const CRect& rcRow) override;

 private:
  CGdiImage m_images[kImageCount];
};
