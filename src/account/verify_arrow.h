// The verification wizard's arrow beside the field the user types into:
// dim and bright by turns, to draw the eye to the field. One timer shows
// the bright arrow and counts a blink, the other the dim one; after the
// last blink the arrow stays bright.
#pragma once

#include "afx/afxwnd.h"

class CVerifyArrow {
 public:
  static constexpr UINT kDimPicture = 1083;
  static constexpr UINT kBrightPicture = 1086;
  static constexpr int kMaxBlinks = 8;
  static constexpr UINT kStepMs = 400;

  // The arrow is the page's picture control nArrowId (a CGdiImageCtrl).
  CVerifyArrow(int nArrowId, UINT_PTR nBrightTimer, UINT_PTR nDimTimer)
      : m_nArrowId(nArrowId), m_nBrightTimer(nBrightTimer), m_nDimTimer(nDimTimer) {}
  void Attach(CWnd* pPage) { m_pPage = pPage; }

  // The first step after the delay: bright (and counted) or dim.
  void Begin(UINT nDelayMs, bool bBrightFirst);
  // True when the timer was one of the blink's.
  bool OnTimer(UINT_PTR nTimer);
  void Stop();
  void ShowBright() { Show(kBrightPicture); }
  void ShowDim() { Show(kDimPicture); }
  void Hide();
  int Blinks() const { return m_nBlinks; }
  // The picture shown, 0 while the arrow is hidden.
  UINT Shown() const { return m_nShown; }
  void ResetBlinks() { m_nBlinks = 0; }

 private:
  void Show(UINT nPicture);

  CWnd* m_pPage = nullptr;
  int m_nArrowId;
  UINT_PTR m_nBrightTimer;
  UINT_PTR m_nDimTimer;
  int m_nBlinks = 0;
  UINT m_nShown = 0;
};
