/*
 * Blinks a page's picture with two timers that start each other: each step kills the timer that
 * fired, shows its picture and sets the other.
 */
#include "account/verify_arrow.h"

#include "ui/gdiimagectrl.h"

void CVerifyArrow::Begin(UINT nDelayMs, bool bBrightFirst) {
  if (m_pPage) m_pPage->SetTimer(bBrightFirst ? m_nBrightTimer : m_nDimTimer, nDelayMs, nullptr);
}

bool CVerifyArrow::OnTimer(UINT_PTR nTimer) {
  if (!m_pPage || (nTimer != m_nBrightTimer && nTimer != m_nDimTimer)) return false;
  m_pPage->KillTimer(nTimer);
  if (nTimer == m_nBrightTimer) {
    ShowBright();
    // The eighth bright step sets no timer, which ends the blink.
    if (++m_nBlinks < kMaxBlinks) m_pPage->SetTimer(m_nDimTimer, kStepMs, nullptr);
  } else {
    ShowDim();
    m_pPage->SetTimer(m_nBrightTimer, kStepMs, nullptr);
  }
  return true;
}

void CVerifyArrow::Stop() {
  if (!m_pPage || !m_pPage->m_hWnd) return;
  m_pPage->KillTimer(m_nBrightTimer);
  m_pPage->KillTimer(m_nDimTimer);
}

void CVerifyArrow::Show(UINT nPicture) {
  if (!m_pPage) return;
  // Null until the page has subclassed the control; the cast relies on the attached object being a
  // CGdiImageCtrl.
  auto* pArrow = static_cast<CGdiImageCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(m_pPage->m_hWnd, m_nArrowId)));
  if (!pArrow) return;
  pArrow->LoadFromResource(nPicture, "PNG");
  pArrow->ShowWindow(SW_SHOW);
  m_nShown = nPicture;
}

void CVerifyArrow::Hide() {
  if (m_pPage && m_pPage->m_hWnd) ::ShowWindow(::GetDlgItem(m_pPage->m_hWnd, m_nArrowId), SW_HIDE);
  m_nShown = 0;
}
