#include "pages/history_list_ctrl.h"

#include <algorithm>

#include "pages/history_list_rules.h"
#include "skin/skin_document.h"
#include "ui/controlbase.h"
#include "ui/memdc.h"

namespace {

constexpr LPCTSTR kClassName = "HistoryListCtrl";
constexpr UINT_PTR kAutoScrollTimer = 3;
constexpr UINT kAutoScrollMs = 50;
constexpr int kDragZone = 20;

// The PNG resource of each icon index.
constexpr UINT kIconResources[CHistoryListCtrl::kImageCount] = {902, 901, 912, 911, 900, 899, 906, 905,
                                                                914, 913, 910, 909, 904, 903, 923, 918,
                                                                916, 919, 917, 915, 920, 957, 958};

}  // namespace

BEGIN_MESSAGE_MAP(CHistoryListCtrl, CWnd)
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

CHistoryListCtrl::CHistoryListCtrl() {
  RegisterControlClass(kClassName);
  for (int i = 0; i < kImageCount; ++i) m_images[i].LoadFromResource(kIconResources[i], "PNG");
  m_crBackground = GetSysColor(COLOR_WINDOW);
  ReadWheelLines();
  LOGFONT logFont = {};
  SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0);
  m_lineFont.CreateFontIndirect(&logFont);
  logFont.lfWeight = 800;
  logFont.lfHeight = logFont.lfHeight < 0 ? logFont.lfHeight - 2 : logFont.lfHeight + 2;
  m_nameFont.CreateFontIndirect(&logFont);
}

CHistoryListCtrl::~CHistoryListCtrl() {
  for (TItem* pItem : m_rows) delete pItem;
  m_rows.clear();
  if (m_hWnd) DestroyWindow();
  DeleteSkinImages(m_skinImages);
}

BOOL CHistoryListCtrl::Create(CWnd* pParent, const RECT& rect, UINT nId, DWORD dwStyle) {
  if (!CWnd::Create(kClassName, "", dwStyle | WS_CHILD | WS_TABSTOP | WS_VSCROLL, rect, pParent, nId)) return FALSE;
  UpdateScrollBar();
  return TRUE;
}

void CHistoryListCtrl::PreSubclassWindow() {
  UpdateScrollBar();
  ModifyStyle(0, WS_CHILD | WS_TABSTOP);
}

void CHistoryListCtrl::ReadWheelLines() {
  UINT nLines = 3;
  if (SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &nLines, 0))
    m_nWheelLines = nLines == WHEEL_PAGESCROLL ? -1 : int(nLines);
}

void CHistoryListCtrl::LoadSkin(CSkinDocument& document) {
  m_crBackground = GetSysColor(COLOR_WINDOW);
  document.GetColor("//skin/View/View/list", "CallList1", "bkcolor", m_crBackground);
  DeleteSkinImages(m_skinImages);
  LoadSkinImages(m_skinImages, document, this, "skin/view/view/list", "CallList1");
}

void CHistoryListCtrl::ResetColors() {
  m_crBackground = GetSysColor(COLOR_WINDOW);
  if (m_hWnd) Invalidate(FALSE);
}

// Rows.

int CHistoryListCtrl::IndexOf(const TItem* pItem) const {
  auto it = std::find(m_rows.begin(), m_rows.end(), pItem);
  return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

CHistoryListCtrl::TItem* CHistoryListCtrl::AddItem(int32_t nEntryId) {
  TItem* pItem = new TItem;
  pItem->nEntryId = nEntryId;
  m_rows.push_back(pItem);
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
  return pItem;
}

void CHistoryListCtrl::RemoveItem(TItem* pItem) {
  if (!pItem) return;
  m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), pItem), m_rows.end());
  if (m_pDragged == pItem) m_pDragged = nullptr;
  delete pItem;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
}

void CHistoryListCtrl::RemoveAllItems() {
  for (TItem* pItem : m_rows) delete pItem;
  m_rows.clear();
  m_pDragged = nullptr;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
}

CHistoryListCtrl::TItem* CHistoryListCtrl::FindItemByEntryId(int32_t nEntryId) const {
  for (TItem* pItem : m_rows)
    if (pItem->nEntryId == nEntryId) return pItem;
  return nullptr;
}

CHistoryListCtrl::TItem* CHistoryListCtrl::GetItemAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetItemCount() ? m_rows[size_t(nIndex)] : nullptr;
}

int CHistoryListCtrl::GetSelectedCount() const {
  return int(std::count_if(m_rows.begin(), m_rows.end(), [](const TItem* pItem) { return pItem->bSelected; }));
}

CHistoryListCtrl::TItem* CHistoryListCtrl::GetSelectedItem() const { return GetNextSelectedItem(nullptr); }

CHistoryListCtrl::TItem* CHistoryListCtrl::GetNextSelectedItem(const TItem* pItem) const {
  const int nStart = pItem ? IndexOf(pItem) + 1 : 0;  // from the start when the row is not in the list
  for (int i = std::max(nStart, 0); i < GetItemCount(); ++i)
    if (m_rows[size_t(i)]->bSelected) return m_rows[size_t(i)];
  return nullptr;
}

CRect CHistoryListCtrl::GetItemRect(const TItem* pItem) const {
  CRect rcClient;
  if (m_hWnd) GetClientRect(&rcClient);
  const int nTop = IndexOf(pItem) * kHistoryRowHeight - (m_hWnd ? GetScrollPos(SB_VERT) : 0);
  return CRect(rcClient.left, nTop, rcClient.right, nTop + kHistoryRowHeight);
}

void CHistoryListCtrl::InvalidatePart(const TItem* pItem, int nTop, int nBottom, int nLeft) {
  if (!m_hWnd || IndexOf(pItem) < 0) return;
  const CRect rcRow = GetItemRect(pItem);
  CRect rcPart(rcRow.left + nLeft, rcRow.top + nTop, rcRow.right - 5, rcRow.top + nBottom);
  InvalidateRect(&rcPart, FALSE);
}

void CHistoryListCtrl::SetItemName(TItem* pItem, const CString& strText) {
  if (!pItem || pItem->strName == strText) return;
  pItem->strName = strText;
  InvalidatePart(pItem, 2, 20);
}

void CHistoryListCtrl::SetItemTime(TItem* pItem, const CString& strText, int64_t nTime) {
  if (!pItem || pItem->strTimeText == strText) return;
  pItem->strTimeText = strText;
  pItem->nTime = nTime;
  InvalidatePart(pItem, 20, 34);
}

void CHistoryListCtrl::SetItemDescription(TItem* pItem, const CString& strText) {
  if (!pItem || pItem->strDescription == strText) return;
  pItem->strDescription = strText;
  InvalidatePart(pItem, 34, 48);
}

void CHistoryListCtrl::SetItemIcon(TItem* pItem, int nIcon) {
  if (!pItem || pItem->nIcon == nIcon) return;
  pItem->nIcon = nIcon;
  InvalidatePart(pItem, 7, 27, 5);
}

void CHistoryListCtrl::SortItems(bool bAscending, int nMode) {
  m_nSortMode = nMode;
  std::vector<THistorySortKey> keys;
  for (const TItem* pItem : m_rows) keys.push_back({pItem->nTime, pItem->strName});
  std::vector<TItem*> sorted;
  for (size_t nIndex : SortHistoryRows(keys, bAscending, nMode)) sorted.push_back(m_rows[nIndex]);
  m_rows.swap(sorted);
  UpdateScrollBar();
  if (m_hWnd) Invalidate(FALSE);
}

// Selection.

void CHistoryListCtrl::SelectItem(TItem* pItem, bool bClearOthers, bool bRepaint) {
  if (bClearOthers) ClearSelection();
  if (pItem && !pItem->bSelected) {
    pItem->bSelected = true;
    InvalidatePart(pItem, 0, kHistoryRowHeight, 0);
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
      pParent->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    }
  }
  if (bRepaint && m_hWnd) Invalidate(FALSE);
}

void CHistoryListCtrl::SetFocusItem(TItem* pItem, bool bRepaint) {
  for (TItem* pRow : m_rows) {
    const bool bFocus = pRow == pItem;
    if (pRow->bFocus == bFocus) continue;
    pRow->bFocus = bFocus;
    InvalidatePart(pRow, 0, kHistoryRowHeight, 0);
  }
  if (bRepaint && m_hWnd) Invalidate(FALSE);
}

void CHistoryListCtrl::ClearSelection() {
  bool bChanged = false;
  for (TItem* pRow : m_rows) {
    bChanged |= pRow->bFocus || pRow->bSelected;
    pRow->bFocus = pRow->bSelected = false;
  }
  if (bChanged && m_hWnd) Invalidate(FALSE);
}

void CHistoryListCtrl::EnsureVisible(TItem* pItem) {
  if (!m_hWnd || IndexOf(pItem) < 0) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  const CRect rcRow = GetItemRect(pItem);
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
  const int nMoved = GetScrollPos(SB_VERT) - nOld;
  if (nMoved == 0) return;
  ScrollWindow(0, -nMoved);
  UpdateWindow();
}

CHistoryListCtrl::TItem* CHistoryListCtrl::HitTest(CPoint point) const {
  for (TItem* pItem : m_rows)
    if (GetItemRect(pItem).PtInRect(point)) return pItem;
  return nullptr;
}

// Scrolling.

void CHistoryListCtrl::UpdateScrollBar() {
  if (!m_hWnd) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  SCROLLINFO info = {sizeof(info), SIF_PAGE};
  info.nPage = UINT(rcClient.Height());
  SetScrollInfo(SB_VERT, &info, TRUE);
  const int nMax = HistoryScrollMaximum(GetItemCount(), rcClient.Height());
  if (nMax != m_nScrollMax) {
    m_nScrollMax = nMax;
    SetScrollRange(SB_VERT, 0, nMax, TRUE);
    ShowScrollBar(SB_VERT, nMax != 0);
  }
}

void CHistoryListCtrl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  UpdateScrollBar();
}

void CHistoryListCtrl::OnVScroll(UINT nCode, UINT, CWnd*) {
  SetFocus();
  CRect rcClient;
  GetClientRect(&rcClient);
  SCROLLINFO info = {sizeof(info), SIF_ALL};
  GetScrollInfo(SB_VERT, &info);
  const int nTarget = HistoryScrollTarget(int(nCode), info.nPos, m_nScrollMax, rcClient.Height(), info.nTrackPos);
  if (nTarget < 0 || nTarget == info.nPos) return;
  info.fMask = SIF_POS;
  info.nPos = nTarget;
  SetScrollInfo(SB_VERT, &info, TRUE);
  Invalidate(FALSE);
}

BOOL CHistoryListCtrl::OnMouseWheel(UINT, short nDelta, CPoint) {
  const TWheelScroll scroll = HistoryWheelScroll(nDelta, m_nWheelLines);
  UINT nCode;
  if (scroll.bPages)
    nCode = scroll.nCount > 0 ? SB_PAGEUP : SB_PAGEDOWN;
  else
    nCode = scroll.nCount > 0 ? SB_LINEUP : SB_LINEDOWN;
  for (int i = 0; i < std::abs(scroll.nCount); ++i) PostMessage(WM_VSCROLL, nCode, 0);
  return BOOL(Default());
}

void CHistoryListCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
  switch (nChar) {
    case VK_PRIOR: PostMessage(WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: PostMessage(WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_HOME: PostMessage(WM_VSCROLL, SB_TOP, 0); break;
    case VK_END: PostMessage(WM_VSCROLL, SB_BOTTOM, 0); break;
    default: break;
  }
  Default();
}

LRESULT CHistoryListCtrl::OnSettingChange(WPARAM, LPARAM) {
  const LRESULT nResult = Default();
  ReadWheelLines();
  return nResult;
}

BOOL CHistoryListCtrl::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_DOWN || pMsg->wParam == VK_UP) && !m_rows.empty()) {
    const int nCount = GetItemCount();
    const int nSelected = IndexOf(GetSelectedItem());
    int nNext;
    if (pMsg->wParam == VK_DOWN)
      nNext = nSelected < 0 ? 0 : (nSelected + 1) % nCount;
    else
      nNext = nSelected < 0 ? nCount - 1 : (nSelected + nCount - 1) % nCount;
    TItem* pItem = m_rows[size_t(nNext)];
    SelectItem(pItem, true, false);
    SetFocusItem(pItem, false);
    EnsureVisible(pItem);
  } else if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd == m_hWnd) {
    // The mouse handling runs here, so the owner may drop the queued copy.
    SendMessage(WM_MOUSEMOVE, pMsg->wParam, pMsg->lParam);
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// Painting.

BOOL CHistoryListCtrl::OnEraseBkgnd(CDC*) { return FALSE; }

void CHistoryListCtrl::OnPaint() {
  CPaintDC dcPaint(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  CMemDC dc(&dcPaint, &rcClient);
  dc.FillSolidRect(&rcClient, m_crBackground);
  PaintSkinImages(m_skinImages, &dc, this);
  dc.SetBkMode(TRANSPARENT);
  CFont* pOldFont = dc.SelectObject(&m_lineFont);
  for (TItem* pItem : m_rows) {
    const CRect rcRow = GetItemRect(pItem);
    if (rcRow.bottom < rcClient.top) continue;
    if (rcRow.top > rcClient.bottom) break;
    if (pItem->bSelected) {
      dc.FillSolidRect(&rcRow, GetSysColor(COLOR_HIGHLIGHT));
      dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    }
    if (pItem->bFocus) dc.DrawFocusRect(&rcRow);
    CRect rcName(rcRow.left + 30, rcRow.top + 2, rcRow.right - 5, rcRow.top + 20);
    dc.SelectObject(&m_nameFont);
    dc.DrawText(pItem->strName, &rcName, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.SelectObject(&m_lineFont);
    CRect rcTime(rcRow.left + 30, rcRow.top + 20, rcRow.right - 5, rcRow.top + 34);
    dc.DrawText(pItem->strTimeText, &rcTime, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (pItem->nIcon >= 0 && pItem->nIcon < kImageCount)
      m_images[pItem->nIcon].DrawInRect(&dc, CRect(rcRow.left + 5, rcRow.top + 7, rcRow.left + 25, rcRow.top + 27));
    CRect rcDescription(rcRow.left + 30, rcRow.top + 34, rcRow.right - 5, rcRow.top + 48);
    pItem->description.SetLogFont(&m_lineFont);
    pItem->description.Draw(&dc, pItem->strDescription, &rcDescription, DT_SINGLELINE);
  }
  dc.SelectObject(pOldFont);
}

// Mouse.

void CHistoryListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  m_ptDown = point;
  TItem* pItem = HitTest(point);
  // A click on a link of the third line opens it (through the program's
  // link opener) and changes nothing else.
  m_bLinkClicked = pItem && pItem->description.OnClick(&point);
  if (m_bLinkClicked) return;
  const bool bCtrl = (nFlags & MK_CONTROL) != 0, bShift = (nFlags & MK_SHIFT) != 0;
  if (!bCtrl && !bShift) {
    if (!pItem) {
      ClearSelection();
    } else if (!pItem->bSelected) {
      SelectItem(pItem, true, false);
      SetFocusItem(pItem, true);
    }
  } else if (bCtrl && !bShift && pItem) {
    if (pItem->bSelected) {
      pItem->bSelected = false;  // no notification for a deselection
      InvalidatePart(pItem, 0, kHistoryRowHeight, 0);
    } else {
      SelectItem(pItem, false, false);
    }
    SetFocusItem(pItem, true);
  }
  Default();
  SetFocus();
}

void CHistoryListCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  // The release of a click on a link selects nothing either.
  if (m_bDragging) {
    m_bDragging = false;
    ReleaseCapture();
    m_pDragged = nullptr;
    m_bScrollUpZone = m_bScrollDownZone = false;
    KillTimer(kAutoScrollTimer);
  } else if (!m_bLinkClicked) {
    TItem* pItem = HitTest(point);
    if (pItem && pItem == HitTest(m_ptDown) && !(nFlags & (MK_CONTROL | MK_SHIFT))) {
      SelectItem(pItem, true, false);
      SetFocusItem(pItem, false);
      EnsureVisible(pItem);
      Invalidate(FALSE);
    }
  }
  m_bLinkClicked = false;
  Default();
}

void CHistoryListCtrl::OnRButtonDown(UINT, CPoint point) {
  TItem* pItem = HitTest(point);
  if (!pItem) {
    ClearSelection();
  } else if (!pItem->bSelected) {
    SelectItem(pItem, true, false);
    SetFocusItem(pItem, false);
  }
  Default();
  SetFocus();
}

void CHistoryListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  CWnd* pParent = GetParent();
  if (pParent) {
    THistoryListDblClk notify = {};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    notify.hdr.code = UINT(NM_DBLCLK);
    notify.pItem = HitTest(point);
    pParent->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
  }
  Default();
  SetFocus();
}

void CHistoryListCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  if ((nFlags & MK_LBUTTON) && !m_bDragging &&
      (std::abs(point.x - m_ptDown.x) > 2 || std::abs(point.y - m_ptDown.y) > 2)) {
    m_bDragging = true;
    m_pDragged = HitTest(point);
    SetCapture();
  }
  if (m_bDragging && m_pDragged) {
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nPos = GetScrollPos(SB_VERT);
    const bool bUp = point.y >= 0 && point.y < kDragZone && nPos > 0;
    const bool bDown = point.y > rcClient.bottom - kDragZone && point.y < rcClient.bottom && nPos < m_nScrollMax;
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

void CHistoryListCtrl::UpdateDragCursor() {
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
  if (hCursor != m_hDragCursor) {
    m_hDragCursor = hCursor;
    ::SetCursor(hCursor);
  }
}

BOOL CHistoryListCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  TItem* pItem = HitTest(point);
  if (pItem && pItem->description.HitTestLink(point)) {
    ::SetCursor(LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CHistoryListCtrl::OnTimer(UINT_PTR nId) {
  if (nId == kAutoScrollTimer) {
    if (!m_bDragging) {
      m_bScrollUpZone = m_bScrollDownZone = false;
      KillTimer(kAutoScrollTimer);
    }
    if (m_bScrollUpZone) OnVScroll(SB_LINEUP, 0, nullptr);
    if (m_bScrollDownZone) OnVScroll(SB_LINEDOWN, 0, nullptr);
  }
  Default();
}
