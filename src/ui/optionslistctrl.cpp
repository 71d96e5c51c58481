#include "ui/optionslistctrl.h"

#include <algorithm>

namespace {

constexpr int kDefaultRowHeight = 32;
constexpr int kPictureInset = 2;
constexpr int kTextLeft = 31;  // after the picture
constexpr int kTextRightMargin = 2;

}  // namespace

BEGIN_MESSAGE_MAP(COptionsListCtrl, CListCtrl)
  ON_WM_MEASUREITEM_REFLECT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

COptionsListCtrl::COptionsListCtrl() = default;

COptionsListCtrl::~COptionsListCtrl() {
  m_font.DeleteObject();
  m_images.RemoveAll();
}

void COptionsListCtrl::PreSubclassWindow() {
  ModifyStyle(WS_HSCROLL | WS_VSCROLL, LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER);
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  CListCtrl::PreSubclassWindow();
  LOGFONT lf = {};
  CFont* pFont = GetFont();
  if (!pFont || !pFont->GetLogFont(&lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight -= 2;
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
  SetFont(&m_font, TRUE);
}

void COptionsListCtrl::SetImages(const CGdiImage* pImages, size_t nCount, bool) {
  for (size_t i = 0; i < nCount && pImages[i].IsLoaded(); ++i) m_images.Insert(int(i), pImages[i]);
}

void COptionsListCtrl::SetRowHeight(int nHeight) {
  m_nRowHeight = nHeight == -1 ? kDefaultRowHeight : nHeight;
  if (!m_hWnd) return;
  // A list with fixed owner-drawn rows measures them again when it is
  // told of a new size: it is told of its present one.
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  WINDOWPOS position = {m_hWnd, nullptr, 0, 0, rcWindow.Width(), rcWindow.Height(),
                        SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOZORDER};
  SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
  Invalidate();
}

void COptionsListCtrl::Redraw() {
  if (m_hWnd) Invalidate();
}

void COptionsListCtrl::ResetColors() {
  m_colors.Reset();
  Redraw();
}

void COptionsListCtrl::SetColors(COLORREF crText, COLORREF crBackground) {
  m_colors.SetPair(crText, crBackground);
  Redraw();
}

void COptionsListCtrl::SetAlternateColors(COLORREF crText1, COLORREF crBackground1, COLORREF crText2,
                                          COLORREF crBackground2) {
  m_colors.SetAlternatingPairs(crText1, crBackground1, crText2, crBackground2);
  Redraw();
}

void COptionsListCtrl::SetHighlightColors(COLORREF crText, COLORREF crBackground) {
  m_colors.SetSelected(crText, crBackground);
  Redraw();
}

void COptionsListCtrl::SetItemImage(int nItem, int nImage) {
  LVITEM item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = nItem;
  if (!GetItem(&item) || item.iImage == nImage) return;
  item.iImage = nImage;
  SetItem(&item);
  CRect rcRow;
  if (GetItemRect(nItem, &rcRow, LVIR_BOUNDS)) {
    rcRow.left = 5;
    rcRow.right += 5;
    InvalidateRect(&rcRow);
  }
}

void COptionsListCtrl::MeasureItem(LPMEASUREITEMSTRUCT pMeasureItem) { pMeasureItem->itemHeight = UINT(m_nRowHeight); }

void COptionsListCtrl::DrawItem(LPDRAWITEMSTRUCT pDrawItem) {
  CDC* pDC = CDC::FromHandle(pDrawItem->hDC);
  const int nItem = int(pDrawItem->itemID);
  const bool bSelected = (pDrawItem->itemState & ODS_SELECTED) != 0;
  const COLORREF crText = GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  const COLORREF crBackground = GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);

  CRect rcRow;
  GetItemRect(nItem, &rcRow, LVIR_BOUNDS);
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient.right > rcRow.right) {
    // The selection spans the window: the row reaches its right edge.
    const CRect rcStrip(rcRow.right, rcRow.top, rcClient.right, rcRow.bottom);
    rcRow.right = rcClient.right;
    InvalidateRect(&rcStrip, TRUE);
  }
  pDC->FillSolidRect(&rcRow, crBackground);
  if (pDrawItem->itemState & ODS_FOCUS) pDC->DrawFocusRect(&rcRow);
  const COLORREF crOldText = pDC->SetTextColor(crText);
  const int nOldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF crOldBack = pDC->SetBkColor(crBackground);

  CHeaderCtrl* pHeader = GetHeaderCtrl();
  const int nColumns = pHeader ? pHeader->GetItemCount() : 1;
  for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
    CRect rcCell;
    GetSubItemRect(nItem, nColumn, LVIR_BOUNDS, rcCell);
    if (nColumn == 0 && nColumns > 1) rcCell.right = rcCell.left + GetColumnWidth(0);  // not the whole row
    if (nColumn == 0 && m_images.GetCount() > 0) {
      LVITEM item = {};
      item.mask = LVIF_IMAGE;
      item.iItem = nItem;
      CGdiImage picture;
      if (GetItem(&item) && m_images.Find(item.iImage, picture))
        picture.DrawAt(pDC, rcCell.left + kPictureInset, rcCell.top + kPictureInset);
    }
    rcCell.left += kTextLeft;
    rcCell.right -= kTextRightMargin;
    pDC->DrawText(GetItemText(nItem, nColumn), &rcCell, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  pDC->SetBkColor(crOldBack);
  pDC->SetBkMode(nOldMode);
  pDC->SetTextColor(crOldText);
}

BOOL COptionsListCtrl::OnEraseBkgnd(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  CRect rcFirst;
  const int nRowHeight = std::max(1, GetItemRect(0, &rcFirst, LVIR_BOUNDS) ? rcFirst.Height() : m_nRowHeight);
  int nHeaderHeight = 0;
  CHeaderCtrl* pHeader = GetHeaderCtrl();
  if (pHeader && pHeader->IsWindowVisible()) {
    CRect rcHeader;
    pHeader->GetClientRect(&rcHeader);
    nHeaderHeight = rcHeader.Height();
  }
  const int nScrollX = GetScrollPos(SB_HORZ);
  const int nFirstRow = std::max(0, GetScrollPos(SB_VERT));
  const int nCount = GetItemCount();
  // Rows from the first visible one to the window's bottom; rows past the
  // last item are painted too, so alternating colours fill the list.
  for (int nRow = nFirstRow;; ++nRow) {
    const int nTop = nHeaderHeight + (nRow - nFirstRow) * nRowHeight;
    if (nTop > rcClient.bottom) break;
    const CRect rcRow(-nScrollX, nTop, rcClient.right, nTop + nRowHeight);
    const UINT nState = nRow < nCount ? GetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED) : 0;
    pDC->FillSolidRect(&rcRow, m_colors.Background(nRow, (nState & LVIS_SELECTED) != 0));
    if (nState & LVIS_FOCUSED) pDC->DrawFocusRect(&rcRow);
  }
  // Erased: the list must not paint its own background over the rows.
  return TRUE;
}
