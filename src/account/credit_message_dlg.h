// CAccountPageDlg: tells the user that the account has not enough credit
// for a call; its text is drawn as HTML with the account-page link live.
#pragma once

#include "afx/afxdlg.h"
#include "afx/afxwinapp.h"
#include "ui/htmldraw.h"

class CAccountPageDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 1000;

  explicit CAccountPageDlg(CWnd* pParent = nullptr) : CDialog(kTemplate, pParent) {}

  // Every reason shows the same text.
  INT_PTR ShowModal(int nReason);
  const CString& GetText() const { return m_strText; }

 protected:
  BOOL OnInitDialog() override;
  void OnPaint();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strText;
  CHtmlDraw m_html;
  int m_nReason = 0;
};

// CCallerIdDlg: a small tool window holding one caller-ID text; it keeps
// its place on the screen between showings (profile section
// "WindowPositions", entry "CallerId"), and its close box only hides it.
class CCallerIdDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 879;

  explicit CCallerIdDlg(CWinApp& app, CWnd* pParent = nullptr) : CDialog(kTemplate, pParent), m_app(app) {}

  void ShowWindowAtSavedPlace();
  void HideAndSavePlace();
  bool IsShown() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }
  const CString& GetCallerId() const { return m_strCallerId; }

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose() { HideAndSavePlace(); }
  void OnDestroy();
  void OnTextChange();
  DECLARE_MESSAGE_MAP()

 private:
  void SavePlace();
  CWinApp& m_app;
  CString m_strCallerId;
};
