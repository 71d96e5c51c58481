#include "ui/speedmeter.h"

#include <algorithm>
#include <cmath>

#include "ui/memdc.h"

namespace {

constexpr UINT_PTR kAnimationTimer = 1;
constexpr COLORREF kNeedleColour = RGB(176, 12, 19);
constexpr COLORREF kMarkColour = RGB(255, 0, 255);
constexpr double kPi = 3.14159265358979323846;

}  // namespace

BEGIN_MESSAGE_MAP(CSpeedMeterCtrl, CCustomCtrl)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CSpeedMeterCtrl::CSpeedMeterCtrl() : CCustomCtrl("ZelSpeedMeter") {}

CSpeedMeterCtrl::~CSpeedMeterCtrl() {
  if (m_hDialBitmap) DeleteObject(m_hDialBitmap);
}

void CSpeedMeterCtrl::SetImage(UINT nID, LPCTSTR pszType) {
  if (m_hDialBitmap) DeleteObject(m_hDialBitmap);
  m_hDialBitmap = nullptr;
  m_dialImage.LoadFromResource(nID, pszType);
}

void CSpeedMeterCtrl::SetRange(double dMinimum, double dMaximum) {
  m_dMinimum = dMinimum;
  m_dMaximum = dMaximum;
}

void CSpeedMeterCtrl::SetAnimation(int nStepMs, int nAnimationMs) {
  if (nStepMs == m_nStepMs && nAnimationMs == m_nAnimationMs) return;
  m_nStepMs = nStepMs;
  m_nAnimationMs = nAnimationMs;
}

void CSpeedMeterCtrl::SetValue(double dValue) {
  if (dValue > m_dMaximum) dValue = m_dMaximum;
  if (dValue < m_dMinimum) dValue = m_dMinimum;
  if (dValue == m_dValue) return;
  // The number of steps is a whole number; none at all moves at once.
  const int nSteps = m_nStepMs > 0 ? m_nAnimationMs / m_nStepMs : 0;
  if (m_nAnimationMs == 0 || nSteps <= 0) {
    m_dValue = dValue;
  } else {
    m_dTarget = dValue;
    m_dStep = (m_dTarget - m_dValue) / nSteps;
    m_dValue += m_dStep;
    SetTimer(kAnimationTimer, UINT(m_nStepMs));
  }
  Invalidate(TRUE);
}

void CSpeedMeterCtrl::SetNeedlePivot(double dX, double dY) {
  m_dPivotX = dX;
  m_dPivotY = dY;
}

void CSpeedMeterCtrl::SetNeedleLength(double dLength, double dInnerLength) {
  m_dNeedleLength = dLength;
  m_dNeedleInnerLength = dInnerLength;
}

void CSpeedMeterCtrl::SetNeedleWidth(double dFactor) { m_dNeedleWidth = dFactor; }

void CSpeedMeterCtrl::SetTextRectFractions(double dLeft, double dTop, double dRight, double dBottom, bool bMark) {
  m_adTextFractions[0] = dLeft;
  m_adTextFractions[1] = dTop;
  m_adTextFractions[2] = dRight;
  m_adTextFractions[3] = dBottom;
  m_bMarkTextBox = bMark;
  m_rcText.SetRectEmpty();
}

void CSpeedMeterCtrl::SetTextRect(const CRect& rect, bool bMark) {
  m_rcText = rect;
  m_bMarkTextBox = bMark;
}

void CSpeedMeterCtrl::SetText(LPCTSTR pszText) {
  if (m_strText == pszText) return;
  m_strText = pszText;
  if (m_hWnd) InvalidateRect(ReadoutRect(), TRUE);
}

// The readout's box is narrow under the needle's pivot; a text wider than it
// stays centred on it and may use the dial's whole width, so it is not cut.
CRect CSpeedMeterCtrl::ReadoutRect() const {
  CRect rect = m_rcText;
  if (rect.IsRectEmpty() || m_rcDial.IsRectEmpty()) return rect;
  const int nHalf = (std::min)(rect.CenterPoint().x - m_rcDial.left, m_rcDial.right - rect.CenterPoint().x);
  if (nHalf * 2 > rect.Width()) {
    rect.left = rect.CenterPoint().x - nHalf;
    rect.right = rect.left + nHalf * 2;
  }
  return rect;
}

void CSpeedMeterCtrl::SetFont(CFont* pFont) {
  m_font.DeleteObject();
  LOGFONT lf;
  if (pFont && pFont->GetLogFont(&lf)) m_font.CreateFontIndirect(&lf);
}

void CSpeedMeterCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kAnimationTimer && IsWindowVisible()) {
    if (std::fabs(m_dStep) > std::fabs(m_dTarget - m_dValue)) {
      KillTimer(kAnimationTimer);
      m_dValue = m_dTarget;
    } else {
      m_dValue += m_dStep;
    }
    Invalidate(TRUE);
  }
  CCustomCtrl::OnTimer(nIDEvent);
}

void CSpeedMeterCtrl::GetNeedle(CPoint& ptStart, CPoint& ptTip) const {
  CRect rcClient;
  GetClientRect(&rcClient);
  const CPoint ptPivot(int(m_rcDial.Width() * m_dPivotX) + m_rcDial.left,
                       int(m_rcDial.Height() * m_dPivotY) + m_rcDial.top);
  const int nSide = rcClient.Width() >= rcClient.Height() ? rcClient.Height() : rcClient.Width();
  const int nTip = int((nSide / 2) * m_dNeedleLength);
  const int nInner = int((nSide / 2) * m_dNeedleInnerLength);
  const double dRange = m_dMaximum - m_dMinimum;
  const double dDegrees = (dRange != 0.0 ? m_dValue * 270.0 / dRange : 0.0) - 225.0;
  const double dRadians = dDegrees / (360.0 / (2.0 * kPi));
  ptTip = ptPivot + CSize(int(std::cos(dRadians) * nTip), int(std::sin(dRadians) * nTip));
  ptStart = ptPivot;
  if (nInner != 0) ptStart += CSize(int(std::cos(dRadians) * nInner), int(std::sin(dRadians) * nInner));
}

BOOL CSpeedMeterCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CSpeedMeterCtrl::OnPaint() {
  CPaintDC dc(this);
  CMemDC memDC(&dc);
  CRect rcClient;
  GetClientRect(&rcClient);
  memDC.FillSolidRect(rcClient, GetSysColor(COLOR_BTNFACE));

  if (!m_hDialBitmap) {
    // The dial is rendered once at the control's size, then released.
    m_dialImage.SetTransparentColor(GetSysColor(COLOR_BTNFACE));
    m_rcDial = rcClient;
    m_dialImage.DrawFitted(&memDC, m_rcDial, eLayoutCentreX | eLayoutCentreY | eLayoutKeepAspect | eLayoutOnly);
    m_dialImage.DrawToBitmap(&m_hDialBitmap, rcClient.left, rcClient.top, rcClient.Width(), rcClient.Height(),
                             eLayoutCentreX | eLayoutCentreY | eLayoutKeepAspect);
    m_dialImage.Release();
  }
  if (m_hDialBitmap) memDC.DrawState(CPoint(0, 0), rcClient.Size(), m_hDialBitmap, DSS_NORMAL);

  memDC.SetBkMode(TRANSPARENT);
  if (m_rcText.IsRectEmpty()) {
    m_rcText.SetRect(int(m_rcDial.Width() * m_adTextFractions[0]), int(m_rcDial.Height() * m_adTextFractions[1]),
                     int(m_rcDial.Width() * m_adTextFractions[2]), int(m_rcDial.Height() * m_adTextFractions[3]));
    m_rcText.OffsetRect(m_rcDial.TopLeft());
  }
  if (m_bMarkTextBox) memDC.FillSolidRect(m_rcText, kMarkColour);
  CFont* pOldFont = m_font.m_hObject ? memDC.SelectObject(&m_font) : nullptr;
  CRect rcText = ReadoutRect();
  memDC.DrawText(m_strText, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (pOldFont) memDC.SelectObject(pOldFont);

  CPoint ptStart, ptTip;
  GetNeedle(ptStart, ptTip);
  const int nSide = rcClient.Width() >= rcClient.Height() ? rcClient.Height() : rcClient.Width();
  CPen needle(PS_SOLID, int((nSide / 30) * m_dNeedleWidth), kNeedleColour);
  CPen* pOldPen = memDC.SelectObject(&needle);
  memDC.MoveTo(ptStart);
  memDC.LineTo(ptTip);
  memDC.SelectObject(pOldPen);
}

void CSpeedMeterCtrl::OnDestroy() {
  CCustomCtrl::OnDestroy();
  if (m_hDialBitmap) DeleteObject(m_hDialBitmap);
  m_hDialBitmap = nullptr;
}
