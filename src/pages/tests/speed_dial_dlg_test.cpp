// The speed-dial question: the label names the contact, the field starts
// with the current number, and OK hands back what was typed, trimmed, once
// it holds no separator of the list's file; the band's title can be read.
#include <gtest/gtest.h>

#include "pages/speed_dial_dlg.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"

namespace {

void Ok(HWND hDialog) {
  PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(hDialog, IDOK)));
}

std::string WindowTextOf(HWND hWnd) {
  char szText[256] = "";
  GetWindowTextA(hWnd, szText, sizeof(szText));
  return szText;
}

// A message box shown on this thread while the dialog runs.
HWND MessageBoxBeside(HWND hDialog) {
  for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
    char szClass[16] = "";
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (hWnd != hDialog && lstrcmpA(szClass, "#32770") == 0 && IsWindowVisible(hWnd) && GetDlgItem(hWnd, 0xFFFF))
      return hWnd;
  }
  return nullptr;
}

TEST(SpeedDialDialog, AsksForTheNumberOfTheNamedContact) {
  CSpeedDialDlg dialog;
  dialog.m_strSpeedDialNumber = "3";
  std::string label, startValue, message;
  HWND hDialog = nullptr, hMessage = nullptr;
  pagestest::TCaptionBand band;
  testkit::CUiScript script;
  script
      .Then([&] {
        hDialog = testkit::FindOwnWindow("Set Speed-Dial number", "#32770");
        return hDialog != nullptr;
      })
      .Then([&] {
        char szText[256] = "";
        GetDlgItemTextA(hDialog, 1412, szText, sizeof(szText));
        label = szText;
        GetDlgItemTextA(hDialog, 1411, szText, sizeof(szText));
        startValue = szText;
        band = pagestest::ReadCaptionBand(hDialog, 54);
        pagestest::SaveScreenshot(hDialog, "speed_dial_dialog");
        // A separator of the list's file is refused with a message, and
        // the dialog stays.
        SetDlgItemTextA(hDialog, 1411, "1=2");
        Ok(hDialog);
        return true;
      })
      .Then([&] {
        hMessage = MessageBoxBeside(hDialog);
        if (!hMessage) return false;
        message = WindowTextOf(GetDlgItem(hMessage, 0xFFFF));
        PostMessageA(hMessage, WM_COMMAND, IDOK, 0);
        return true;
      })
      .Then([&] {
        if (!IsWindowEnabled(hDialog)) return false;
        // Blanks around the number go.
        SetDlgItemTextA(hDialog, 1411, " 7 ");
        Ok(hDialog);
        return true;
      });
  script.Start();
  EXPECT_EQ(IDOK, dialog.Ask("ann", "Ann Smith %n", 1));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  EXPECT_EQ("Enter new Speed-Dial number for Ann Smith %n (ann)", label);
  EXPECT_EQ("3", startValue);
  EXPECT_EQ("A speed-dial number cannot contain '=' or ';'.", message);
  EXPECT_EQ(CString("7"), dialog.m_strSpeedDialNumber);
  // The title stands out from the white band it is drawn on.
  EXPECT_EQ(RGB(255, 255, 255), band.crFill);
  EXPECT_GT(band.nOtherPixels, 50u);
}

}  // namespace
