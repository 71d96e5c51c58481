// COptionsListCtrl: the owner-drawn list of the options pages. A report
// list without header and scroll bars, with tall rows: each row a picture
// before its first cell, the texts after it, the selected row in the
// system's highlight colours; the background erase paints rows (in one or
// two alternating colours) down to the bottom of the window.
#pragma once

#include <cstddef>

#include "afx/afxcmn.h"
#include "tables/tableinstances.h"
#include "ui/gdiimage.h"
#include "ui/list_row_colors.h"

class COptionsListCtrl : public CListCtrl {
 public:
  COptionsListCtrl();
  ~COptionsListCtrl() override;

  // The pictures under the keys 0, 1, ..., up to the first empty one (or
  // the array's end). The flag has no effect.
  void SetImages(const CGdiImage* pImages, size_t nCount, bool bFlag = false);
  template <size_t N>
  void SetImages(const CGdiImage (&aImages)[N], bool bFlag = false) {
    SetImages(aImages, N, bFlag);
  }
  // -1 means 32. The list measures its rows again at once.
  void SetRowHeight(int nHeight);
  int GetRowHeight() const { return m_nRowHeight; }

  void ResetColors();
  void SetColors(COLORREF crText, COLORREF crBackground);
  void SetAlternateColors(COLORREF crText1, COLORREF crBackground1, COLORREF crText2, COLORREF crBackground2);
  void SetHighlightColors(COLORREF crText, COLORREF crBackground);
  void SetItemImage(int nItem, int nImage);

  void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
  void PreSubclassWindow() override;

 protected:
  void MeasureItem(LPMEASUREITEMSTRUCT pMeasureItem);
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void Redraw();

  CListRowColors m_colors;
  CFont m_font;
  int m_nRowHeight = 100;
  Zel::Tables::COptionsImageTable m_images;
};
