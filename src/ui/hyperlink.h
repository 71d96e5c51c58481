// Links to the operator's web pages: OpenUrlWithLanguage, and CMyHyperLink,
// a static text of a dialog turned into an underlined blue link with a hand
// cursor that opens its address (or, when asked to, only tells its parent).
// It paints its own text, underlined to where the text ends.
#pragma once

#include "afx/afxcmn.h"
#include "afx/afxctrls.h"

// Opens the address with the active language appended as the parameter
// "languagecode"; true when it was opened.
bool OpenUrlWithLanguage(const CString& strUrl);

class CMyHyperLink : public CStatic {
 public:
  // Sent to the parent instead of opening the link: wParam the control's id.
  static constexpr UINT kClickedMessage = WM_USER + 101;

  CMyHyperLink() = default;
  ~CMyHyperLink() override;

  void SetText(const CString& strText);
  void SetUrl(const CString& strUrl) { m_strUrl = strUrl; }
  CString GetUrl() const { return m_strUrl; }
  CMyHyperLink* SetNotifyParent(bool bNotify) {
    m_bNotifyParent = bNotify;
    return this;
  }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PreSubclassWindow() override;
  void OnMouseMove(UINT nFlags, CPoint point) { CStatic::OnMouseMove(nFlags, point); }
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnClicked();
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC) { return CStatic::OnEraseBkgnd(pDC); }
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bNotifyParent = false;
  HCURSOR m_hCursor = nullptr;
  CFont m_plain;
  CFont m_font;
  CToolTipCtrl m_toolTip;
  CString m_strText;
  CString m_strUrl;
  COLORREF m_crLink = RGB(0, 0, 255);
};
