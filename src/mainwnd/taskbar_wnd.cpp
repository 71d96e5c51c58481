/*
 * Shows small topmost popups that slide in at the screen's edge, stay for a while and slide out
 * again. The shared base runs this as a chain of three timers along a path computed when the popup
 * is shown, and draws the background and the close box. One derived kind adds buttons, a stacking
 * slot and, if wanted, deletion of itself once hidden; the other is a single notice that can be
 * shown again and reports clicks to a window. Each kind has one program-wide look, which must be
 * set before a popup is created, because the popup takes its size from the picture.
 */
#include "mainwnd/taskbar_wnd.h"

#include "afx/afxgdi.h"
#include "afx/afxmsgmap.h"
#include "skin/skin_button.h"
#include "ui/controlbase.h"
#include "ui/faderwnd.h"

namespace {

// The timers follow one another: arriving ends the slide in and starts the stay, whose end starts
// the slide out.
enum ETimer : UINT_PTR { eSlideIn = 4, eStay = 5, eSlideOut = 6 };
constexpr int kCloseBoxSize = 15;
constexpr int kCloseBoxMargin = 10;
constexpr int kTextInset = 10;
constexpr UINT kFirstButtonId = 1001;

// Shared by all popups of a kind; the bitmaps in them belong to this code, which deletes the old
// one when a new look is set.
CTaskbarPopup::TLook g_taskbarLook;
CTaskbarPopup::TLook g_noticeLook;

// Without a readable picture the popup still gets a usable size, 200 by 200.
CSize BitmapSize(HBITMAP hBitmap) {
  BITMAP info = {};
  if (hBitmap && GetObject(hBitmap, sizeof(info), &info)) return CSize(info.bmWidth, info.bmHeight);
  return CSize(200, 200);
}

// The look keeps a copy of the skin's picture: the skin's own goes with the
// skin.
void TakeLook(CTaskbarPopup::TLook& look, HBITMAP hBackground, COLORREF crBackground) {
  if (look.hBackground) DeleteObject(look.hBackground);
  look.hBackground = hBackground ? HBITMAP(CopyImage(hBackground, IMAGE_BITMAP, 0, 0, 0)) : nullptr;
  look.crBackground = crBackground;
}

void SetFullOpacity(HWND hWnd) {
  // SetLayeredWindowAttributes works only on a window that has the layered style.
  if (GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) SetLayeredWindowAttributes(hWnd, 0, 255, LWA_ALPHA);
}

}  // namespace

// ---------------------------------------------------------------------------
// What both kinds share

BEGIN_MESSAGE_MAP(CTaskbarPopup, CWnd)
  ON_WM_TIMER()
  ON_WM_MOUSEMOVE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTaskbarPopup::CTaskbarPopup() = default;

CTaskbarPopup::~CTaskbarPopup() {
  // The object is only a CTaskbarPopup by now, so destroying the window cannot reach a derived
  // PostNcDestroy, which might delete the object a second time.
  if (GetSafeHwnd()) DestroyWindow();
}

void CTaskbarPopup::SetCentered(bool bCentered) {
  if (m_bCentered == bCentered) return;
  m_bCentered = bCentered;
  if (GetSafeHwnd()) Invalidate();
}

void CTaskbarPopup::SetShowCloseBox(bool bShow) {
  if (m_bShowCloseBox == bShow) return;
  m_bShowCloseBox = bShow;
  if (GetSafeHwnd()) Invalidate();
}

bool CTaskbarPopup::CreatePopup(const char* pszClassName, const TLook& look) {
  // Measured once: a later look changes the picture and colour of an existing popup, but not its
  // size. The window itself is created empty and gets this size when it is shown.
  m_size = BitmapSize(look.hBackground);
  RegisterControlClass(pszClassName);
  if (!CreateEx(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_LAYERED, pszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                nullptr))
    return false;
  // A layered window stays invisible until its attributes are set for the first time.
  SetFullOpacity(m_hWnd);
  return true;
}

void CTaskbarPopup::StartShowing(int32_t nSlot) {
  // A popup already on the screen only repaints with its new text; its place and its running timer
  // are left as they are.
  if (IsWindowVisible()) {
    Invalidate();
    return;
  }
  RECT rcWork = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcWork, 0);
  m_path = PopupPath(m_size.cx, m_size.cy, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                     TWindowRect{rcWork.left, rcWork.top, rcWork.right, rcWork.bottom}, nSlot);
  SetWindowPos(&CWnd::wndTopMost, m_path.rcStart.nLeft, m_path.rcStart.nTop, m_size.cx, m_size.cy,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetTimer(eSlideIn, kPopupSlideTickMs);
}

void CTaskbarPopup::HideNow() {
  // The fade is started while the window is still visible. The timers are stopped too, or a later
  // tick would go on moving a hidden popup. OnSlidOut is not called on this way, so a derived kind
  // does its own clean-up.
  CFaderWnd::Start(this, 1500, 255);
  ShowWindow(SW_HIDE);
  KillTimer(eSlideIn);
  KillTimer(eStay);
  KillTimer(eSlideOut);
}

bool CTaskbarPopup::IsHovered() const {
  CPoint point;
  GetCursorPos(&point);
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  return rcWindow.PtInRect(point) != FALSE;
}

// In client coordinates, measured from the right edge: a popup 200 wide has its box from 175 to
// 190 across and from 10 to 25 down.
CRect CTaskbarPopup::CloseBoxRect() const {
  return CRect(m_size.cx - kCloseBoxMargin - kCloseBoxSize, kCloseBoxMargin, m_size.cx - kCloseBoxMargin,
               kCloseBoxMargin + kCloseBoxSize);
}

bool CTaskbarPopup::IsCloseBoxAt(CPoint point) const {
  return m_bShowCloseBox && CloseBoxRect().PtInRect(point) != FALSE;
}

void CTaskbarPopup::OnTimer(UINT_PTR nIDEvent) {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  switch (nIDEvent) {
    case eSlideIn: {
      // The step is negative on the way up: with -4, a top of 600 becomes 596. A step that would
      // reach or pass the end, or one that is not negative, puts the popup exactly on its end
      // position.
      const int nTop = rcWindow.top + m_path.nStep;
      if (nTop <= m_path.rcEnd.nTop || m_path.nStep >= 0) {
        SetWindowPos(nullptr, m_path.rcEnd.nLeft, m_path.rcEnd.nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        KillTimer(eSlideIn);
        m_nTicks = 0;
        SetFullOpacity(m_hWnd);
        // Without automatic closing no further timer starts, and the popup stays until it is
        // hidden from outside or by a click.
        if (m_bAutoClose) SetTimer(eStay, kPopupStayTickMs);
      } else {
        SetWindowPos(nullptr, rcWindow.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    }
    case eStay:
      if (PopupStayIsOver(++m_nTicks, IsHovered())) {
        KillTimer(eStay);
        SetTimer(eSlideOut, kPopupSlideTickMs);
      }
      break;
    case eSlideOut: {
      // The mouse over the popup holds it where it is. The tick count is the one the stay ended
      // with and does not grow here, so a stay that used up the hover limit is no longer held.
      if (IsHovered() && m_nTicks <= kPopupMaxHoverTicks) {
        SetFullOpacity(m_hWnd);
        break;
      }
      // Taking the negative step away moves the popup back down towards its start.
      const int nTop = rcWindow.top - m_path.nStep;
      if (nTop >= m_path.rcStart.nTop || m_path.nStep >= 0) {
        KillTimer(eSlideOut);
        ShowWindow(SW_HIDE);
        OnSlidOut();  // may delete this
        // Returns at once, since the call below the switch would use an object that may be gone.
        return;
      }
      SetWindowPos(nullptr, rcWindow.left, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    default:
      break;
  }
  CWnd::OnTimer(nIDEvent);
}

void CTaskbarPopup::OnMouseMove(UINT, CPoint point) {
  const bool bHot = IsCloseBoxAt(point);
  // Only a change of the hot state repaints, not every move of the mouse.
  if (bHot == m_bCloseHot) return;
  m_bCloseHot = bHot;
  InvalidateRect(CloseBoxRect());
}

void CTaskbarPopup::PaintBackground(CDC& dc, const TLook& look) {
  CRect rcClient;
  GetClientRect(&rcClient);
  if (look.hBackground) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ hOld = memory.SelectObject(look.hBackground);
    // The fill must come before the picture: the picture's pixels in RGB(255, 0, 255) are left
    // out, and this colour shows through there.
    dc.FillSolidRect(&rcClient, look.crBackground);
    TransparentBlt(dc.GetSafeHdc(), 0, 0, m_size.cx, m_size.cy, memory.GetSafeHdc(), 0, 0, m_size.cx, m_size.cy,
                   RGB(255, 0, 255));
    // A bitmap can be selected into only one device context at a time, so the shared picture is
    // given back for the next popup's painting.
    memory.SelectObject(hOld);
  } else {
    dc.FillSolidRect(&rcClient, look.crBackground);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SelectObject(GetStockObject(ANSI_VAR_FONT));
}

void CTaskbarPopup::PaintCloseBox(CDC& dc) {
  if (!m_bShowCloseBox) return;
  CRect rcBox = CloseBoxRect();
  UINT nState = DFCS_CAPTIONCLOSE;
  // A pressed box looks pushed only while the mouse is on it; moved off, it is drawn normally, as
  // letting go there does not close.
  if (m_bClosePressed && m_bCloseHot) nState |= DFCS_PUSHED;
  else if (m_bCloseHot) nState |= DFCS_HOT;
  DrawFrameControl(dc.GetSafeHdc(), &rcBox, DFC_CAPTION, nState);
}

// ---------------------------------------------------------------------------
// CTaskbarWnd

BEGIN_MESSAGE_MAP(CTaskbarWnd, CTaskbarPopup)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CTaskbarWnd::SetLook(HBITMAP hBackground, COLORREF crBackground) {
  TakeLook(g_taskbarLook, hBackground, crBackground);
}

CTaskbarWnd::CTaskbarWnd() = default;

CTaskbarWnd::~CTaskbarWnd() { FreeSlot(); }

// Takes 0 to 3 buttons; with 0 the array is not read and may be null. The descriptions are copied,
// so the caller's array is not needed afterwards, and the buttons get the ids from 1001 up.
bool CTaskbarWnd::Create(CWnd*, int nButtons, const TaskbarButtonInfo* pButtons) {
  if (nButtons < 0 || nButtons > 3) return false;  // too many buttons requested
  if (!CreatePopup("PhonaroTaskbarWnd", g_taskbarLook)) return false;
  m_nButtons = nButtons;
  for (int i = 0; i < nButtons; ++i) {
    m_buttons[i] = pButtons[i];
    const TWindowRect rc = PopupButtonRect(i, nButtons, m_size.cx, m_size.cy);
    m_buttonWindows[i] = std::make_unique<CSkinButton2>();
    m_buttonWindows[i]->Create(m_buttons[i].szCaption, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                               CRect(rc.nLeft, rc.nTop, rc.nRight, rc.nBottom), this, kFirstButtonId + i);
    if (m_buttons[i].hBitmap) m_buttonWindows[i]->SetBitmap(m_buttons[i].hBitmap);
  }
  return true;
}

void CTaskbarWnd::SetNotification(HWND hWnd, UINT nMessage) {
  m_hNotifyWnd = hWnd;
  m_nNotifyMessage = nMessage;
}

void CTaskbarWnd::SetClickCallback(void (*pfnOnClick)(void*), void* pContext) {
  m_pfnOnClick = pfnOnClick;
  m_pClickContext = pContext;
}

void CTaskbarWnd::ShowText(const CString& strText) {
  m_strFirst = strText;
  m_strSecond.Empty();
  Show();
}

void CTaskbarWnd::ShowMessage(const CString& strFirst, const CString& strSecond) {
  if (!GetSafeHwnd()) return;
  m_strFirst = strFirst;
  m_strSecond = strSecond;
  Show();
}

void CTaskbarWnd::Show() {
  if (!GetSafeHwnd()) return;
  // A slot is taken only when the popup comes up from hidden, so new text in a visible one does
  // not use up a second slot. Slot -1 stands for no stacking.
  if (!IsWindowVisible() && !m_bNoStacking) m_nSlot = PopupSlots().Take();
  StartShowing(m_bNoStacking ? -1 : m_nSlot);
}

void CTaskbarWnd::FreeSlot() {
  // Hiding, sliding out and the destructor all come here; the -1 makes sure that a slot is given
  // back only once.
  if (m_nSlot < 0) return;
  PopupSlots().Free(m_nSlot);
  m_nSlot = -1;
}

// True means that the object has been deleted, and the caller must not touch it again. False
// covers both a popup that was not showing and one that is hidden but kept.
bool CTaskbarWnd::HidePopup() {
  if (!GetSafeHwnd() || !IsWindowVisible()) return false;
  HideNow();
  FreeSlot();
  if (!m_bSelfDeleting) return false;
  DestroyWindow();  // deletes this
  return true;
}

void CTaskbarWnd::OnSlidOut() {
  FreeSlot();
  if (m_bSelfDeleting) DestroyWindow();
}

void CTaskbarWnd::PostNcDestroy() {
  if (m_bSelfDeleting) delete this;
}

CTaskbarWnd* CTaskbarWnd::ShowNotificationPopup(int nButtons, HWND hNotifyWnd, UINT nNotifyMessage,
                                                const TaskbarButtonInfo* pButtons, const CString& strText) {
  auto* pPopup = new CTaskbarWnd;
  if (!pPopup->Create(nullptr, nButtons, pButtons)) {
    delete pPopup;
    return nullptr;
  }
  // Set only after Create has succeeded: until then the object belongs to this function, which
  // deletes it itself on failure.
  pPopup->m_bSelfDeleting = true;
  pPopup->SetNotification(hNotifyWnd, nNotifyMessage);
  pPopup->ShowText(strText);
  return pPopup;
}

void CTaskbarWnd::OnPaint() {
  CPaintDC dc(this);
  PaintBackground(dc, g_taskbarLook);
  CRect rcText(kTextInset, kTextInset, m_size.cx - kTextInset, m_size.cy - kTextInset);
  CRect rcFirst = rcText;
  m_firstDraw.Draw(&dc, m_strFirst, &rcFirst, m_bCentered ? DT_VCENTER : 0);
  CRect rcSecond = rcText;
  if (!m_strSecond.IsEmpty()) m_secondDraw.Draw(&dc, m_strSecond, &rcSecond, DT_BOTTOM);
  PaintCloseBox(dc);
  // The popup is created without WS_CLIPCHILDREN, so the background has just been painted over the
  // buttons, and they must draw themselves again.
  for (int i = 0; i < m_nButtons; ++i)
    if (m_buttonWindows[i] && m_buttonWindows[i]->IsWindowVisible()) m_buttonWindows[i]->Invalidate();
}

bool CTaskbarWnd::ClickBody() {
  // After a self-deleting popup is hidden its members are gone, so the callback runs only for a
  // popup that is kept.
  if (HidePopup()) return true;
  if (m_pfnOnClick) m_pfnOnClick(m_pClickContext);
  return false;
}

void CTaskbarWnd::OnLButtonDown(UINT, CPoint point) {
  if (IsCloseBoxAt(point)) {
    m_bClosePressed = true;
    InvalidateRect(CloseBoxRect());
    return;
  }
  // A click on a link in either text is used up there and does not hide the popup.
  if (m_firstDraw.OnClick(&point) || m_secondDraw.OnClick(&point)) return;
  ClickBody();
}

void CTaskbarWnd::OnLButtonUp(UINT, CPoint point) {
  if (!m_bClosePressed) return;
  m_bClosePressed = false;
  // Closing needs both the press and the release on the box; a release elsewhere only redraws it
  // unpressed.
  if (IsCloseBoxAt(point)) {
    HidePopup();
    return;
  }
  InvalidateRect(CloseBoxRect());
}

void CTaskbarWnd::OnRButtonDown(UINT, CPoint) { ClickBody(); }

BOOL CTaskbarWnd::OnSetCursor(CWnd*, UINT, UINT) {
  // The message brings no mouse position, so it is asked for and converted from screen to client
  // coordinates. TRUE keeps the default handling from setting the class cursor again.
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  const bool bHand = m_firstDraw.HitTestLink(point) || m_secondDraw.HitTestLink(point) || IsCloseBoxAt(point);
  ::SetCursor(LoadCursor(nullptr, bHand ? IDC_HAND : IDC_ARROW));
  return TRUE;
}

BOOL CTaskbarWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nId = LOWORD(wParam);
  if (nId >= kFirstButtonId && nId < kFirstButtonId + UINT(m_nButtons)) {
    if (m_hNotifyWnd) {
      // The receiver gets the button's value and a pointer into this popup's own copy, valid only
      // as long as the popup lives. SendMessage returns after the receiver has handled it.
      TaskbarButtonInfo& button = m_buttons[nId - kFirstButtonId];
      ::SendMessageA(m_hNotifyWnd, m_nNotifyMessage, WPARAM(button.nValue), reinterpret_cast<LPARAM>(&button));
    }
    return TRUE;
  }
  return CTaskbarPopup::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------
// CTaskbarWndV2

BEGIN_MESSAGE_MAP(CTaskbarWndV2, CTaskbarPopup)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CTaskbarWndV2::SetLook(HBITMAP hBackground, COLORREF crBackground) {
  TakeLook(g_noticeLook, hBackground, crBackground);
}

bool CTaskbarWndV2::Create(CWnd*, HWND hNotifyWnd, UINT nNotifyMessage) {
  m_hNotifyWnd = hNotifyWnd;
  m_nNotifyMessage = nNotifyMessage;
  return CreatePopup("PhonaroTaskbarWndV2", g_noticeLook);
}

void CTaskbarWndV2::Show(const CString& strText) {
  if (!GetSafeHwnd()) return;
  // The same window is shown repeatedly, and a close click leaves the box hot; without the reset
  // it would come up highlighted.
  m_bCloseHot = false;
  m_bClosePressed = false;
  m_strText = strText;
  StartShowing(-1);
}

bool CTaskbarWndV2::Hide() {
  if (GetSafeHwnd() && IsWindowVisible()) HideNow();
  // False on every path: this kind is not destroyed by hiding, so the caller may go on using it.
  return false;
}

void CTaskbarWndV2::OnPaint() {
  CPaintDC dc(this);
  PaintBackground(dc, g_noticeLook);
  CRect rcText(kTextInset, kTextInset, m_size.cx - kTextInset, m_size.cy - kTextInset);
  m_draw.Draw(&dc, m_strText, &rcText, m_bCentered ? DT_VCENTER : 0);
  PaintCloseBox(dc);
}

void CTaskbarWndV2::OnLButtonDown(UINT, CPoint point) {
  if (IsCloseBoxAt(point)) {
    m_bClosePressed = true;
    InvalidateRect(CloseBoxRect());
    return;
  }
  m_draw.OnClick(&point);
}

void CTaskbarWndV2::OnLButtonUp(UINT, CPoint point) {
  if (m_bClosePressed) {
    m_bClosePressed = false;
    if (IsCloseBoxAt(point)) {
      // Hidden before the message goes out, so the receiver finds the notice already closed. The
      // wParam tells the clicks apart: 1 for the close box, 0 for the rest of the popup.
      Hide();
      if (m_hNotifyWnd) ::SendMessageA(m_hNotifyWnd, m_nNotifyMessage, 1, 0);
    } else {
      InvalidateRect(CloseBoxRect());
    }
    return;
  }
  // A release on the box without a press there counts as neither kind of click and sends nothing.
  if (!IsCloseBoxAt(point) && m_hNotifyWnd) ::SendMessageA(m_hNotifyWnd, m_nNotifyMessage, 0, 0);
}

BOOL CTaskbarWndV2::OnSetCursor(CWnd*, UINT, UINT) {
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  ::SetCursor(LoadCursor(nullptr, m_draw.HitTestLink(point) || IsCloseBoxAt(point) ? IDC_HAND : IDC_ARROW));
  return TRUE;
}
