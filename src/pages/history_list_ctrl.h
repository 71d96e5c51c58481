// CHistoryListCtrl: the owner-drawn list of the history page and of the
// skin's list elements. Rows of 50 pixels with a bold name line, a time
// line, a description line in the small HTML subset (its links clickable)
// and an icon; double-buffered painting, pixel scrolling, single,
// Ctrl-toggled and keyboard selection, WM_NOTIFY to the parent on
// selection (LVN_ITEMCHANGED) and double click (NM_DBLCLK), and auto-scroll
// while the mouse drags near the top or bottom edge. The control knows
// nothing of calls: its owner binds each row to an entry id and fills the
// texts. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "afx/afxwnd.h"
#include "skin/skin_dialog.h"
#include "skin/skin_image.h"
#include "ui/gdiimage.h"
#include "ui/htmldraw.h"

class CSkinDocument;

// The double-click notification: the header and the row under the pointer.
struct THistoryListDblClk {
  NMHDR hdr;
  void* pItem;
};

class CHistoryListCtrl : public CWnd, public ISkinListColors {
 public:
  static constexpr int kImageCount = 23;

  struct TItem {
    virtual ~TItem() = default;
    bool bFocus = false;
    bool bSelected = false;
    int32_t nEntryId = -1;
    CString strName;
    int64_t nTime = 0;
    CString strTimeText;
    CString strDescription;
    CHtmlDraw description;
    int nIcon = -1;
  };

  CHistoryListCtrl();
  ~CHistoryListCtrl() override;

  BOOL Create(CWnd* pParent, const RECT& rect, UINT nId, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  void LoadSkin(CSkinDocument& document);
  void ResetColors() override;

  TItem* AddItem(int32_t nEntryId);
  void RemoveItem(TItem* pItem);
  void RemoveAllItems();
  TItem* FindItemByEntryId(int32_t nEntryId) const;
  int32_t GetItemEntryId(const TItem* pItem) const { return pItem ? pItem->nEntryId : -1; }
  TItem* GetItemAt(int nIndex) const;
  int GetItemCount() const { return int(m_rows.size()); }
  int GetSelectedCount() const;
  TItem* GetSelectedItem() const;
  TItem* GetNextSelectedItem(const TItem* pItem) const;
  void SetItemName(TItem* pItem, const CString& strText);
  void SetItemTime(TItem* pItem, const CString& strText, int64_t nTime);
  void SetItemDescription(TItem* pItem, const CString& strText);
  void SetItemIcon(TItem* pItem, int nIcon);
  void SortItems(bool bAscending, int nMode);

  void SelectItem(TItem* pItem, bool bClearOthers, bool bRepaint);
  void SetFocusItem(TItem* pItem, bool bRepaint);
  void ClearSelection();
  void EnsureVisible(TItem* pItem);
  TItem* HitTest(CPoint point) const;
  void UpdateScrollBar();
  // The row's rectangle in client coordinates.
  CRect GetItemRect(const TItem* pItem) const;
  int GetScrollMaximum() const { return m_nScrollMax; }
  bool IsDragging() const { return m_bDragging; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PreSubclassWindow() override;
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnVScroll(UINT nCode, UINT nPos, CWnd* pBar);
  BOOL OnMouseWheel(UINT nFlags, short nDelta, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepeat, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnTimer(UINT_PTR nId);
  LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  int IndexOf(const TItem* pItem) const;
  void InvalidatePart(const TItem* pItem, int nTop, int nBottom, int nLeft = 30);
  void UpdateDragCursor();
  void ReadWheelLines();

  std::vector<TItem*> m_rows;  // owned, in display order
  CGdiImage m_images[kImageCount];
  CSkinImageArray m_skinImages;
  COLORREF m_crBackground = 0;
  CFont m_nameFont;
  CFont m_lineFont;
  int m_nScrollMax = 0;
  int m_nSortMode = 2;
  int m_nWheelLines = 3;
  CPoint m_ptDown;
  bool m_bLinkClicked = false;  // the last button press opened a link
  bool m_bDragging = false;
  TItem* m_pDragged = nullptr;
  bool m_bScrollUpZone = false;
  bool m_bScrollDownZone = false;
  HCURSOR m_hDragCursor = nullptr;
};
