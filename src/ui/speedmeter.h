// CSpeedMeterCtrl: a round dial with a needle that moves smoothly to a new
// value, and a value text in a box of the dial. Window class
// "ZelSpeedMeter". The needle sweeps 270 degrees clockwise on the screen:
// down-left at the minimum, straight up half-way, down-right at the
// maximum.
#pragma once

#include "ui/controlbase.h"
#include "ui/gdiimage.h"

class CSpeedMeterCtrl : public CCustomCtrl {
 public:
  CSpeedMeterCtrl();
  ~CSpeedMeterCtrl() override;

  // The dial picture; the next paint renders it at the control's size.
  void SetImage(UINT nID, LPCTSTR pszType);
  void SetRange(double dMinimum, double dMaximum);
  // Moves take nAnimationMs in steps of nStepMs (0 moves at once).
  void SetAnimation(int nStepMs, int nAnimationMs);
  // Clamped to the range; moves the needle there.
  void SetValue(double dValue);
  double GetValue() const { return m_dValue; }
  void SetNeedlePivot(double dX, double dY);
  void SetNeedleLength(double dLength, double dInnerLength);
  void SetNeedleWidth(double dFactor);
  // The value text's box as fractions of the dial; bMark fills it with
  // magenta (a layout aid).
  void SetTextRectFractions(double dLeft, double dTop, double dRight, double dBottom, bool bMark);
  void SetTextRect(const CRect& rect, bool bMark);
  void SetText(LPCTSTR pszText);
  void SetFont(CFont* pFont);

  // The needle's end points for the value, in client coordinates (for
  // drawing and for tests).
  void GetNeedle(CPoint& ptStart, CPoint& ptTip) const;

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRect ReadoutRect() const;

  CFont m_font;
  HBITMAP m_hDialBitmap = nullptr;
  CGdiImage m_dialImage;
  CRect m_rcDial;
  double m_adTextFractions[4] = {0.0, 0.0, 0.0, 0.0};
  int m_nStepMs = 20;
  int m_nAnimationMs = 100;
  double m_dMinimum = 0.0;
  double m_dMaximum = 100.0;
  double m_dValue = 0.0;
  double m_dPivotX = 0.5;
  double m_dPivotY = 0.5;
  double m_dNeedleLength = 0.8;
  double m_dNeedleInnerLength = 0.0;
  double m_dNeedleWidth = 1.0;
  double m_dTarget = 0.0;
  double m_dStep = 0.0;
  bool m_bMarkTextBox = false;
  CRect m_rcText;
  CString m_strText;
};
