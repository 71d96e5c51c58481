/*
 * Shows the splash picture as a window cut to the picture's shape, writes the version over it and
 * listens for typed words that start test actions. OnInitDialog loads the picture, fits the window
 * to it and builds the version text, which OnPaint then draws. Typed characters enter through
 * PreTranslateMessage, gather in m_strTyped and are matched after each new one. One timer forgets
 * a half-typed word, another hides the checksum again.
 */
#include "app/about_dlg.h"

#include "afx/afxdd.h"
#include "app/about_keys.h"
#include "app/error_report.h"
#include "app/system_facts.h"
#include "appres.h"
#include "base/fileversion.h"
#include "base/identity.h"
#include "shell/translationset.h"
#include "skin/skin_document.h"
#include "skin/skin_draw.h"
#include "ui/faderwnd.h"
#include "ui/hyperlink.h"

namespace {

enum : UINT_PTR { kForgetTypedTimer = 1, kHideChecksumTimer = 2 };
// The longest pause between two characters, not a limit on the whole word: an unmatched character
// starts the time anew.
const UINT kForgetTypedMs = 1000;
const UINT kChecksumShownMs = 10000;
const COLORREF kMagenta = RGB(255, 0, 255);

}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

CAboutDlg::~CAboutDlg() {
  if (m_hBitmap) DeleteObject(m_hBitmap);
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ABOUT_CHECKSUM, m_editChecksum);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  // The skin's picture goes first; the one in the program's resources stands in when the skin has
  // none or hands back a null bitmap.
  if (!CSkinDocument::GetInstance().LoadImage("Splash.bmp", nullptr, &m_hBitmap) || !m_hBitmap)
    m_hBitmap = HBITMAP(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_SPLASH), IMAGE_BITMAP, 0, 0,
                                   LR_CREATEDIBSECTION));
  if (m_hBitmap) {
    BITMAP bitmap = {};
    GetObject(m_hBitmap, sizeof bitmap, &bitmap);
    // The region below is made in the picture's pixels, so the window has to have the picture's
    // size for the two to fit.
    SetWindowPos(nullptr, 0, 0, bitmap.bmWidth, bitmap.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
    // The window owns the region once it is set.
    HRGN hRegion = CreateRegionFromBitmap(m_hBitmap, kMagenta, 0);
    if (hRegion && !::SetWindowRgn(m_hWnd, hRegion, TRUE)) DeleteObject(hRegion);
  }
  CFileVersionST* pVersion = GetFileVersionST();
  m_strVersion = pVersion->GetProductVersionText() + " " + pVersion->GetSpecialBuild();
  return TRUE;
}

void CAboutDlg::OnPaint() {
  PAINTSTRUCT paint = {};
  HDC hDC = BeginPaint(m_hWnd, &paint);
  if (m_hBitmap) {
    BITMAP bitmap = {};
    GetObject(m_hBitmap, sizeof bitmap, &bitmap);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    HDC hMemDC = CreateCompatibleDC(hDC);
    HGDIOBJ hOldBitmap = SelectObject(hMemDC, m_hBitmap);
    StretchBlt(hDC, 0, 0, client.right, client.bottom, hMemDC, 0, 0, bitmap.bmWidth, bitmap.bmHeight, SRCCOPY);
    // The old bitmap goes back before the context is deleted, so that m_hBitmap is free to be
    // selected again at the next paint.
    SelectObject(hMemDC, hOldBitmap);
    DeleteDC(hMemDC);
    HGDIOBJ hOldFont = SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(hDC, TRANSPARENT);
    SetTextColor(hDC, RGB(255, 255, 255));
    TextOutA(hDC, 10, 10, m_strVersion.GetString(), m_strVersion.GetLength());
    SelectObject(hDC, hOldFont);
  }
  EndPaint(m_hWnd, &paint);
}

void CAboutDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CFaderWnd::Start(this, 1500, 255);
  EndDialog(IDOK);
  CDialog::OnLButtonDown(nFlags, point);
}

void CAboutDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kForgetTypedTimer) {
    m_strTyped.Empty();
  } else if (nIDEvent == kHideChecksumTimer) {
    m_editChecksum.ShowWindow(SW_HIDE);
    m_editChecksum.SetWindowText("");
  }
  CDialog::OnTimer(nIDEvent);
}

BOOL CAboutDlg::PreTranslateMessage(MSG* pMsg) {
  // Caught here because WM_CHAR goes to the control that has the focus, not to the dialog. The
  // message is still passed on.
  if (pMsg->message == WM_CHAR) OnTypedCharacter(char(pMsg->wParam));
  return CDialog::PreTranslateMessage(pMsg);
}

void CAboutDlg::OnTypedCharacter(char chTyped) {
  KillTimer(kForgetTypedTimer);
  m_strTyped += chTyped;
  // The whole of m_strTyped has to equal a sequence, not just its end. After a stray "x", "xcrash"
  // and the product name match nothing until a pause of a second empties the string.
  switch (MatchAboutSequence(m_strTyped, GetBrandProductName())) {
    case EAboutAction::kAccessWord:
      OpenUrlWithLanguage(GetWwwUrl() + "/team");
      m_strTyped.Empty();
      SendErrorReport(true, false, "", "FOUND !!!", "Wise-ass :-)");
      break;
    case EAboutAction::kShowChecksum: {
      CString sum;
      sum.Format("%u", unsigned(GetExecutableByteSum()));
      m_editChecksum.SetWindowText(sum);
      m_editChecksum.ShowWindow(SW_SHOW);
      m_strTyped.Empty();
      SetTimer(kHideChecksumTimer, kChecksumShownMs, nullptr);
      break;
    }
    case EAboutAction::kCrash:
      // Left to the crash handler on purpose: the way to try it.
      RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr);
      break;
    case EAboutAction::kMailTest:
      SendErrorReport(true, true, "", "MailTest", "Dit is een test om te kijken of het mailen werkt.");
      Beep(1000, 1000);
      break;
    case EAboutAction::kNone:
      SetTimer(kForgetTypedTimer, kForgetTypedMs, nullptr);
      break;
  }
}
