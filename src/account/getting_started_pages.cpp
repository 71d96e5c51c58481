/*
 * Runs the first and the closing page of the wizard. Each page gives its HTML drawer the page's
 * font once its window exists, and formats its text with the product name again at every paint.
 * Both paint through DrawPageText. The first page also keeps the new-or-existing choice, while the
 * closing page passes mouse events on to its drawer so that links work.
 */
#include "account/getting_started_pages.h"

#include "base/identity.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

constexpr int kNewUserRadio = 1695;
constexpr int kExistingUserRadio = 1696;
constexpr UINT kWelcomeText = 868;
constexpr UINT kFinishedText = 870;
constexpr int kTextMargin = 10;

}  // namespace

void DrawPageText(CWnd* pPage, CDC* pDC, CHtmlDraw& html, const CString& strText) {
  CRect rect;
  pPage->GetClientRect(&rect);
  // A client area of 300 by 200 leaves 280 by 180 for the text.
  rect.DeflateRect(kTextMargin, kTextMargin);
  CFont* pOldFont = pDC->SelectObject(pPage->GetFont());
  pDC->SetBkMode(TRANSPARENT);
  html.Draw(pDC, strText, &rect, 0);
  // The page's font must not stay selected when the caller's paint DC is released.
  pDC->SelectObject(pOldFont);
}

// ---- Introduction -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CGettingStartedIntroductionDlg, CChildDialog)
  ON_WM_PAINT()
  ON_BN_CLICKED(kNewUserRadio, OnNewUser)
  ON_BN_CLICKED(kExistingUserRadio, OnExistingUser)
END_MESSAGE_MAP()

BOOL CGettingStartedIntroductionDlg::OnInitDialog() {
  CChildDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_html.SetLogFont(GetFont());
  Choose(eNewUser);
  return TRUE;
}

void CGettingStartedIntroductionDlg::Choose(EChoice eChoice) {
  // The member and the radio buttons change together here, so GetChoice agrees with what is shown
  // even before the first click.
  m_eChoice = eChoice;
  CheckRadioButton(kNewUserRadio, kExistingUserRadio, eChoice == eNewUser ? kNewUserRadio : kExistingUserRadio);
}

void CGettingStartedIntroductionDlg::OnPaint() {
  CPaintDC dc(this);
  const CString strProduct = GetBrandProductName();
  DrawPageText(this, &dc, m_html, FormatResourceString(kWelcomeText, strProduct.GetString(), strProduct.GetString()));
}

// ---- Finish -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGettingStartedFinished, CChildDialog)
  ON_WM_PAINT()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CGettingStartedFinished::OnInitDialog() {
  CChildDialog::OnInitDialog();
  m_html.SetLogFont(GetFont());
  return TRUE;
}

void CGettingStartedFinished::OnPaint() {
  CPaintDC dc(this);
  const CString strProduct = GetBrandProductName();
  // p points into strProduct's own buffer, so strProduct has to live, unchanged, until the text is
  // formatted.
  const char* p = strProduct.GetString();
  DrawPageText(this, &dc, m_html, FormatResourceString(kFinishedText, p, p, GetWwwUrl().GetString(), p, p, p));
}

BOOL CGettingStartedFinished::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
  if (m_html.OnSetCursor(this)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    // TRUE ends the handling; going on to the base class could put the ordinary cursor back.
    return TRUE;
  }
  return CChildDialog::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CGettingStartedFinished::OnLButtonUp(UINT, CPoint point) { m_html.OnClick(&point); }
