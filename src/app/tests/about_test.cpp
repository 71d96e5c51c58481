// The about box: the picture's size and shape, the checksum shown for the
// typed product name, and Enter and Esc leaving it open.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/about_dlg.h"
#include "app/system_facts.h"
#include "appres.h"
#include "base/identity.h"
#include "testkit/message_wait.h"

namespace {

class CTypedAbout : public CAboutDlg {
 public:
  using CAboutDlg::PreTranslateMessage;
};

TEST(AboutBox, TakesThePictureShapeAndAnswersTheProductName) {
  CTypedAbout about;
  ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
  const HWND hWnd = about.GetSafeHwnd();
  ShowWindow(hWnd, SW_SHOWNA);

  HBITMAP hPicture = HBITMAP(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_SPLASH), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(nullptr, hPicture);
  BITMAP picture = {};
  GetObject(hPicture, sizeof picture, &picture);
  DeleteObject(hPicture);
  RECT window = {};
  GetWindowRect(hWnd, &window);
  EXPECT_EQ(picture.bmWidth, window.right - window.left);
  EXPECT_EQ(picture.bmHeight, window.bottom - window.top);
  // The magenta outside is cut away: the corner is not in the region, the
  // middle is.
  HRGN hRegion = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(hWnd, hRegion));
  EXPECT_FALSE(PtInRegion(hRegion, 0, 0));
  EXPECT_TRUE(PtInRegion(hRegion, picture.bmWidth / 2, picture.bmHeight / 2));
  DeleteObject(hRegion);

  // Enter and Esc do not end it.
  SendMessageA(hWnd, WM_COMMAND, IDOK, 0);
  SendMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindowVisible(hWnd));

  // The product name, in other letter case, shows the executable's sum.
  const HWND hChecksum = GetDlgItem(hWnd, IDC_ABOUT_CHECKSUM);
  EXPECT_FALSE(IsWindowVisible(hChecksum));
  CString typed = GetBrandProductName();
  typed.MakeUpper();
  for (int i = 0; i < typed.GetLength(); ++i) {
    MSG message = {hWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(typed[i])), 0};
    about.PreTranslateMessage(&message);
  }
  EXPECT_TRUE(IsWindowVisible(hChecksum));
  char szSum[32] = {};
  GetWindowTextA(hChecksum, szSum, sizeof szSum);
  CString expected;
  expected.Format("%u", unsigned(GetExecutableByteSum()));
  EXPECT_STREQ(expected.GetString(), szSum);
  about.DestroyWindow();
}

}  // namespace
