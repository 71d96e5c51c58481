// CCmdTarget, CCmdUI and CWnd: objects bound to windows.
//
// Binding. A CWnd is bound to its window once: CreateEx binds it while the
// window is being created (a CBT hook of the creating thread sees the new
// handle before the window gets its first message), SubclassWindow and
// SubclassDlgItem bind an existing window (a dialog's control). Binding
// enters the handle in the process-wide handle map and replaces the
// window's procedure by the class layer's, which keeps the previous one for
// default processing. On WM_NCDESTROY the window's procedure is put back,
// the binding is removed and PostNcDestroy runs (objects made with new for
// their window's lifetime delete themselves there).
//
// Routing. Every message of a bound window goes to WindowProc, which asks
// OnWndMsg (the message maps, command routing and reflection of
// afxmsgmap.h) and falls back to DefWindowProc (the previous procedure).
// PreTranslateMessage sees queued messages before they are dispatched: the
// message loop offers a message to the window it is for and then to each
// parent in turn, until one of them takes it.
//
// Wrappers. The members with the names of the Windows API (GetWindowRect,
// SetWindowPos, SendMessage, ...) call that API on m_hWnd.
#pragma once

#include <windows.h>

#include "afx/afxgdi.h"
#include "afx/afxgeom.h"
#include "afx/afxmsgmap.h"
#include "afx/afxruntime.h"
#include "afx/afxstr.h"

// A function-like macro of the Windows headers that would rename the member.
#undef GetNextWindow

class CMenu;
class CScrollBar;

// Flags of CWnd::m_nFlags.
constexpr UINT WF_MODALLOOP = 0x0001;      // RunModalLoop is running
constexpr UINT WF_CONTINUEMODAL = 0x0002;  // the modal loop goes on

// Flags of RunModalLoop.
constexpr DWORD MLF_NOIDLEMSG = 0x0001;    // no WM_ENTERIDLE to the parent
constexpr DWORD MLF_NOKICKIDLE = 0x0002;   // no WM_KICKIDLE to the window
constexpr DWORD MLF_SHOWONIDLE = 0x0004;   // show the window at the first idle time

// Sent to a dialog in its modal loop when the queue is empty; wParam
// MSGF_DIALOGBOX, lParam the idle count; a non-zero result asks for more.
constexpr UINT WM_KICKIDLE = 0x036A;

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // The root of the run-time class records of the window classes.
  static const CRuntimeClass classCCmdTarget;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // True when this object's class is pClass or derives from it.
  BOOL IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

  // Routes a command (nCode CN_COMMAND or a control code), a command-UI
  // update (CN_UPDATE_COMMAND_UI, pExtra a CCmdUI*) or a notification
  // (nCode MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY*) to this
  // object's map. With pHandlerInfo only reports whether a handler exists.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Calls the dispatcher of an entry for a command-like message.
  static BOOL DispatchCmdMsg(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY* pEntry, TAfxMessage& msg);

  friend class CWnd;
};

// The state of one user-interface item (menu item or dialog control) asked
// for by CN_UPDATE_COMMAND_UI; the handler calls Enable, SetCheck, SetText.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR pszText);
  // Routes the request to the target; with bDisableIfNoHandler an item
  // that no handler claims is disabled. TRUE when a handler took it.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;     // the menu item's menu
  CWnd* m_pOther = nullptr;     // the control, for dialog controls
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
};

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

  CWnd() = default;
  // Destroys the window when it still exists.
  ~CWnd() override;

  operator HWND() const { return m_hWnd; }  // NOLINT: as callers expect
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The bound object of the window, else a temporary wrapper; null for a
  // null handle.
  static CWnd* FromHandle(HWND hWnd);
  // The bound object of the window, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);

  // Creation. Binds this object to the new window; FALSE when creation failed.
  virtual BOOL Create(LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, int x,
                        int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID pParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID pParam = nullptr);
  virtual BOOL DestroyWindow();

  // Binding without subclassing (Attach) or with it (SubclassWindow).
  BOOL Attach(HWND hWnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Hooks for derived classes.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A message that this control sent its parent, offered back to it;
  // TRUE when the control handled it (the result in *pResult).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  // Offers the calling thread's current message to the control's object.
  static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  // Offers the message to each window from pMsg->hwnd up through its
  // parents (up to and including hWndStop) until one takes it.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  // The message the calling thread is dispatching.
  static const MSG* GetCurrentMessage();

  // Default processing of the current message.
  LRESULT Default();

  // Modal loop (dialogs, property sheets): runs until EndModalLoop.
  int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);

  // Command-UI updates of the dialog's controls by the target's map.
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

  // Window relations.
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
  CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
  CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int nID) { return int(::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID)); }
  CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
  BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
  static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  static CWnd* WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
  static CWnd* FindWindow(LPCTSTR pszClassName, LPCTSTR pszWindowName) {
    return FromHandle(::FindWindowA(pszClassName, pszWindowName));
  }
  CWnd* ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }

  // Styles and text.
  DWORD GetStyle() const { return DWORD(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return DWORD(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }
  // Changes the style bits; with nFlags, SetWindowPos with those flags
  // (plus no size, move, z-order and activation changes) applies them.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  void SetWindowText(LPCTSTR pszString) { ::SetWindowTextA(m_hWnd, pszString); }
  int GetWindowText(LPTSTR pszString, int nMaxCount) const { return ::GetWindowTextA(m_hWnd, pszString, nMaxCount); }
  void GetWindowText(CString& strString) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  CFont* GetFont() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon, reinterpret_cast<LPARAM>(hIcon)));
  }

  // Geometry.
  void GetWindowRect(LPRECT pRect) const { ::GetWindowRect(m_hWnd, pRect); }
  void GetClientRect(LPRECT pRect) const { ::GetClientRect(m_hWnd, pRect); }
  void ClientToScreen(LPPOINT pPoint) const { ::ClientToScreen(m_hWnd, pPoint); }
  void ClientToScreen(LPRECT pRect) const;
  void ScreenToClient(LPPOINT pPoint) const { ::ScreenToClient(m_hWnd, pPoint); }
  void ScreenToClient(LPRECT pRect) const;
  void MapWindowPoints(CWnd* pWndTo, LPPOINT pPoints, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pWndTo ? pWndTo->m_hWnd : nullptr, pPoints, nCount);
  }
  void MapWindowPoints(CWnd* pWndTo, LPRECT pRect) const {
    MapWindowPoints(pWndTo, reinterpret_cast<LPPOINT>(pRect), 2);
  }
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  void MoveWindow(LPCRECT pRect, BOOL bRepaint = TRUE) {
    MoveWindow(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, bRepaint);
  }
  // pWndInsertAfter may be one of the places below (&CWnd::wndTopMost...).
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }

  // State.
  int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO pInfo) { return ::GetScrollInfo(m_hWnd, nBar, pInfo); }
  // The system answers the new position, which may be 0: this always succeeds.
  BOOL SetScrollInfo(int nBar, LPSCROLLINFO pInfo, BOOL bRedraw = TRUE) {
    ::SetScrollInfo(m_hWnd, nBar, pInfo, bRedraw);
    return TRUE;
  }
  void SetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, nBar, nMin, nMax, bRedraw);
  }
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, int(nBar), bShow); }
  void ScrollWindow(int dx, int dy, LPCRECT pRect = nullptr, LPCRECT pClip = nullptr) {
    ::ScrollWindow(m_hWnd, dx, dy, pRect, pClip);
  }

  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

  // Painting.
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void InvalidateRect(LPCRECT pRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, pRect, bErase); }
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE) { ::InvalidateRgn(m_hWnd, *pRgn, bErase); }
  void ValidateRect(LPCRECT pRect) { ::ValidateRect(m_hWnd, pRect); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(LPCRECT pRectUpdate = nullptr, CRgn* pRgnUpdate = nullptr,
                    UINT nFlags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  BOOL GetUpdateRect(LPRECT pRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, pRect, bErase); }
  void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw, 0); }
  CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
  CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
  int ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->m_hDC); }

  // Messages and timers.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendNotifyMessageA(m_hWnd, message, wParam, lParam);
  }
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
  }
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC pfnTimer = nullptr) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, pfnTimer);
  }
  BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

  // Dialog items.
  void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
  UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
  void CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck) {
    ::CheckRadioButton(m_hWnd, nIDFirst, nIDLast, nIDCheck);
  }
  int GetCheckedRadioButton(int nIDFirst, int nIDLast) const;
  void SetDlgItemText(int nID, LPCTSTR pszString) { ::SetDlgItemTextA(m_hWnd, nID, pszString); }
  int GetDlgItemText(int nID, CString& strString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
  UINT GetDlgItemInt(int nID, BOOL* pTrans = nullptr, BOOL bSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, nID, pTrans, bSigned);
  }

  // Menus.
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  CMenu* GetSystemMenu(BOOL bRevert) const;
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

  HWND m_hWnd = nullptr;

 protected:
  // Default handlers: each runs Default() on the current message, except
  // where a comment says more. Derived handlers call them for the default
  // processing.
  int OnCreate(LPCREATESTRUCT) { return int(Default()); }
  void OnDestroy() { Default(); }
  // Default processing, then the window is unbound and PostNcDestroy runs.
  void OnNcDestroy();
  void OnClose() { Default(); }
  void OnPaint() { Default(); }
  void OnNcPaint() { Default(); }
  BOOL OnEraseBkgnd(CDC*) { return BOOL(Default()); }
  void OnSize(UINT, int, int) { Default(); }
  void OnMove(int, int) { Default(); }
  void OnTimer(UINT_PTR) { Default(); }
  BOOL OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnLButtonDblClk(UINT, CPoint) { Default(); }
  void OnRButtonDown(UINT, CPoint) { Default(); }
  void OnRButtonUp(UINT, CPoint) { Default(); }
  void OnRButtonDblClk(UINT, CPoint) { Default(); }
  void OnMButtonDown(UINT, CPoint) { Default(); }
  void OnMButtonUp(UINT, CPoint) { Default(); }
  void OnNcLButtonDown(UINT, CPoint) { Default(); }
  void OnNcLButtonUp(UINT, CPoint) { Default(); }
  void OnNcLButtonDblClk(UINT, CPoint) { Default(); }
  void OnNcMouseMove(UINT, CPoint) { Default(); }
  BOOL OnMouseWheel(UINT, short, CPoint) { return BOOL(Default()); }
  void OnMouseLeave() { Default(); }
  void OnCaptureChanged(CWnd*) { Default(); }
  void OnKeyDown(UINT, UINT, UINT) { Default(); }
  void OnKeyUp(UINT, UINT, UINT) { Default(); }
  void OnChar(UINT, UINT, UINT) { Default(); }
  void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnEnable(BOOL) { Default(); }
  void OnSysColorChange() { Default(); }
  void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
  LRESULT OnNcHitTest(CPoint) { return Default(); }
  void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  void OnWindowPosChanging(WINDOWPOS*) { Default(); }
  void OnWindowPosChanged(WINDOWPOS*) { Default(); }
  void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  void OnContextMenu(CWnd*, CPoint) { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  // Updates the popup's items through CN_UPDATE_COMMAND_UI, then Default().
  void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return BOOL(Default()); }
  BOOL OnQueryEndSession() { return BOOL(Default()); }
  void OnEndSession(BOOL) { Default(); }
  void OnDropFiles(HDROP) { Default(); }
  // The four below reflect the message to the control first.
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDrawItemStruct);
  void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasureItemStruct);
  void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);

  // Looks the reflected message up in this object's map.
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  // The previous window procedure, for default processing.
  WNDPROC m_pfnSuper = nullptr;
  UINT m_nFlags = 0;
  int m_nModalResult = 0;

 private:
  // The special places of SetWindowPos: a handle that is no window.
  explicit CWnd(HWND hWndPlace) : m_hWnd(hWndPlace) {}
  // Binds during creation (the CBT hook) or subclassing.
  void BindAndSubclass(HWND hWnd);
  friend LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  friend LRESULT CALLBACK AfxCbtFilterHook(int nCode, WPARAM wParam, LPARAM lParam);
  friend void AfxAttachTemp(CWnd* pWnd, HWND hWnd);
  friend void AfxDetachTemp(CWnd* pWnd);
};

void AfxAttachTemp(CWnd* pWnd, HWND hWnd);
void AfxDetachTemp(CWnd* pWnd);

// The window procedure of every bound window.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// Binds the next window the calling thread creates to the object (as
// CWnd::CreateEx does), for classes that create their windows through
// other system calls (dialogs, property sheets). Unhook returns FALSE when
// no window was created in between.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// The calling thread's main window (its CWinThread's m_pMainWnd), or null.
CWnd* AfxGetMainWnd();
