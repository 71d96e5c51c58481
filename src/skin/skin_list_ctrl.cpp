// CSkinListCtrl: set-up, skin operations, painting, rows and links.
#include "skin/skin_list_ctrl.h"

#include <algorithm>

#include "afx/afxmsgmap.h"
#include "shell/resourcestrings.h"
#include "skin/skin_draw.h"

// ---------------------------------------------------------------------------
// CLockableHeader

BEGIN_MESSAGE_MAP(CLockableHeader, CHeaderCtrl)
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CLockableHeader::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // A result of 1 tells the header not to start tracking, and TRUE ends the handling here, so a
  // double click on a divider does not reach the list to fit the column. Both the ANSI and the
  // Unicode codes are tested because the header may send either.
  if (m_bLocked && message == WM_NOTIFY) {
    const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    switch (pHeader->code) {
      case HDN_BEGINTRACKA:
      case HDN_BEGINTRACKW:
      case HDN_DIVIDERDBLCLICKA:
      case HDN_DIVIDERDBLCLICKW:
        if (pResult) *pResult = 1;
        return TRUE;
      default:
        break;
    }
  }
  return CHeaderCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CLockableHeader::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  // TRUE reports the message as handled, so the header does not show its sizing cursor over a
  // divider.
  if (m_bLocked) return TRUE;
  return CHeaderCtrl::OnSetCursor(pWnd, nHitTest, nMessage);
}

// ---------------------------------------------------------------------------
// CSkinListCtrl: set-up and skin operations

BEGIN_MESSAGE_MAP(CSkinListCtrl, CListCtrl)
  ON_WM_MEASUREITEM_REFLECT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_CREATE()
  ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONUP()
  ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

CSkinListCtrl::~CSkinListCtrl() {
  // The header object is a member and goes away with the list, so it lets go of its window first.
  if (m_header.GetSafeHwnd()) m_header.UnsubclassWindow();
}

void CSkinListCtrl::PreSubclassWindow() {
  // Without the owner-draw style the list view would paint the rows itself and not ask for
  // DrawItem.
  ModifyStyle(WS_BORDER | WS_HSCROLL, LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER);
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  CListCtrl::PreSubclassWindow();
  // One description is changed step by step: the main font as the window has it, then the same
  // face at a character height of 10, then that one underlined. Each old font is deleted first so
  // that its object can take the new one.
  LOGFONT logFont = WindowFontDescription(this);
  m_fontMain.DeleteObject();
  m_fontMain.CreateFontIndirect(&logFont);
  logFont.lfHeight = -10;
  m_fontSmall.DeleteObject();
  m_fontSmall.CreateFontIndirect(&logFont);
  logFont.lfUnderline = TRUE;
  m_fontSmallUnderlined.DeleteObject();
  m_fontSmallUnderlined.CreateFontIndirect(&logFont);
  SetFont(&m_fontMain, TRUE);
  // While the list is still being created its header may not exist yet; OnCreate attaches it in
  // that case. Both places test for an attached window so that it is not subclassed twice.
  if (HWND hHeader = ::GetDlgItem(m_hWnd, 0)) {
    if (!m_header.GetSafeHwnd()) m_header.SubclassWindow(hHeader);
  }
  m_header.SetLocked(true);
}

int CSkinListCtrl::OnCreate(LPCREATESTRUCT) {
  // The list view's own creation has to run first, since it makes the header that is looked up
  // next. Returning -1 makes the creation of the list fail.
  if (Default() == -1) return -1;
  HWND hHeader = ::GetDlgItem(m_hWnd, 0);
  if (!hHeader) return -1;
  if (!m_header.GetSafeHwnd() && !m_header.SubclassWindow(hHeader)) return -1;
  return 0;
}

void CSkinListCtrl::Changed() {
  // Before the window exists there is nothing to repaint; the new setting is used at the first
  // painting.
  if (GetSafeHwnd()) Invalidate();
}

void CSkinListCtrl::ResetColors() {
  m_colors.Reset();
  Changed();
}

void CSkinListCtrl::SetColors(COLORREF crText, COLORREF crBackground) {
  m_colors.SetPair(crText, crBackground);
  Changed();
}

void CSkinListCtrl::SetAlternateColors(COLORREF crText1, COLORREF crBackground1, COLORREF crText2,
                                       COLORREF crBackground2) {
  m_colors.SetAlternatingPairs(crText1, crBackground1, crText2, crBackground2);
  Changed();
}

void CSkinListCtrl::SetSelectionColors(COLORREF crText, COLORREF crBackground) {
  m_colors.SetSelected(crText, crBackground);
  Changed();
}

void CSkinListCtrl::SetItemHeight(int nHeight) {
  // A height the background pass could not step by becomes one pixel.
  m_nRowHeight = nHeight == -1 ? 16 : std::max(nHeight, 1);
  // Without a window the height is only stored; MeasureItem hands it over when the list view asks.
  if (!GetSafeHwnd()) return;
  // The list view measures its rows again only when told of a size.
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // The size is the present one and the flags rule out a move, so the message tells of no real
  // change and the zero position is not used.
  WINDOWPOS position = {m_hWnd, nullptr, 0, 0, rcWindow.Width(), rcWindow.Height(),
                        SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOZORDER};
  SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
  Changed();
}

bool CSkinListCtrl::SetSkinFont(const CString& strFaceName, int nHeight) {
  // Only the main font is replaced; the two small fonts keep the face they got in
  // PreSubclassWindow.
  return SetControlFont(this, m_fontMain, strFaceName, nHeight);
}

void CSkinListCtrl::MeasureItem(LPMEASUREITEMSTRUCT pMeasureItem) { pMeasureItem->itemHeight = UINT(m_nRowHeight); }

void CSkinListCtrl::HideHorizontalScrollBar() { ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE); }

void CSkinListCtrl::OnSize(UINT, int, int) {
  // The list view handles the new size first; the column is then set from the client area that
  // results, 250 wide for a client width of 300. The bar is hidden last because the list view may
  // show it again after either step.
  Default();
  CRect rcClient;
  GetClientRect(&rcClient);
  SetColumnWidth(0, rcClient.Width() - 50);
  HideHorizontalScrollBar();
}

int CSkinListCtrl::HeaderHeight() {
  if (!m_header.GetSafeHwnd()) return 0;
  CRect rcHeader;
  m_header.GetClientRect(&rcHeader);
  // A hidden header takes no room, so the first row starts at the top of the client area.
  return (m_header.GetStyle() & WS_VISIBLE) ? rcHeader.Height() : 0;
}

// ---------------------------------------------------------------------------
// Painting

BOOL CSkinListCtrl::OnEraseBkgnd(CDC* pDC) {
  HideHorizontalScrollBar();
  CRect rcClient;
  GetClientRect(&rcClient);
  // In a report view the horizontal position counts pixels but the vertical one counts rows, hence
  // the multiplication below. With rows of 16, no header and 3 rows scrolled off, row 5 starts at
  // 80 - 48 = 32.
  const int nScrollX = GetScrollPos(SB_HORZ);
  const int nScrollY = GetScrollPos(SB_VERT);
  const int nCount = GetItemCount();
  int y = HeaderHeight();
  for (int i = 0;; ++i) {
    CRect rcBand(rcClient.left, y, rcClient.right, y + m_nRowHeight);
    rcBand.OffsetRect(-nScrollX, -nScrollY * m_nRowHeight);
    // Bands below the last row have no state, but they go on with the row colours so that the
    // pattern fills the window.
    const UINT nState = i < nCount ? GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED) : 0;
    pDC->FillSolidRect(&rcBand, m_colors.Background(i, (nState & LVIS_SELECTED) != 0));
    if (nState & LVIS_FOCUSED) pDC->DrawFocusRect(&rcBand);
    // The only way out of the loop: past the last row and below the client area. It is reached
    // only because each band is at least one pixel high, which SetItemHeight ensures.
    if (i > nCount && rcBand.top > rcClient.bottom) break;
    y += m_nRowHeight;
  }
  // Reports the background as erased, so that the list view does not paint its own over the bands.
  return TRUE;
}

void CSkinListCtrl::DrawItem(LPDRAWITEMSTRUCT pDrawItem) {
  HideHorizontalScrollBar();
  CDC* pDC = CDC::FromHandle(pDrawItem->hDC);
  const int nRow = int(pDrawItem->itemID);
  const bool bSelected = (pDrawItem->itemState & ODS_SELECTED) != 0;
  const COLORREF crText = m_colors.Text(nRow, bSelected);
  const COLORREF crBackground = m_colors.Background(nRow, bSelected);
  CRect rcRow;
  GetItemRect(nRow, &rcRow, LVIR_BOUNDS);
  CRect rcClient;
  GetClientRect(&rcClient);
  // The column can be narrower than the client area, as OnSize leaves it, so the row is widened to
  // cover the rest with its own colour.
  if (rcClient.right > rcRow.right) {
    CRect rcStrip(rcRow.right, rcRow.top, rcClient.right, rcRow.bottom);
    InvalidateRect(&rcStrip, TRUE);
    rcRow.right = rcClient.right;
  }
  // The fill must come before the focus frame: DrawFocusRect inverts pixels, and over the frame
  // left by OnEraseBkgnd it would erase it instead of drawing it.
  pDC->FillSolidRect(&rcRow, crBackground);
  if (pDrawItem->itemState & ODS_FOCUS) pDC->DrawFocusRect(&rcRow);
  pDC->SetTextColor(crText);
  const int nOldMode = pDC->SetBkMode(TRANSPARENT);
  pDC->SetBkColor(crBackground);
  // The device context is borrowed from the list view, so the old font and background mode are
  // kept and put back at the end.
  HGDIOBJ hOldFont = pDC->SelectObject(m_fontMain.m_hObject);
  TItem* pItem = ItemOf(nRow);
  const int nColumns = m_header.GetSafeHwnd() ? m_header.GetItemCount() : 1;
  for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
    CRect rcCell;
    GetSubItemRect(nRow, nColumn, LVIR_LABEL, rcCell);
    if (nColumn == 0) {
      CImageList* pImages = GetImageList(LVSIL_NORMAL);
      if (pImages && pImages->GetSafeHandle() && ImageList_GetImageCount(pImages->GetSafeHandle()) > 0) {
        // The images of one list share a size, so it is read once from the first image and kept
        // for later rows.
        if (m_rcImage.IsRectEmpty()) {
          IMAGEINFO info = {};
          ImageList_GetImageInfo(pImages->GetSafeHandle(), 0, &info);
          m_rcImage = info.rcImage;
        }
        LVITEM item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = nRow;
        GetItem(&item);
        // Centres the image in the row: 16 pixels in a cell of 40 start 12 below its top.
        const int nImageTop = rcCell.top + (rcCell.Height() - m_rcImage.Height()) / 2;
        ImageList_DrawEx(pImages->GetSafeHandle(), item.iImage, pDC->GetSafeHdc(), rcCell.left, nImageTop, 0, 0,
                         crBackground, CLR_DEFAULT, ILD_TRANSPARENT);
        rcCell.left += m_rcImage.Width() + 5;
      }
    }
    rcCell.DeflateRect(2, 0, 2, 0);
    const CString strText = GetItemText(nRow, nColumn);
    // Only text with a line break goes through DrawBlock; other text is one line, cut with an
    // ellipsis when it is too long.
    if (strText.Find("\r\n") < 0) {
      pDC->DrawText(strText.GetString(), -1, &rcCell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    } else {
      DrawBlock(pDC, nRow, strText, rcCell, rcRow, pItem);
    }
  }
  pDC->SelectObject(hOldFont);
  pDC->SetBkMode(nOldMode);
}

void CSkinListCtrl::DrawBlock(CDC* pDC, int nRow, const CString& strText, CRect rcCell, const CRect& rcRow,
                              TItem* pItem) {
  // Works in two passes, since the height of the whole block must be known before its first line
  // can be placed. The font and colour of a line depend on its position in the block.
  std::vector<CString> lines;
  CString strRest = strText;
  for (int nBreak = strRest.Find("\r\n"); nBreak >= 0; nBreak = strRest.Find("\r\n")) {
    CString strLine = strRest.Left(nBreak);
    lines.push_back(strLine.Trim());
    strRest = strRest.Mid(nBreak);
    // Removes the break just found, which still stands at the front; otherwise the next search
    // would find it again without end. It also swallows blank lines: "A\r\n\r\nB" gives two lines,
    // A and B.
    strRest.Trim();
  }
  if (!strRest.IsEmpty()) lines.push_back(strRest);
  // Index 2, the third line, looks like a link only while a link message is set; HitTestLinkLine
  // uses the same condition.
  auto fontOf = [&](size_t n) -> HGDIOBJ {
    if (n == 0) return m_fontMain.m_hObject;
    return (n == 2 && m_nLinkLineMessage) ? m_fontSmallUnderlined.m_hObject : m_fontSmall.m_hObject;
  };
  // Read before the drawing loop changes it: this is the row's text colour, set by DrawItem.
  const COLORREF crFirst = pDC->GetTextColor();
  auto colorOf = [&](size_t n) {
    if (n == 0) return crFirst;
    return (n == 2 && m_nLinkLineMessage) ? kLinkColor : kGreyColor;
  };
  std::vector<CRect> sizes(lines.size());
  int nBlockHeight = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    // DT_CALCRECT measures with the selected font, so each line needs its own font here as well as
    // when it is drawn.
    pDC->SelectObject(fontOf(n));
    CRect rcMeasure(0, 0, 0, 0);
    pDC->DrawText(lines[n].GetString(), -1, &rcMeasure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    sizes[n] = rcMeasure;
    nBlockHeight += rcMeasure.Height();
  }
  // Lines of 16, 12 and 12 make a block of 40, which starts 4 below the top of a cell of 48.
  int nTop = rcCell.top + (rcCell.Height() - nBlockHeight) / 2;
  CRect rcLine;
  for (size_t n = 0; n < lines.size(); ++n) {
    pDC->SelectObject(fontOf(n));
    pDC->SetTextColor(colorOf(n));
    rcLine = CRect(rcCell.left, nTop, rcCell.right, nTop + sizes[n].Height());
    // The rectangle ends with the text, so that a link reacts only over its words. A line too long
    // for the cell keeps the cell's edge and gets the ellipsis.
    if (rcCell.left + sizes[n].Width() < rcCell.right) rcLine.right = rcCell.left + sizes[n].Width();
    pDC->DrawText(lines[n].GetString(), -1, &rcLine, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (n == 2 && m_nLinkLineMessage) {
      const size_t nNeeded = size_t(nRow) + 1;
      // The four lists grow together and are indexed by row. Rows skipped on the way get zeros, an
      // empty rectangle that no point can hit.
      if (m_linkTops.size() < nNeeded) {
        m_linkTops.resize(nNeeded, 0);
        m_linkBottoms.resize(nNeeded, 0);
        m_linkLefts.resize(nNeeded, 0);
        m_linkRights.resize(nNeeded, 0);
      }
      // Top and bottom are stored relative to the row, so they hold when the row scrolls;
      // HitTestLinkLine adds the row's present top. Left and right are client coordinates.
      m_linkTops[size_t(nRow)] = UINT(rcLine.top - rcRow.top);
      m_linkBottoms[size_t(nRow)] = UINT(rcLine.bottom - rcRow.top);
      m_linkLefts[size_t(nRow)] = UINT(rcLine.left);
      m_linkRights[size_t(nRow)] = UINT(rcLine.right);
    }
    nTop += sizes[n].Height();
  }
  // rcLine still holds the last line drawn, which the extra link follows at a distance of 10
  // pixels; without a line there would be no such place.
  if (pItem && pItem->bShowExtraLink && !lines.empty()) {
    HGDIOBJ hOldFont = pDC->SelectObject(m_fontSmallUnderlined.m_hObject);
    const COLORREF crOld = pDC->SetTextColor(kLinkColor);
    const CString strLink = LoadResourceString(kExtraLinkTextId);
    CRect rcLink(rcLine.right + 10, rcLine.top, rcLine.right + 10, rcLine.top);
    // The first call only widens the empty rectangle to the size of the text; the second draws
    // into it.
    pDC->DrawText(strLink.GetString(), -1, &rcLink, DT_CALCRECT | DT_SINGLELINE);
    pDC->DrawText(strLink.GetString(), -1, &rcLink, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    pDC->SelectObject(hOldFont);
    pDC->SetTextColor(crOld);
    pItem->rcExtraLink = rcLink;
  }
  // DrawItem goes on to the next column and expects the main font there.
  pDC->SelectObject(m_fontMain.m_hObject);
}

// ---------------------------------------------------------------------------
// Rows and links

CSkinListCtrl::TItem* CSkinListCtrl::ItemOf(int nIndex) const {
  // Null for an index out of range or a row whose data is 0, so callers test the result instead of
  // the index.
  if (nIndex < 0 || nIndex >= GetItemCount()) return nullptr;
  return reinterpret_cast<TItem*>(GetItemData(nIndex));
}

// The new record travels as the row's data and belongs to the list from then on;
// DeleteItemWithData and DeleteAllItemsWithData free it. Use the returned index, since the list
// view may place the row elsewhere than asked.
int CSkinListCtrl::AddItem(int nIndex, const CString& strText) {
  TItem* pItem = new TItem;
  LVITEM item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = nIndex;
  item.pszText = const_cast<LPSTR>(strText.GetString());
  item.lParam = reinterpret_cast<LPARAM>(pItem);
  const int nNew = InsertItem(&item);
  if (nNew < 0) delete pItem;  // the list refused the row: its record goes with it
  return nNew;
}

DWORD CSkinListCtrl::GetItemValue(int nIndex) const {
  // A result of 0 can mean a stored zero as well as a row that does not exist.
  const TItem* pItem = ItemOf(nIndex);
  return pItem ? pItem->nValue : 0;
}

void CSkinListCtrl::SetItemValue(int nIndex, DWORD nValue) {
  if (TItem* pItem = ItemOf(nIndex)) pItem->nValue = nValue;
}

void CSkinListCtrl::ShowExtraLink(int nIndex) {
  // Only sets the flag; the link appears, and gets its place, when the row is next drawn.
  if (TItem* pItem = ItemOf(nIndex)) pItem->bShowExtraLink = true;
}

void CSkinListCtrl::DeleteItemWithData(int nIndex) {
  // The record is fetched before the row goes, because afterwards the same index means the next
  // row. A row without a record is still removed.
  TItem* pItem = ItemOf(nIndex);
  if (!pItem && (nIndex < 0 || nIndex >= GetItemCount())) return;
  DeleteItem(nIndex);
  delete pItem;
}

void CSkinListCtrl::DeleteAllItemsWithData() {
  const int nCount = GetItemCount();
  for (int i = 0; i < nCount; ++i) {
    delete ItemOf(i);
    // Clears the pointer at once, so that ItemOf gives null and not a freed record while the rows
    // are being removed.
    SetItemData(i, 0);
  }
  DeleteAllItems();
}

void CSkinListCtrl::SetItemImage(int nIndex, int nImage) {
  LVITEM item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = nIndex;
  // Setting the image a row already has ends here and costs no repaint.
  if (nIndex < 0 || !GetItem(&item) || item.iImage == nImage) return;
  item.iImage = nImage;
  item.iSubItem = 0;
  SetItem(&item);
  CRect rcRow;
  if (GetItemRect(nIndex, &rcRow, LVIR_BOUNDS)) InvalidateRect(&rcRow, TRUE);
}

bool CSkinListCtrl::IsItemSelected(int nIndex) const { return (GetItemState(nIndex, LVIS_SELECTED) & LVIS_SELECTED) != 0; }

// A link line message of 0 turns the third line back into plain grey text, and a null target makes
// OnClick do nothing.
void CSkinListCtrl::SetLinkMessages(HWND hTarget, UINT nLinkLineMessage, UINT nExtraLinkMessage) {
  m_hTarget = hTarget;
  m_nLinkLineMessage = nLinkLineMessage;
  m_nExtraLinkMessage = nExtraLinkMessage;
}

// Uses the cursor's position at the time of the call, not one carried by a message.
bool CSkinListCtrl::CursorRow(int& nRow, POINT& point) const {
  GetCursorPos(&point);
  ScreenToClient(&point);
  nRow = HitTest(CPoint(point));
  return nRow >= 0;
}

int CSkinListCtrl::HitTestLinkLine() const {
  if (!m_nLinkLineMessage) return -1;
  // The high bit means that the key is down. With Ctrl or Shift held, a click is left to the
  // selection and the line does not count as a link.
  if ((GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_SHIFT) & 0x8000)) return -1;
  int nRow = -1;
  POINT point;
  // A row beyond the lists has not had a link line drawn yet.
  if (!CursorRow(nRow, point) || size_t(nRow) >= m_linkTops.size()) return -1;
  CRect rcLink(int(m_linkLefts[size_t(nRow)]), int(m_linkTops[size_t(nRow)]), int(m_linkRights[size_t(nRow)]),
               int(m_linkBottoms[size_t(nRow)]));
  CRect rcRow;
  GetItemRect(nRow, &rcRow, LVIR_BOUNDS);
  // Stored edges of 28 and 40 in a row that now starts at 64 become 92 and 104.
  rcLink.OffsetRect(0, rcRow.top);
  return rcLink.PtInRect(point) ? nRow : -1;
}

int CSkinListCtrl::HitTestExtraLink() const {
  int nRow = -1;
  POINT point;
  if (!CursorRow(nRow, point) || nRow >= GetItemCount()) return -1;
  const TItem* pItem = ItemOf(nRow);
  if (!pItem || !pItem->bShowExtraLink) return -1;
  return pItem->rcExtraLink.PtInRect(point) ? nRow : -1;
}

BOOL CSkinListCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  // TRUE keeps the default handling from replacing the hand with the arrow.
  if (HitTestLinkLine() >= 0 || HitTestExtraLink() >= 0) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  return CListCtrl::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CSkinListCtrl::OnClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (!m_hTarget) return;
  const int nLinkRow = HitTestLinkLine();
  // SendMessage returns only when the target is done, so the test for the extra link runs on the
  // list as the target left it.
  if (nLinkRow >= 0) ::SendMessageA(m_hTarget, m_nLinkLineMessage, WPARAM(nLinkRow), 0);
  const int nExtraRow = HitTestExtraLink();
  if (nExtraRow >= 0) ::SendMessageA(m_hTarget, m_nExtraLinkMessage, WPARAM(nExtraRow), 0);
}

void CSkinListCtrl::OnDeleteItem(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  const int nCount = GetItemCount();
  // Once, not "as long as": a scroll range that keeps the position up
  // would never let such a loop end.
  if (GetScrollPos(SB_VERT) > nCount) SetScrollPos(SB_VERT, nCount, TRUE);
  // The rows below move up and their colours depend on their index, so the whole list is painted
  // again.
  Invalidate(TRUE);
}

void CSkinListCtrl::OnLButtonUp(UINT, CPoint) { Default(); }
