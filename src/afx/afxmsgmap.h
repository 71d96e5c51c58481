// Message maps: the table by which a class routes window messages, commands
// and notifications to its member handlers.
//
//   class CMyCtrl : public CWnd {
//    protected:
//     void OnPaint();
//     void OnLButtonUp(UINT nFlags, CPoint point);
//     DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyCtrl, CWnd)
//     ON_WM_PAINT()
//     ON_WM_LBUTTONUP()
//   END_MESSAGE_MAP()
//
// Each entry holds a small dispatcher generated from the handler's member
// pointer, so a handler of the wrong signature does not compile. A class's
// entries are searched in order, then its base class's map; the first
// match handles the message. Messages nobody handles go to the window's
// previous procedure (CWnd::DefWindowProc). A handler asks for that
// default processing of the current message with Default(), or by calling
// the base class's handler (CWnd::OnLButtonUp and the like).
//
// Reflection: WM_COMMAND, WM_NOTIFY, the WM_CTLCOLOR messages, WM_DRAWITEM,
// WM_MEASUREITEM and the scroll messages that a control sends its parent are
// first offered back to the control's own object, whose map lists them with
// the _REFLECT macros. A parent's own handler for a WM_CTLCOLOR, draw or
// measure message takes precedence; the base handlers (CWnd::OnCtlColor...)
// reflect. Command and notification reflection comes before the parent's
// command handlers.
#pragma once

#include <windows.h>

#include "afx/afxgeom.h"

class CCmdTarget;
class CCmdUI;
class CDC;
class CMenu;
class CWnd;

// Reflected messages are looked up as this base plus the message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// Command codes of OnCmdMsg that are not control notifications.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// The message being dispatched, as a dispatcher sees it.
struct TAfxMessage {
  UINT nMessage = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT nID = 0;             // command or control id (commands, notifications)
  void* pExtra = nullptr;   // CCmdUI* for CN_UPDATE_COMMAND_UI, AFX_NOTIFY* for WM_NOTIFY
  LRESULT lResult = 0;      // what the window procedure returns when handled
};

// A dispatcher: calls the handler and returns TRUE when the message counts
// as handled (the _EX handlers and reflected colour handlers may decline).
typedef BOOL (*AFX_PMSG)(CCmdTarget* pTarget, TAfxMessage& msg);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;                    // the message; WM_REFLECT_BASE + message when reflected
  UINT nCode;                       // notification code of WM_COMMAND and WM_NOTIFY entries
  UINT nID;                         // first command or control id
  UINT nLastID;                     // last id of the range
  const UINT* pnRegisteredMessage;  // ON_REGISTERED_MESSAGE: where the message number is kept
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// WM_NOTIFY as OnCmdMsg passes it to handlers.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// Asked for by OnCmdMsg callers that only want to know whether a handler
// exists (CCmdUI::DoUpdate with bDisableIfNoHandler).
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// The first entry of the maps for the message, code and id, or null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID);

#define DECLARE_MESSAGE_MAP()                           \
 protected:                                             \
  static const AFX_MSGMAP* GetThisMessageMap();         \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                  \
    typedef theClass ThisClass;                                                      \
    typedef baseClass TheBaseClass;                                                  \
    static const AFX_MSGMAP_ENTRY s_entries[] = {
#define END_MESSAGE_MAP()                                                            \
  {0, 0, 0, 0, nullptr, nullptr}                                                     \
  }                                                                                  \
  ;                                                                                  \
  static const AFX_MSGMAP s_map = {&TheBaseClass::GetThisMessageMap, s_entries};     \
  return &s_map;                                                                     \
  }

// Template forms for class templates and classes whose base is a template.
#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass)                  \
  template <typename type_name>                                                     \
  const AFX_MSGMAP* theClass<type_name>::GetMessageMap() const {                    \
    return GetThisMessageMap();                                                     \
  }                                                                                 \
  template <typename type_name>                                                     \
  const AFX_MSGMAP* theClass<type_name>::GetThisMessageMap() {                      \
    typedef theClass<type_name> ThisClass;                                          \
    typedef baseClass TheBaseClass;                                                 \
    static const AFX_MSGMAP_ENTRY s_entries[] = {

// ---------------------------------------------------------------------------
// Dispatchers. AfxThis gives the handler's own class from the member pointer.

namespace AfxDispatch {

template <class T>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  typedef C type;
};

template <auto pfn>
auto* AfxThis(CCmdTarget* pTarget) {
  return static_cast<typename MemberOf<decltype(pfn)>::type*>(pTarget);
}

CWnd* WndFromHandle(HWND hWnd);
CDC* DCFromHandle(HDC hDC);
CMenu* MenuFromHandle(HMENU hMenu);
inline CPoint PointFrom(LPARAM lParam) { return CPoint(lParam); }

template <auto pfn>
BOOL Void(CCmdTarget* p, TAfxMessage&) {
  (AfxThis<pfn>(p)->*pfn)();
  return TRUE;
}
template <auto pfn>
BOOL BoolEx(CCmdTarget* p, TAfxMessage&) {
  return (AfxThis<pfn>(p)->*pfn)();
}
template <auto pfn>
BOOL ResultOfBool(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)();
  return TRUE;
}
template <auto pfn>
BOOL Message(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)(m.wParam, m.lParam);
  return TRUE;
}
template <auto pfn>
BOOL Create(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)(reinterpret_cast<LPCREATESTRUCT>(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL EraseBkgnd(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)(DCFromHandle(reinterpret_cast<HDC>(m.wParam)));
  return TRUE;
}
template <auto pfn>
BOOL Size(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(UINT(m.wParam), short(LOWORD(m.lParam)), short(HIWORD(m.lParam)));
  return TRUE;
}
template <auto pfn>
BOOL Move(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(short(LOWORD(m.lParam)), short(HIWORD(m.lParam)));
  return TRUE;
}
template <auto pfn>
BOOL Timer(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(UINT_PTR(m.wParam));
  return TRUE;
}
template <auto pfn>
BOOL SetCursor(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)(WndFromHandle(reinterpret_cast<HWND>(m.wParam)), LOWORD(m.lParam),
                                      HIWORD(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL Mouse(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(UINT(m.wParam), PointFrom(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL MouseWheel(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)(LOWORD(m.wParam), short(HIWORD(m.wParam)), PointFrom(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL Key(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(UINT(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL Focus(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(WndFromHandle(reinterpret_cast<HWND>(m.wParam)));
  return TRUE;
}
template <auto pfn>
BOOL CaptureChanged(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(WndFromHandle(reinterpret_cast<HWND>(m.lParam)));
  return TRUE;
}
template <auto pfn>
BOOL CtlColor(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = reinterpret_cast<LRESULT>((AfxThis<pfn>(p)->*pfn)(DCFromHandle(reinterpret_cast<HDC>(m.wParam)),
                                                                  WndFromHandle(reinterpret_cast<HWND>(m.lParam)),
                                                                  m.nMessage - WM_CTLCOLORMSGBOX));
  return TRUE;
}
// A reflected colour handler that returns no brush leaves the message to
// the parent.
template <auto pfn>
BOOL CtlColorReflect(CCmdTarget* p, TAfxMessage& m) {
  HBRUSH hBrush = (AfxThis<pfn>(p)->*pfn)(DCFromHandle(reinterpret_cast<HDC>(m.wParam)),
                                           m.nMessage - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX);
  m.lResult = reinterpret_cast<LRESULT>(hBrush);
  return hBrush != nullptr;
}
template <auto pfn>
BOOL DrawItem(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(int(m.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(m.lParam));
  m.lResult = TRUE;
  return TRUE;
}
template <auto pfn>
BOOL DrawItemReflect(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(reinterpret_cast<LPDRAWITEMSTRUCT>(m.lParam));
  m.lResult = TRUE;
  return TRUE;
}
template <auto pfn>
BOOL MeasureItem(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(int(m.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(m.lParam));
  m.lResult = TRUE;
  return TRUE;
}
template <auto pfn>
BOOL MeasureItemReflect(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(reinterpret_cast<LPMEASUREITEMSTRUCT>(m.lParam));
  m.lResult = TRUE;
  return TRUE;
}
template <auto pfn>
BOOL Scroll(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(LOWORD(m.wParam), short(HIWORD(m.wParam)), WndFromHandle(reinterpret_cast<HWND>(m.lParam)));
  return TRUE;
}
template <auto pfn>
BOOL ScrollReflect(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(LOWORD(m.wParam), short(HIWORD(m.wParam)));
  return TRUE;
}
template <auto pfn>
BOOL ShowWindow(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(BOOL(m.wParam), UINT(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL Enable(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(BOOL(m.wParam));
  return TRUE;
}
template <auto pfn>
BOOL NcCalcSize(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(BOOL(m.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL NcHitTest(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)(CPoint(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL Activate(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(LOWORD(m.wParam), WndFromHandle(reinterpret_cast<HWND>(m.lParam)), HIWORD(m.wParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL TypedPointer(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(reinterpret_cast<T*>(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL ContextMenu(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(WndFromHandle(reinterpret_cast<HWND>(m.wParam)), CPoint(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL SysCommand(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(UINT(m.wParam), m.lParam);
  return TRUE;
}
template <auto pfn>
BOOL InitMenuPopup(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(MenuFromHandle(reinterpret_cast<HMENU>(m.wParam)), LOWORD(m.lParam), HIWORD(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL CopyData(CCmdTarget* p, TAfxMessage& m) {
  m.lResult = (AfxThis<pfn>(p)->*pfn)(WndFromHandle(reinterpret_cast<HWND>(m.wParam)),
                                      reinterpret_cast<COPYDATASTRUCT*>(m.lParam));
  return TRUE;
}
template <auto pfn>
BOOL WParamBool(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(BOOL(m.wParam));
  return TRUE;
}
template <auto pfn>
BOOL DropFiles(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(reinterpret_cast<HDROP>(m.wParam));
  return TRUE;
}

// Commands and notifications (through OnCmdMsg).
template <auto pfn>
BOOL CommandRange(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(m.nID);
  return TRUE;
}
template <auto pfn>
BOOL CommandEx(CCmdTarget* p, TAfxMessage& m) {
  return (AfxThis<pfn>(p)->*pfn)(m.nID);
}
template <auto pfn>
BOOL UpdateUI(CCmdTarget* p, TAfxMessage& m) {
  (AfxThis<pfn>(p)->*pfn)(static_cast<CCmdUI*>(m.pExtra));
  return TRUE;
}
template <auto pfn>
BOOL Notify(CCmdTarget* p, TAfxMessage& m) {
  auto* pNotify = static_cast<AFX_NOTIFY*>(m.pExtra);
  (AfxThis<pfn>(p)->*pfn)(pNotify->pNMHDR, pNotify->pResult);
  return TRUE;
}
template <auto pfn>
BOOL NotifyRange(CCmdTarget* p, TAfxMessage& m) {
  auto* pNotify = static_cast<AFX_NOTIFY*>(m.pExtra);
  (AfxThis<pfn>(p)->*pfn)(m.nID, pNotify->pNMHDR, pNotify->pResult);
  return TRUE;
}
template <auto pfn>
BOOL NotifyEx(CCmdTarget* p, TAfxMessage& m) {
  auto* pNotify = static_cast<AFX_NOTIFY*>(m.pExtra);
  return (AfxThis<pfn>(p)->*pfn)(m.nID, pNotify->pNMHDR, pNotify->pResult);
}
template <auto pfn>
BOOL NotifyReflectEx(CCmdTarget* p, TAfxMessage& m) {
  auto* pNotify = static_cast<AFX_NOTIFY*>(m.pExtra);
  return (AfxThis<pfn>(p)->*pfn)(pNotify->pNMHDR, pNotify->pResult);
}

}  // namespace AfxDispatch

#define AFX_MSG_ENTRY(message, ...) {message, 0, 0, 0, nullptr, &AfxDispatch::__VA_ARGS__},

// Window messages.
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, Create<&ThisClass::OnCreate>)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, Void<&ThisClass::OnDestroy>)
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, Void<&ThisClass::OnNcDestroy>)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, Void<&ThisClass::OnClose>)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, Void<&ThisClass::OnPaint>)
#define ON_WM_NCPAINT() AFX_MSG_ENTRY(WM_NCPAINT, Void<&ThisClass::OnNcPaint>)
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, EraseBkgnd<&ThisClass::OnEraseBkgnd>)
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, Size<&ThisClass::OnSize>)
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, Move<&ThisClass::OnMove>)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, Timer<&ThisClass::OnTimer>)
#define ON_WM_SETCURSOR() AFX_MSG_ENTRY(WM_SETCURSOR, SetCursor<&ThisClass::OnSetCursor>)
#define ON_WM_MOUSEMOVE() AFX_MSG_ENTRY(WM_MOUSEMOVE, Mouse<&ThisClass::OnMouseMove>)
#define ON_WM_LBUTTONDOWN() AFX_MSG_ENTRY(WM_LBUTTONDOWN, Mouse<&ThisClass::OnLButtonDown>)
#define ON_WM_LBUTTONUP() AFX_MSG_ENTRY(WM_LBUTTONUP, Mouse<&ThisClass::OnLButtonUp>)
#define ON_WM_LBUTTONDBLCLK() AFX_MSG_ENTRY(WM_LBUTTONDBLCLK, Mouse<&ThisClass::OnLButtonDblClk>)
#define ON_WM_RBUTTONDOWN() AFX_MSG_ENTRY(WM_RBUTTONDOWN, Mouse<&ThisClass::OnRButtonDown>)
#define ON_WM_RBUTTONUP() AFX_MSG_ENTRY(WM_RBUTTONUP, Mouse<&ThisClass::OnRButtonUp>)
#define ON_WM_RBUTTONDBLCLK() AFX_MSG_ENTRY(WM_RBUTTONDBLCLK, Mouse<&ThisClass::OnRButtonDblClk>)
#define ON_WM_MBUTTONDOWN() AFX_MSG_ENTRY(WM_MBUTTONDOWN, Mouse<&ThisClass::OnMButtonDown>)
#define ON_WM_MBUTTONUP() AFX_MSG_ENTRY(WM_MBUTTONUP, Mouse<&ThisClass::OnMButtonUp>)
#define ON_WM_NCLBUTTONDOWN() AFX_MSG_ENTRY(WM_NCLBUTTONDOWN, Mouse<&ThisClass::OnNcLButtonDown>)
#define ON_WM_NCLBUTTONUP() AFX_MSG_ENTRY(WM_NCLBUTTONUP, Mouse<&ThisClass::OnNcLButtonUp>)
#define ON_WM_NCLBUTTONDBLCLK() AFX_MSG_ENTRY(WM_NCLBUTTONDBLCLK, Mouse<&ThisClass::OnNcLButtonDblClk>)
#define ON_WM_NCMOUSEMOVE() AFX_MSG_ENTRY(WM_NCMOUSEMOVE, Mouse<&ThisClass::OnNcMouseMove>)
#define ON_WM_MOUSEWHEEL() AFX_MSG_ENTRY(WM_MOUSEWHEEL, MouseWheel<&ThisClass::OnMouseWheel>)
#define ON_WM_MOUSELEAVE() AFX_MSG_ENTRY(WM_MOUSELEAVE, Void<&ThisClass::OnMouseLeave>)
#define ON_WM_CAPTURECHANGED() AFX_MSG_ENTRY(WM_CAPTURECHANGED, CaptureChanged<&ThisClass::OnCaptureChanged>)
#define ON_WM_KEYDOWN() AFX_MSG_ENTRY(WM_KEYDOWN, Key<&ThisClass::OnKeyDown>)
#define ON_WM_KEYUP() AFX_MSG_ENTRY(WM_KEYUP, Key<&ThisClass::OnKeyUp>)
#define ON_WM_CHAR() AFX_MSG_ENTRY(WM_CHAR, Key<&ThisClass::OnChar>)
#define ON_WM_SYSKEYDOWN() AFX_MSG_ENTRY(WM_SYSKEYDOWN, Key<&ThisClass::OnSysKeyDown>)
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, Focus<&ThisClass::OnSetFocus>)
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, Focus<&ThisClass::OnKillFocus>)
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, ShowWindow<&ThisClass::OnShowWindow>)
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, Enable<&ThisClass::OnEnable>)
#define ON_WM_SYSCOLORCHANGE() AFX_MSG_ENTRY(WM_SYSCOLORCHANGE, Void<&ThisClass::OnSysColorChange>)
#define ON_WM_NCCALCSIZE() AFX_MSG_ENTRY(WM_NCCALCSIZE, NcCalcSize<&ThisClass::OnNcCalcSize>)
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, NcHitTest<&ThisClass::OnNcHitTest>)
#define ON_WM_ACTIVATE() AFX_MSG_ENTRY(WM_ACTIVATE, Activate<&ThisClass::OnActivate>)
#define ON_WM_WINDOWPOSCHANGING() \
  AFX_MSG_ENTRY(WM_WINDOWPOSCHANGING, TypedPointer<WINDOWPOS, &ThisClass::OnWindowPosChanging>)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, TypedPointer<WINDOWPOS, &ThisClass::OnWindowPosChanged>)
#define ON_WM_GETMINMAXINFO() AFX_MSG_ENTRY(WM_GETMINMAXINFO, TypedPointer<MINMAXINFO, &ThisClass::OnGetMinMaxInfo>)
#define ON_WM_CONTEXTMENU() AFX_MSG_ENTRY(WM_CONTEXTMENU, ContextMenu<&ThisClass::OnContextMenu>)
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, SysCommand<&ThisClass::OnSysCommand>)
#define ON_WM_INITMENUPOPUP() AFX_MSG_ENTRY(WM_INITMENUPOPUP, InitMenuPopup<&ThisClass::OnInitMenuPopup>)
#define ON_WM_COPYDATA() AFX_MSG_ENTRY(WM_COPYDATA, CopyData<&ThisClass::OnCopyData>)
#define ON_WM_QUERYENDSESSION() AFX_MSG_ENTRY(WM_QUERYENDSESSION, ResultOfBool<&ThisClass::OnQueryEndSession>)
#define ON_WM_ENDSESSION() AFX_MSG_ENTRY(WM_ENDSESSION, WParamBool<&ThisClass::OnEndSession>)
#define ON_WM_DROPFILES() AFX_MSG_ENTRY(WM_DROPFILES, DropFiles<&ThisClass::OnDropFiles>)
#define ON_WM_HSCROLL() AFX_MSG_ENTRY(WM_HSCROLL, Scroll<&ThisClass::OnHScroll>)
#define ON_WM_VSCROLL() AFX_MSG_ENTRY(WM_VSCROLL, Scroll<&ThisClass::OnVScroll>)
#define ON_WM_DRAWITEM() AFX_MSG_ENTRY(WM_DRAWITEM, DrawItem<&ThisClass::OnDrawItem>)
#define ON_WM_MEASUREITEM() AFX_MSG_ENTRY(WM_MEASUREITEM, MeasureItem<&ThisClass::OnMeasureItem>)
// One entry per colour message, all to the same handler.
#define ON_WM_CTLCOLOR()                                                     \
  AFX_MSG_ENTRY(WM_CTLCOLORMSGBOX, CtlColor<&ThisClass::OnCtlColor>)         \
  AFX_MSG_ENTRY(WM_CTLCOLOREDIT, CtlColor<&ThisClass::OnCtlColor>)           \
  AFX_MSG_ENTRY(WM_CTLCOLORLISTBOX, CtlColor<&ThisClass::OnCtlColor>)        \
  AFX_MSG_ENTRY(WM_CTLCOLORBTN, CtlColor<&ThisClass::OnCtlColor>)            \
  AFX_MSG_ENTRY(WM_CTLCOLORDLG, CtlColor<&ThisClass::OnCtlColor>)            \
  AFX_MSG_ENTRY(WM_CTLCOLORSCROLLBAR, CtlColor<&ThisClass::OnCtlColor>)      \
  AFX_MSG_ENTRY(WM_CTLCOLORSTATIC, CtlColor<&ThisClass::OnCtlColor>)

// Messages reflected back to the control that sent them.
#define ON_WM_CTLCOLOR_REFLECT()                                                         \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORMSGBOX, CtlColorReflect<&ThisClass::CtlColor>)    \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOREDIT, CtlColorReflect<&ThisClass::CtlColor>)      \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORLISTBOX, CtlColorReflect<&ThisClass::CtlColor>)   \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORBTN, CtlColorReflect<&ThisClass::CtlColor>)       \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORDLG, CtlColorReflect<&ThisClass::CtlColor>)       \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORSCROLLBAR, CtlColorReflect<&ThisClass::CtlColor>) \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORSTATIC, CtlColorReflect<&ThisClass::CtlColor>)
#define ON_WM_DRAWITEM_REFLECT() AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, DrawItemReflect<&ThisClass::DrawItem>)
#define ON_WM_MEASUREITEM_REFLECT() \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, MeasureItemReflect<&ThisClass::MeasureItem>)
#define ON_WM_HSCROLL_REFLECT() AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, ScrollReflect<&ThisClass::HScroll>)
#define ON_WM_VSCROLL_REFLECT() AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, ScrollReflect<&ThisClass::VScroll>)
#define ON_CONTROL_REFLECT(code, memberFxn) \
  {WM_REFLECT_BASE + WM_COMMAND, UINT(code), 0, 0, nullptr, &AfxDispatch::Void<&ThisClass::memberFxn>},
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
  {WM_REFLECT_BASE + WM_COMMAND, UINT(code), 0, 0, nullptr, &AfxDispatch::BoolEx<&ThisClass::memberFxn>},
// Notification codes are kept as their low word (they are negative numbers
// near zero), as OnCmdMsg packs them.
#define AFX_NOTIFY_CODE(code) UINT(WORD(int(code)))
#define ON_NOTIFY_REFLECT(code, memberFxn) \
  {WM_REFLECT_BASE + WM_NOTIFY, AFX_NOTIFY_CODE(code), 0, 0, nullptr, &AfxDispatch::Notify<&ThisClass::memberFxn>},
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                     \
  {WM_REFLECT_BASE + WM_NOTIFY, AFX_NOTIFY_CODE(code), 0, 0, nullptr,              \
   &AfxDispatch::NotifyReflectEx<&ThisClass::memberFxn>},

// Any message with an LRESULT (WPARAM, LPARAM) handler.
#define ON_MESSAGE(message, memberFxn) AFX_MSG_ENTRY(message, Message<&ThisClass::memberFxn>)
// A message registered at run time: the variable holds its number.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  {0xC000, 0, 0, 0, &(nMessageVariable), &AfxDispatch::Message<&ThisClass::memberFxn>},

// Commands (WM_COMMAND from menus, accelerators and controls).
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), nullptr, &AfxDispatch::Void<&ThisClass::memberFxn>},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), nullptr, &AfxDispatch::CommandRange<&ThisClass::memberFxn>},
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), nullptr, &AfxDispatch::CommandEx<&ThisClass::memberFxn>},
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, UINT(code), UINT(id), UINT(id), nullptr, &AfxDispatch::Void<&ThisClass::memberFxn>},
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) \
  {WM_COMMAND, UINT(code), UINT(id), UINT(idLast), nullptr, &AfxDispatch::CommandRange<&ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                   \
  {WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(id), nullptr,                       \
   &AfxDispatch::UpdateUI<&ThisClass::memberFxn>},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                     \
  {WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(idLast), nullptr,                   \
   &AfxDispatch::UpdateUI<&ThisClass::memberFxn>},

// Notifications (WM_NOTIFY from common controls).
#define ON_NOTIFY(code, id, memberFxn) \
  {WM_NOTIFY, AFX_NOTIFY_CODE(code), UINT(id), UINT(id), nullptr, &AfxDispatch::Notify<&ThisClass::memberFxn>},
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                  \
  {WM_NOTIFY, AFX_NOTIFY_CODE(code), UINT(id), UINT(idLast), nullptr, \
   &AfxDispatch::NotifyRange<&ThisClass::memberFxn>},
#define ON_NOTIFY_EX(code, id, memberFxn) \
  {WM_NOTIFY, AFX_NOTIFY_CODE(code), UINT(id), UINT(id), nullptr, &AfxDispatch::NotifyEx<&ThisClass::memberFxn>},
#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn)               \
  {WM_NOTIFY, AFX_NOTIFY_CODE(code), UINT(id), UINT(idLast), nullptr, \
   &AfxDispatch::NotifyEx<&ThisClass::memberFxn>},
