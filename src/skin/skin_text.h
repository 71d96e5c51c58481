// CSkinText: a small window (class "SkinText") showing one text in a skin
// colour over a skin colour or a stretched skin picture. The main window's
// credit and free-days texts are two of them.
#pragma once

#include "afx/afxwnd.h"

class CSkinDocument;

class CSkinText : public CWnd {
 public:
  CSkinText();

  BOOL Create(LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, void* pContext = nullptr) override;
  // Takes "bkcolor", "textcolor" and "bkimage" of the element (colours
  // reset to the system's first); does not redraw.
  void LoadFromSkin(const CString& strPath, const CString& strId, CSkinDocument* pDocument);

  COLORREF GetBkColor() const { return m_crBackground; }
  COLORREF GetTextColor() const { return m_crText; }
  const CString& GetImageName() const { return m_strImage; }
  // The size of the text as last painted: (0, 0, width, height).
  const CRect& GetTextRect() const { return m_rcText; }
  // Measures the present text as painting would, into the text rectangle.
  const CRect& MeasureText();
  bool IsPressed() const { return m_bPressed; }

 protected:
  void PreSubclassWindow() override;
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ResetState();

  COLORREF m_crBackground;
  COLORREF m_crText;
  CString m_strImage;
  CSkinDocument* m_pDocument = nullptr;
  bool m_bPressed = false;
  bool m_bTracking = false;
  CRect m_rcText;
};
