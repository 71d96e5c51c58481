// The skin's radio button and slider.
#include "skin/skin_radio.h"

#include <commctrl.h>

#include "afx/afxmsgmap.h"
#include "shell/applog.h"

BEGIN_MESSAGE_MAP(CSkinRadio, CButton)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CString CSkinRadio::GetFontFaceName() const {
  LOGFONT logFont = {};
  GetObjectA(m_font.GetSafeHandle() ? HGDIOBJ(m_font) : GetStockObject(ANSI_VAR_FONT), sizeof logFont, &logFont);
  return logFont.lfFaceName;
}

void CSkinRadio::SetFontName(const CString& strFaceName) {
  if (strFaceName.IsEmpty()) {
    m_font.DeleteObject();
    return;
  }
  LOGFONT logFont = {};
  GetObjectA(m_font.GetSafeHandle() ? HGDIOBJ(m_font) : GetStockObject(ANSI_VAR_FONT), sizeof logFont, &logFont);
  logFont.lfCharSet = DEFAULT_CHARSET;
  if (strFaceName.CompareNoCase(logFont.lfFaceName) == 0) return;
  lstrcpynA(logFont.lfFaceName, strFaceName.GetString(), LF_FACESIZE);
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&logFont);
  if (GetSafeHwnd()) Invalidate();
}

void CSkinRadio::SetBkColor(COLORREF crColor) {
  m_crBackground = crColor;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinRadio::SetTextColor(COLORREF crColor) {
  m_crText = crColor;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinRadio::OnCustomDraw(NMHDR* pNotify, LRESULT* pResult) {
  NMCUSTOMDRAW* pDraw = reinterpret_cast<NMCUSTOMDRAW*>(pNotify);
  *pResult = CDRF_DODEFAULT;
  if (pDraw->dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
  } else if (pDraw->dwDrawStage == CDDS_PREERASE) {
    CRect rcClient;
    GetClientRect(&rcClient);
    CDC::FromHandle(pDraw->hdc)->FillSolidRect(&rcClient, m_crBackground);
  }
}

BEGIN_MESSAGE_MAP(CSkinSliderCtrl, CSliderCtrl)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

void CSkinSliderCtrl::SetBkColor(COLORREF crColor) {
  m_crBackground = crColor;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinSliderCtrl::SetOrientation(int nOrientation) {
  if (nOrientation == 2 || nOrientation == 3) {
    const int nNearest = nOrientation == 2 ? 1 : 4;
    LogLine("Skin: slider orientation %d is not valid, %d used", nOrientation, nNearest);
    nOrientation = nNearest;
  }
  if (GetSafeHwnd()) {
    if (nOrientation == 4)
      ModifyStyle(0, TBS_VERT);
    else
      ModifyStyle(TBS_VERT, 0);
  }
  m_nOrientation = nOrientation;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinSliderCtrl::OnCustomDraw(NMHDR* pNotify, LRESULT* pResult) {
  NMCUSTOMDRAW* pDraw = reinterpret_cast<NMCUSTOMDRAW*>(pNotify);
  *pResult = CDRF_DODEFAULT;
  if (pDraw->dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
  } else if (pDraw->dwDrawStage == CDDS_ITEMPREPAINT && pDraw->dwItemSpec == TBCD_CHANNEL) {
    CRect rcClient;
    GetClientRect(&rcClient);
    CDC::FromHandle(pDraw->hdc)->FillSolidRect(&rcClient, m_crBackground);
  }
}
