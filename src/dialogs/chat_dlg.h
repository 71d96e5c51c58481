// CChatDlg: the modeless top-level window in which the user chats with one
// or more other users: the running transcript, the input with Send, a
// status bar, a session lamp and the Call button. Its sessions are a
// CChatSessions; the main window lists the open chat windows and routes the
// sessions' notices to them (chat_router.h).
#pragma once

#include <windows.h>

#include <functional>

#include "afx/afxcmn.h"
#include "afx/afxdlg.h"
#include "dialogs/chat_router.h"
#include "dialogs/chat_sessions.h"
#include "dialogs/chat_transcript.h"
#include "ui/dialogresizer.h"
#include "ui/gdiimagectrl.h"
#include "ui/hyperedit.h"
#include "ui/ledctrl.h"

class CChatDlg;

// What a chat window needs of the main window and the kernel.
struct TChatWindowServices {
  IChatSessionLink* pLink = nullptr;
  CChatHistory* pHistory = nullptr;
  Zel::Calls::ICalendarClock* pClock = nullptr;
  CString strOwnUserName;
  CString strOwnDisplayName;
  // The product name followed by " Support staff".
  CString strSupportLabel;
  // Adds the window to (or removes it from) the kernel's observers of its
  // state, which then send WM_APP with the new state.
  std::function<void(HWND hWnd, bool bAdd)> fnObserveKernel;
  std::function<void(const CString& strUserName)> fnStartCall;
  // The window closed: the list forgets it (the window deletes itself).
  std::function<void(CChatDlg* pWindow)> fnClosed;
};

class CChatDlg : public CDialog, public IChatWindow, private IChatWindowView {
 public:
  // Window messages the window answers besides the dialog's own.
  static constexpr UINT kKernelState = WM_APP;  // wparam the kernel's new state
  static constexpr UINT kKernelEvent = WM_APP + 5;
  static constexpr int32_t kStateLoggedOn = 3;
  static constexpr UINT_PTR kTypingTimer = 1;
  static constexpr UINT kTypingMs = 5000;
  static constexpr int kMinWidth = 500;
  static constexpr int kMinHeight = 375;
  static constexpr int kMaxInput = 512;

  // A chat the user opens with the user, or one for an incoming session.
  CChatDlg(const TChatWindowServices& services, const CString& strUserName, bool bSupport);
  CChatDlg(const TChatWindowServices& services, int32_t nSessionId, bool bSupport);
  ~CChatDlg() override;

  // Creates the window (hidden) with the desktop as parent.
  BOOL CreateChat();

  void AddToTranscript(const CString& strUserName, const CString& strDisplayName, const CString& strText) override;
  void SetChatEnabled(bool bOn) override;
  void SetSessionLamp(bool bUp) override;

  // IChatWindow.
  bool HasSession(int32_t nSessionId) const override { return m_sessions.HasSession(nSessionId); }
  bool HasUser(const CString& strUserName) const override { return m_sessions.HasUser(strUserName); }
  bool ClearSession(int32_t nSessionId) override { return m_sessions.ClearSession(nSessionId); }
  bool OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2* pMessage) override {
    return m_sessions.OnSessionNotice(nCode, nSessionId, pMessage);
  }

  CChatSessions& Sessions() { return m_sessions; }
  CString GetTranscript() const;
  CString GetStatusText() const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;

  int OnCreate(LPCREATESTRUCT pCreate);
  void OnSize(UINT nType, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO* pInfo);
  void OnClose();
  void OnTimer(UINT_PTR nIDEvent);
  void OnSend();
  void OnCall();
  void OnInputChange();
  LRESULT OnKernelState(WPARAM wParam, LPARAM lParam);
  LRESULT OnKernelEvent(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // IChatWindowView (the rest).
  void ShowChatWindow() override;
  void ShowTyping(const CString& strDisplayName) override;
  void ShowLastReceived(int64_t nSeconds) override;
  void ClearStatus() override;
  void ShowNotDelivered(const CString& strDisplayName, int nTexts) override;
  void SetTypingTimer(bool bRun) override;

  void SetStatusText(const CString& strText);
  CString InputText() const;
  void EnableItem(int nID, bool bOn);
  // The name every line of a support chat shows.
  bool IsSupport() const { return m_sessions.IsSupport(); }

  TChatWindowServices m_services;
  CChatSessions m_sessions;
  CStatusBarCtrl m_statusBar;
  CDialogResizer m_resizer;
  // The other party's and the own display picture (their window class is
  // registered when they are constructed, before the template needs it).
  CGdiImageCtrl m_peerPicture;
  CGdiImageCtrl m_ownPicture;
  CHyperEdit m_transcript;
  CLedCtrl m_lamp;
  TTranscriptState m_transcriptState;
  // The last value given to SetChatEnabled; starts false.
  bool m_bEnabled = false;
  bool m_bClosing = false;
};
