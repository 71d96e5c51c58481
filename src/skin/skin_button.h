// CSkinButton2: the skin's push button. It shows one of up to three
// pictures (normal, pressed, disabled), paints the parent's background under
// its transparent parts (the parent draws it through WM_PRINTCLIENT), and draws an optional one-line text at one of nine
// places, with colours for normal, pressed and hover. A button without a
// normal picture draws as a standard push button. Clicks reach the parent
// as the ordinary BN_CLICKED.
#pragma once

#include <windows.h>

#include <memory>

#include "afx/afxctrls.h"
#include "afx/afxgdi.h"
#include "ui/gdiimage.h"

class CSkinButton2 : public CButton {
 public:
  CSkinButton2() = default;
  ~CSkinButton2() override;

  // Copies of the pictures given; a colour key makes that exact colour
  // transparent in each. The button takes the normal picture's size, and
  // without a disabled picture a grey copy of the normal one serves.
  void SetImages(const CGdiImage* pNormal, const CGdiImage* pPressed = nullptr, const CGdiImage* pDisabled = nullptr,
                 const COLORREF* pColorKey = nullptr);
  // The bitmap as the normal picture, keyed with magenta.
  void SetBitmap(HBITMAP hBitmap);
  // Text location codes 1 (centre) to 9 (right bottom); 0 draws no text.
  void SetTextLocation(int nCode);
  void SetTextMargins(int nHorizontal, int nVertical);
  void SetTextColors(const COLORREF* pNormal, const COLORREF* pPressed = nullptr, const COLORREF* pHover = nullptr);
  void SetFontName(const CString& strFaceName);
  void SetFontHeights(int nNormal, const int* pPressed = nullptr);
  // An empty caption shows the window text.
  void SetCaption(const CString& strCaption);
  void SetFixText(bool bFixText);
  void SetHandCursor(bool bHand) { m_bHandCursor = bHand; }
  // The pushed look of the main window's page tabs.
  void SetSelected(bool bSelected);
  bool IsSelected() const { return m_bSelected; }

  // Where the last drawing put the text: (0, 0, width + margin, height).
  const CRect& GetTextExtent() const { return m_rcTextExtent; }
  // The width the button's content needs now: its text and margin, and at
  // least its picture's width.
  int MeasureContentWidth();
  void SetElementId(const CString& strId) { m_strElementId = strId; }
  const CString& GetElementId() const { return m_strElementId; }
  bool IsHovering() const { return m_bHover; }
  bool IsMoved() const { return m_bMoved; }
  bool HasImages() const { return m_pNormal != nullptr; }

  void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PreSubclassWindow() override;
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnEnable(BOOL bEnable);
  void OnKillFocus(CWnd* pNewWnd);
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  LRESULT OnCancelModeMessage(WPARAM wParam, LPARAM lParam);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void ReleaseImages();
  // Paints what the parent shows under the button, rendered through the
  // parent's WM_PRINTCLIENT and kept while the button stays in place.
  void PaintBackground(CDC* pDC);
  void ClearHover();
  void RedrawIfExists();
  bool IsOwnerDrawn() const;
  HFONT NormalFont() const;
  HFONT PressedFont() const;

  std::unique_ptr<CGdiImage> m_pNormal;
  std::unique_ptr<CGdiImage> m_pPressed;
  std::unique_ptr<CGdiImage> m_pDisabled;
  CBitmap m_background;
  bool m_bBackgroundCaptured = false;
  CRect m_rcBackgroundAt;  // where in the parent the kept background was taken
  bool m_bMoved = false;
  bool m_bSelected = false;
  bool m_bHover = false;
  bool m_bHandCursor = false;
  bool m_bFixText = false;
  CString m_strCaption;
  int m_nTextLocation = 0;
  int m_nMarginX = 0;
  int m_nMarginY = 0;
  COLORREF m_crText = GetSysColor(COLOR_BTNTEXT);
  COLORREF m_crPressed = GetSysColor(COLOR_BTNTEXT);
  COLORREF m_crHover = GetSysColor(COLOR_BTNTEXT);
  CFont m_fontNormal;   // empty: the stock ANSI variable font
  CFont m_fontPressed;
  CRect m_rcTextExtent;
  CString m_strElementId;
};
