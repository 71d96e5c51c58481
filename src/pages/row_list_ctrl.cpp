/*
 * Keeps a list of equally high rows, paints it and turns mouse, wheel and keys into scrolling and
 * selection. The scroll position counts pixels, and painting, hit testing and partial repaints
 * take a row's place from GetRowRect. Wheel, paging keys and the drag timer end in OnVScroll,
 * while EnsureVisible moves the position itself. The list owns its rows from AppendRow on, and the
 * parent hears of selections and double clicks through WM_NOTIFY. A press, the moves after it and
 * the release share m_ptDown, m_bDragging and m_pDragged.
 */
#include "pages/row_list_ctrl.h"

#include <algorithm>

#include "pages/history_list_rules.h"
#include "skin/skin_document.h"
#include "ui/controlbase.h"
#include "ui/memdc.h"

namespace {

// While a row is dragged within kDragZone pixels of the upper or lower edge, the timer scrolls one
// line per tick, at most about 20 a second.
constexpr UINT_PTR kAutoScrollTimer = 3;
constexpr UINT kAutoScrollMs = 50;
constexpr int kDragZone = 20;

}  // namespace

BEGIN_MESSAGE_MAP(CRowListCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_WM_TIMER()
  ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
END_MESSAGE_MAP()

CRowListCtrl::CRowListCtrl(LPCTSTR pszClassName, int nRowHeight, LPCTSTR pszSkinId)
    : m_strClassName(pszClassName), m_nRowHeight(nRowHeight), m_strSkinId(pszSkinId) {
  RegisterControlClass(pszClassName);
  m_crBackground = GetSysColor(COLOR_WINDOW);
  m_nWheelLines = ReadWheelScrollLines();
  LOGFONT logFont = {};
  SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0);
  m_plainFont.CreateFontIndirect(&logFont);
  LOGFONT bold = logFont;
  bold.lfWeight = 800;
  // A negative lfHeight gives the character height and a positive one the cell height, so growing
  // means moving away from zero: -12 becomes -14 and 12 becomes 14. The small font goes the other
  // way, to -10 or 10.
  bold.lfHeight = logFont.lfHeight < 0 ? logFont.lfHeight - 2 : logFont.lfHeight + 2;
  m_boldFont.CreateFontIndirect(&bold);
  LOGFONT small = logFont;
  small.lfHeight = logFont.lfHeight < 0 ? logFont.lfHeight + 2 : logFont.lfHeight - 2;
  m_smallFont.CreateFontIndirect(&small);
}

CRowListCtrl::~CRowListCtrl() {
  // The rows go and the vector is emptied before the window is destroyed, so a message sent during
  // the destruction finds an empty list and no freed rows.
  for (TRow* pRow : m_rows) delete pRow;
  m_rows.clear();
  if (m_hWnd) DestroyWindow();
  DeleteSkinImages(m_skinImages);
}

BOOL CRowListCtrl::Create(CWnd* pParent, const RECT& rect, UINT nId, DWORD dwStyle) {
  if (!CWnd::Create(m_strClassName, "", dwStyle | WS_CHILD | WS_TABSTOP | WS_VSCROLL, rect, pParent, nId))
    return FALSE;
  UpdateScrollBar();
  return TRUE;
}

// Also serves a list attached to an existing window, which does not pass through Create above.
void CRowListCtrl::PreSubclassWindow() {
  UpdateScrollBar();
  ModifyStyle(0, WS_CHILD | WS_TABSTOP);
}

// Gives the lines per wheel notch, -1 when the system is set to scroll by whole pages, and 3 when
// the setting cannot be read.
int ReadWheelScrollLines() {
  UINT nLines = 3;
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &nLines, 0)) return 3;
  return nLines == WHEEL_PAGESCROLL ? -1 : int(nLines);
}

// A positive count scrolls up and a negative one down: -3 without bPages posts three SB_LINEDOWN,
// and 0 posts nothing. The messages are posted, so the window scrolls only after this returns.
void PostWheelScroll(CWnd& wnd, short nDelta, int nWheelLines) {
  const TWheelScroll scroll = HistoryWheelScroll(nDelta, nWheelLines);
  const UINT nCode = scroll.bPages ? (scroll.nCount > 0 ? SB_PAGEUP : SB_PAGEDOWN)
                                   : (scroll.nCount > 0 ? SB_LINEUP : SB_LINEDOWN);
  for (int i = 0; i < std::abs(scroll.nCount); ++i) wnd.PostMessage(WM_VSCROLL, nCode, 0);
}

void CRowListCtrl::LoadSkin(CSkinDocument& document) {
  // Starts again from the system colour, so the colour of an earlier skin is not carried over.
  m_crBackground = GetSysColor(COLOR_WINDOW);
  document.GetColor("//skin/View/View/list", m_strSkinId, "bkcolor", m_crBackground);
  DeleteSkinImages(m_skinImages);
  LoadSkinImages(m_skinImages, document, this, "skin/view/view/list", m_strSkinId);
}

void CRowListCtrl::ResetColors() {
  m_crBackground = GetSysColor(COLOR_WINDOW);
  if (m_hWnd) Invalidate(FALSE);
}

// Rows.

int CRowListCtrl::IndexOf(const TRow* pRow) const {
  // Compares addresses only, so a pointer that is null or no longer in the list gives -1 without
  // being followed. Other methods use this as their test of membership.
  auto it = std::find(m_rows.begin(), m_rows.end(), pRow);
  return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

// The list takes ownership. The row must be neither null nor in the list already, since rows are
// used without a test and deleted once per entry.
void CRowListCtrl::AppendRow(TRow* pRow) {
  m_rows.push_back(pRow);
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
}

// The row is deleted even when it is not found in the list, so the caller's pointer is dead
// afterwards.
void CRowListCtrl::DeleteRow(TRow* pRow) {
  if (!pRow) return;
  m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), pRow), m_rows.end());
  // The drag keeps a bare pointer, which would otherwise point to a freed row at the next mouse
  // move.
  if (m_pDragged == pRow) m_pDragged = nullptr;
  delete pRow;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
}

void CRowListCtrl::DeleteAllRows() {
  for (TRow* pRow : m_rows) delete pRow;
  m_rows.clear();
  m_pDragged = nullptr;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
}

CRowListCtrl::TRow* CRowListCtrl::RowAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetRowCount() ? m_rows[size_t(nIndex)] : nullptr;
}

int CRowListCtrl::GetSelectedCount() const {
  return int(std::count_if(m_rows.begin(), m_rows.end(), [](const TRow* pRow) { return pRow->bSelected; }));
}

// Null asks for the first selected row, and passing each result back in walks through the rest
// until null comes.
CRowListCtrl::TRow* CRowListCtrl::NextSelectedRow(const TRow* pRow) const {
  const int nStart = pRow ? IndexOf(pRow) + 1 : 0;  // from the start when the row is not in the list
  for (int i = std::max(nStart, 0); i < GetRowCount(); ++i)
    if (m_rows[size_t(i)]->bSelected) return m_rows[size_t(i)];
  return nullptr;
}

// In client coordinates: with rows 20 high and the list scrolled by 30, row 3 runs from 60 - 30 =
// 30 to 50. A row not in the list counts as index -1 and gets the place above row 0, so
// InvalidatePart and EnsureVisible test IndexOf first.
CRect CRowListCtrl::GetRowRect(const TRow* pRow) const {
  CRect rcClient;
  if (m_hWnd) GetClientRect(&rcClient);
  const int nTop = IndexOf(pRow) * m_nRowHeight - (m_hWnd ? GetScrollPos(SB_VERT) : 0);
  return CRect(rcClient.left, nTop, rcClient.right, nTop + m_nRowHeight);
}

// nTop, nBottom and nLeft count from the row's upper left corner. The part ends 5 pixels before
// the row's right edge.
void CRowListCtrl::InvalidatePart(const TRow* pRow, int nTop, int nBottom, int nLeft) {
  if (!m_hWnd || IndexOf(pRow) < 0) return;
  const CRect rcRow = GetRowRect(pRow);
  CRect rcPart(rcRow.left + nLeft, rcRow.top + nTop, rcRow.right - 5, rcRow.top + nBottom);
  InvalidateRect(&rcPart, FALSE);
}

// Selection.

void CRowListCtrl::SelectRow(TRow* pItem, bool bClearOthers, bool bRepaint) {
  // Clearing also takes the mark off pItem itself, so a row that was already selected is selected
  // anew and the parent is notified again. It drops the focus mark as well, which is why callers
  // go on to SetFocusRow.
  if (bClearOthers) ClearSelection();
  if (pItem && !pItem->bSelected) {
    pItem->bSelected = true;
    InvalidatePart(pItem, 0, m_nRowHeight, 0);
    CWnd* pParent = m_hWnd ? GetParent() : nullptr;
    if (pParent) {
      NMLISTVIEW notify = {};
      notify.hdr.hwndFrom = m_hWnd;
      notify.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
      notify.hdr.code = LVN_ITEMCHANGED;
      // The row's index: a row's address does not fit the 32-bit field.
      notify.iItem = IndexOf(pItem);
      notify.uNewState = LVIS_SELECTED;
      notify.uChanged = LVIF_STATE;
      // The parent handles this before SelectRow returns and may change the rows meanwhile, so
      // pItem is not followed after this point.
      pParent->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    }
  }
  if (bRepaint && m_hWnd) Invalidate(FALSE);
}

// At most one row keeps the focus mark; null takes it from all. Only rows whose mark changes are
// repainted.
void CRowListCtrl::SetFocusRow(TRow* pItem, bool bRepaint) {
  for (TRow* pRow : m_rows) {
    const bool bFocus = pRow == pItem;
    if (pRow->bFocus == bFocus) continue;
    pRow->bFocus = bFocus;
    InvalidatePart(pRow, 0, m_nRowHeight, 0);
  }
  if (bRepaint && m_hWnd) Invalidate(FALSE);
}

// Clears focus marks along with the selection. The parent is not notified.
void CRowListCtrl::ClearSelection() {
  bool bChanged = false;
  for (TRow* pRow : m_rows) {
    bChanged |= pRow->bFocus || pRow->bSelected;
    pRow->bFocus = pRow->bSelected = false;
  }
  if (bChanged && m_hWnd) Invalidate(FALSE);
}

void CRowListCtrl::EnsureVisible(TRow* pItem) {
  if (!m_hWnd || IndexOf(pItem) < 0) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  const CRect rcRow = GetRowRect(pItem);
  // Moves by the least amount that shows the row: in a client area 200 high, a row from 190 to 210
  // gives 10, and one starting at -15 gives -15.
  int nDelta = 0;
  if (rcRow.top < rcClient.top)
    nDelta = rcRow.top - rcClient.top;
  else if (rcRow.bottom > rcClient.bottom)
    nDelta = rcRow.bottom - rcClient.bottom;
  if (nDelta == 0) return;
  const int nOld = GetScrollPos(SB_VERT);
  SCROLLINFO info = {sizeof(info), SIF_POS};
  info.nPos = nOld + nDelta;
  SetScrollInfo(SB_VERT, &info, TRUE);
  // The system limits the position to the scroll range, so the distance really moved is read back.
  // Moving the pixels by nDelta instead could leave the picture out of step with the scroll bar.
  const int nMoved = GetScrollPos(SB_VERT) - nOld;
  if (nMoved == 0) return;
  ScrollWindow(0, -nMoved);
  UpdateWindow();
}

CRowListCtrl::TRow* CRowListCtrl::HitTestRow(CPoint point) const {
  // The lower edge does not belong to a rectangle, so a point on the border of two rows hits the
  // lower one. Below the last row the result is null.
  for (TRow* pItem : m_rows)
    if (GetRowRect(pItem).PtInRect(point)) return pItem;
  return nullptr;
}

// Scrolling.

void CRowListCtrl::UpdateScrollBar() {
  if (!m_hWnd) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  SCROLLINFO info = {sizeof(info), SIF_PAGE};
  info.nPage = UINT(rcClient.Height());
  SetScrollInfo(SB_VERT, &info, TRUE);
  const int nMax = HistoryScrollMaximum(GetRowCount(), rcClient.Height(), m_nRowHeight);
  if (nMax != m_nScrollMax) {
    // Stored before the bar is shown or hidden, because that changes the client width and can
    // bring OnSize back in here; the nested call then finds the maximum unchanged and stops.
    m_nScrollMax = nMax;
    SetScrollRange(SB_VERT, 0, nMax, TRUE);
    ShowScrollBar(SB_VERT, nMax != 0);
  }
}

void CRowListCtrl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  UpdateScrollBar();
}

void CRowListCtrl::OnVScroll(UINT nCode, UINT, CWnd*) {
  SetFocus();
  CRect rcClient;
  GetClientRect(&rcClient);
  // The position is read from the scroll bar because the one in the message has only 16 bits.
  SCROLLINFO info = {sizeof(info), SIF_ALL};
  GetScrollInfo(SB_VERT, &info);
  const int nTarget = HistoryScrollTarget(int(nCode), info.nPos, m_nScrollMax, rcClient.Height(), info.nTrackPos);
  // A negative target means that the code asks for no move.
  if (nTarget < 0 || nTarget == info.nPos) return;
  info.fMask = SIF_POS;
  info.nPos = nTarget;
  SetScrollInfo(SB_VERT, &info, TRUE);
  Invalidate(FALSE);
}

BOOL CRowListCtrl::OnMouseWheel(UINT, short nDelta, CPoint) {
  PostWheelScroll(*this, nDelta, m_nWheelLines);
  return BOOL(Default());
}

// These keys scroll without touching the selection; the up and down arrows, which move it, are
// handled in PreTranslateMessage.
void CRowListCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
  switch (nChar) {
    case VK_PRIOR: PostMessage(WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: PostMessage(WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_HOME: PostMessage(WM_VSCROLL, SB_TOP, 0); break;
    case VK_END: PostMessage(WM_VSCROLL, SB_BOTTOM, 0); break;
    default: break;
  }
  Default();
}

// Keeps the wheel step current when the user changes the system setting while the list is open.
LRESULT CRowListCtrl::OnSettingChange(WPARAM, LPARAM) {
  const LRESULT nResult = Default();
  m_nWheelLines = ReadWheelScrollLines();
  return nResult;
}

BOOL CRowListCtrl::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_DOWN || pMsg->wParam == VK_UP) && !m_rows.empty()) {
    const int nCount = GetRowCount();
    // Starts from the first selected row, so several selected rows shrink to one. The step wraps
    // round: of 5 rows, Down on row 4 gives (4 + 1) % 5 = 0 and Up on row 0 gives (0 + 4) % 5 = 4.
    // The test for an empty list above keeps the count from being zero here.
    const int nSelected = IndexOf(NextSelectedRow(nullptr));
    int nNext;
    if (pMsg->wParam == VK_DOWN)
      nNext = nSelected < 0 ? 0 : (nSelected + 1) % nCount;
    else
      nNext = nSelected < 0 ? nCount - 1 : (nSelected + nCount - 1) % nCount;
    TRow* pItem = m_rows[size_t(nNext)];
    SelectRow(pItem, true, false);
    SetFocusRow(pItem, false);
    EnsureVisible(pItem);
  } else if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd == m_hWnd) {
    // The mouse handling runs here, so the owner may drop the queued copy.
    SendMessage(WM_MOUSEMOVE, pMsg->wParam, pMsg->lParam);
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// Painting.

BOOL CRowListCtrl::OnEraseBkgnd(CDC*) { return FALSE; }

void CRowListCtrl::OnPaint() {
  CPaintDC dcPaint(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  // The whole picture is built in memory and covers the client area, background included, which is
  // why the erase handler has nothing to do.
  CMemDC dc(&dcPaint, &rcClient);
  dc.FillSolidRect(&rcClient, m_crBackground);
  PaintSkinImages(m_skinImages, &dc, this);
  dc.SetBkMode(TRANSPARENT);
  CFont* pOldFont = dc.SelectObject(&m_plainFont);
  for (TRow* pItem : m_rows) {
    const CRect rcRow = GetRowRect(pItem);
    // Rows run from top to bottom, so those above the view are skipped and the first one below it
    // ends the loop.
    if (rcRow.bottom < rcClient.top) continue;
    if (rcRow.top > rcClient.bottom) break;
    if (pItem->bSelected) {
      dc.FillSolidRect(&rcRow, GetSysColor(COLOR_HIGHLIGHT));
      dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    }
    if (pItem->bFocus) dc.DrawFocusRect(&rcRow);
    PaintRow(dc, pItem, rcRow);
  }
  dc.SelectObject(pOldFont);
}

// Mouse.

void CRowListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // Kept for the release, which compares rows, and for the mouse move, which measures the drag
  // distance from here.
  m_ptDown = point;
  TRow* pItem = HitTestRow(point);
  // A click on a link of the row's HTML line opens it (through the program's
  // link opener) and changes nothing else.
  m_bLinkClicked = pItem && pItem->links.OnClick(&point);
  if (m_bLinkClicked) return;
  const bool bCtrl = (nFlags & MK_CONTROL) != 0, bShift = (nFlags & MK_SHIFT) != 0;
  // A plain click on a row already selected changes nothing yet, so several selected rows survive
  // the start of a drag; OnLButtonUp reduces them to one if no drag follows. With Shift held the
  // selection stays as it is.
  if (!bCtrl && !bShift) {
    if (!pItem) {
      ClearSelection();
    } else if (!pItem->bSelected) {
      SelectRow(pItem, true, false);
      SetFocusRow(pItem, true);
    }
  } else if (bCtrl && !bShift && pItem) {
    if (pItem->bSelected) {
      pItem->bSelected = false;  // no notification for a deselection
      InvalidatePart(pItem, 0, m_nRowHeight, 0);
    } else {
      SelectRow(pItem, false, false);
    }
    SetFocusRow(pItem, true);
  }
  Default();
  SetFocus();
}

void CRowListCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  // The release of a click on a link selects nothing either.
  if (m_bDragging) {
    // Ends the drag and everything it started: capture, dragged row, scroll zones and timer. The
    // selection is left alone.
    m_bDragging = false;
    ReleaseCapture();
    m_pDragged = nullptr;
    m_bScrollUpZone = m_bScrollDownZone = false;
    KillTimer(kAutoScrollTimer);
  } else if (!m_bLinkClicked) {
    TRow* pItem = HitTestRow(point);
    // Counts as a click only when press and release hit the same row. With Ctrl held,
    // OnLButtonDown has already done the work, and selecting here would undo the toggle.
    if (pItem && pItem == HitTestRow(m_ptDown) && !(nFlags & (MK_CONTROL | MK_SHIFT))) {
      SelectRow(pItem, true, false);
      SetFocusRow(pItem, false);
      EnsureVisible(pItem);
      Invalidate(FALSE);
    }
  }
  m_bLinkClicked = false;
  Default();
}

void CRowListCtrl::OnRButtonDown(UINT, CPoint point) {
  TRow* pItem = HitTestRow(point);
  // A right click on a selected row keeps the whole selection, so a command can apply to several
  // rows; elsewhere it selects the row hit or clears the selection.
  if (!pItem) {
    ClearSelection();
  } else if (!pItem->bSelected) {
    SelectRow(pItem, true, false);
    SetFocusRow(pItem, false);
  }
  Default();
  SetFocus();
}

void CRowListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  CWnd* pParent = GetParent();
  if (pParent) {
    TRowListDblClk notify = {};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    notify.hdr.code = UINT(NM_DBLCLK);
    // Null when the double click hits no row; the parent is notified even then.
    notify.pItem = HitTestRow(point);
    pParent->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
  }
  Default();
  SetFocus();
}

void CRowListCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  if ((nFlags & MK_LBUTTON) && !m_bDragging &&
      (std::abs(point.x - m_ptDown.x) > 2 || std::abs(point.y - m_ptDown.y) > 2)) {
    // A drag starts beyond 2 pixels in either direction, so a move of 2 is still a click and one
    // of 3 is not. The row taken is the one under the mouse now, or null over empty space, and
    // then the list does not scroll by itself. The capture brings in the release even outside the
    // window.
    m_bDragging = true;
    m_pDragged = HitTestRow(point);
    SetCapture();
  }
  if (m_bDragging && m_pDragged) {
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nPos = GetScrollPos(SB_VERT);
    // With a client height of 200, the upper zone is 0 to 19 and the lower one 181 to 199, each
    // only while there is something left to scroll to. Outside the client area neither applies.
    const bool bUp = point.y >= 0 && point.y < kDragZone && nPos > 0;
    const bool bDown = point.y > rcClient.bottom - kDragZone && point.y < rcClient.bottom && nPos < m_nScrollMax;
    // The timer is touched only when a zone changes; setting it at every move would restart its
    // interval and hold the scrolling back.
    if (bUp != m_bScrollUpZone || bDown != m_bScrollDownZone) {
      m_bScrollUpZone = bUp;
      m_bScrollDownZone = bDown;
      if (bUp || bDown)
        SetTimer(kAutoScrollTimer, kAutoScrollMs);
      else
        KillTimer(kAutoScrollTimer);
    }
  }
  UpdateDragCursor();
  Default();
}

void CRowListCtrl::UpdateDragCursor() {
  if (!m_bDragging) return;
  LPCTSTR pszCursor = IDC_NO;
  if (!m_pDragged)
    pszCursor = IDC_ARROW;
  else if (m_bScrollUpZone)
    pszCursor = MAKEINTRESOURCE(32655);
  else if (m_bScrollDownZone)
    pszCursor = MAKEINTRESOURCE(32656);
  HCURSOR hCursor = LoadCursor(nullptr, pszCursor);
  if (!hCursor) hCursor = LoadCursor(nullptr, IDC_ARROW);  // a system without the auto-scroll arrows
  // Remembers the last cursor set, so it changes only when the state of the drag does.
  if (hCursor != m_hDragCursor) {
    m_hDragCursor = hCursor;
    ::SetCursor(hCursor);
  }
}

BOOL CRowListCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  // WM_SETCURSOR carries no position, so the mouse is asked for it and converted to the client
  // coordinates that the rows and links use.
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  TRow* pItem = HitTestRow(point);
  if (pItem && pItem->links.HitTestLink(point)) {
    ::SetCursor(LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CRowListCtrl::OnTimer(UINT_PTR nId) {
  if (nId == kAutoScrollTimer) {
    // A tick already queued when the drag ended can still arrive after KillTimer; clearing the
    // zones keeps it from scrolling.
    if (!m_bDragging) {
      m_bScrollUpZone = m_bScrollDownZone = false;
      KillTimer(kAutoScrollTimer);
    }
    if (m_bScrollUpZone) OnVScroll(SB_LINEUP, 0, nullptr);
    if (m_bScrollDownZone) OnVScroll(SB_LINEDOWN, 0, nullptr);
  }
  Default();
}
