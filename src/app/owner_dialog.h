// The hidden owner dialog: a caption-only dialog that is never left on
// screen. It owns the main window object and makes the main window's
// window when its own is made. The main window is made without an owner,
// so it keeps its own taskbar button and stays the window that parentless
// modal dialogs disable. Should the hidden dialog be shown again after its
// first show, it reports that and hides once more; a timer hides it every
// ten seconds as well. Enter, Esc and Close never end it.
//
// Its own messages (posted to itself on its thread):
//   kHideAgain  wParam 0, lParam 0: hides the dialog after a show has
//               completed (a hide while the show is still being
//               announced would be undone by the show).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <memory>

#include "afx/afxdlg.h"

class CPhonaroDlg;

class CMainDlg : public CDialog {
  DECLARE_DYNAMIC(CMainDlg)

 public:
  enum : UINT { kHideAgain = WM_APP + 1 };

  explicit CMainDlg(std::unique_ptr<CPhonaroDlg> pMainWindow);
  ~CMainDlg() override;
  CMainDlg(const CMainDlg&) = delete;
  CMainDlg& operator=(const CMainDlg&) = delete;

  // Makes the hidden dialog, which makes the main window; then moves it to
  // an empty rectangle, shows it without activating it and hides it. False
  // when the main window could not be made.
  bool CreateWindows();
  CPhonaroDlg* MainWindow() const { return m_pMainWindow.get(); }
  // The main window goes first: it ends before the dialog that owns it.
  void DestroyMainWindow();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnHideAgain(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CPhonaroDlg> m_pMainWindow;
  HICON m_hIcon = nullptr;
  bool m_bMainWindowMade = false;
};
