// CSkinHyperlink: a static text that opens its address.
#include "skin/skin_hyperlink.h"

#include "afx/afxmsgmap.h"
#include "skin/skin_draw.h"
#include "ui/link_text.h"
#include "ui/urlopen.h"

bool OpenSkinLink(const CString& strUrl) {
  CString strScheme = strUrl;
  strScheme.Trim();
  strScheme.Trim('"');
  strScheme.MakeLower();
  if (strScheme.Find("http://") != 0 && strScheme.Find("https://") != 0) return false;
  return OpenExternalUrl(strUrl) == eUrlOpened;
}

BEGIN_MESSAGE_MAP(CSkinHyperlink, CStatic)
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CSkinHyperlink::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  ModifyStyle(0, SS_NOTIFY);
  LOGFONT logFont = WindowFontDescription(this);
  logFont.lfUnderline = FALSE;
  m_plain.DeleteObject();
  m_plain.CreateFontIndirect(&logFont);
  logFont.lfUnderline = TRUE;
  m_underlined.DeleteObject();
  m_underlined.CreateFontIndirect(&logFont);
  SetFont(&m_underlined, TRUE);
  m_hHand = ::LoadCursor(nullptr, IDC_HAND);
}

HBRUSH CSkinHyperlink::CtlColor(CDC* pDC, UINT) {
  pDC->SetTextColor(m_bVisited ? kVisitedColor : (m_bHover ? kHoverColor : kLinkColor));
  pDC->SetBkMode(TRANSPARENT);
  return HBRUSH(GetStockObject(NULL_BRUSH));
}

void CSkinHyperlink::OnPaint() {
  CPaintDC dc(this);
  PaintLinkText(*this, dc, m_plain, m_underlined);
}

BOOL CSkinHyperlink::OnSetCursor(CWnd*, UINT, UINT) {
  ::SetCursor(m_hHand);
  return TRUE;
}

void CSkinHyperlink::Redraw() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

void CSkinHyperlink::OnMouseMove(UINT, CPoint point) {
  Default();
  CRect rcClient;
  GetClientRect(&rcClient);
  if (!m_bHover) {
    m_bHover = true;
    Redraw();
    SetCapture();
  } else if (!rcClient.PtInRect(point)) {
    m_bHover = false;
    ReleaseCapture();
    Redraw();
  }
}

void CSkinHyperlink::OnClicked() {
  OpenSkinLink(m_strUrl);
  m_bVisited = true;
  Redraw();
}
