#include "ui/captiondialog.h"

#include <cstdarg>

#include "afx/afxmodule.h"
#include "shell/translationset.h"

namespace {

constexpr int kBandMargin = 10;
constexpr int kCloseSize = 16;

}  // namespace

BEGIN_MESSAGE_MAP(CCaptionDialog, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// The title is drawn in the window text colour: the band is white unless a
// caller colours it, and a title in the window colour would vanish on it.
CCaptionDialog::CCaptionDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_crCaptionText(GetSysColor(COLOR_WINDOWTEXT)) {}

BOOL CCaptionDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_captionFont.CreateFont(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Lucida Sans");
  return TRUE;
}

void CCaptionDialog::ShowCaption(int nHeight) {
  if (m_bCaptionShown) return;
  m_bCaptionShown = true;
  m_nCaptionHeight = nHeight;
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  rcWindow.bottom += nHeight;
  MoveWindow(rcWindow, TRUE);
  for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
    CRect rcChild;
    ::GetWindowRect(hChild, &rcChild);
    ScreenToClient(&rcChild);
    rcChild.OffsetRect(0, nHeight);
    ::MoveWindow(hChild, rcChild.left, rcChild.top, rcChild.Width(), rcChild.Height(), TRUE);
  }
}

void CCaptionDialog::SetCaptionBkColor(COLORREF crColor) {
  ShowCaption(kDefaultCaptionHeight);
  m_crCaption = crColor;
}

void CCaptionDialog::SetCaptionText(LPCTSTR pszFormat, ...) {
  ShowCaption(kDefaultCaptionHeight);
  va_list args;
  va_start(args, pszFormat);
  m_strCaption.FormatV(pszFormat, args);
  va_end(args);
}

HBITMAP CCaptionDialog::LoadCaptionBitmap(UINT nID) {
  m_hCaptionBitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nID));
  return m_hCaptionBitmap;
}

void CCaptionDialog::SetCaptionPicture(CGdiImage* pPicture) {
  delete m_pCaptionPicture;
  m_pCaptionPicture = pPicture;
}

CRect CCaptionDialog::PictureRect() const {
  if (!m_pCaptionPicture) return CRect();
  const int nHeight = int(m_pCaptionPicture->GetHeight());
  const int nTop = m_nCaptionHeight / 2 - nHeight / 2;
  return CRect(kBandMargin, nTop, kBandMargin + int(m_pCaptionPicture->GetWidth()), nTop + nHeight);
}

BOOL CCaptionDialog::OnEraseBkgnd(CDC* pDC) {
  if (!m_bCaptionShown) return CDialog::OnEraseBkgnd(pDC);
  CRect rcClient;
  GetClientRect(&rcClient);
  m_rcBand = rcClient;
  m_rcBand.bottom = m_nCaptionHeight;
  CRect rcBody = rcClient;
  rcBody.top = m_nCaptionHeight;
  pDC->FillSolidRect(m_rcBand, m_crCaption);
  pDC->FillSolidRect(rcBody, GetSysColor(COLOR_BTNFACE));

  int x = kBandMargin;
  if (m_hCaptionBitmap) {
    BITMAP bitmap;
    ::GetObjectA(m_hCaptionBitmap, sizeof bitmap, &bitmap);
    pDC->DrawState(CPoint(kBandMargin, m_nCaptionHeight / 2 - bitmap.bmHeight / 2),
                   CSize(bitmap.bmWidth, bitmap.bmHeight), m_hCaptionBitmap, DSS_NORMAL);
    x += bitmap.bmWidth + 3;
  } else if (m_pCaptionPicture) {
    m_pCaptionPicture->DrawAt(pDC, PictureRect().TopLeft());
    x += int(m_pCaptionPicture->GetWidth()) + 5;
  }

  CFont* pOldFont = pDC->SelectObject(&m_captionFont);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(m_crCaptionText);
  CRect rcText(0, 0, 0, 0);
  pDC->DrawText(m_strCaption, &rcText, DT_CALCRECT);
  rcText.MoveToXY(x, m_nCaptionHeight / 2 - rcText.Height() / 2);
  pDC->DrawText(m_strCaption, &rcText, DT_SINGLELINE);
  pDC->SelectObject(pOldFont);

  if (m_bCloseButton) {
    const int nTop = m_rcBand.Height() / 2 - kCloseSize / 2;
    m_rcClose.SetRect(m_rcBand.right - kBandMargin - kCloseSize, nTop, m_rcBand.right - kBandMargin, nTop + kCloseSize);
    UINT nState = DFCS_CAPTIONCLOSE;
    if (m_bCloseHot) nState |= m_bClosePressed ? (DFCS_HOT | DFCS_PUSHED) : DFCS_HOT;
    CRect rcClose = m_rcClose;
    pDC->DrawFrameControl(&rcClose, DFC_CAPTION, nState);
  }
  return TRUE;
}

void CCaptionDialog::OnPaint() { CPaintDC dc(this); }  // everything is drawn by the erase

void CCaptionDialog::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bCloseButton && m_rcClose.PtInRect(point) && !m_bClosePressed) {
    m_bClosePressed = true;
    InvalidateRect(m_rcClose);
    SetCapture();
  }
  if (m_pCaptionPicture && !m_bClosePressed && PictureRect().PtInRect(point))
    PostMessage(m_nImageClickMessage, 0, 0);
  if (!m_bClosePressed && m_rcBand.PtInRect(point)) {
    // Dragged by its band like by a title bar; the system wants the point
    // on the screen.
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(ptScreen.x, ptScreen.y));
  }
  CDialog::OnLButtonDown(nFlags, point);
}

void CCaptionDialog::OnLButtonUp(UINT nFlags, CPoint point) {
  const bool bClicked = m_bClosePressed && m_bCloseButton && m_rcClose.PtInRect(point);
  if (m_bClosePressed) {
    m_bClosePressed = false;
    InvalidateRect(m_rcClose);
    ReleaseCapture();
  }
  CDialog::OnLButtonUp(nFlags, point);
  if (bClicked) SendMessage(WM_CLOSE);
}

void CCaptionDialog::OnMouseMove(UINT nFlags, CPoint point) {
  const bool bHot = m_rcClose.PtInRect(point);
  if (bHot != m_bCloseHot) {
    m_bCloseHot = bHot;
    InvalidateRect(m_rcClose);
  }
  if (m_pCaptionPicture && !m_bCloseHot && PictureRect().PtInRect(point)) ::SetCursor(LoadCursor(nullptr, IDC_HAND));
  CDialog::OnMouseMove(nFlags, point);
}

void CCaptionDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
  if (!bShow) m_bClosePressed = m_bCloseHot = false;
  CDialog::OnShowWindow(bShow, nStatus);
}

void CCaptionDialog::OnDestroy() {
  CDialog::OnDestroy();
  delete m_pCaptionPicture;
  m_pCaptionPicture = nullptr;
  m_captionFont.DeleteObject();
}
