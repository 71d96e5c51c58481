/*
 * Shows a start-up bitmap on its own thread and feeds it texts and progress from outside.
 * CSplashController::Start hands a CSplashWnd to a new CSplashThread, whose InitInstance creates
 * the window, publishes its handle in the controller and sets the event Start waits for. After
 * that the controller sends messages that OnMessage handles on the splash thread; data passed by
 * pointer is allocated by the sender and freed by the handler. Close runs the path backwards:
 * WM_CLOSE destroys the window, WM_NCDESTROY ends the message loop, ExitInstance deletes the
 * CSplashWnd, and the controller then deletes the thread object.
 */
#include "app/splash.h"

#include <commctrl.h>

#include <memory>

#include "skin/skin_draw.h"

namespace {

const char kSplashClass[] = "PhonaroSplash";
const char kSplashOwnerClass[] = "PhonaroSplashOwner";
const char kSplashTitle[] = "Splasher";
const COLORREF kTransparent = RGB(255, 0, 255);
const UINT_PTR kDisplayTimer = 1;
const UINT_PTR kHideTimer = 2;

void RegisterSplashClasses() {
  WNDCLASSA owner = {};
  owner.lpfnWndProc = DefWindowProcA;
  owner.hInstance = GetModuleHandleA(nullptr);
  owner.lpszClassName = kSplashOwnerClass;
  RegisterClassA(&owner);  // a second registration fails harmlessly
}

}  // namespace

// ---------------------------------------------------------------- window

CSplashWnd::CSplashWnd(CSplashController* pOwner, ESource source, UINT nResourceId, HBITMAP hBitmap,
                       const CString& strFile, int nDisplayMs, bool bClickHides)
    : m_pOwner(pOwner),
      m_source(source),
      m_nResourceId(nResourceId),
      m_strFile(strFile),
      m_nDisplayMs(nDisplayMs),
      m_bClickHides(bClickHides),
      m_hBitmap(hBitmap) {}

// Must run on the thread that created the windows, because DestroyWindow fails on any other. The
// windows go before the font their controls use. After a WM_CLOSE m_hWnd is already null and only
// the owner window is left to destroy.
CSplashWnd::~CSplashWnd() {
  if (m_hWnd) DestroyWindow(m_hWnd);
  if (m_hOwnerWnd) DestroyWindow(m_hOwnerWnd);
  if (m_hBitmap) DeleteObject(m_hBitmap);
  if (m_hRegion) DeleteObject(m_hRegion);
  if (m_hFont) DeleteObject(m_hFont);
}

void CSplashWnd::LoadSplashBitmap() {
  if (m_source == ESource::kFile)
    m_hBitmap = HBITMAP(LoadImageA(nullptr, m_strFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  else if (m_source == ESource::kResource)
    m_hBitmap = HBITMAP(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_nResourceId), IMAGE_BITMAP, 0, 0,
                                   LR_CREATEDIBSECTION));
  // For kBitmap the handle came in through the constructor and is only measured here. When loading
  // fails, the size stays 0 by 0 and there is no region, yet Create still goes on to make the
  // window.
  if (!m_hBitmap) return;
  BITMAP bitmap = {};
  GetObject(m_hBitmap, sizeof bitmap, &bitmap);
  m_nWidth = bitmap.bmWidth;
  m_nHeight = bitmap.bmHeight;
  m_hRegion = CreateRegionFromBitmap(m_hBitmap, kTransparent, 0);
}

bool CSplashWnd::Create() {
  // Comes first because the window is created with the bitmap's size, and WM_CREATE centres it by
  // the same numbers.
  LoadSplashBitmap();
  RegisterSplashClasses();
  WNDCLASSA splash = {};
  splash.lpfnWndProc = WindowProc;
  splash.hInstance = GetModuleHandleA(nullptr);
  splash.hCursor = LoadCursor(nullptr, IDC_ARROW);
  splash.lpszClassName = kSplashClass;
  RegisterClassA(&splash);

  // This owner is never shown. A window with an owner gets no taskbar button and stays above that
  // owner in the stacking order, and the owner is topmost.
  m_hOwnerWnd = CreateWindowExA(WS_EX_TOPMOST, kSplashOwnerClass, kSplashTitle, WS_POPUP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  m_hWnd = CreateWindowExA(0, kSplashClass, kSplashTitle, WS_POPUP | WS_VISIBLE, 0, 0, m_nWidth, m_nHeight,
                           m_hOwnerWnd, nullptr, GetModuleHandleA(nullptr), this);
  if (!m_hWnd) return false;
  // A negative height asks for characters 12 pixels high; a positive one would count the whole
  // cell with its internal leading.
  m_hFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  const HINSTANCE hInstance = GetModuleHandleA(nullptr);
  const RECT& field = m_textFieldRect;
  m_hTextField = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY, field.left, field.top,
                                 field.right - field.left, field.bottom - field.top, m_hWnd,
                                 HMENU(INT_PTR(kSplashTextFieldId)), hInstance, nullptr);
  m_hStatus = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY, 98, 230, 390 - 98, 245 - 230, m_hWnd,
                              HMENU(INT_PTR(kSplashStatusId)), hInstance, nullptr);
  // Created without WS_VISIBLE: the bar appears only with the first kSplashSetRange or
  // kSplashShowProgress.
  m_hProgress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 100, 245, 390 - 100, 255 - 245, m_hWnd,
                                HMENU(INT_PTR(kSplashProgressId)), hInstance, nullptr);
  SendMessageA(m_hTextField, WM_SETFONT, WPARAM(m_hFont), FALSE);
  SendMessageA(m_hStatus, WM_SETFONT, WPARAM(m_hFont), FALSE);
  ShowWindow(m_hStatus, SW_HIDE);
  SetWindowTextA(m_hTextField, m_strTextField);
  SendMessageA(m_hProgress, PBM_SETSTEP, 1, 0);
  SendMessageA(m_hWnd, WM_SETFONT, WPARAM(m_hFont), FALSE);
  if (m_hRegion) {
    // The system owns the region it is given; the window keeps its own.
    HRGN hCopy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(hCopy, m_hRegion, nullptr, RGN_COPY);
    // On success the copy belongs to the system and must not be deleted; only after a failure is
    // it still ours.
    if (!SetWindowRgn(m_hWnd, hCopy, TRUE)) DeleteObject(hCopy);
  }
  return true;
}

LRESULT CALLBACK CSplashWnd::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage == WM_NCCREATE) {
    auto* pWnd = static_cast<CSplashWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    // Stored here already, because OnMessage uses m_hWnd during WM_CREATE, before CreateWindowExA
    // has returned the handle to Create.
    pWnd->m_hWnd = hWnd;
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, LONG_PTR(pWnd));
  }
  auto* pWnd = reinterpret_cast<CSplashWnd*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  // Messages sent ahead of WM_NCCREATE find no object yet.
  if (!pWnd) return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  return pWnd->OnMessage(nMessage, wParam, lParam);
}

LRESULT CSplashWnd::OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  switch (nMessage) {
    case WM_CREATE: {
      RECT work = {};
      const int nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
      const int nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
      // Only left and top are used. A 400 by 300 bitmap on a 1920 by 1080 screen goes to (760,
      // 390).
      SetRect(&work, (nScreenWidth - m_nWidth) / 2, (nScreenHeight - m_nHeight) / 2, 0, 0);
      SetWindowPos(m_hWnd, nullptr, work.left, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (m_nDisplayMs != -1) SetTimer(m_hWnd, kDisplayTimer, UINT(m_nDisplayMs), nullptr);
      return 0;
    }
    case kSplashSetRange:
      if (!IsWindowVisible(m_hProgress)) ShowWindow(m_hProgress, SW_SHOW);
      // Only the low 16 bits of the maximum count, so 65535 is the largest that works; 70000 would
      // arrive as 4464.
      SendMessageA(m_hProgress, PBM_SETRANGE, 0, MAKELPARAM(0, LOWORD(wParam)));
      return 1;
    case kSplashSetPosition:
      SendMessageA(m_hProgress, PBM_SETPOS, wParam, 0);
      return 1;
    case kSplashStatusText: {
      std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
      // Each status message moves the bar one step, even with a null text, which leaves the old
      // text standing. With a maximum of 10, ten messages fill the bar.
      SendMessageA(m_hProgress, PBM_STEPIT, 0, 0);
      if (text) SetWindowTextA(m_hStatus, *text);
      return 1;
    }
    case kSplashShowProgress: {
      std::unique_ptr<TSplashProgressLayout> layout(reinterpret_cast<TSplashProgressLayout*>(lParam));
      if (layout) {
        SetWindowPos(m_hStatus, nullptr, layout->x, layout->y, layout->nWidth, 14, SWP_NOZORDER | SWP_SHOWWINDOW);
        // The bar sits just under the status line: for x 98 and y 230 the line covers y 230 to
        // 243, and the bar starts at (100, 245), the places Create gave them.
        SetWindowPos(m_hProgress, nullptr, layout->x + 2, layout->y + 15, layout->nWidth, 12,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
        SendMessageA(m_hProgress, PBM_SETRANGE, 0, MAKELPARAM(0, layout->nMaximum));
      }
      return 0;
    }
    case kSplashTextField: {
      std::unique_ptr<TSplashTextField> field(reinterpret_cast<TSplashTextField*>(lParam));
      if (field) {
        m_textFieldRect = field->rect;
        const RECT& r = field->rect;
        SetWindowPos(m_hTextField, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
        SetWindowTextA(m_hTextField, field->strText);
      }
      return 0;
    }
    case WM_TIMER:
      // SetTimer repeats until killed, so the timer is stopped to act once. The window is only
      // hidden: it and its thread live on until Close, and Reveal can show it again.
      if (wParam == kDisplayTimer) {
        KillTimer(m_hWnd, kDisplayTimer);
        KillTimer(m_hWnd, kHideTimer);
        ShowWindow(m_hWnd, SW_HIDE);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (m_bClickHides) {
        KillTimer(m_hWnd, kHideTimer);
        ShowWindow(m_hWnd, SW_HIDE);
      } else {
        // Let the system drag the window as by its caption.
        SendMessageA(m_hWnd, WM_LBUTTONUP, wParam, lParam);
        SendMessageA(m_hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
      }
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_NCDESTROY:
      // Keeps the destructor from destroying the window a second time; the quit message then ends
      // the splash thread's loop.
      m_hWnd = nullptr;
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return DefWindowProcA(m_hWnd, nMessage, wParam, lParam);
}

// BeginPaint and EndPaint run even without a bitmap, since they validate the window; otherwise
// WM_PAINT would keep coming.
void CSplashWnd::OnPaint() {
  PAINTSTRUCT paint = {};
  HDC hDC = BeginPaint(m_hWnd, &paint);
  if (m_hBitmap) {
    HDC hMemDC = CreateCompatibleDC(hDC);
    HGDIOBJ hOld = SelectObject(hMemDC, m_hBitmap);
    BitBlt(hDC, 0, 0, m_nWidth, m_nHeight, hMemDC, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC first: DeleteObject in the destructor cannot delete
    // one that is still selected.
    SelectObject(hMemDC, hOld);
    DeleteDC(hMemDC);
  }
  HGDIOBJ hOldFont = SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(hDC, TRANSPARENT);
  SetTextColor(hDC, RGB(255, 255, 255));
  for (size_t i = 0; i < m_pOwner->m_texts.size(); ++i)
    TextOutA(hDC, m_pOwner->m_xs[i], m_pOwner->m_ys[i], m_pOwner->m_texts[i], m_pOwner->m_texts[i].GetLength());
  SelectObject(hDC, hOldFont);
  EndPaint(m_hWnd, &paint);
}

// ---------------------------------------------------------------- thread

CSplashThread::CSplashThread(CSplashController* pOwner, CSplashWnd* pWnd)
    : m_pOwner(pOwner), m_pWnd(pWnd), m_hCreated(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  // The controller waits on m_hThread and deletes this object itself in Close, so it must not
  // vanish when the thread ends.
  m_bAutoDelete = FALSE;
}

CSplashThread::~CSplashThread() {
  // Already null after ExitInstance; this covers a thread that could not be created and so never
  // ran.
  delete m_pWnd;
  if (m_hCreated) CloseHandle(m_hCreated);
}

BOOL CSplashThread::InitInstance() {
  m_pWnd->Create();
  // Published before the event is set, so the handle is in place when Start returns. The event is
  // set even when Create failed, or Start would wait forever.
  m_pOwner->m_hWnd = m_pWnd->GetSafeHwnd();
  SetEvent(m_hCreated);
  return m_pWnd->GetSafeHwnd() != nullptr;
}

int CSplashThread::ExitInstance() {
  // The window goes with the thread that made it.
  delete m_pWnd;
  m_pWnd = nullptr;
  return CWinThread::ExitInstance();
}

void CSplashThread::SetProgressRange(int nMaximum) {
  while (!m_pOwner->m_hWnd) Sleep(1);
  SendMessageA(m_pOwner->m_hWnd, kSplashSetRange, WPARAM(nMaximum), 0);
}

void CSplashThread::SetProgressPos(int nPosition) {
  while (!m_pOwner->m_hWnd) Sleep(1);
  SendMessageA(m_pOwner->m_hWnd, kSplashSetPosition, WPARAM(nPosition), 0);
}

// ---------------------------------------------------------------- controller

void CSplashController::Start(CSplashWnd* pWnd) {
  // The controller has room for one thread and one window handle, so an earlier splash must be
  // gone before they are overwritten.
  Close();
  m_pThread = new CSplashThread(this, pWnd);
  if (!m_pThread->CreateThread(CREATE_SUSPENDED)) {
    // Takes pWnd with it, and so also a bitmap that ShowFromBitmap handed over.
    delete m_pThread;
    m_pThread = nullptr;
    return;
  }
  m_pThread->ResumeThread();
  WaitForSingleObject(m_pThread->CreatedEvent(), INFINITE);
}

void CSplashController::ShowFromResource(UINT nResourceId, int nDisplayMs, bool bClickHides) {
  Start(new CSplashWnd(this, CSplashWnd::ESource::kResource, nResourceId, nullptr, CString(), nDisplayMs,
                       bClickHides));
}

void CSplashController::ShowFromBitmap(HBITMAP hBitmap, int nDisplayMs, bool bClickHides) {
  Start(new CSplashWnd(this, CSplashWnd::ESource::kBitmap, 0, hBitmap, CString(), nDisplayMs, bClickHides));
}

void CSplashController::ShowFromFile(const CString& strPath, int nDisplayMs, bool bClickHides) {
  Start(new CSplashWnd(this, CSplashWnd::ESource::kFile, 0, nullptr, strPath, nDisplayMs, bClickHides));
}

// Entry i of the three lists together makes one text. The lists belong to the controller, not to
// the window, so texts added before a Show call are drawn too, and Close does not clear them.
void CSplashController::AddText(int x, int y, const CString& strText) {
  m_texts.push_back(strText);
  m_xs.push_back(x);
  m_ys.push_back(y);
}

void CSplashController::Reveal() {
  if (m_hWnd) ShowWindow(m_hWnd, SW_SHOW);
}

void CSplashController::Hide() {
  if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
}

// Does nothing when no splash runs, so Start and the destructor call it without asking. It must
// not be called on the splash thread, which would then wait for its own end.
void CSplashController::Close() {
  if (m_hWnd) {
    ShowWindow(m_hWnd, SW_HIDE);
    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
  }
  if (m_pThread) {
    WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    delete m_pThread;
    m_pThread = nullptr;
  }
  m_hWnd = nullptr;
}

void CSplashController::ShowProgress(int x, int y, int nWidth, int nMaximum, DWORD dwStatusDelayMs) {
  m_dwStatusDelayMs = dwStatusDelayMs;
  // The layout is allocated only when there is a window to receive and free it; the delay is kept
  // either way.
  if (m_hWnd)
    SendMessageA(m_hWnd, kSplashShowProgress, 0, LPARAM(new TSplashProgressLayout{x, y, nWidth, nMaximum}));
}

void CSplashController::SetStatusText(const CString& strText) {
  // An empty text goes as null: the bar steps on, but the status line keeps its words.
  if (m_hWnd) SendMessageA(m_hWnd, kSplashStatusText, 0, LPARAM(strText.IsEmpty() ? nullptr : new CString(strText)));
  // Pauses the calling thread, not the splash, and does so even when there is no window.
  Sleep(m_dwStatusDelayMs);
}

void CSplashController::SetTextField(int nLeft, int nTop, int nRight, int nBottom, const CString& strText) {
  if (m_hWnd)
    SendMessageA(m_hWnd, kSplashTextField, 0, LPARAM(new TSplashTextField{{nLeft, nTop, nRight, nBottom}, strText}));
}
