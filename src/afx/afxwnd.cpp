#include "afx/afxwnd.h"

#include <unordered_map>
#include <vector>

#include "afx/afxmenu.h"
#include "afx/afxmodule.h"
#include "afx/afxtempmap.h"
#include "afx/afxthread.h"

namespace {

// The bound windows of the process. Lookups happen on every message, so
// readers share the lock.
class CHandleMap {
 public:
  CWnd* Find(HWND hWnd) {
    AcquireSRWLockShared(&m_lock);
    const auto it = m_windows.find(hWnd);
    CWnd* pWnd = it == m_windows.end() ? nullptr : it->second;
    ReleaseSRWLockShared(&m_lock);
    return pWnd;
  }
  bool Add(HWND hWnd, CWnd* pWnd) {
    AcquireSRWLockExclusive(&m_lock);
    const bool bAdded = m_windows.emplace(hWnd, pWnd).second;
    ReleaseSRWLockExclusive(&m_lock);
    return bAdded;
  }
  void Remove(HWND hWnd) {
    AcquireSRWLockExclusive(&m_lock);
    m_windows.erase(hWnd);
    ReleaseSRWLockExclusive(&m_lock);
  }

 private:
  SRWLOCK m_lock = SRWLOCK_INIT;
  std::unordered_map<HWND, CWnd*> m_windows;
};

// Never destroyed: windows may still be destroyed while static objects are.
CHandleMap& HandleMap() {
  static CHandleMap* s_pMap = new CHandleMap;
  return *s_pMap;
}

// The message the thread is dispatching, for Default() and reflection.
thread_local MSG t_currentMessage = {};

// Creation hook: the object to bind to the next window this thread creates.
thread_local CWnd* t_pWndInit = nullptr;
thread_local HHOOK t_hCbtHook = nullptr;
thread_local int t_nCbtHookUsers = 0;

bool IsReflectedColorMessage(UINT message) {
  return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The control a parent's message concerns, for reflection; null when the
// message comes from no control (menus, scroll bars of the window itself).
HWND ChildOfMessage(HWND hWndParent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto* pDrawItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      return pDrawItem->CtlType == ODT_MENU ? nullptr : pDrawItem->hwndItem;
    }
    case WM_MEASUREITEM: {
      const auto* pMeasureItem = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      return pMeasureItem->CtlType == ODT_MENU ? nullptr : ::GetDlgItem(hWndParent, int(pMeasureItem->CtlID));
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      return reinterpret_cast<HWND>(lParam);
    default:
      (void)wParam;
      return IsReflectedColorMessage(message) ? reinterpret_cast<HWND>(lParam) : nullptr;
  }
}

}  // namespace

LRESULT CALLBACK AfxCbtFilterHook(int nCode, WPARAM wParam, LPARAM lParam);

void AfxHookWindowCreate(CWnd* pWnd) {
  if (!t_hCbtHook) t_hCbtHook = ::SetWindowsHookExA(WH_CBT, AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
  ++t_nCbtHookUsers;
  t_pWndInit = pWnd;
}

// FALSE when the hook never saw the window (creation failed early).
BOOL AfxUnhookWindowCreate() {
  if (--t_nCbtHookUsers == 0 && t_hCbtHook) {
    ::UnhookWindowsHookEx(t_hCbtHook);
    t_hCbtHook = nullptr;
  }
  if (t_pWndInit) {
    t_pWndInit = nullptr;
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Message maps

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID) {
  for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->pfn; ++pEntry) {
      UINT nEntryMessage = pEntry->nMessage;
      if (pEntry->pnRegisteredMessage) {
        nEntryMessage = *pEntry->pnRegisteredMessage;
        if (nEntryMessage == 0) continue;  // not registered yet
      }
      if (nEntryMessage == nMessage && pEntry->nCode == nCode && nID >= pEntry->nID && nID <= pEntry->nLastID)
        return pEntry;
    }
  }
  return nullptr;
}

IMPLEMENT_RUNTIMECLASS_RECORD(CCmdTarget, nullptr)
const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return RUNTIME_CLASS(CCmdTarget); }
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP s_map = {nullptr, s_entries};
  return &s_map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::DispatchCmdMsg(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY* pEntry, TAfxMessage& msg) {
  return pEntry->pfn(pTarget, msg);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMessage = WM_COMMAND;
  UINT nEntryCode = UINT(CN_UPDATE_COMMAND_UI);
  if (nCode != CN_UPDATE_COMMAND_UI) {
    nMessage = HIWORD(nCode) ? HIWORD(nCode) : WM_COMMAND;
    nEntryCode = LOWORD(nCode);
  }
  const AFX_MSGMAP_ENTRY* pEntry = AfxFindMessageEntry(GetMessageMap(), nMessage, nEntryCode, nID);
  if (!pEntry) return FALSE;
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    return TRUE;
  }
  TAfxMessage msg;
  msg.nMessage = nMessage;
  msg.nID = nID;
  msg.pExtra = pExtra;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
    pCmdUI->m_bContinueRouting = FALSE;
    DispatchCmdMsg(this, pEntry, msg);
    return !pCmdUI->m_bContinueRouting;
  }
  return DispatchCmdMsg(this, pEntry, msg);
}

// ---------------------------------------------------------------------------
// CCmdUI

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // A control that loses its enabled state hands the focus on first.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      CWnd* pParent = m_pOther->GetParent();
      if (pParent) pParent->SendMessage(WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)) {
    m_pOther->SendMessage(BM_SETCHECK, WPARAM(nCheck));
  }
}

void CCmdUI::SetRadio(BOOL bOn) {
  if (m_pMenu && bOn)
    m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
  else
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR pszText) {
  if (m_pMenu) {
    const UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, pszText);
  } else if (m_pOther) {
    CString strOld;
    m_pOther->GetWindowText(strOld);
    if (strOld != pszText) m_pOther->SetWindowText(pszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and invalid ids
  m_bEnableChanged = FALSE;
  const BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  if (!bResult && bDisableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info = {nullptr};
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return bResult;
}

// ---------------------------------------------------------------------------
// Binding

CWnd* AfxDispatch::WndFromHandle(HWND hWnd) { return CWnd::FromHandle(hWnd); }
CDC* AfxDispatch::DCFromHandle(HDC hDC) { return CDC::FromHandle(hDC); }
CMenu* AfxDispatch::MenuFromHandle(HMENU hMenu) { return CMenu::FromHandle(hMenu); }

void AfxAttachTemp(CWnd* pWnd, HWND hWnd) { pWnd->m_hWnd = hWnd; }
void AfxDetachTemp(CWnd* pWnd) { pWnd->m_hWnd = nullptr; }

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? HandleMap().Find(hWnd) : nullptr; }

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  CWnd* pWnd = FromHandlePermanent(hWnd);
  return pWnd ? pWnd : AfxTempObject<CWnd>(hWnd);
}

CWnd::~CWnd() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    DestroyWindow();
    if (m_hWnd) {
      // The window belongs to another thread and outlives the object:
      // leave it with its own procedure and forget it.
      UnsubclassWindow();
    }
  }
}

BOOL CWnd::Attach(HWND hWnd) {
  ASSERT(m_hWnd == nullptr);
  if (!hWnd || !HandleMap().Add(hWnd, this)) return FALSE;
  m_hWnd = hWnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd) HandleMap().Remove(hWnd);
  m_hWnd = nullptr;
  return hWnd;
}

void CWnd::BindAndSubclass(HWND hWnd) {
  PreSubclassWindow();
  const auto pfnOld = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (pfnOld != &AfxWndProc) m_pfnSuper = pfnOld;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  BindAndSubclass(hWnd);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, int(nID));
  return hWndControl && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

LRESULT CALLBACK AfxCbtFilterHook(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HCBT_CREATEWND && t_pWndInit) {
    CWnd* pWnd = t_pWndInit;
    t_pWndInit = nullptr;
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    if (pWnd->Attach(hWnd)) pWnd->BindAndSubclass(hWnd);
  }
  return ::CallNextHookEx(t_hCbtHook, nCode, wParam, lParam);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID pParam) {
  CREATESTRUCT cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = pszClassName;
  cs.lpszName = pszWindowName;
  cs.style = LONG(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = pParam;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx,
                                cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  if (!AfxUnhookWindowCreate()) PostNcDestroy();  // the window never existed
  return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID pParam) {
  return CreateEx(dwExStyle, pszClassName, pszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(UINT_PTR(nID)), pParam);
}

BOOL CWnd::Create(LPCTSTR pszClassName, LPCTSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
  return CreateEx(0, pszClassName, pszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::OnNcDestroy() {
  CWinThread* pThread = AfxGetThread();
  if (pThread && pThread->m_pMainWnd == this) {
    // A thread's main window ends the thread's message loop.
    ::PostQuitMessage(0);
    pThread->m_pMainWnd = nullptr;
  }
  Default();
  const auto pfnCurrent = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC));
  if (m_pfnSuper && pfnCurrent == &AfxWndProc)
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  Detach();
  PostNcDestroy();
}

// ---------------------------------------------------------------------------
// Routing

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  const MSG saved = t_currentMessage;
  t_currentMessage.hwnd = hWnd;
  t_currentMessage.message = nMsg;
  t_currentMessage.wParam = wParam;
  t_currentMessage.lParam = lParam;
  const LRESULT lResult = pWnd->WindowProc(nMsg, wParam, lParam);
  t_currentMessage = saved;
  return lResult;
}

const MSG* CWnd::GetCurrentMessage() { return &t_currentMessage; }

LRESULT CWnd::Default() {
  return DefWindowProc(t_currentMessage.message, t_currentMessage.wParam, t_currentMessage.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    LRESULT lResult = 0;
    if (!OnNotify(wParam, lParam, &lResult)) return FALSE;
    *pResult = lResult;
    return TRUE;
  }

  if (const AFX_MSGMAP_ENTRY* pEntry = AfxFindMessageEntry(GetMessageMap(), message, 0, 0)) {
    TAfxMessage msg;
    msg.nMessage = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    if (pEntry->pfn(this, msg)) {
      *pResult = msg.lResult;
      return TRUE;
    }
  }

  // What the class layer does when the map has no handler.
  switch (message) {
    case WM_NCDESTROY:
      OnNcDestroy();
      *pResult = 0;
      return TRUE;
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
      *pResult = 0;
      return TRUE;
    default:
      if (HWND hWndChild = ChildOfMessage(m_hWnd, message, wParam, lParam)) return ReflectLastMsg(hWndChild, pResult);
      return FALSE;
  }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  HWND hWndControl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (!hWndControl) {
    nCode = CN_COMMAND;  // a menu or an accelerator
  } else {
    if (ReflectLastMsg(hWndControl)) return TRUE;
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
  if (pNMHDR->hwndFrom && ReflectLastMsg(pNMHDR->hwndFrom, pResult)) return TRUE;
  AFX_NOTIFY notify = {pResult, pNMHDR};
  return OnCmdMsg(UINT(pNMHDR->idFrom), int(MAKELONG(WORD(pNMHDR->code), WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (!pWnd) return FALSE;
  LRESULT lResult = 0;
  const MSG message = t_currentMessage;
  if (!pWnd->OnChildNotify(message.message, message.wParam, message.lParam, &lResult)) return FALSE;
  if (pResult) *pResult = lResult;
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  UINT nCode = 0;
  AFX_NOTIFY notify = {pResult, nullptr};
  TAfxMessage msg;
  msg.nMessage = WM_REFLECT_BASE + message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  if (message == WM_COMMAND) {
    nCode = HIWORD(wParam);
  } else if (message == WM_NOTIFY) {
    notify.pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    nCode = WORD(notify.pNMHDR->code);
    msg.nID = UINT(notify.pNMHDR->idFrom);
    msg.pExtra = &notify;
    *pResult = 0;
  }
  const AFX_MSGMAP_ENTRY* pEntry = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + message, nCode, 0);
  if (!pEntry || !pEntry->pfn(this, msg)) return FALSE;
  if (message != WM_NOTIFY) *pResult = msg.lResult;
  return TRUE;
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT lResult = 0;
  if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &lResult)) return reinterpret_cast<HBRUSH>(lResult);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT pDrawItemStruct) {
  if (pDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(pDrawItemStruct->hwndItem)) return;
  Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasureItemStruct) {
  if (pMeasureItemStruct->CtlType != ODT_MENU) {
    HWND hWndChild = ::GetDlgItem(m_hWnd, nIDCtl);
    if (hWndChild && ReflectLastMsg(hWndChild)) return;
  }
  Default();
}

void CWnd::OnHScroll(UINT, UINT, CWnd* pScrollBar) {
  if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CWnd* pScrollBar) {
  if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

void CWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
  if (!bSysMenu && pPopupMenu) {
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = UINT(pPopupMenu->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
      state.m_nID = pPopupMenu->GetMenuItemID(int(state.m_nIndex));
      if (state.m_nID == 0 || state.m_nID == UINT(-1)) continue;  // separators and submenus
      state.DoUpdate(this, FALSE);
    }
  }
  Default();
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Modal loop

BOOL CWnd::ContinueModal() { return m_hWnd && (m_nFlags & WF_CONTINUEMODAL); }

void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
  }
}

int CWnd::RunModalLoop(DWORD dwFlags) {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  MSG msg;
  for (;;) {
    while (bIdle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (bShowIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        bShowIdle = FALSE;
      }
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent && lIdleCount == 0)
        ::SendMessageA(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, LPARAM(lIdleCount++)))
        bIdle = FALSE;
    }
    do {
      if (!AfxPumpMessage(&msg)) {
        ::PostQuitMessage(int(msg.wParam));  // leaves the outer loops too
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return -1;
      }
      if (bShowIdle && m_hWnd) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        bShowIdle = FALSE;
      }
      if (!ContinueModal()) {
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return m_nModalResult;
      }
      bIdle = TRUE;
      lIdleCount = 0;
    } while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

// ---------------------------------------------------------------------------
// Command-UI of dialog controls

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
  CCmdUI state;
  for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
    state.m_nID = UINT(::GetDlgCtrlID(hWndChild));
    state.m_pOther = FromHandle(hWndChild);
    // Only push buttons are disabled for lack of a handler: check boxes
    // and radio buttons act on their own.
    BOOL bDisable = bDisableIfNoHandler;
    if (bDisable) {
      const LRESULT nCode = ::SendMessageA(hWndChild, WM_GETDLGCODE, 0, 0);
      const UINT nStyle = UINT(::GetWindowLongPtrA(hWndChild, GWL_STYLE)) & 0x0F;
      bDisable = (nCode & DLGC_BUTTON) && (nStyle == BS_PUSHBUTTON || nStyle == BS_DEFPUSHBUTTON);
    }
    state.DoUpdate(pTarget, bDisable);
  }
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
    ::SendMessageA(hWndChild, message, wParam, lParam);
    if (bDeep && ::GetTopWindow(hWndChild)) FromHandle(hWndChild)->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

// ---------------------------------------------------------------------------
// Wrappers that do more than one call

CWnd* CWnd::GetTopLevelParent() const {
  HWND hWnd = m_hWnd;
  while (hWnd && (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  return FromHandle(hWnd);
}

namespace {

BOOL ModifyStyleOf(HWND hWnd, int nStyleOffset, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  const DWORD dwStyle = DWORD(::GetWindowLongPtrA(hWnd, nStyleOffset));
  const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
  if (dwStyle == dwNewStyle) return FALSE;
  ::SetWindowLongPtrA(hWnd, nStyleOffset, LONG_PTR(LONG(dwNewStyle)));
  if (nFlags)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleOf(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleOf(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::GetWindowText(CString& strString) const {
  const int nLength = ::GetWindowTextLengthA(m_hWnd);
  std::vector<char> buffer(size_t(nLength) + 1, 0);
  const int nRead = ::GetWindowTextA(m_hWnd, buffer.data(), nLength + 1);
  strString = CString(buffer.data(), nRead);
}

int CWnd::GetDlgItemText(int nID, CString& strString) const {
  strString.Empty();
  HWND hWndItem = ::GetDlgItem(m_hWnd, nID);
  if (!hWndItem) return 0;
  FromHandle(hWndItem)->GetWindowText(strString);
  return strString.GetLength();
}

int CWnd::GetCheckedRadioButton(int nIDFirst, int nIDLast) const {
  for (int nID = nIDFirst; nID <= nIDLast; ++nID)
    if (::IsDlgButtonChecked(m_hWnd, nID)) return nID;
  return 0;
}

CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->GetSafeHandle() : nullptr), bRedraw);
}

void CWnd::ClientToScreen(LPRECT pRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(pRect));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(pRect) + 1);
}

void CWnd::ScreenToClient(LPRECT pRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(pRect));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(pRect) + 1);
}

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd
                                    : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  CRect rcArea;
  MONITORINFO monitor = {sizeof monitor};
  ::GetMonitorInfoA(::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
  const CRect rcWork(monitor.rcWork);
  CRect rcCenter = rcWork;
  if (hWndCenter && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter)) ::GetWindowRect(hWndCenter, &rcCenter);
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  int x = rcCenter.CenterPoint().x - rcWindow.Width() / 2;
  int y = rcCenter.CenterPoint().y - rcWindow.Height() / 2;
  // Stay on the work area.
  if (x + rcWindow.Width() > rcWork.right) x = rcWork.right - rcWindow.Width();
  if (x < rcWork.left) x = rcWork.left;
  if (y + rcWindow.Height() > rcWork.bottom) y = rcWork.bottom - rcWindow.Height();
  if (y < rcWork.top) y = rcWork.top;
  if (GetStyle() & WS_CHILD) {
    POINT point = {x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &point);
    x = point.x;
    y = point.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::RedrawWindow(LPCRECT pRectUpdate, CRgn* pRgnUpdate, UINT nFlags) {
  return ::RedrawWindow(m_hWnd, pRectUpdate, pRgnUpdate ? HRGN(*pRgnUpdate) : nullptr, nFlags);
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

CWnd* AfxGetMainWnd() {
  CWinThread* pThread = AfxGetThread();
  return pThread ? pThread->GetMainWnd() : nullptr;
}
