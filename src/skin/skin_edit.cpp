// The skin's edit, combo boxes and date picker.
#include "skin/skin_edit.h"

#include "afx/afxmsgmap.h"
#include "skin/skin_draw.h"

// ---------------------------------------------------------------------------
// CSkinEdit, CSkinComboV2 and CSkinDateTimePicker

BEGIN_TEMPLATE_MESSAGE_MAP(CSkinInputControl, TBase, TBase)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

template <class TBase>
void CSkinInputControl<TBase>::SetBkColor(COLORREF crColor) {
  m_crBackground = crColor;
  if (this->GetSafeHwnd()) this->Invalidate();
}

template <class TBase>
void CSkinInputControl<TBase>::SetTextColor(COLORREF crColor) {
  m_crText = crColor;
  if (this->GetSafeHwnd()) this->Invalidate();
}

template <class TBase>
void CSkinInputControl<TBase>::PreSubclassWindow() {
  // 0x80 is ES_AUTOHSCROLL; the combo box and the date picker get the same bit.
  this->ModifyStyle(WS_BORDER, WS_VISIBLE | WS_TABSTOP | 0x80);
  this->ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_NOPARENTNOTIFY);
  TBase::PreSubclassWindow();
  LOGFONT logFont = WindowFontDescription(this);
  m_font.DeleteObject();
  if (m_font.CreateFontIndirect(&logFont)) this->SetFont(&m_font, TRUE);
}

template <class TBase>
bool CSkinInputControl<TBase>::SetSkinFont(const BYTE*, DWORD, const CString& strFaceName, int nHeight) {
  return SetControlFont(this, m_font, strFaceName, nHeight);
}

template <class TBase>
void CSkinInputControl<TBase>::SetHighlight(bool bInput) {
  if (bInput == m_bInput) return;
  m_bInput = bInput;
  if (this->GetSafeHwnd()) this->Invalidate();
}

template <class TBase>
HBRUSH CSkinInputControl<TBase>::CtlColor(CDC* pDC, UINT) {
  if (!m_bInput) {
    pDC->SetBkColor(GetSysColor(COLOR_BTNFACE));
    pDC->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  pDC->SetTextColor(m_crText);
  m_brush.DeleteObject();
  m_brush.CreateSolidBrush(m_crBackground);
  pDC->SetBkColor(m_crBackground);
  return m_brush;
}

template <class TBase>
LRESULT CSkinInputControl<TBase>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool bInputMessage = message == WM_KEYDOWN || message == WM_CHAR || message == WM_RBUTTONDOWN || message == WM_PASTE;
  if (!m_bInput && bInputMessage) return 0;
  return TBase::WindowProc(message, wParam, lParam);
}

template class CSkinInputControl<CEdit>;
template class CSkinInputControl<CHistoryCombo>;
template class CSkinInputControl<CDateTimeCtrl>;

// ---------------------------------------------------------------------------
// CSkinCombo

BEGIN_MESSAGE_MAP(CSkinCombo, CHistoryCombo)
  ON_WM_CTLCOLOR()
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CSkinCombo::SetBkColor(COLORREF crColor) {
  m_crBackground = crColor;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinCombo::SetTextColor(COLORREF crColor) {
  m_crText = crColor;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinCombo::SetBorderColor(COLORREF crColor) {
  m_crBorder = crColor;
  if (GetSafeHwnd()) Invalidate();
}

HBRUSH CSkinCombo::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_LISTBOX) return CHistoryCombo::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetTextColor(m_crText);
  pDC->SetBkColor(m_crBackground);
  // Made once: a later background colour keeps the first brush.
  if (!m_brush.GetSafeHandle()) m_brush.CreateSolidBrush(m_crBackground);
  return m_brush;
}

void CSkinCombo::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  CPen pen(PS_SOLID, 1, m_crBorder);
  CBrush brush(m_crBackground);
  CPen* pOldPen = dc.SelectObject(&pen);
  CBrush* pOldBrush = dc.SelectObject(&brush);
  dc.Rectangle(&rcClient);
  dc.SelectObject(pOldPen);
  dc.SelectObject(pOldBrush);
  CRect rcArrow(rcClient.right - rcClient.Height(), rcClient.top, rcClient.right, rcClient.bottom);
  rcArrow.DeflateRect(2, 2);
  dc.DrawFrameControl(&rcArrow, DFC_SCROLL, DFCS_SCROLLDOWN);
}
