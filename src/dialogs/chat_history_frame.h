// CChatHistoryFrame: the one top-level window that shows a chat partner's
// history file as a page, with Refresh and Delete History above it. The
// main window creates it hidden; closing it only hides it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "afx/afxhtmlview.h"
#include "afx/afxwnd.h"
#include "dialogs/chat_history_viewer.h"

struct TChatHistoryFrameServices {
  TChatHistoryViewerServices viewer;
  // The account's user name.
  std::function<CString()> fnOwnUserName;
  // Asks the question (Yes and No, No the default); true for Yes.
  std::function<bool(const CString& strQuestion)> fnConfirm;
  // The window's place under WindowPositions ("MessageHistory"), size
  // included: restored when shown, saved when hidden.
  std::function<void(CWnd* pWnd)> fnRestorePosition;
  std::function<void(CWnd* pWnd)> fnSavePosition;
};

class CChatHistoryFrame : public CWnd {
 public:
  static constexpr UINT kRefresh = 33117;
  static constexpr UINT kDeleteHistory = 33116;
  static constexpr UINT kToolbarId = 0xE800;
  static constexpr UINT kViewId = 0xE900;

  explicit CChatHistoryFrame(TChatHistoryFrameServices services);
  ~CChatHistoryFrame() override;

  // Creates the window hidden, 750 by 500, with the desktop as parent.
  BOOL CreateFrame();
  void ShowForUser(const CString& strPartner);
  void Refresh() { ShowForUser(m_strPartner); }
  bool WriteStyleSheet(bool bForce);
  void RetranslateToolbar();

  const CString& GetPartner() const { return m_strPartner; }
  // The file the view was last sent to; empty before.
  const CString& GetNavigationTarget() const { return m_strTarget; }
  bool HasView() const { return m_pView != nullptr; }

 protected:
  int OnCreate(LPCREATESTRUCT pCreate);
  void OnClose();
  void OnSize(UINT nType, int cx, int cy);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnRefresh();
  void OnDeleteHistory();
  DECLARE_MESSAGE_MAP()

 private:
  void SetButtonText(UINT nCommand, UINT nString);

  TChatHistoryFrameServices m_services;
  CChatHistoryViewerCore m_viewer;
  std::unique_ptr<CHtmlView> m_pView;
  HWND m_hToolbar = nullptr;
  CString m_strPartner;
  CString m_strTarget;
};
