// The skin's static texts.
#include "skin/skin_static.h"

#include <cstring>

#include "afx/afxmsgmap.h"
#include "skin/skin_draw.h"

BEGIN_MESSAGE_MAP(CSkinStatic, CStatic)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CSkinStatic::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  LOGFONT logFont = WindowFontDescription(this);
  m_font.DeleteObject();
  if (m_font.CreateFontIndirect(&logFont)) SetFont(&m_font, TRUE);
}

bool CSkinStatic::SetSkinFont(const BYTE*, DWORD, const CString& strFaceName, int nHeight) {
  return SetControlFont(this, m_font, strFaceName, nHeight);
}

void CSkinStatic::SetBkColor(COLORREF crColor) {
  m_crBackground = crColor;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinStatic::SetTextColor(COLORREF crColor) {
  m_crText = crColor;
  if (GetSafeHwnd()) Invalidate();
}

HBRUSH CSkinStatic::CtlColor(CDC* pDC, UINT) {
  // The skin's text colour is the one drawn (the window text colour otherwise).
  pDC->SetTextColor(m_crText);
  pDC->SetBkMode(TRANSPARENT);
  return HBRUSH(GetStockObject(NULL_BRUSH));
}

BEGIN_MESSAGE_MAP(CSkinStaticV2, CStatic)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

LRESULT CSkinStaticV2::OnSetText(WPARAM, LPARAM lParam) {
  CString strOld;
  GetWindowText(strOld);
  const char* pszNew = reinterpret_cast<const char*>(lParam);
  if (strcmp(strOld.GetString(), pszNew ? pszNew : "") == 0) return 0;
  const LRESULT lResult = Default();
  if (CWnd* pParent = GetParent()) {
    CRect rcInParent;
    GetWindowRect(&rcInParent);
    pParent->ScreenToClient(&rcInParent);
    pParent->InvalidateRect(&rcInParent, TRUE);
    pParent->UpdateWindow();
  }
  return lResult;
}

HBRUSH CSkinStaticV2::CtlColor(CDC* pDC, UINT) {
  pDC->SetBkMode(TRANSPARENT);
  return HBRUSH(GetStockObject(NULL_BRUSH));
}
