// CSkinBrowser: the banner page with its retries.
#include "skin/skin_browser.h"

#include "afx/afxmsgmap.h"
#include "shell/applog.h"
#include "base/identity.h"

BEGIN_MESSAGE_MAP(CSkinBrowser, CHtmlView)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CSkinBrowser* CSkinBrowser::CreateInDialog(CWnd* pDialog) {
  auto* pBrowser = new CSkinBrowser;
  if (!pBrowser->Create(pDialog, CRect(0, 0, 0, 0), kControlId)) {
    // The error report of the application shell is not part of the program
    // yet: the failure goes to the application log.
    LogLine("Browser error: The browser object could not be created");
    delete pBrowser;
    return nullptr;
  }
  pBrowser->SetSilent(TRUE);
  ::ShowScrollBar(pBrowser->GetSafeHwnd(), SB_BOTH, FALSE);
  return pBrowser;
}

void CSkinBrowser::PlaceForSkin() {
  SetSilent(TRUE);
  ShowWindow(SW_HIDE);
  NavigateBanner(GetClientUrl() + kBannerPath);
}

void CSkinBrowser::NavigateBanner(const CString& strUrl) {
  LogLine("Banner: %s", strUrl.GetString());
  KillTimer(kRetryTimer);
  m_strAddress = strUrl;
  SetSilent(TRUE);
  Navigate2(strUrl.GetString(), navNoHistory);
}

void CSkinBrowser::OnNavigateError(LPCTSTR pszUrl, LPCTSTR pszFrame, DWORD dwError, BOOL* pbCancel) {
  m_bError = true;
  CHtmlView::OnNavigateError(pszUrl, pszFrame, dwError, pbCancel);
}

void CSkinBrowser::OnNavigateComplete2(LPCTSTR) {
  if (m_bError) {
    ShowWindow(SW_HIDE);
    SetTimer(kRetryTimer, kRetryMs);
    m_bError = false;
    return;
  }
  ShowWindow(SW_SHOW);
  RelayoutPage();
}

void CSkinBrowser::RelayoutPage() {
  SetVisible(FALSE);
  const long nTop = GetTop();
  SetTop(nTop + 1);
  SetTop(nTop);
  SetVisible(TRUE);
}

void CSkinBrowser::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kRetryTimer) {
    KillTimer(kRetryTimer);
    Navigate2(m_strAddress.GetString(), navNoHistory);
  }
  CHtmlView::OnTimer(nIDEvent);
}
