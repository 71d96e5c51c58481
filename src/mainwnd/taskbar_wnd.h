// The notices that slide up above the taskbar: CTaskbarWnd (one or two
// texts, up to three buttons, stacked above each other, optionally
// deleting itself when it goes) and CTaskbarWndV2 (one text and a close
// box, telling its owner about a click). They slide in, stay 5.5 s (up to
// 60.5 s while the pointer rests on them) unless auto-close is off, and
// slide out. UI thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "afx/afxwnd.h"
#include "mainwnd/popup_motion.h"
#include "ui/htmldraw.h"

class CSkinButton2;

// A popup button: the value sent with its click, its caption, a value and
// a text of the owner's, and its picture.
struct TaskbarButtonInfo {
  int32_t nValue = -1;
  char szCaption[10] = {};
  int32_t nData = 0;
  CString strData;
  HBITMAP hBitmap = nullptr;
};

// What both kinds share: the window, the slide and stay motion, the
// background and the close box.
class CTaskbarPopup : public CWnd {
 public:
  // The background of a kind of popup: a picture (magenta transparent) or
  // a colour.
  struct TLook {
    HBITMAP hBackground = nullptr;  // a copy of the skin's, kept for the process
    COLORREF crBackground = GetSysColor(COLOR_3DFACE);
  };

  CTaskbarPopup();
  ~CTaskbarPopup() override;

  void DisableAutoClose() { m_bAutoClose = false; }
  void SetCentered(bool bCentered);
  void SetShowCloseBox(bool bShow);
  // Where the popup is bound for while it is visible.
  const TPopupPath& GetPath() const { return m_path; }

 protected:
  bool CreatePopup(const char* pszClassName, const TLook& look);
  // Shows (or, when already visible, repaints) the popup at the slot (-1
  // for none).
  void StartShowing(int32_t nSlot);
  // Hides at once with a fading copy; stops the timers.
  void HideNow();
  bool IsCloseBoxAt(CPoint point) const;
  CRect CloseBoxRect() const;
  bool IsHovered() const;
  void PaintBackground(CDC& dc, const TLook& look);
  void PaintCloseBox(CDC& dc);
  // A visible popup reached its start again after sliding out.
  virtual void OnSlidOut() {}

  void OnTimer(UINT_PTR nIDEvent);
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

  CSize m_size{200, 200};
  bool m_bAutoClose = true;
  bool m_bCentered = false;
  bool m_bShowCloseBox = false;
  bool m_bCloseHot = false;
  bool m_bClosePressed = false;
  TPopupPath m_path;
  int32_t m_nTicks = 0;
};

class CTaskbarWnd : public CTaskbarPopup {
 public:
  // The look of every CTaskbarWnd, from the skin's "TaskBarWnd" element.
  static void SetLook(HBITMAP hBackground, COLORREF crBackground);

  CTaskbarWnd();
  ~CTaskbarWnd() override;

  // Creates the window with the buttons given (at most three); false for
  // more, or when the window cannot be made.
  bool Create(CWnd* pParent, int nButtons = 0, const TaskbarButtonInfo* pButtons = nullptr);
  // Where button clicks go; the owner whose queued message a click marks
  // read (through the callback).
  void SetNotification(HWND hWnd, UINT nMessage);
  void SetClickCallback(void (*pfnOnClick)(void* pContext), void* pContext);
  void SetNoStacking(bool bNoStacking) { m_bNoStacking = bNoStacking; }
  void ShowText(const CString& strText);
  void ShowMessage(const CString& strFirst, const CString& strSecond);
  // Hides the popup; true when it deleted itself.
  bool HidePopup();
  int32_t GetSlot() const { return m_nSlot; }

  // A new self-deleting popup with the buttons, showing the text.
  static CTaskbarWnd* ShowNotificationPopup(int nButtons, HWND hNotifyWnd, UINT nNotifyMessage,
                                            const TaskbarButtonInfo* pButtons, const CString& strText);

 protected:
  void OnSlidOut() override;
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  void Show();
  void FreeSlot();
  // A click on the body outside links: hides, and for the main window's
  // own popups hands on to the owner. True when the popup deleted itself.
  bool ClickBody();

  CString m_strFirst;
  CString m_strSecond;
  CHtmlDraw m_firstDraw;
  CHtmlDraw m_secondDraw;
  TaskbarButtonInfo m_buttons[3];
  std::unique_ptr<CSkinButton2> m_buttonWindows[3];
  int m_nButtons = 0;
  HWND m_hNotifyWnd = nullptr;
  UINT m_nNotifyMessage = 0;
  void (*m_pfnOnClick)(void*) = nullptr;
  void* m_pClickContext = nullptr;
  bool m_bNoStacking = false;
  bool m_bSelfDeleting = false;
  int32_t m_nSlot = -1;
};

class CTaskbarWndV2 : public CTaskbarPopup {
 public:
  static void SetLook(HBITMAP hBackground, COLORREF crBackground);

  CTaskbarWndV2() = default;
  bool Create(CWnd* pParent, HWND hNotifyWnd, UINT nNotifyMessage);
  void Show(const CString& strText);
  bool Hide();

 protected:
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strText;
  CHtmlDraw m_draw;
  HWND m_hNotifyWnd = nullptr;
  UINT m_nNotifyMessage = 0;
};
