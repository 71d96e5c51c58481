// CSkinText: text over a skin colour or picture.
#include "skin/skin_text.h"

#include "afx/afxmsgmap.h"
#include "skin/skin_document.h"
#include "skin/skin_draw.h"
#include "ui/controlbase.h"

BEGIN_MESSAGE_MAP(CSkinText, CWnd)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSkinText::CSkinText() : m_crBackground(GetSysColor(COLOR_BTNFACE)), m_crText(GetSysColor(COLOR_WINDOWTEXT)) {
  RegisterControlClass("SkinText");
}

BOOL CSkinText::Create(LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, void* pContext) {
  if (!CWnd::Create(pszClassName ? pszClassName : "SkinText", pszWindowName, dwStyle, rect, pParentWnd, nID,
                    pContext))
    return FALSE;
  ResetState();
  return TRUE;
}

void CSkinText::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  ResetState();
}

void CSkinText::ResetState() {
  m_crBackground = GetSysColor(COLOR_BTNFACE);
  m_crText = GetSysColor(COLOR_WINDOWTEXT);
  m_pDocument = nullptr;
  m_bPressed = false;
  m_bTracking = false;
}

void CSkinText::LoadFromSkin(const CString& strPath, const CString& strId, CSkinDocument* pDocument) {
  m_pDocument = pDocument;
  m_crBackground = GetSysColor(COLOR_BTNFACE);
  m_crText = GetSysColor(COLOR_WINDOWTEXT);
  m_strImage.Empty();
  if (!pDocument) return;
  pDocument->GetColor(strPath, strId, "bkcolor", m_crBackground);
  pDocument->GetColor(strPath, strId, "textcolor", m_crText);
  pDocument->GetElementAttribute(strPath, strId, "bkimage", m_strImage);
}

BOOL CSkinText::OnEraseBkgnd(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  pDC->FillSolidRect(&rcClient, m_crBackground);
  CGdiImage image;
  if (!m_strImage.IsEmpty() && m_pDocument && m_pDocument->LoadImage(m_strImage, &image)) {
    HBITMAP hBitmap = image.GetHBitmap();
    DrawSkinBitmap(pDC, hBitmap, 0, 0, rcClient.Width(), rcClient.Height());
    if (hBitmap) DeleteObject(hBitmap);
  }
  return TRUE;
}

void CSkinText::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  CString strText;
  GetWindowText(strText);
  HGDIOBJ hOldFont = dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));
  const COLORREF crOldText = dc.SetTextColor(m_crText);
  const int nOldMode = dc.SetBkMode(TRANSPARENT);
  dc.DrawText(strText.GetString(), -1, &rcClient, 0);
  CRect rcText(0, 0, 0, 0);
  dc.DrawText(strText.GetString(), -1, &rcText, DT_CALCRECT);
  m_rcText = rcText;
  dc.SelectObject(hOldFont);
  dc.SetTextColor(crOldText);
  dc.SetBkMode(nOldMode);
}

const CRect& CSkinText::MeasureText() {
  if (!GetSafeHwnd()) return m_rcText;
  CString strText;
  GetWindowText(strText);
  CClientDC dc(this);
  HGDIOBJ hOldFont = dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));
  CRect rcText(0, 0, 0, 0);
  dc.DrawText(strText.GetString(), -1, &rcText, DT_CALCRECT);
  dc.SelectObject(hOldFont);
  m_rcText = rcText;
  return m_rcText;
}

void CSkinText::OnMouseMove(UINT, CPoint point) {
  CRect rcClient;
  GetClientRect(&rcClient);
  if (!m_bTracking && rcClient.PtInRect(point)) {
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    m_bTracking = ::TrackMouseEvent(&track) != FALSE;
  }
  Default();
}

void CSkinText::OnMouseLeave() {
  m_bTracking = false;
  Default();
}

void CSkinText::OnLButtonDown(UINT, CPoint) {
  if (!m_bPressed) {
    m_bPressed = true;
    SetCapture();
  }
  Default();
}

void CSkinText::OnLButtonUp(UINT, CPoint) {
  if (m_bPressed) {
    m_bPressed = false;
    ReleaseCapture();
  }
  Default();
}
