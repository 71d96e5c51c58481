// The skin's radio button and slider: standard controls whose background
// is painted in a skin colour through the custom-draw notification.
#pragma once

#include "afx/afxcmn.h"
#include "afx/afxctrls.h"
#include "afx/afxgdi.h"

class CSkinRadio : public CButton {
 public:
  // Changes the face of the kept font object; an empty name returns it to
  // the stock variable font.
  void SetFontName(const CString& strFaceName);
  void SetBkColor(COLORREF crColor);
  void SetTextColor(COLORREF crColor);
  COLORREF GetBkColor() const { return m_crBackground; }
  CString GetFontFaceName() const;

 protected:
  void OnCustomDraw(NMHDR* pNotify, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  CFont m_font;  // empty: the stock variable font
  COLORREF m_crBackground = GetSysColor(COLOR_WINDOW);
  COLORREF m_crText = GetSysColor(COLOR_WINDOWTEXT);
};

class CSkinSliderCtrl : public CSliderCtrl {
 public:
  void SetBkColor(COLORREF crColor);
  // 1 horizontal, 4 vertical. The two directions a trackbar cannot show
  // become the nearest that it can, with a log line: right to left (2) is
  // drawn left to right, top to bottom (3) as bottom to top.
  void SetOrientation(int nOrientation);
  int GetOrientation() const { return m_nOrientation; }
  COLORREF GetBkColor() const { return m_crBackground; }

 protected:
  void OnCustomDraw(NMHDR* pNotify, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_crBackground = GetSysColor(COLOR_WINDOW);
  int m_nOrientation = 1;
};
