// CRowListCtrl: the base of the owner-drawn lists of fixed-height rows (the
// history list and the active call list). It keeps the rows in display
// order with their selection and focus marks, paints them double-buffered
// over the background and the skin's images (each derived list draws its
// own row), scrolls by pixels, selects with the mouse (Ctrl toggles) and
// the Up and Down keys (both wrap), tells the parent of new selections
// (LVN_ITEMCHANGED with the row's index) and double clicks (NM_DBLCLK with
// the row), opens the links of each row's HTML line through the program's
// link opener, and auto-scrolls while the mouse drags near the top or
// bottom edge. UI thread only.
#pragma once

#include <vector>

#include "afx/afxwnd.h"
#include "skin/skin_dialog.h"
#include "skin/skin_image.h"
#include "ui/htmldraw.h"

class CSkinDocument;

// The double-click notification: the header and the row under the pointer.
struct TRowListDblClk {
  NMHDR hdr;
  void* pItem;
};

// The system's wheel setting: lines a notch scrolls, -1 for a page.
int ReadWheelScrollLines();
// Posts the WM_VSCROLL messages one wheel turn asks of the window.
void PostWheelScroll(CWnd& wnd, short nDelta, int nWheelLines);

class CRowListCtrl : public CWnd, public ISkinListColors {
 public:
  struct TRow {
    virtual ~TRow() = default;
    bool bFocus = false;
    bool bSelected = false;
    CHtmlDraw links;  // draws the row's HTML line and finds its links
  };

  ~CRowListCtrl() override;

  BOOL Create(CWnd* pParent, const RECT& rect, UINT nId, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  // The background colour and the images of the skin's list element.
  void LoadSkin(CSkinDocument& document);
  void ResetColors() override;

  int GetRowCount() const { return int(m_rows.size()); }
  int GetSelectedCount() const;
  void SelectRow(TRow* pRow, bool bClearOthers, bool bRepaint);
  void SetFocusRow(TRow* pRow, bool bRepaint);
  void ClearSelection();
  void EnsureVisible(TRow* pRow);
  TRow* HitTestRow(CPoint point) const;
  void UpdateScrollBar();
  CRect GetRowRect(const TRow* pRow) const;
  int GetScrollMaximum() const { return m_nScrollMax; }
  bool IsDragging() const { return m_bDragging; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  // The window class, the row height and the skin's list element id.
  CRowListCtrl(LPCTSTR pszClassName, int nRowHeight, LPCTSTR pszSkinId);

  // Draws one row into its rectangle with the text colour already set.
  virtual void PaintRow(CDC& dc, TRow* pRow, const CRect& rcRow) = 0;

  void AppendRow(TRow* pRow);
  void DeleteRow(TRow* pRow);
  void DeleteAllRows();
  TRow* RowAt(int nIndex) const;
  TRow* NextSelectedRow(const TRow* pRow) const;
  int IndexOf(const TRow* pRow) const;
  // Repaints the band of the row from nTop to nBottom, nLeft to the right.
  void InvalidatePart(const TRow* pRow, int nTop, int nBottom, int nLeft);
  std::vector<TRow*>& Rows() { return m_rows; }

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

  CFont m_boldFont;    // the icon-title font, weight 800, two pixels taller
  CFont m_plainFont;   // the icon-title font
  CFont m_smallFont;   // two pixels shorter

 private:
  void UpdateDragCursor();

  CString m_strClassName;
  int m_nRowHeight;
  CString m_strSkinId;
  std::vector<TRow*> m_rows;  // owned, in display order
  CSkinImageArray m_skinImages;
  COLORREF m_crBackground = 0;
  int m_nScrollMax = 0;
  int m_nWheelLines = 3;
  CPoint m_ptDown;
  bool m_bLinkClicked = false;  // the last button press opened a link
  bool m_bDragging = false;
  TRow* m_pDragged = nullptr;
  bool m_bScrollUpZone = false;
  bool m_bScrollDownZone = false;
  HCURSOR m_hDragCursor = nullptr;
};
