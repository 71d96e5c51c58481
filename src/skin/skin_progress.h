// The skin's level meter (window class "ZelSkinProgressCtrl") and the
// multi-colour gradient it is drawn with. From the start edge up to the
// gradient start the bar is solid in the first colour; from there up to the
// level it shows the gradient laid over the whole stretch to the far edge,
// so a higher level uncovers more of it; past the level the background
// shows. A level rises at once and falls in ten steps of 10 ms.
#pragma once

#include "afx/afxgdi.h"
#include "ui/controlbase.h"

// Fills the rectangle with a chain of linear gradients through the colours
// (vertical: top to bottom; reverse: last colour first), inside the clip
// rectangle when one is given; the DC is left without a clip region.
void FillMultiGradient(CDC* pDC, const CRect* pRect, const CRect* pClip, const COLORREF* pColors, int nCount,
                       bool bVertical, bool bReverse);

class CSkinProgressCtrl : public CCustomCtrl {
 public:
  static constexpr UINT_PTR kFallTimer = 2;
  static constexpr UINT kFallStepMs = 10;
  static constexpr int kFallSteps = 10;

  CSkinProgressCtrl();
  ~CSkinProgressCtrl() override = default;

  void SetRange(double dLower, double dUpper, double dGradientStart);
  void SetPos(double dValue);
  void SetBkColor(COLORREF crColor);
  // 1 left to right, 2 right to left, 3 top to bottom, 4 bottom to top;
  // anything else draws left to right.
  void SetOrientation(int nOrientation);
  void SetColors();
  void SetColors(COLORREF c1);
  void SetColors(COLORREF c1, COLORREF c2);
  void SetColors(COLORREF c1, COLORREF c2, COLORREF c3);
  void UpdateScale();

  double GetLevel() const { return m_dLevel; }
  int GetColorCount() const { return m_nColors; }
  COLORREF GetColor(int i) const { return m_acrColors[i]; }
  COLORREF GetBkColor() const { return m_crBackground; }
  int GetOrientation() const { return m_nOrientation; }

 protected:
  void OnPaint();
  void OnTimer(UINT_PTR nIDEvent);
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  CRect m_rcClient;
  double m_dLower = 0.0;
  double m_dUpper = 100.0;
  double m_dGradientStart = 60.0;
  double m_dLevel = 0.0;  // pixels from the start edge
  double m_dScale = 0.0;  // pixels per value unit
  double m_dFallStep = 0.0;
  int m_nFallTicks = 0;
  COLORREF m_crBackground;
  int m_nColors = 3;
  COLORREF m_acrColors[3] = {RGB(0, 255, 0), RGB(255, 165, 0), RGB(255, 0, 0)};
  int m_nOrientation = 1;
};
