// CSkinListCtrl: the skin's list, a report-view list whose rows it paints
// itself in the colours, font and row height of its skin element. A cell
// with line breaks is drawn as a centred block: the first line in the main
// font, the others smaller and grey; the third line can be a link, and a
// row can show an extra link after its last line. Clicks on either link
// send a message to a target window with the row index. The column header
// is hidden and locked.
#pragma once

#include <windows.h>

#include <vector>

#include "afx/afxcmn.h"
#include "afx/afxgdi.h"
#include "ui/list_row_colors.h"

// A header whose columns the user cannot size while it is locked.
class CLockableHeader : public CHeaderCtrl {
 public:
  void SetLocked(bool bLocked) { m_bLocked = bLocked; }
  bool IsLocked() const { return m_bLocked; }
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bLocked = false;
};

class CSkinListCtrl : public CListCtrl {
 public:
  static constexpr COLORREF kLinkColor = RGB(0, 0, 255);
  static constexpr COLORREF kGreyColor = RGB(120, 120, 120);
  // The string-table text of the extra link ("(disclaimer)").
  static constexpr UINT kExtraLinkTextId = 862;

  struct TItem {
    DWORD nValue = 0;
    CRect rcExtraLink;
    bool bShowExtraLink = false;
  };

  CSkinListCtrl() = default;
  ~CSkinListCtrl() override;

  // Skin operations.
  void ResetColors();
  void SetColors(COLORREF crText, COLORREF crBackground);
  void SetAlternateColors(COLORREF crText1, COLORREF crBackground1, COLORREF crText2, COLORREF crBackground2);
  void SetSelectionColors(COLORREF crText, COLORREF crBackground);
  // -1 gives 16 pixels; a height below 1 is taken as 1.
  void SetItemHeight(int nHeight);
  int GetItemHeight() const { return m_nRowHeight; }
  bool SetSkinFont(const CString& strFaceName, int nHeight);

  // Rows. Every row enters through AddItem and carries a record.
  int AddItem(int nIndex, const CString& strText);
  DWORD GetItemValue(int nIndex) const;
  void SetItemValue(int nIndex, DWORD nValue);
  void ShowExtraLink(int nIndex);
  void DeleteItemWithData(int nIndex);
  void DeleteAllItemsWithData();
  void SetItemImage(int nIndex, int nImage);
  bool IsItemSelected(int nIndex) const;
  void SetLinkMessages(HWND hTarget, UINT nLinkLineMessage, UINT nExtraLinkMessage);
  int HitTestLinkLine() const;
  int HitTestExtraLink() const;

  // The column widths the skin gave when it was applied; the dialog's
  // layout scales them.
  std::vector<UINT>& GetInitialColumnWidths() { return m_initialColumnWidths; }
  int GetColorPairCount() const { return m_colors.PairCount(); }
  COLORREF GetRowBackground(int nPair) const { return m_colors.Background(nPair, false); }
  CLockableHeader& GetLockableHeader() { return m_header; }

  void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
  BOOL PreTranslateMessage(MSG* pMsg) override { return CListCtrl::PreTranslateMessage(pMsg); }

 protected:
  void PreSubclassWindow() override;
  void MeasureItem(LPMEASUREITEMSTRUCT pMeasureItem);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  int OnCreate(LPCREATESTRUCT pCreate);
  void OnDeleteItem(NMHDR* pNotify, LRESULT* pResult);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnClick(NMHDR* pNotify, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void Changed();
  TItem* ItemOf(int nIndex) const;
  void HideHorizontalScrollBar();
  int HeaderHeight();
  void DrawBlock(CDC* pDC, int nRow, const CString& strText, CRect rcCell, const CRect& rcRow, TItem* pItem);
  bool CursorRow(int& nRow, POINT& point) const;

  HWND m_hTarget = nullptr;
  UINT m_nLinkLineMessage = 0;
  UINT m_nExtraLinkMessage = 0;
  std::vector<UINT> m_linkTops, m_linkBottoms, m_linkLefts, m_linkRights;
  CLockableHeader m_header;
  CListRowColors m_colors;
  CFont m_fontMain;
  CFont m_fontSmall;
  CFont m_fontSmallUnderlined;
  int m_nRowHeight = 16;
  CRect m_rcImage;
  std::vector<UINT> m_initialColumnWidths;
};
