// CHtmlView: a child window hosting the WebBrowser control in place, with
// the calls a banner needs (navigate, silent mode, visibility, top position)
// and the two navigation events as virtual functions.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include "afx/afxwnd.h"

class CHtmlViewSite;

class CHtmlView : public CWnd {
 public:
  CHtmlView();
  ~CHtmlView() override;

  // Creates the window and the browser in it; FALSE (and no window) when
  // either cannot be made.
  BOOL Create(CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  IWebBrowser2* GetBrowser() const { return m_pBrowser; }

  void Navigate2(LPCTSTR pszUrl, DWORD dwFlags = 0);
  void SetSilent(BOOL bSilent);
  void SetVisible(BOOL bVisible);
  long GetTop() const;
  void SetTop(long nTop);

  // Navigation events of the browser.
  virtual void OnNavigateComplete2(LPCTSTR pszUrl);
  virtual void OnNavigateError(LPCTSTR pszUrl, LPCTSTR pszFrame, DWORD dwError, BOOL* pbCancel);

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  friend class CHtmlViewSite;
  void CloseBrowser();

  CHtmlViewSite* m_pSite = nullptr;
  IOleObject* m_pObject = nullptr;
  IWebBrowser2* m_pBrowser = nullptr;
  IConnectionPoint* m_pEvents = nullptr;
  DWORD m_dwCookie = 0;
};
