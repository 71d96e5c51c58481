// The select-number dialog run modally, driven from a timer inside its
// loop: unused choices read "-" and cannot be taken, and OK waits for a
// choice.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "dialogs/dialogsres.h"
#include "dialogs/select_number_dlg.h"
#include "modal_driver.h"

namespace {

using dialogstest::Enabled;
using dialogstest::Text;

// Registers the driver before Run, because Run stays inside the modal loop until the dialog ends;
// the driver therefore has to end the dialog itself with IDOK or IDCANCEL.
INT_PTR RunDriven(CSelectNumber& dialog, const CStringArray& numbers, std::function<void(HWND)> fnDrive) {
  dialogstest::DriveNextModal("Select number", std::move(fnDrive));
  return dialog.Run("Multiple mobile numbers found, please select the number you want to use.", numbers);
}

TEST(SelectNumber, OkWaitsForAChoiceAmongTheNumbers) {
  CStringArray numbers;
  numbers.Add("+31611111111");
  numbers.Add("+31622222222");
  CSelectNumber dialog;
  bool bChecked = false;
  const INT_PTR nResult = RunDriven(dialog, numbers, [&](HWND hDialog) {
    EXPECT_EQ(Text(hDialog, IDC_SELECT_NUMBER_FIRST + 1), "+31622222222");
    // Two numbers take choices 0 and 1, so 2 to 4 are the unused ones.
    for (int i = 2; i < 5; ++i) {
      EXPECT_EQ(Text(hDialog, IDC_SELECT_NUMBER_FIRST + i), "-");
      EXPECT_FALSE(Enabled(hDialog, IDC_SELECT_NUMBER_FIRST + i));
    }
    EXPECT_FALSE(Enabled(hDialog, IDOK)) << "nothing chosen yet";
    ::SendMessageA(hDialog, WM_COMMAND, IDOK, 0);  // Enter without a choice
    // The command goes straight to the dialog and so arrives although the OK button is disabled;
    // the window still being there shows that the handler itself refused.
    EXPECT_TRUE(::IsWindow(hDialog));
    ::SendDlgItemMessageA(hDialog, IDC_SELECT_NUMBER_FIRST + 1, BM_CLICK, 0, 0);
    EXPECT_TRUE(Enabled(hDialog, IDOK));
    // Set before the closing IDOK. Without it, a driver that never ran would let its expectations
    // go unchecked.
    bChecked = true;
    ::SendMessageA(hDialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(bChecked);
  EXPECT_EQ(nResult, IDOK);
  EXPECT_EQ(dialog.m_strSelectedNumber, "+31622222222");
}

TEST(SelectNumber, WithoutNumbersOnlyCancelEnds) {
  CStringArray none;
  CSelectNumber dialog;
  const INT_PTR nResult = RunDriven(dialog, none, [](HWND hDialog) {
    // With nothing to choose, IDOK must be refused, which leaves IDCANCEL as the way out.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Enabled(hDialog, IDC_SELECT_NUMBER_FIRST + i));
    ::SendMessageA(hDialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(::IsWindow(hDialog));
    ::SendMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(nResult, IDCANCEL);
  EXPECT_EQ(dialog.m_strSelectedNumber, "");
}

}  // namespace
