// CSkinDialog as a window: painting, layout by anchors, offline mode, linked
// images and the other messages it answers.
#include "afx/afxmsgmap.h"
#include "shell/translationset.h"
#include "skin/skin_browser.h"
#include "skin/skin_dialog.h"
#include "skin/skin_document.h"
#include "skin/skin_draw.h"
#include "skin/skin_hyperlink.h"
#include "skin/skin_list_ctrl.h"
#include "ui/memdc.h"

// Paints the skin, keeps child windows in place as the dialog is resized, and switches between
// online and offline display. A size change runs RepositionElements, which moves windows by their
// anchors. Images have no window, so PaintSkin places them and stores the result in rcCurrent,
// which the cursor and click handlers test for links. The offline switch changes m_bOnline, hides
// or shows windows and invalidates the dialog, and PaintSkin then chooses what to draw. Layout and
// painting skip windows and images not marked bRead by the current skin.
BEGIN_MESSAGE_MAP(CSkinDialog, CDialog)
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_SIZING, OnSizingMessage)
  ON_WM_ERASEBKGND()
  ON_WM_MEASUREITEM()
  ON_WM_GETMINMAXINFO()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_MOUSEMOVE()
  ON_WM_NCCALCSIZE()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDOWN()
  ON_WM_CREATE()
  ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

BOOL CSkinDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The dialog's controls already exist at this point, so their texts can be translated. Returning
  // TRUE leaves the initial focus to Windows.
  TranslateWindow(this, false);
  return TRUE;
}

int CSkinDialog::OnCreate(LPCREATESTRUCT) {
  // A result of -1 makes Windows abandon the creation, so it is passed on before the status bar is
  // made.
  if (Default() == -1) return -1;
  // Created with an empty rectangle; RepositionElements sets its place on the next size change.
  if (m_bHasStatusBar) m_statusBar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0);
  return 0;
}

// Default passes on the current message with its original parameters, so these handlers can ignore
// their own arguments.
void CSkinDialog::OnDestroy() { Default(); }
LRESULT CSkinDialog::OnSizingMessage(WPARAM, LPARAM) { return Default(); }
void CSkinDialog::OnTimer(UINT_PTR) { Default(); }
void CSkinDialog::OnMouseMove(UINT, CPoint) { Default(); }
void CSkinDialog::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CSkinDialog::OnLButtonUp(UINT, CPoint) { Default(); }

void CSkinDialog::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasureItem) {
  // Set before the base class call, which lets the control itself replace the height.
  pMeasureItem->itemHeight = 200;
  CDialog::OnMeasureItem(nIDCtl, pMeasureItem);
}

void CSkinDialog::OnGetMinMaxInfo(MINMAXINFO* pInfo) {
  // The skin's view size is the smallest size the user can drag to. A hidden dialog, or one whose
  // skin gave no size, is not limited.
  if (IsWindowVisible() && m_nViewWidth > 0 && m_nViewHeight > 0) {
    pInfo->ptMinTrackSize.x = m_nViewWidth;
    pInfo->ptMinTrackSize.y = m_nViewHeight;
  }
}

void CSkinDialog::OnSize(UINT, int, int) {
  Default();
  RepositionElements();
}

LRESULT CSkinDialog::OnExitSizeMove(WPARAM, LPARAM) {
  // Browser pages are laid out again once, when the drag ends, and not at each step of it.
  ForEachElement([](TSkinElement& element) {
    if (element.nType == eSkinBrowser && element.pWnd) static_cast<CSkinBrowser*>(element.pWnd)->RelayoutPage();
  });
  return 0;
}

HBRUSH CSkinDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH hBrush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // Windows also sends this code for read-only and disabled edit controls, so they get the same
  // treatment. The empty brush leaves the dialog's own painting visible behind the text. It is a
  // stock object and needs no deletion.
  if (nCtlColor == CTLCOLOR_STATIC) {
    pDC->SetBkMode(TRANSPARENT);
    return HBRUSH(GetStockObject(NULL_BRUSH));
  }
  return hBrush;
}

// ---------------------------------------------------------------------------
// Painting

BOOL CSkinDialog::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinDialog::OnPaint() {
  // Must be made even when the dialog is minimised: it validates the update region, without which
  // WM_PAINT would keep coming.
  CPaintDC paintDC(this);
  if (IsIconic()) {
    SendMessage(WM_ICONERASEBKGND, WPARAM(paintDC.GetSafeHdc()), 0);
    return;
  }
  // Declared after paintDC and therefore destroyed before it, while the paint DC is still valid.
  CMemDC dc(&paintDC);
  PaintSkin(&dc);
}

// Controls that paint the dialog behind them (transparent buttons) ask for it here.
LRESULT CSkinDialog::OnPrintClient(WPARAM wParam, LPARAM) {
  PaintSkin(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
  return 0;
}

// Shifts the placed rectangle by the growth of the client area over the reference size. With a
// reference width of 800 and a client width of 1000, dx is 200. An image at 700 to 780 anchored
// right moves to 900 to 980; anchored left and right it stretches to 700 to 980.
CRect CSkinDialog::GetAnchoredImageRect(const TSkinElement& element) const {
  CRect rect = element.rcPlaced;
  CRect rcClient;
  GetClientRect(&rcClient);
  const int dx = rcClient.Width() - m_rcReference.Width();
  const int dy = rcClient.Height() - m_rcReference.Height();
  const DWORD n = element.nAnchors;
  if (n & eSkinAnchorRight) {
    rect.right += dx;
    if (!(n & eSkinAnchorLeft)) rect.left += dx;
  }
  if (n & eSkinAnchorBottom) {
    rect.bottom += dy;
    if (!(n & eSkinAnchorTop)) rect.top += dy;
  }
  // Half the growth is added to what the right anchor has already done; the steps here add up,
  // while in RepositionElements a later one replaces an earlier one.
  if (n & eSkinAnchorCenterX) {
    rect.right += dx / 2;
    if (!(n & eSkinAnchorLeft)) rect.left += dx / 2;
  }
  return rect;
}

// Draws in layers: colour, view background, images. When offline it draws only the colour, the
// offline text and the offline pictures, and returns early.
void CSkinDialog::PaintSkin(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  pDC->FillSolidRect(&rcClient, m_crBackground);
  if (!m_bOnline) {
    CRect rcArea = rcClient;
    rcArea.DeflateRect(20, 20);
    const CPoint centre = rcArea.CenterPoint();
    HGDIOBJ hOldFont = pDC->SelectObject(GetStockObject(DEFAULT_GUI_FONT));
    const COLORREF crOld = pDC->SetTextColor(RGB(0, 0, 0));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rcText(0, 0, 0, 0);
    // DT_CALCRECT only measures the text and draws nothing; the size is needed to centre it.
    pDC->DrawText(m_strOfflineText.GetString(), -1, &rcText, DT_CALCRECT | DT_CENTER);
    // With a client width of 400 the area runs from 20 to 380, so a text 100 wide starts at 20 +
    // 130 = 150.
    const int nLeft = rcArea.left + (rcArea.Width() - rcText.Width()) / 2;
    rcText = CRect(nLeft, centre.y + 10, nLeft + rcText.Width(), centre.y + 10 + rcText.Height());
    pDC->DrawText(m_strOfflineText.GetString(), -1, &rcText, DT_CENTER);
    pDC->SelectObject(hOldFont);
    pDC->SetTextColor(crOld);
    pDC->SetBkMode(nOldMode);
    ForEachElement([&](TSkinElement& element) {
      // Returning from the lambda only moves on to the next element.
      if (element.nType != eSkinOfflineImage || element.offlineImage.empty()) return;
      CGdiImage image;
      if (!image.LoadFromMemory(element.offlineImage.data(), int(element.offlineImage.size()))) return;
      const int nLeftBox = rcArea.left + (rcArea.Width() - element.nWidth) / 2;
      // The picture ends 25 pixels above the centre and the text starts 10 below it, so the two
      // never overlap.
      CRect rcBox(nLeftBox, centre.y - 25 - element.nHeight, nLeftBox + element.nWidth, centre.y - 25);
      image.DrawFitted(pDC, rcBox, 0x181);
    });
    return;
  }
  if (m_hViewBackground) {
    CDC memDC;
    if (!memDC.CreateCompatibleDC(pDC)) return;
    HGDIOBJ hOld = memDC.SelectObject(m_hViewBackground);
    BITMAP bitmap = {};
    GetObject(m_hViewBackground, sizeof bitmap, &bitmap);
    // The size test matters: with a zero width or height the loops would never advance.
    if (m_nViewBackgroundMode == eSkinBackgroundTile && bitmap.bmWidth > 0 && bitmap.bmHeight > 0) {
      for (int y = 0; y < rcClient.bottom; y += bitmap.bmHeight)
        for (int x = 0; x < rcClient.right; x += bitmap.bmWidth)
          pDC->BitBlt(x, y, bitmap.bmWidth, bitmap.bmHeight, &memDC, 0, 0, SRCCOPY);
    } else if (m_nViewBackgroundMode == eSkinBackgroundStretch) {
      pDC->SetStretchBltMode(HALFTONE);
      pDC->StretchBlt(0, 0, rcClient.Width(), rcClient.Height(), &memDC, 0, 0, bitmap.bmWidth, bitmap.bmHeight,
                      SRCCOPY);
    } else if (m_nViewBackgroundMode == eSkinBackgroundMask) {
      // Drawn once at its own size from the top left corner; the rest keeps the fill colour.
      pDC->BitBlt(0, 0, bitmap.bmWidth, bitmap.bmHeight, &memDC, 0, 0, SRCCOPY);
    }
    // The bitmap must be out of the DC before ResetSkin or the destructor can delete it.
    memDC.SelectObject(hOld);
  } else {
    pDC->FillSolidRect(&rcClient, m_crBackground);
  }
  CSkinDocument& document = CSkinDocument::GetInstance();
  CString strKey;
  void* pData = nullptr;
  for (int nFound = m_imageElements.FindFromKey(strKey, pData); nFound;
       nFound = m_imageElements.FindNextKey(strKey, pData)) {
    TSkinElement& element = *static_cast<TSkinElement*>(pData);
    // Images of an earlier skin stay in the table, so unread ones have to be passed over.
    if (!element.pImage || !element.bRead) continue;
    CGdiImage image;
    if (!document.LoadImage(element.pImage->GetName(), &image)) continue;
    const CRect rect = GetAnchoredImageRect(element);
    // When the image has moved since it was last drawn, both the old and the new place need
    // painting. Moving from 700 to 780 to 900 to 980 invalidates 700 to 980. Storing the new
    // rectangle ends this, as the next paint finds no difference.
    if (!rect.EqualRect(&element.pImage->GetDrawnRect())) {
      CRect rcUnion;
      rcUnion.UnionRect(&rect, &element.pImage->GetDrawnRect());
      InvalidateRect(&rcUnion, TRUE);
      element.pImage->SetDrawnRect(rect);
    }
    // OpenLinksAt tests this rectangle, so a linked image reacts to the mouse only after it has
    // been painted.
    element.rcCurrent = rect;
    const UINT nFlags = IsBitmapFileName(element.pImage->GetName()) ? UINT(eLayoutThroughGdi | eLayoutDefault) : UINT(eLayoutDefault);
    image.DrawInRect(pDC, rect.left, rect.top, rect.Width(), rect.Height(), nFlags);
  }
}

// ---------------------------------------------------------------------------
// Layout by anchors

void CSkinDialog::RepositionElements() {
  CRect rcClient;
  GetClientRect(&rcClient);
  // Done before the test of the reference size, so the status bar follows the bottom edge even
  // when no layout is possible.
  if (m_bHasStatusBar && m_statusBar.GetSafeHwnd()) {
    CRect rcStatus;
    m_statusBar.GetWindowRect(&rcStatus);
    ScreenToClient(&rcStatus);
    const int nHeight = rcStatus.Height();
    m_statusBar.SetWindowPos(nullptr, rcStatus.left, rcClient.bottom - nHeight, rcClient.right - rcStatus.left, nHeight,
                             SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // rcPlaced has meaning only in relation to the reference size; without one the windows stay
  // where they are.
  if (m_rcReference.IsRectEmpty()) return;
  const int W = rcClient.Width();
  const int H = rcClient.Height();
  const int RW = m_rcReference.Width();
  const int RH = m_rcReference.Height();
  std::vector<CRect> repaint;
  ForEachElement([&](TSkinElement& element) {
    if (element.nType == eSkinImage || !element.bRead) return;
    CWnd* pWnd = element.pWnd;
    if (!pWnd || !pWnd->GetSafeHwnd() || !::IsWindow(pWnd->GetSafeHwnd())) return;
    CRect O;
    pWnd->GetWindowRect(&O);
    ScreenToClient(&O);
    // Edges that no anchor touches keep their current position. The others are computed from
    // rcPlaced and not from the current position, so rounding errors do not build up over many
    // size changes.
    CRect N = O;
    const CRect& P = element.rcPlaced;
    const DWORD a = element.nAnchors;
    if (a & eSkinAnchorRight) {
      N.right = P.right + (W - RW);
      if (!(a & eSkinAnchorLeft)) N.left = P.left + (W - RW);
    }
    if (a & eSkinAnchorBottom) {
      N.bottom = P.bottom + (H - RH);
      if (!(a & eSkinAnchorTop)) N.top = P.top + (H - RH);
    }
    // Replaces whatever the right anchor set. With 200 pixels of growth both edges move by 100 and
    // the width is kept.
    if (a & eSkinAnchorCenterX) {
      N.left = P.left + (W - RW) / 2;
      N.right = P.right + (W - RW) / 2;
    }
    if (a & eSkinAnchorCenterY) {
      N.top = P.top + (H - RH) / 2;
      N.bottom = P.bottom + (H - RH) / 2;
    }
    // Scales both edges and overrides the anchors above. From 800 to 1000 the factor is 1.25, so a
    // left edge at 100 goes to 125; fractions are cut off.
    if ((a & eSkinAnchorRelativeX) && RW > 0) {
      const double f = double(W) / RW;
      N.left = int(P.left * f);
      N.right = int(P.right * f);
    }
    if ((a & eSkinAnchorRelativeY) && RH > 0) {
      const double f = double(H) / RH;
      N.top = int(P.top * f);
      N.bottom = int(P.bottom * f);
    }
    // Horizontal anchors have no effect on credit elements. ArrangeCreditStrip runs at the end,
    // after all windows have been moved.
    if (IsCreditElement(element)) {
      N.left = O.left;
      N.right = O.right;
    }
    if (!N.EqualRect(&O)) {
      if (element.nType == eSkinButton && pWnd->IsWindowVisible()) repaint.push_back(N);
      pWnd->MoveWindow(&N, TRUE);
      element.rcCurrent = N;
    }
    if (element.nType == eSkinList && RW > 0) {
      auto* pList = static_cast<CSkinListCtrl*>(pWnd);
      const double f = double(W) / RW;
      // Scaling starts from the initial widths, so repeated resizing does not compound: 80 at a
      // factor of 1.25 gives 100 each time. Widths changed since are overwritten.
      const auto& widths = pList->GetInitialColumnWidths();
      for (size_t i = 0; i < widths.size(); ++i) pList->SetColumnWidth(int(i), int(widths[i] * f));
    }
  });
  // Visible buttons that moved are invalidated only after every window has its new place.
  for (auto it = repaint.rbegin(); it != repaint.rend(); ++it) InvalidateRect(&*it, FALSE);
  ArrangeCreditStrip();
}

// ---------------------------------------------------------------------------
// Offline mode

void CSkinDialog::EnterOfflineMode() {
  // A repeated call changes nothing, so callers need not check the mode first.
  if (!m_bOnline) return;
  m_bOnline = false;
  ForEachElement([](TSkinElement& element) {
    if (element.pWnd && element.pWnd->GetSafeHwnd() && element.bRead && element.bHideWhenOffline)
      element.pWnd->ShowWindow(SW_HIDE);
  });
  Invalidate(TRUE);
}

void CSkinDialog::LeaveOfflineMode() {
  if (m_bOnline) return;
  m_bOnline = true;
  ForEachElement([](TSkinElement& element) {
    // Stricter than the test for hiding: credit elements and those marked bStayHidden are not
    // shown here.
    if (element.pWnd && element.pWnd->GetSafeHwnd() && !IsCreditElement(element) && element.bRead &&
        element.bHideWhenOffline && !element.bStayHidden)
      element.pWnd->ShowWindow(SW_SHOW);
  });
  Invalidate(TRUE);
}

void CSkinDialog::SetOfflineText(const CString& strText) {
  if (strText == m_strOfflineText) return;
  m_strOfflineText = strText;
  // The text may be set before the window exists; it is then used at the first offline paint.
  if (GetSafeHwnd()) Invalidate(TRUE);
}

// ---------------------------------------------------------------------------
// Linked images

void CSkinDialog::OpenLinksAt(const CPoint& point, bool bOpen, bool& bFound) {
  bFound = false;
  ForEachElement([&](TSkinElement& element) {
    if (element.nType != eSkinImage || element.strHyperlink.IsEmpty() || !element.rcCurrent.PtInRect(point)) return;
    // When only asking, the first hit is enough. When opening, each linked image under the point
    // has its link opened, so overlapping images open several.
    if (!bOpen && bFound) return;
    bFound = true;
    if (bOpen) OpenSkinLink(element.strHyperlink);
  });
}

BOOL CSkinDialog::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  // WM_SETCURSOR carries no coordinates, so the position is asked for and converted to client
  // coordinates, in which rcCurrent is kept.
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  bool bFound = false;
  OpenLinksAt(CPoint(point), false, bFound);
  if (bFound) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    // TRUE stops further processing, which would otherwise set the normal cursor again.
    return TRUE;
  }
  return CDialog::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CSkinDialog::OnLButtonDown(UINT, CPoint) {
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  bool bFound = false;
  // Links are opened first; the click then goes on to the default handling whether or not one was
  // hit.
  OpenLinksAt(CPoint(point), true, bFound);
  Default();
}
