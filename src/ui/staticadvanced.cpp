#include "ui/staticadvanced.h"

#include <algorithm>
#include <cstring>

#include "ui/urlopen.h"

namespace {

// A channel of the gradient in 8.8 fixed point, stepped once per band.
struct TFixedChannel {
  int nValue;
  int nStep;
  TFixedChannel(int nStart, int nEnd, int nBands) : nValue(nStart << 8), nStep((nEnd - nStart) * 256 / nBands) {}
  BYTE Current() const { return BYTE(std::clamp(nValue >> 8, 0, 255)); }
  void Advance() { nValue += nStep; }
};

}  // namespace

BEGIN_MESSAGE_MAP(CStaticAdvanced, CStatic)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CStaticAdvanced::CStaticAdvanced()
    : m_crText(GetSysColor(COLOR_WINDOWTEXT)), m_hLinkCursor(LoadCursor(nullptr, IDC_HAND)) {
  m_brDefault.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

CStaticAdvanced::~CStaticAdvanced() = default;

void CStaticAdvanced::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  CFont* pFont = GetFont();
  if (!pFont || !pFont->GetLogFont(&m_lf)) GetObjectA(GetStockObject(SYSTEM_FONT), sizeof m_lf, &m_lf);
  RebuildFont();
}

BOOL CStaticAdvanced::PreCreateWindow(CREATESTRUCT& cs) { return CStatic::PreCreateWindow(cs); }

void CStaticAdvanced::RebuildFont() {
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&m_lf);
}

void CStaticAdvanced::Redraw() {
  if (!m_hWnd) return;
  // The parent's part under the control first, so that a transparent
  // control paints over the parent's new background.
  if (CWnd* pParent = GetParent()) {
    CRect rc;
    GetWindowRect(&rc);
    pParent->ScreenToClient(&rc);
    pParent->RedrawWindow(&rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CStaticAdvanced::DeleteCustomBrush() { m_brCustom.DeleteObject(); }

CStaticAdvanced& CStaticAdvanced::SetBkColor(COLORREF crColor, COLORREF crSecond, BOOL bGradient) {
  m_crBack = crColor;
  m_crSecond = crSecond;
  m_bGradient = bGradient != FALSE;
  DeleteCustomBrush();
  if (!m_bGradient) m_brCustom.CreateSolidBrush(crColor);
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetTextColor(COLORREF crText) {
  m_crText = crText;
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetText(const CString& strText, BOOL bLeadingBlank) {
  if (m_hWnd) SetWindowText(bLeadingBlank ? " " + strText : strText);
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetFontBold(BOOL bBold) {
  m_lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
  RebuildFont();
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetFontName(const CString& strFace, BYTE nCharSet) {
  std::memset(m_lf.lfFaceName, 0, sizeof m_lf.lfFaceName);
  strncpy(m_lf.lfFaceName, strFace, sizeof m_lf.lfFaceName - 1);
  m_lf.lfCharSet = nCharSet;
  RebuildFont();
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetFontUnderline(BOOL bUnderline) {
  m_lf.lfUnderline = bUnderline ? TRUE : FALSE;
  RebuildFont();
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetFontItalic(BOOL bItalic) {
  m_lf.lfItalic = bItalic ? TRUE : FALSE;
  RebuildFont();
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetFontSize(int nPoints) {
  // The screen's height and width for that point size, in this face.
  CFont sized;
  if (sized.CreatePointFont(nPoints * 10, m_lf.lfFaceName)) {
    LOGFONT lf = {};
    if (sized.GetLogFont(&lf)) {
      m_lf.lfHeight = lf.lfHeight;
      m_lf.lfWidth = lf.lfWidth;
    }
  }
  m_lf.lfCharSet = DEFAULT_CHARSET;
  RebuildFont();
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetSunken(BOOL bSunken) {
  if (m_hWnd) ModifyStyleEx(bSunken ? 0 : WS_EX_STATICEDGE, bSunken ? WS_EX_STATICEDGE : 0, SWP_FRAMECHANGED);
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetBorder(BOOL bBorder) {
  if (m_hWnd) ModifyStyle(bBorder ? 0 : WS_BORDER, bBorder ? WS_BORDER : 0, SWP_FRAMECHANGED);
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetTransparent(BOOL bTransparent) {
  m_bTransparent = bTransparent != FALSE;
  // The extended style stays once given: the parent paints first either way.
  if (m_hWnd) ModifyStyleEx(0, WS_EX_TRANSPARENT);
  Redraw();
  return *this;
}

void CStaticAdvanced::StartBlinking(EBlinkKind eKind) {
  m_bBlinkPhase = false;
  m_bBlinking = true;
  if (m_hWnd) SetTimer(kBlinkTimer, kBlinkIntervalMs);
  m_eBlink = eKind;
}

CStaticAdvanced& CStaticAdvanced::FlashText(BOOL bFlash) {
  if (m_bBlinking && m_hWnd) KillTimer(kBlinkTimer);
  if (bFlash) {
    StartBlinking(eBlinkText);
  } else {
    m_eBlink = eNoBlink;
  }
  return *this;
}

CStaticAdvanced& CStaticAdvanced::FlashBackground(BOOL bFlash) {
  if (m_bBlinking && m_hWnd) KillTimer(kBlinkTimer);
  if (bFlash) StartBlinking(eBlinkBackground);
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetLink(BOOL bLink, int nNotify) {
  m_eLink = bLink ? eUrlLink : eNoLink;
  m_nNotify = nNotify;
  if (m_hWnd) ModifyStyle(bLink ? 0 : SS_NOTIFY, bLink ? SS_NOTIFY : 0);
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetMailLink(BOOL bLink, int nNotify) {
  SetLink(bLink, nNotify);
  m_eLink = bLink ? eMailLink : eNoLink;
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetLinkCursor(HCURSOR hCursor) {
  m_hLinkCursor = hCursor;
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetLinkUrl(const CString& strUrl) {
  m_strLinkUrl = strUrl;
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetText3D(BOOL b3D, int nDirection) {
  m_b3D = b3D != FALSE;
  m_n3DDirection = nDirection;
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetText3DColor(COLORREF cr3D) {
  m_cr3D = cr3D;
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetRotationAngle(int nDegrees, BOOL bRotation) {
  m_lf.lfEscapement = nDegrees * 10;
  m_lf.lfOrientation = nDegrees * 10;
  m_bRotation = bRotation != FALSE;
  RebuildFont();
  Redraw();
  return *this;
}

CStaticAdvanced& CStaticAdvanced::SetFont(const LOGFONT& lf) {
  m_lf = lf;
  RebuildFont();
  Redraw();
  return *this;
}

void CStaticAdvanced::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kBlinkTimer) {
    m_bBlinkPhase = !m_bBlinkPhase;
    Redraw();
  }
  Default();
}

BOOL CStaticAdvanced::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (!m_hLinkCursor) return CStatic::OnSetCursor(pWnd, nHitTest, message);
  ::SetCursor(m_hLinkCursor);
  return TRUE;
}

void CStaticAdvanced::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_nNotify != 0) {
    NMHDR header = {};
    header.hwndFrom = m_hWnd;
    header.idFrom = UINT_PTR(GetDlgCtrlID());
    header.code = kClickNotification;
    if (CWnd* pParent = GetParent())
      pParent->SendMessage(WM_NOTIFY, WPARAM(header.idFrom), reinterpret_cast<LPARAM>(&header));
  } else if (m_eLink == eUrlLink) {
    CString strTarget = m_strLinkUrl;
    if (strTarget.IsEmpty()) GetWindowText(strTarget);
    OpenExternalUrl(strTarget);
  } else if (m_eLink == eMailLink) {
    CString strAddress;
    GetWindowText(strAddress);
    OpenExternalUrl("mailto:" + strAddress);
  }
  CStatic::OnLButtonDown(nFlags, point);
}

void CStaticAdvanced::OnSysColorChange() {
  m_brDefault.DeleteObject();
  m_brDefault.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  Redraw();
}

void CStaticAdvanced::PaintBackground(CDC& dc, const CRect& rc) {
  if (!m_bGradient) {
    dc.FillRect(rc, m_brCustom.GetSafeHandle() ? &m_brCustom : &m_brDefault);
    return;
  }
  const int nWidth = rc.Width();
  const int nBands = std::max(1, std::min(300, nWidth));
  const int nBandWidth = nWidth / nBands;
  TFixedChannel red(GetRValue(m_crBack), GetRValue(m_crSecond), nBands);
  TFixedChannel green(GetGValue(m_crBack), GetGValue(m_crSecond), nBands);
  TFixedChannel blue(GetBValue(m_crBack), GetBValue(m_crSecond), nBands);
  for (int i = 0; i < nBands; ++i) {
    CRect rcBand(rc.left + i * nBandWidth, rc.top, rc.left + (i + 1) * nBandWidth, rc.bottom);
    if (i == nBands - 1) rcBand.right = rc.right;
    dc.FillSolidRect(rcBand, RGB(red.Current(), green.Current(), blue.Current()));
    red.Advance();
    green.Advance();
    blue.Advance();
  }
}

UINT CStaticAdvanced::TextFormat(const CString& strText) const {
  const DWORD dwStyle = GetStyle();
  UINT nFormat;
  switch (dwStyle & SS_TYPEMASK) {
    case SS_CENTER: nFormat = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: nFormat = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: nFormat = DT_LEFT; break;
    default: nFormat = DT_LEFT | DT_WORDBREAK; break;
  }
  if (strText.Find('\t') >= 0) nFormat |= DT_EXPANDTABS;
  if (dwStyle & SS_CENTERIMAGE) {
    nFormat = DT_CENTER;
    if (strText.Find("\r\n") < 0) nFormat |= DT_VCENTER | DT_SINGLELINE;
  }
  return nFormat | DT_NOPREFIX;
}

void CStaticAdvanced::OnPaint() {
  CPaintDC paintDc(this);
  CRect rc;
  GetClientRect(&rc);
  CString strText;
  GetWindowText(strText);

  // An opaque control draws into memory first and copies it at the end.
  CDC memDc;
  CBitmap bitmap;
  CBitmap* pOldBitmap = nullptr;
  CDC* pDC = &paintDc;
  if (!m_bTransparent && memDc.CreateCompatibleDC(&paintDc) &&
      bitmap.CreateCompatibleBitmap(&paintDc, std::max<LONG>(1, rc.Width()), std::max<LONG>(1, rc.Height()))) {
    pOldBitmap = memDc.SelectObject(&bitmap);
    pDC = &memDc;
  }
  const int nSaved = pDC->SaveDC();
  pDC->SetBkMode(TRANSPARENT);
  COLORREF crText = m_crText;
  pDC->SelectObject(&m_font);
  if (!m_bTransparent) PaintBackground(*pDC, rc);

  // Blinking text takes the background's colour in its dark phase.
  if (m_eBlink == eBlinkText && !m_bBlinkPhase) {
    LOGBRUSH lb = {};
    crText = m_brCustom.GetSafeHandle() && m_brCustom.GetLogBrush(&lb) ? lb.lbColor : RGB(0, 0, 0);
  }
  pDC->SetTextColor(crText);

  const UINT nFormat = TextFormat(strText);
  if (m_bRotation) {
    pDC->SetTextAlign(TA_BASELINE | TA_CENTER);
    const CPoint ptOld = pDC->SetViewportOrg(rc.CenterPoint());
    pDC->TextOut(0, 0, strText);
    pDC->SetViewportOrg(ptOld);
  } else {
    CRect rcText = rc;
    pDC->DrawText(strText, rcText, nFormat);
    if (m_b3D) {
      pDC->SetTextColor(m_cr3D);
      const int nOffset = m_n3DDirection ? 1 : -1;
      rcText.OffsetRect(nOffset, nOffset);
      pDC->DrawText(strText, rcText, nFormat);
    }
  }
  pDC->RestoreDC(nSaved);
  if (pDC == &memDc) {
    paintDc.BitBlt(0, 0, rc.Width(), rc.Height(), &memDc, 0, 0, SRCCOPY);
    memDc.SelectObject(pOldBitmap);
  }
}
