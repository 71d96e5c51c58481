// The skin's static texts, which draw only their text over the skinned
// window's background. CSkinStatic has its own font that the skin may
// change; CSkinStaticV2 is for texts that change while shown: a new text
// makes the parent repaint the background under it first.
#pragma once

#include "afx/afxctrls.h"
#include "afx/afxgdi.h"

class CSkinStatic : public CStatic {
 public:
  // The font file is registered by the dialog before; face (unless empty)
  // and height (unless -1) are set on the control's own font.
  bool SetSkinFont(const BYTE* pFontData, DWORD nFontDataSize, const CString& strFaceName, int nHeight);
  void SetBkColor(COLORREF crColor);
  void SetTextColor(COLORREF crColor);
  COLORREF GetBkColor() const { return m_crBackground; }
  COLORREF GetTextColor() const { return m_crText; }

 protected:
  void PreSubclassWindow() override;
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  CFont m_font;
  COLORREF m_crBackground = GetSysColor(COLOR_WINDOW);
  COLORREF m_crText = GetSysColor(COLOR_WINDOWTEXT);
};

// The one member of this base is a bitmap that nothing else uses.
class CCopyBackground {
 protected:
  CBitmap m_background;
};

class CSkinStaticV2 : public CStatic, public CCopyBackground {
 protected:
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};
