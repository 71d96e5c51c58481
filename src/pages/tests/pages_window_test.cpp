/*
 * Gives the window tests a real parent window plus ways to drive it and look at it. A control or
 * page under CRecordingFrame sends its WM_NOTIFY and WM_APP-range messages to the frame's
 * WindowProc, which stores them in order for the test to compare; the rest goes on to CWnd. Posted
 * input waits in the thread's queue until Pump dispatches it, so a test posts, pumps and only then
 * checks. ReadCaptionBand works from a captured picture instead of from messages.
 */
#include "pages/tests/pages_window_test.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include "afx/afxmodule.h"
#include "afx/afxthread.h"
#include "testkit/desktop.h"
#include "testkit/screen.h"

namespace pagestest {

namespace {

// Before any window exists: the tests' windows live in a virtual desktop.
const bool g_bDesktop = testkit::UseVirtualDesktop("phonaro-pages-tests", 1024, 768);

}  // namespace

bool CRecordingFrame::Open(const char* pszTitle, int nClientWidth, int nClientHeight) {
  const DWORD dwStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT rc = {0, 0, nClientWidth, nClientHeight};
  // Grows the rectangle by caption and borders, which makes left and top negative; the window size
  // is therefore right minus left and bottom minus top.
  AdjustWindowRectEx(&rc, dwStyle, FALSE, 0);
  LPCTSTR pszClass =
      AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  if (!CreateEx(0, pszClass, pszTitle, dwStyle, 20, 20, rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr))
    return false;
  ShowWindow(SW_SHOWNORMAL);
  UpdateWindow();
  return true;
}

std::vector<UINT> CRecordingFrame::Codes() const {
  std::vector<UINT> codes;
  for (const TNotification& notification : notifications) codes.push_back(notification.nCode);
  return codes;
}

LRESULT CRecordingFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    TNotification notification = {pHeader->code, pHeader->idFrom, lParam, 0};
    // The item is copied now because the record behind lParam is gone once the sender returns; for
    // other codes nItem stays 0.
    if (pHeader->code == LVN_ITEMCHANGED)
      notification.nItem = reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem;
    notifications.push_back(notification);
    return 0;
  }
  if (message >= WM_APP && message < WM_APP + 0x100) {
    // Recorded before the callback runs, so fnMessage already finds the message in the list.
    messages.push_back(message);
    if (fnMessage) fnMessage(message, wParam, lParam);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message that pre-translation has consumed must not be dispatched a second time.
    if (AfxPreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void PostMouse(HWND hWnd, UINT nMessage, WPARAM wKeys, int x, int y) {
  PostMessageA(hWnd, nMessage, wKeys, MAKELPARAM(x, y));
}

void SaveScreenshot(HWND hWnd, const char* pszName) {
  std::string error;
  EXPECT_TRUE(testkit::SaveScreenshot(hWnd, "pages", pszName, error)) << error;
}

TCaptionBand ReadCaptionBand(HWND hDialog, int nBandHeight) {
  TCaptionBand band;
  testkit::TCapturedImage image;
  if (!testkit::CapturePainted(hDialog, image)) return band;
  // The capture holds the whole window; the band starts at the client origin.
  RECT rcWindow, rcClient;
  GetWindowRect(hDialog, &rcWindow);
  GetClientRect(hDialog, &rcClient);
  POINT ptOrigin = {0, 0};
  ClientToScreen(hDialog, &ptOrigin);
  const int nLeft = ptOrigin.x - rcWindow.left;
  const int nTop = ptOrigin.y - rcWindow.top;
  const auto pixel = [&](int x, int y) {
    // The image keeps blue in the lowest byte and COLORREF keeps red there, so the two are
    // swapped: 0x00FF8000 becomes RGB(255, 128, 0).
    const DWORD bgra = image.aPixels[size_t(nTop + y) * image.nWidth + nLeft + x];
    return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
  };
  const int nWidth = std::min<int>(rcClient.right, image.nWidth - nLeft);
  const int nHeight = std::min<int>(nBandHeight, image.nHeight - nTop);
  // The fill is sampled at (2, 2), which needs at least three columns and three rows.
  if (nWidth <= 2 || nHeight <= 2) return band;
  band.crFill = pixel(2, 2);
  for (int y = 0; y < nHeight; ++y)
    for (int x = 0; x < nWidth; ++x) band.nOtherPixels += pixel(x, y) != band.crFill;
  return band;
}

}  // namespace pagestest
