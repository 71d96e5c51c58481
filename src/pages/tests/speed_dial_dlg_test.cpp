// The speed-dial question: the label names the contact, the field starts
// with the current number, and OK hands back what was typed.
#include <gtest/gtest.h>

#include "pages/speed_dial_dlg.h"
#include "pages/tests/pages_window_test.h"
#include "testkit/uiscript.h"

namespace {

TEST(SpeedDialDialog, AsksForTheNumberOfTheNamedContact) {
  CSpeedDialDlg dialog;
  dialog.m_strSpeedDialNumber = "3";
  std::string label, startValue;
  HWND hDialog = nullptr;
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
        pagestest::SaveScreenshot(hDialog, "speed_dial_dialog");
        SetDlgItemTextA(hDialog, 1411, "7");
        PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(hDialog, IDOK)));
        return true;
      });
  script.Start();
  EXPECT_EQ(IDOK, dialog.Ask("ann", "Ann Smith %n", 1));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  EXPECT_EQ("Enter new Speed-Dial number for Ann Smith %n (ann)", label);
  EXPECT_EQ("3", startValue);
  EXPECT_EQ(CString("7"), dialog.m_strSpeedDialNumber);
}

}  // namespace
