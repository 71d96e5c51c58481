// The splash on its own thread: shaped by the bitmap, driven by messages
// from this thread, hidden by a click or its display time, and closed with
// its thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include "app/splash.h"
#include "appres.h"
#include "testkit/wait.h"

namespace {

CString ChildText(HWND hWnd, int nId) {
  char szText[128] = {};
  GetWindowTextA(GetDlgItem(hWnd, nId), szText, sizeof szText);
  return szText;
}

TEST(Splash, ShapedWindowDrivenFromAnotherThread) {
  CSplashController splash;
  splash.AddText(10, 10, "1.2.3");
  splash.ShowFromResource(IDB_SPLASH, -1, true);
  const HWND hWnd = splash.GetWindow();
  ASSERT_NE(nullptr, hWnd);
  EXPECT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(hWnd, nullptr));
  EXPECT_TRUE(IsWindowVisible(hWnd));

  BITMAP picture = {};
  HBITMAP hPicture = HBITMAP(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_SPLASH), IMAGE_BITMAP, 0, 0, 0));
  GetObject(hPicture, sizeof picture, &picture);
  DeleteObject(hPicture);
  RECT window = {};
  GetWindowRect(hWnd, &window);
  EXPECT_EQ(picture.bmWidth, window.right - window.left);
  HRGN hRegion = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(hWnd, hRegion));
  EXPECT_FALSE(PtInRegion(hRegion, 0, 0));  // the magenta corner is cut away
  EXPECT_TRUE(PtInRegion(hRegion, picture.bmWidth / 2, picture.bmHeight / 2));
  DeleteObject(hRegion);

  splash.ShowProgress(20, 100, 200, 10, 0);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hWnd, kSplashProgressId)));
  splash.SetStatusText("Loading skin");
  EXPECT_STREQ("Loading skin", ChildText(hWnd, kSplashStatusId).GetString());
  EXPECT_EQ(1, SendMessageA(GetDlgItem(hWnd, kSplashProgressId), PBM_GETPOS, 0, 0));
  splash.SetTextField(20, 60, 200, 75, "Second");
  EXPECT_STREQ("Second", ChildText(hWnd, kSplashTextFieldId).GetString());

  // A click hides it when asked to; hiding is not closing.
  SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  EXPECT_FALSE(IsWindowVisible(hWnd));
  splash.Reveal();
  EXPECT_TRUE(IsWindowVisible(hWnd));

  splash.Close();
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(nullptr, splash.GetThread());
  splash.Close();  // nothing left to close
}

TEST(Splash, HidesItselfWhenItsTimeIsOver) {
  CSplashController splash;
  splash.ShowFromResource(IDB_SPLASH, 50, false);
  const HWND hWnd = splash.GetWindow();
  ASSERT_NE(nullptr, hWnd);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(hWnd); }));
  EXPECT_TRUE(IsWindow(hWnd));
}

}  // namespace
