// The skin's level meter.
#include "skin/skin_progress.h"

#include <algorithm>

#include "afx/afxmsgmap.h"
#include "ui/memdc.h"

void FillMultiGradient(CDC* pDC, const CRect* pRect, const CRect* pClip, const COLORREF* pColors, int nCount,
                       bool bVertical, bool bReverse) {
  if (!pDC || !pRect || !pColors || nCount < 1) return;
  if (pClip) {
    CRgn clip;
    clip.CreateRectRgnIndirect(pClip);
    ::SelectClipRgn(pDC->GetSafeHdc(), clip);
  }
  if (nCount == 1) {
    pDC->FillSolidRect(pRect, pColors[0]);
  } else {
    const int nExtent = bVertical ? pRect->Height() : pRect->Width();
    const double dSegment = double(nExtent) / (nCount - 1);
    double dPosition = (bVertical ? pRect->top : pRect->left) + dSegment;
    CRect rcSegment = *pRect;
    for (int i = 0; i <= nCount - 2; ++i) {
      if (bVertical)
        rcSegment.bottom = int(dPosition);
      else
        rcSegment.right = int(dPosition);
      const COLORREF a = bReverse ? pColors[nCount - 1 - i] : pColors[i];
      const COLORREF b = bReverse ? pColors[nCount - 2 - i] : pColors[i + 1];
      TRIVERTEX vertices[2] = {};
      vertices[0].x = rcSegment.left;
      vertices[0].y = rcSegment.top;
      vertices[0].Red = COLOR16(GetRValue(a) << 8);
      vertices[0].Green = COLOR16(GetGValue(a) << 8);
      vertices[0].Blue = COLOR16(GetBValue(a) << 8);
      vertices[1].x = rcSegment.right;
      vertices[1].y = rcSegment.bottom;
      vertices[1].Red = COLOR16(GetRValue(b) << 8);
      vertices[1].Green = COLOR16(GetGValue(b) << 8);
      vertices[1].Blue = COLOR16(GetBValue(b) << 8);
      GRADIENT_RECT gradient = {0, 1};
      ::GradientFill(pDC->GetSafeHdc(), vertices, 2, &gradient, 1,
                     bVertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
      if (bVertical)
        rcSegment.top = rcSegment.bottom;
      else
        rcSegment.left = rcSegment.right;
      dPosition += dSegment;
    }
  }
  if (pClip) ::SelectClipRgn(pDC->GetSafeHdc(), nullptr);
}

BEGIN_MESSAGE_MAP(CSkinProgressCtrl, CCustomCtrl)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSkinProgressCtrl::CSkinProgressCtrl() : CCustomCtrl("ZelSkinProgressCtrl"), m_crBackground(GetSysColor(COLOR_WINDOW)) {}

void CSkinProgressCtrl::SetRange(double dLower, double dUpper, double dGradientStart) {
  m_dLower = dLower;
  m_dUpper = dUpper;
  m_dGradientStart = dGradientStart;
  UpdateScale();
}

void CSkinProgressCtrl::UpdateScale() {
  CRect rcClient;
  if (GetSafeHwnd()) GetClientRect(&rcClient);
  const int nExtent = (m_nOrientation == 3 || m_nOrientation == 4) ? rcClient.Height() : rcClient.Width();
  // A range without extent shows nothing rather than dividing by zero.
  m_dScale = m_dUpper != m_dLower ? nExtent / (m_dUpper - m_dLower) : 0.0;
  m_rcClient = rcClient;
}

void CSkinProgressCtrl::SetPos(double dValue) {
  const double dTarget = (dValue - m_dLower) * m_dScale;
  if (m_dLevel < dTarget) {
    if (GetSafeHwnd()) KillTimer(kFallTimer);
    m_dLevel = dTarget;
    if (GetSafeHwnd()) Invalidate();
    return;
  }
  m_dFallStep = (m_dLevel - dTarget) / double(kFallSteps);
  m_nFallTicks = 0;
  if (GetSafeHwnd()) SetTimer(kFallTimer, kFallStepMs);
}

void CSkinProgressCtrl::SetBkColor(COLORREF crColor) {
  m_crBackground = crColor;
  if (GetSafeHwnd()) Invalidate();
}

void CSkinProgressCtrl::SetOrientation(int nOrientation) {
  m_nOrientation = nOrientation;
  UpdateScale();
  if (GetSafeHwnd()) Invalidate();
}

void CSkinProgressCtrl::SetColors() {
  m_nColors = 1;
  m_acrColors[0] = GetSysColor(COLOR_BTNFACE);
}

void CSkinProgressCtrl::SetColors(COLORREF c1) {
  m_nColors = 1;
  m_acrColors[0] = c1;
}

void CSkinProgressCtrl::SetColors(COLORREF c1, COLORREF c2) {
  m_nColors = 2;
  m_acrColors[0] = c1;
  m_acrColors[1] = c2;
}

void CSkinProgressCtrl::SetColors(COLORREF c1, COLORREF c2, COLORREF c3) {
  m_nColors = 3;
  m_acrColors[0] = c1;
  m_acrColors[1] = c2;
  m_acrColors[2] = c3;
}

void CSkinProgressCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kFallTimer) {
    m_dLevel -= m_dFallStep;
    Invalidate();
    if (++m_nFallTicks >= kFallSteps) KillTimer(kFallTimer);
  }
  CCustomCtrl::OnTimer(nIDEvent);
}

void CSkinProgressCtrl::OnPaint() {
  CPaintDC paintDC(this);
  CMemDC dc(&paintDC);
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient != m_rcClient) UpdateScale();
  const CRect& r = rcClient;
  const double t = (m_dGradientStart - m_dLower) * m_dScale;
  const double l = m_dLevel;
  const bool bVertical = m_nOrientation == 3 || m_nOrientation == 4;
  const bool bFromFar = m_nOrientation == 2 || m_nOrientation == 4;
  // Positions along the axis: from the start edge (near) or from the far
  // edge (right or bottom) for the mirrored orientations.
  const int nNear = bVertical ? r.top : r.left;
  const int nFar = bVertical ? r.bottom : r.right;
  auto span = [&](int a, int b) {
    return bVertical ? CRect(r.left, a, r.right, b) : CRect(a, r.top, b, r.bottom);
  };
  if (!bFromFar) {
    if (t > l) {
      dc.FillSolidRect(span(nNear, int(l)), m_acrColors[0]);
      dc.FillSolidRect(span(int(l), nFar), m_crBackground);
    } else {
      dc.FillSolidRect(span(nNear, int(t)), m_acrColors[0]);
      const CRect rcGradient = span(int(t), nFar);
      const CRect rcClip = span(int(t), int(l));
      FillMultiGradient(&dc, &rcGradient, &rcClip, m_acrColors, m_nColors, bVertical, false);
      dc.FillSolidRect(span(int(l), nFar), m_crBackground);
    }
  } else {
    const double dSolid = std::min(t, l);
    dc.FillSolidRect(span(int(nFar - dSolid), nFar), m_acrColors[0]);
    if (l > t) {
      const CRect rcGradient = span(nNear, nFar - int(t));
      const CRect rcClip = span(int(nFar - l), int(nFar - t));
      FillMultiGradient(&dc, &rcGradient, &rcClip, m_acrColors, m_nColors, bVertical, true);
    }
    dc.FillSolidRect(span(nNear, int(nFar - l)), m_crBackground);
  }
}
