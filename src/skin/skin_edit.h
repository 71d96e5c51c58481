// The skin's text-entry controls: CSkinEdit (EditBox and TextBox elements),
// CSkinComboV2 (comboboxv2) and CSkinDateTimePicker (datetime) take their
// colours and font from the skin and drop their own border; CSkinCombo
// (ComboBox) paints its own flat frame and arrow.
//
// The edit and the second combo box have an input switch: off, they look
// read-only (grey text on the button face) and ignore typing, pasting and
// the right mouse button.
#pragma once

#include <windows.h>

#include "afx/afxcmn.h"
#include "afx/afxctrls.h"
#include "afx/afxgdi.h"
#include "ui/history_combo.h"

// The three share their look and input switch: colours, a background
// brush, a font of their own and the switch, over their control class.
template <class TBase>
class CSkinInputControl : public TBase {
 public:
  void SetBkColor(COLORREF crColor);
  void SetTextColor(COLORREF crColor);
  COLORREF GetBkColor() const { return m_crBackground; }
  COLORREF GetTextColor() const { return m_crText; }
  // The font file is registered by the dialog before; only face and height
  // are used here.
  bool SetSkinFont(const BYTE* pFontData, DWORD nFontDataSize, const CString& strFaceName, int nHeight);
  // Off: read-only look, typing, pasting and the right button ignored.
  void SetHighlight(bool bInput);
  bool IsInputOn() const { return m_bInput; }

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_crBackground = GetSysColor(COLOR_WINDOW);
  COLORREF m_crText = GetSysColor(COLOR_WINDOWTEXT);
  CBrush m_brush;
  CFont m_font;
  bool m_bInput = true;
};

class CSkinEdit : public CSkinInputControl<CEdit> {};
class CSkinComboV2 : public CSkinInputControl<CHistoryCombo> {};
// Nothing turns a date picker's input off.
class CSkinDateTimePicker : public CSkinInputControl<CDateTimeCtrl> {};

extern template class CSkinInputControl<CEdit>;
extern template class CSkinInputControl<CHistoryCombo>;
extern template class CSkinInputControl<CDateTimeCtrl>;

class CSkinCombo : public CHistoryCombo {
 public:
  void SetBkColor(COLORREF crColor);
  void SetTextColor(COLORREF crColor);
  void SetBorderColor(COLORREF crColor);
  COLORREF GetBorderColor() const { return m_crBorder; }

 protected:
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_crBackground = GetSysColor(COLOR_WINDOW);
  COLORREF m_crText = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF m_crBorder = GetSysColor(COLOR_WINDOWTEXT);
  CBrush m_brush;  // made at first use and kept
};
