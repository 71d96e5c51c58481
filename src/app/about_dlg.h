// The about box: the program's picture, shaped by its magenta outside, with
// the version written on it. A click fades it out; Enter, Esc and the close
// command leave it open. Typed sequences start test actions (about_keys.h).
#pragma once

#include <windows.h>

#include "afx/afxdlg.h"
#include "afx/afxctrls.h"

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* pParent = nullptr);
  ~CAboutDlg() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void OnTypedCharacter(char chTyped);

  HBITMAP m_hBitmap = nullptr;
  CString m_strVersion;
  CString m_strTyped;
  CEdit m_editChecksum;
};
