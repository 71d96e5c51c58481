// CSkinBrowser: the banner strip of a skinned window, a page of the
// operator's web site in an HTML view. Every address it is sent to is
// logged; a page that failed to load keeps the view hidden and is tried
// again every 30 seconds; a shown page is laid out again.
#pragma once

#include "afx/afxhtmlview.h"

class CSkinDialog;

class CSkinBrowser : public CHtmlView {
 public:
  static constexpr UINT kControlId = 0xE900;  // the first pane
  static constexpr UINT_PTR kRetryTimer = 1;
  static constexpr UINT kRetryMs = 30000;
  static constexpr const char* kBannerPath = "/banner/banner.aspx?username=&language=&curcy=&balance=&condition=";

  // Makes the view in the dialog (silent, no scroll bars); null, with the
  // failure reported, when the browser cannot be made.
  static CSkinBrowser* CreateInDialog(CWnd* pDialog);

  void NavigateBanner(const CString& strUrl);
  void RelayoutPage();
  // What applying the skin does once the view is placed: silent, hidden,
  // sent to the banner page with empty query values.
  void PlaceForSkin();

  const CString& GetAddress() const { return m_strAddress; }
  bool HasError() const { return m_bError; }

  void OnNavigateComplete2(LPCTSTR pszUrl) override;
  void OnNavigateError(LPCTSTR pszUrl, LPCTSTR pszFrame, DWORD dwError, BOOL* pbCancel) override;

 protected:
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strAddress;
  bool m_bError = false;
};
