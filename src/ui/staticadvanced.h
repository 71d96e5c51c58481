// CStaticAdvanced: a static text of a dialog that paints itself: text and
// background colours or a horizontal gradient, its own font, blinking, a
// one-pixel 3-D copy of the text, rotated text, and link behaviour (a click
// opens a web or mail link through the shared link opener, or only tells
// the parent). Dialogs subclass their template's static controls with it.
// Every setter returns the control so that calls can be chained.
#pragma once

#include "afx/afxctrls.h"
#include "afx/afxgdi.h"

class CStaticAdvanced : public CStatic {
 public:
  // The notification code the parent receives in WM_NOTIFY when the
  // control notifies instead of opening its link.
  static constexpr UINT kClickNotification = 0x8200;
  static constexpr UINT_PTR kBlinkTimer = 1;
  static constexpr UINT kBlinkIntervalMs = 500;

  enum ELinkKind { eNoLink = 0, eUrlLink = 1, eMailLink = 2 };
  enum EBlinkKind { eNoBlink = 0, eBlinkText = 1, eBlinkBackground = 2 };

  CStaticAdvanced();
  ~CStaticAdvanced() override;

  // Background colour; with bGradient a gradient from crColor at the left
  // edge to crSecond at the right edge, else a solid colour.
  virtual CStaticAdvanced& SetBkColor(COLORREF crColor, COLORREF crSecond = 0, BOOL bGradient = FALSE);
  virtual CStaticAdvanced& SetTextColor(COLORREF crText);
  virtual CStaticAdvanced& SetText(const CString& strText, BOOL bLeadingBlank = FALSE);
  virtual CStaticAdvanced& SetFontBold(BOOL bBold);
  // The face name is cut to what a LOGFONT holds.
  virtual CStaticAdvanced& SetFontName(const CString& strFace, BYTE nCharSet = ANSI_CHARSET);
  virtual CStaticAdvanced& SetFontUnderline(BOOL bUnderline);
  virtual CStaticAdvanced& SetFontItalic(BOOL bItalic);
  virtual CStaticAdvanced& SetFontSize(int nPoints);
  virtual CStaticAdvanced& SetSunken(BOOL bSunken);
  virtual CStaticAdvanced& SetBorder(BOOL bBorder);
  virtual CStaticAdvanced& SetTransparent(BOOL bTransparent);
  virtual CStaticAdvanced& FlashText(BOOL bFlash);
  virtual CStaticAdvanced& FlashBackground(BOOL bFlash);
  // A web link; a non-zero nNotify makes a click notify the parent instead.
  virtual CStaticAdvanced& SetLink(BOOL bLink, int nNotify = 0);
  virtual CStaticAdvanced& SetLinkCursor(HCURSOR hCursor);
  // nDirection 0 puts the copy one pixel up and left, else down and right.
  virtual CStaticAdvanced& SetText3D(BOOL b3D, int nDirection = 0);
  virtual CStaticAdvanced& SetRotationAngle(int nDegrees, BOOL bRotation);
  virtual CStaticAdvanced& SetText3DColor(COLORREF cr3D);
  virtual CStaticAdvanced& SetFont(const LOGFONT& lf);
  using CWnd::SetFont;
  // A mail link to the address the control shows.
  virtual CStaticAdvanced& SetMailLink(BOOL bLink, int nNotify = 0);
  // The address a web link opens; empty opens the control's text.
  virtual CStaticAdvanced& SetLinkUrl(const CString& strUrl);

  const LOGFONT& GetLogFont() const { return m_lf; }
  ELinkKind GetLinkKind() const { return m_eLink; }
  EBlinkKind GetBlinkKind() const { return m_eBlink; }
  bool GetBlinkPhase() const { return m_bBlinkPhase; }

 protected:
  void PreSubclassWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnTimer(UINT_PTR nIDEvent);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnSysColorChange();
  DECLARE_MESSAGE_MAP()

 private:
  void RebuildFont();
  void Redraw();
  void StartBlinking(EBlinkKind eKind);
  void DeleteCustomBrush();
  void PaintBackground(CDC& dc, const CRect& rc);
  UINT TextFormat(const CString& strText) const;

  COLORREF m_crText;
  COLORREF m_cr3D = RGB(255, 255, 255);
  CBrush m_brDefault;
  CBrush m_brCustom;
  LOGFONT m_lf = {};
  CFont m_font;
  bool m_bBlinkPhase = false;
  bool m_bBlinking = false;
  ELinkKind m_eLink = eNoLink;
  bool m_bTransparent = false;
  bool m_b3D = false;
  int m_n3DDirection = 0;
  int m_nNotify = 0;
  bool m_bRotation = false;
  EBlinkKind m_eBlink = eNoBlink;
  HCURSOR m_hLinkCursor;
  bool m_bGradient = false;
  COLORREF m_crBack = 0;
  COLORREF m_crSecond = 0;
  CString m_strLinkUrl;
};
