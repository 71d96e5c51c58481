// The getting-started wizard's own pages: the introduction, where the user
// says whether he has an account, and the closing page with its links.
// Both draw their HTML text over the page.
#pragma once

#include "ui/childdialog.h"
#include "ui/htmldraw.h"

class CGettingStartedIntroductionDlg : public CChildDialog {
 public:
  static constexpr UINT kTemplate = 1066;
  enum EChoice { eNewUser = 0, eExistingUser = 1 };

  CGettingStartedIntroductionDlg() : CChildDialog(kTemplate) {}
  EChoice GetChoice() const { return m_eChoice; }

 protected:
  BOOL OnInitDialog() override;
  void OnNewUser() { Choose(eNewUser); }
  void OnExistingUser() { Choose(eExistingUser); }
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void Choose(EChoice eChoice);
  EChoice m_eChoice = eNewUser;
  CHtmlDraw m_html;
};

class CGettingStartedFinished : public CChildDialog {
 public:
  static constexpr UINT kTemplate = 1068;
  CGettingStartedFinished() : CChildDialog(kTemplate) {}

 protected:
  BOOL OnInitDialog() override;
  void OnPaint();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CHtmlDraw m_html;
};

// The page's HTML text drawn 10 pixels inside its client area in the
// page's font.
void DrawPageText(CWnd* pPage, CDC* pDC, CHtmlDraw& html, const CString& strText);
