// CSkinHyperlink: the skin's link text, drawn underlined in link colours
// (link, hover, visited), with the hand cursor; a click opens its address.
// Skin links open only http and https addresses, in a normal window. The
// link paints itself: a line of text gets an underline that ends where its
// text ends (a font's own underline can run past it).
#pragma once

#include "afx/afxctrls.h"
#include "afx/afxgdi.h"
#include "afx/afxstr.h"

// Opens an http or https address with the shell; false for anything else
// or when the shell refused.
bool OpenSkinLink(const CString& strUrl);

class CSkinHyperlink : public CStatic {
 public:
  static constexpr COLORREF kLinkColor = RGB(0, 0, 255);
  static constexpr COLORREF kHoverColor = RGB(255, 0, 0);
  static constexpr COLORREF kVisitedColor = RGB(5, 34, 143);

  void SetURL(const CString& strUrl) { m_strUrl = strUrl; }
  const CString& GetURL() const { return m_strUrl; }
  bool IsVisited() const { return m_bVisited; }
  bool IsHovering() const { return m_bHover; }

 protected:
  void PreSubclassWindow() override;
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void OnPaint();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnClicked();
  DECLARE_MESSAGE_MAP()

 private:
  void Redraw();

  CString m_strUrl;
  CFont m_plain;
  CFont m_underlined;
  HCURSOR m_hHand = nullptr;
  bool m_bHover = false;
  bool m_bVisited = false;
};
