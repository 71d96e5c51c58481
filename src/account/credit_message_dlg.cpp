/*
 * Two small dialogs: one draws a fixed HTML message and passes mouse events to its HTML drawer,
 * the other holds a caller-ID text and remembers its window rectangle. The rectangle goes to the
 * profile as four numbers when the window is hidden or destroyed, and is read back before it is
 * shown.
 */
#include "account/credit_message_dlg.h"

#include <cstdio>

#include "shell/translationset.h"

namespace {

constexpr int kCallerIdEdit = 1469;
constexpr int kHtmlMargin = 10;
const char kPositionSection[] = "WindowPositions";
const char kCallerIdEntry[] = "CallerId";

}  // namespace

BEGIN_MESSAGE_MAP(CAccountPageDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

INT_PTR CAccountPageDlg::ShowModal(int nReason) {
  m_nReason = nReason;
  return DoModal();
}

BOOL CAccountPageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_strText = "Sorry, you do not have enough credits.<BR>Please visit your account pages to buy additional credits.";
  return TRUE;
}

void CAccountPageDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rect;
  GetClientRect(&rect);
  rect.DeflateRect(kHtmlMargin, kHtmlMargin);
  m_html.Draw(&dc, m_strText, &rect, 0);
}

BOOL CAccountPageDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // Returning TRUE ends the cursor handling; the base class would otherwise put the dialog's own
  // cursor back.
  if (m_html.OnSetCursor(this)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
  }
  return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CAccountPageDlg::OnLButtonUp(UINT, CPoint point) { m_html.OnClick(&point); }

BEGIN_MESSAGE_MAP(CCallerIdDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_EN_CHANGE(kCallerIdEdit, OnTextChange)
END_MESSAGE_MAP()

void CCallerIdDlg::ShowWindowAtSavedPlace() {
  if (m_hWnd == nullptr) return;
  const CString strPlace = m_app.GetProfileString(kPositionSection, kCallerIdEntry, "");
  int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
  // An absent or malformed entry, or one without positive width and height, leaves the window
  // where it is. "100,50,400,250" gives a 300 by 200 window at 100,50.
  if (std::sscanf(strPlace, "%d,%d,%d,%d", &nLeft, &nTop, &nRight, &nBottom) == 4 && nRight > nLeft &&
      nBottom > nTop)
    ::SetWindowPos(m_hWnd, nullptr, nLeft, nTop, nRight - nLeft, nBottom - nTop, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(SW_SHOW);
}

void CCallerIdDlg::SavePlace() {
  RECT rect;
  // Without a window there is no rectangle, and the stored place stays as it was.
  if (m_hWnd == nullptr || !::GetWindowRect(m_hWnd, &rect)) return;
  CString strPlace;
  strPlace.Format("%d,%d,%d,%d", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
  m_app.WriteProfileString(kPositionSection, kCallerIdEntry, strPlace);
}

void CCallerIdDlg::HideAndSavePlace() {
  SavePlace();
  ShowWindow(SW_HIDE);
}

void CCallerIdDlg::OnDestroy() {
  // Saved first, while the window still has its rectangle.
  SavePlace();
  CDialog::OnDestroy();
}

// The member follows each edit, so GetCallerId needs no window.
void CCallerIdDlg::OnTextChange() { GetDlgItemText(kCallerIdEdit, m_strCallerId); }
