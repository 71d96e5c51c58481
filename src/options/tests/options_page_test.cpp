// The options page base on real windows: a page laid out as a framed,
// captioned, visible dialog becomes a hidden child of its host without
// frame or caption, and takes the host's coordinates.
#include <gtest/gtest.h>

#include <windows.h>

#include "afx/afxmodule.h"
#include "afx/afxwnd.h"
#include "options/options_page.h"
#include "options/testing/host_window.h"
#include "options_test_res.h"
#include "testkit/desktop.h"

namespace {

const bool g_bDesktop = testkit::UseVirtualDesktop("phonaro-options-tests", 1024, 768);

TEST(OptionsPage, BecomesAHiddenBorderlessChildOfItsHost) {
  ASSERT_TRUE(g_bDesktop);
  for (UINT nTemplate : {UINT(IDD_TEST_FRAMED_PAGE), UINT(IDD_TEST_FRAMED_PAGE_EX)}) {
    SCOPED_TRACE(nTemplate);
    CTestHostWindow host;
    ASSERT_TRUE(host.Open());
    COptionsPage page(nTemplate);
    ASSERT_TRUE(page.Create(nTemplate, &host));

    const DWORD dwStyle = page.GetStyle();
    EXPECT_EQ(DWORD(WS_CHILD), dwStyle & (WS_CHILD | WS_POPUP));
    EXPECT_EQ(0u, dwStyle & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    EXPECT_EQ(0u, page.GetExStyle() & WS_EX_DLGMODALFRAME);
    EXPECT_FALSE(page.IsWindowVisible()) << "the host shows the page";
    EXPECT_EQ(host.m_hWnd, ::GetParent(page.m_hWnd));
    EXPECT_NE(nullptr, ::GetDlgItem(page.m_hWnd, IDC_TEST_PAGE_EDIT));

    // Without a frame the client area is the whole window, placed in the
    // host's client coordinates.
    page.MoveWindow(20, 30, 200, 100);
    page.ShowWindow(SW_SHOW);
    EXPECT_TRUE(page.IsWindowVisible());
    RECT rcWindow, rcClient;
    page.GetWindowRect(&rcWindow);
    page.GetClientRect(&rcClient);
    EXPECT_EQ(rcWindow.right - rcWindow.left, rcClient.right);
    EXPECT_EQ(rcWindow.bottom - rcWindow.top, rcClient.bottom);
    POINT pt = {0, 0};
    ::ClientToScreen(host.m_hWnd, &pt);
    EXPECT_EQ(pt.x + 20, rcWindow.left);
    EXPECT_EQ(pt.y + 30, rcWindow.top);
    host.DestroyWindow();
    EXPECT_EQ(nullptr, page.m_hWnd) << "the page's window goes with its host";
  }
}

TEST(OptionsPage, AnAttachedWindowLosesItsFrameToo) {
  CTestHostWindow host;
  ASSERT_TRUE(host.Open());
  // A framed popup made elsewhere and handed to a page object.
  HWND hWnd = ::CreateWindowExA(WS_EX_DLGMODALFRAME, "STATIC", "x",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 50, 50, host.m_hWnd, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(nullptr, hWnd);
  COptionsPage page(IDD_TEST_FRAMED_PAGE);
  ASSERT_TRUE(page.SubclassWindow(hWnd));
  EXPECT_EQ(DWORD(WS_CHILD), page.GetStyle() & (WS_CHILD | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
  EXPECT_EQ(0u, page.GetExStyle() & WS_EX_DLGMODALFRAME);
  page.DestroyWindow();
}

}  // namespace
