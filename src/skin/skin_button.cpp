// CSkinButton2: pictures, text, hover and the parent's background.
#include "skin/skin_button.h"

#include <algorithm>

#include "afx/afxmsgmap.h"
#include "skin/skin_draw.h"

BEGIN_MESSAGE_MAP(CSkinButton2, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_MBUTTONDOWN()
  ON_WM_MOUSELEAVE()
  ON_WM_MOUSEMOVE()
  ON_WM_ENABLE()
  ON_WM_KILLFOCUS()
  ON_WM_ACTIVATE()
  ON_MESSAGE(WM_CANCELMODE, OnCancelModeMessage)
  ON_WM_SETCURSOR()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// A font's description with DEFAULT_CHARSET; the stock variable font's for
// an empty font object.
LOGFONT DescriptionOf(HFONT hFont) {
  LOGFONT logFont = {};
  GetObjectA(hFont, sizeof logFont, &logFont);
  logFont.lfCharSet = DEFAULT_CHARSET;
  return logFont;
}

void SetHeight(CFont& font, HFONT hCurrent, int nHeight) {
  LOGFONT logFont = DescriptionOf(hCurrent);
  if (logFont.lfHeight == nHeight) return;
  font.DeleteObject();
  if (nHeight == -1) return;  // back to the stock font
  logFont.lfHeight = nHeight;
  logFont.lfWidth = 0;
  font.CreateFontIndirect(&logFont);
}

}  // namespace

CSkinButton2::~CSkinButton2() { ReleaseImages(); }

void CSkinButton2::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  ModifyStyle(0, BS_OWNERDRAW);
}

BOOL CSkinButton2::PreTranslateMessage(MSG* pMsg) {
  // A double click acts as two clicks.
  if (pMsg->message == WM_LBUTTONDBLCLK) pMsg->message = WM_LBUTTONDOWN;
  return CButton::PreTranslateMessage(pMsg);
}

HFONT CSkinButton2::NormalFont() const {
  return m_fontNormal.GetSafeHandle() ? HFONT(m_fontNormal) : HFONT(GetStockObject(ANSI_VAR_FONT));
}

HFONT CSkinButton2::PressedFont() const {
  return m_fontPressed.GetSafeHandle() ? HFONT(m_fontPressed) : HFONT(GetStockObject(ANSI_VAR_FONT));
}

bool CSkinButton2::IsOwnerDrawn() const { return m_hWnd && (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }

void CSkinButton2::RedrawIfExists() {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CSkinButton2::ReleaseImages() {
  m_pNormal.reset();
  m_pPressed.reset();
  m_pDisabled.reset();
  m_background.DeleteObject();
  m_bBackgroundCaptured = false;
}

void CSkinButton2::SetImages(const CGdiImage* pNormal, const CGdiImage* pPressed, const CGdiImage* pDisabled,
                             const COLORREF* pColorKey) {
  ReleaseImages();
  auto copy = [](const CGdiImage* pSource) {
    std::unique_ptr<CGdiImage> pCopy;
    if (pSource && pSource->IsLoaded()) {
      pCopy = std::make_unique<CGdiImage>();
      pCopy->Assign(*pSource);
    }
    return pCopy;
  };
  m_pNormal = copy(pNormal);
  m_pPressed = copy(pPressed);
  m_pDisabled = copy(pDisabled);
  if (pColorKey) {
    for (CGdiImage* pImage : {m_pNormal.get(), m_pPressed.get(), m_pDisabled.get()})
      if (pImage) pImage->MakeTransparent(*pColorKey);
  }
  if (m_pNormal) {
    if (GetSafeHwnd())
      SetWindowPos(nullptr, 0, 0, int(m_pNormal->GetWidth()), int(m_pNormal->GetHeight()),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    if (!m_pDisabled) {
      // A grey copy of the picture as the caller gave it (not keyed).
      m_pDisabled = copy(pNormal);
      m_pDisabled->SetGrayscale(true);
    }
  }
  RedrawIfExists();
}

void CSkinButton2::SetBitmap(HBITMAP hBitmap) {
  CGdiImage image;
  image.LoadFromBitmap(hBitmap);
  const COLORREF crKey = kSkinColorKey;
  SetImages(&image, nullptr, nullptr, &crKey);
}

void CSkinButton2::SetTextLocation(int nCode) {
  if (nCode == m_nTextLocation) return;
  m_nTextLocation = nCode;
  RedrawIfExists();
}

void CSkinButton2::SetTextMargins(int nHorizontal, int nVertical) {
  if (nHorizontal == m_nMarginX && nVertical == m_nMarginY) return;
  m_nMarginX = nHorizontal;
  m_nMarginY = nVertical;
  RedrawIfExists();
}

void CSkinButton2::SetTextColors(const COLORREF* pNormal, const COLORREF* pPressed, const COLORREF* pHover) {
  m_crText = pNormal ? *pNormal : GetSysColor(COLOR_BTNTEXT);
  m_crPressed = pPressed ? *pPressed : m_crText;
  m_crHover = pHover ? *pHover : m_crText;
  RedrawIfExists();
}

void CSkinButton2::SetFontName(const CString& strFaceName) {
  if (strFaceName.IsEmpty()) {
    m_fontNormal.DeleteObject();
    m_fontPressed.DeleteObject();
    return;
  }
  LOGFONT logFont = DescriptionOf(NormalFont());
  if (strFaceName.CompareNoCase(logFont.lfFaceName) == 0) return;
  lstrcpynA(logFont.lfFaceName, strFaceName.GetString(), LF_FACESIZE);
  m_fontNormal.DeleteObject();
  m_fontPressed.DeleteObject();
  m_fontNormal.CreateFontIndirect(&logFont);
  m_fontPressed.CreateFontIndirect(&logFont);
  RedrawIfExists();
}

void CSkinButton2::SetFontHeights(int nNormal, const int* pPressed) {
  SetHeight(m_fontNormal, NormalFont(), nNormal);
  SetHeight(m_fontPressed, PressedFont(), pPressed ? *pPressed : nNormal);
  RedrawIfExists();
}

void CSkinButton2::SetCaption(const CString& strCaption) {
  if (strCaption == m_strCaption) return;
  m_strCaption = strCaption;
  RedrawIfExists();
}

void CSkinButton2::SetFixText(bool bFixText) {
  if (bFixText == m_bFixText) return;
  m_bFixText = bFixText;
  RedrawIfExists();
}

void CSkinButton2::SetSelected(bool bSelected) {
  if (bSelected == m_bSelected) return;
  m_bSelected = bSelected;
  RedrawIfExists();
}

void CSkinButton2::DrawItem(LPDRAWITEMSTRUCT pDrawItem) {
  CDC* pDC = CDC::FromHandle(pDrawItem->hDC);
  CRect rcClient;
  GetClientRect(&rcClient);
  const bool bSelectedState = (pDrawItem->itemState & ODS_SELECTED) != 0;
  if (!m_pNormal) {
    pDC->DrawFrameControl(&rcClient, DFC_BUTTON, DFCS_BUTTONPUSH | (bSelectedState ? DFCS_PUSHED : 0));
    CString strText;
    GetWindowText(strText);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText.GetString(), -1, &rcClient, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetBkMode(nOldMode);
    return;
  }
  const bool bPressed = bSelectedState || m_bSelected;
  const bool bEnabled = IsWindowEnabled() != FALSE;
  CGdiImage* pImage = m_pNormal.get();
  if (!bEnabled) {
    if (m_pDisabled) pImage = m_pDisabled.get();
  } else if (bPressed) {
    if (m_pPressed) {
      pImage = m_pPressed.get();
    } else if (!m_bMoved) {
      CRect rcWindow;
      GetWindowRect(&rcWindow);
      GetParent()->ScreenToClient(&rcWindow);
      m_bMoved = true;
      MoveWindow(rcWindow.left + 1, rcWindow.top + 1, rcWindow.Width(), rcWindow.Height(), TRUE);
    }
  } else if (m_bMoved) {
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    GetParent()->ScreenToClient(&rcWindow);
    m_bMoved = false;
    MoveWindow(rcWindow.left - 1, rcWindow.top - 1, rcWindow.Width(), rcWindow.Height(), TRUE);
  }
  PaintBackground(pDC);
  pImage->DrawAt(pDC, 0, 0);

  if (m_nTextLocation == 0) return;
  const int nOldMode = pDC->SetBkMode(TRANSPARENT);
  HGDIOBJ hOldFont = pDC->SelectObject(bPressed ? PressedFont() : NormalFont());
  CString strText = m_strCaption;
  if (strText.IsEmpty()) GetWindowText(strText);
  CRect rcText(0, 0, 0, 0);
  pDC->DrawText(strText.GetString(), -1, &rcText, DT_CALCRECT | DT_NOPREFIX);
  const int nTextWidth = rcText.Width();
  const int nTextHeight = rcText.Height();
  // Rows: top (2-4), centre (1, 5, 6), bottom (7-9); columns: left (2, 5, 7),
  // centre (1, 3, 8), right (4, 6, 9).
  const int nCode = m_nTextLocation;
  int nTop = rcClient.Height() / 2 - nTextHeight / 2;
  if (nCode >= 2 && nCode <= 4) nTop = m_nMarginY;
  if (nCode >= 7 && nCode <= 9) nTop = rcClient.bottom - m_nMarginY - nTextHeight;
  int nLeft = rcClient.Width() / 2 - nTextWidth / 2;
  if (nCode == 2 || nCode == 5 || nCode == 7) nLeft = m_nMarginX;
  if (nCode == 4 || nCode == 6 || nCode == 9) nLeft = rcClient.right - m_nMarginX - nTextWidth;
  rcText = CRect(nLeft, nTop, nLeft + nTextWidth, nTop + nTextHeight);
  pDC->SetTextColor(bPressed ? m_crPressed : (m_bHover ? m_crHover : m_crText));
  // The text keeps its place on the screen while the picture moves, unless fixed to it.
  if (m_bMoved && !m_bFixText) rcText.OffsetRect(-1, -1);
  pDC->DrawText(strText.GetString(), -1, &rcText, DT_SINGLELINE | DT_NOPREFIX);
  CRect rcExtent(0, 0, 0, 0);
  pDC->DrawText(strText.GetString(), -1, &rcExtent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  m_rcTextExtent = CRect(0, 0, rcExtent.Width() + m_nMarginX, rcExtent.Height());
  pDC->SelectObject(hOldFont);
  pDC->SetBkMode(nOldMode);
}

void CSkinButton2::PaintBackground(CDC* pDC) {
  CWnd* pParent = GetParent();
  if (!pParent) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  CRect rcInParent = rcClient;
  MapWindowPoints(pParent, &rcInParent);
  if (!m_bBackgroundCaptured || !m_background.GetSafeHandle() || !rcInParent.EqualRect(&m_rcBackgroundAt)) {
    m_background.DeleteObject();
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    if (!m_background.CreateCompatibleBitmap(pDC, rcClient.Width(), rcClient.Height())) return;
    HGDIOBJ hOld = memDC.SelectObject(m_background.m_hObject);
    memDC.FillSolidRect(&rcClient, GetSysColor(COLOR_BTNFACE));
    memDC.SetViewportOrg(-rcInParent.left, -rcInParent.top);
    pParent->SendMessage(WM_PRINTCLIENT, WPARAM(memDC.GetSafeHdc()), PRF_CLIENT);
    memDC.SetViewportOrg(0, 0);
    memDC.SelectObject(hOld);
    m_rcBackgroundAt = rcInParent;
    m_bBackgroundCaptured = true;
  }
  CDC memDC;
  memDC.CreateCompatibleDC(pDC);
  HGDIOBJ hOld = memDC.SelectObject(m_background.m_hObject);
  pDC->BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &memDC, 0, 0, SRCCOPY);
  memDC.SelectObject(hOld);
}

BOOL CSkinButton2::OnEraseBkgnd(CDC* pDC) {
  if (!IsOwnerDrawn()) return CButton::OnEraseBkgnd(pDC);
  PaintBackground(pDC);
  return TRUE;
}

int CSkinButton2::MeasureContentWidth() {
  int nWidth = m_pNormal ? int(m_pNormal->GetWidth()) : 0;
  if (m_nTextLocation == 0 || !GetSafeHwnd()) return nWidth;
  CString strText = m_strCaption;
  if (strText.IsEmpty()) GetWindowText(strText);
  CClientDC dc(this);
  HGDIOBJ hOldFont = dc.SelectObject(NormalFont());
  CRect rcExtent(0, 0, 0, 0);
  dc.DrawText(strText.GetString(), -1, &rcExtent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  dc.SelectObject(hOldFont);
  return std::max(nWidth, rcExtent.Width() + m_nMarginX);
}

void CSkinButton2::OnMButtonDown(UINT, CPoint) {
  Invalidate(FALSE);
  Default();
}

void CSkinButton2::OnMouseMove(UINT nFlags, CPoint point) {
  Default();
  if (!IsOwnerDrawn()) return;
  if ((nFlags & MK_LBUTTON) && !m_bHover) return;
  POINT screen = point;
  ClientToScreen(&screen);
  if (::WindowFromPoint(screen) == m_hWnd) {
    if (m_bHover) return;
    m_bHover = true;
    if (IsWindowEnabled() && m_crHover != m_crText) Invalidate(FALSE);
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
  } else {
    m_bHover = false;
  }
}

void CSkinButton2::ClearHover() {
  if (!IsOwnerDrawn()) return;
  m_bHover = false;
  if (IsWindowEnabled() && m_crHover != m_crText) Invalidate(FALSE);
}

void CSkinButton2::OnMouseLeave() {
  Default();
  ClearHover();
}

void CSkinButton2::OnEnable(BOOL bEnable) {
  Default();
  if (!bEnable) ClearHover();
}

void CSkinButton2::OnKillFocus(CWnd*) {
  Default();
  ClearHover();
}

void CSkinButton2::OnActivate(UINT nState, CWnd*, BOOL) {
  Default();
  if (nState == WA_INACTIVE) ClearHover();
}

LRESULT CSkinButton2::OnCancelModeMessage(WPARAM, LPARAM) {
  const LRESULT lResult = Default();
  ClearHover();
  return lResult;
}

BOOL CSkinButton2::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  if (nHitTest == HTCLIENT && m_bHandCursor && IsWindowEnabled()) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  return CButton::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CSkinButton2::OnDestroy() {
  ReleaseImages();
  Default();
}
