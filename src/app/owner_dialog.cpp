#include "app/owner_dialog.h"

#include "app/error_report.h"
#include "appres.h"
#include "mainwnd/main_wnd.h"
#include "shell/translationset.h"

namespace {

// The program's icon.
constexpr UINT kProgramIcon = 100;
// Hides the dialog every ten seconds, whatever showed it.
constexpr UINT_PTR kHideTimer = 1;
constexpr UINT kHideEveryMs = 10000;

// Set by the dialog's first show, which the start makes on purpose; every
// later show is unexpected and reported.
bool g_bOwnerDialogShown = false;

}  // namespace

IMPLEMENT_DYNAMIC(CMainDlg, CDialog)

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()
  ON_MESSAGE(kHideAgain, OnHideAgain)
END_MESSAGE_MAP()

CMainDlg::CMainDlg(std::unique_ptr<CPhonaroDlg> pMainWindow)
    : CDialog(IDD_OWNER_DIALOG, nullptr), m_pMainWindow(std::move(pMainWindow)) {}

CMainDlg::~CMainDlg() {
  DestroyMainWindow();
  DestroyWindow();
  if (m_hIcon) DestroyIcon(m_hIcon);
}

void CMainDlg::DestroyMainWindow() { m_pMainWindow.reset(); }

bool CMainDlg::CreateWindows() {
  // No parent: the dialog stands alone, and so does the main window it
  // makes (the class layer would otherwise give it the application's main
  // window as its owner).
  if (!Create(IDD_OWNER_DIALOG, nullptr)) return false;
  MoveWindow(0, 0, 0, 0, FALSE);
  ShowWindow(SW_SHOWNA);
  ShowWindow(SW_HIDE);
  return m_bMainWindowMade;
}

BOOL CMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  m_hIcon = static_cast<HICON>(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, 0, 0,
                                          LR_DEFAULTSIZE));
  if (m_hIcon) {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
  }
  m_bMainWindowMade = m_pMainWindow && m_pMainWindow->CreateMainWindow();
  SetTimer(kHideTimer, kHideEveryMs, nullptr);
  return TRUE;
}

void CMainDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  if (!g_bOwnerDialogShown) {
    g_bOwnerDialogShown = true;
  } else {
    SendErrorReport(true, true, "", "Hidden dialog shown", "%s", "");
  }
  PostMessage(kHideAgain, 0, 0);
}

void CMainDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kHideTimer) ShowWindow(SW_HIDE);
  CDialog::OnTimer(nIDEvent);
}

LRESULT CMainDlg::OnHideAgain(WPARAM, LPARAM) {
  ShowWindow(SW_HIDE);
  return 0;
}
