// The program's hidden owner dialog beside its main window: which window
// owns which, which window a modal dialog disables, and what the hidden
// dialog does when something shows it.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "program_harness.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

// The window menu's About command and its command to load a language
// file.
constexpr WPARAM kAboutCommand = 32784;
constexpr WPARAM kLoadLanguageFileCommand = 32837;

// A top-level dialog window of the process, visible or not, that the
// predicate accepts.
HWND FindProcessDialog(DWORD dwProcessId, const std::function<bool(HWND)>& fnAccept) {
  for (HWND hWnd : testkit::TopLevelWindows()) {
    DWORD dwOwner = 0;
    GetWindowThreadProcessId(hWnd, &dwOwner);
    char szClass[16] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    if (dwOwner == dwProcessId && strcmp(szClass, "#32770") == 0 && fnAccept(hWnd)) return hWnd;
  }
  return nullptr;
}

// The program's hidden owner dialog stands beside its main window without
// owning it: the main window keeps its own taskbar button, and modal
// dialogs, given a parent or not, disable the main window. Shown from
// outside, the hidden dialog hides again and reports that it was shown.
TEST(OwnerDialog, LeavesTheMainWindowItsTaskbarButtonAndItsModalDialogs) {
  programtest::CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  const HWND hMain = program.Window();
  const DWORD dwProcessId = program.Process().Id();

  // The one other dialog of the process with a taskbar style of its own.
  const HWND hOwner = FindProcessDialog(dwProcessId, [hMain](HWND hWnd) {
    return hWnd != hMain && (GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
  });
  ASSERT_NE(nullptr, hOwner) << "no hidden owner dialog";
  char szTitle[64] = "";
  GetWindowTextA(hOwner, szTitle, sizeof szTitle);
  EXPECT_STREQ(PHONARO_PRODUCT_NAME, szTitle);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(hOwner); }));
  EXPECT_EQ(nullptr, GetWindow(hMain, GW_OWNER));
  EXPECT_NE(0, GetWindowLongA(hMain, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  // The about box is given the main window; the language file's dialog is
  // given no parent and takes the application's main window.
  const struct {
    const char* pszName;
    WPARAM nCommand;
    bool (*pfnIsDialog)(HWND);
  } aModals[] = {
      {"about box", kAboutCommand,
       [](HWND hWnd) { return IsWindowVisible(hWnd) && GetWindowTextLengthA(hWnd) == 0; }},
      {"language file dialog", kLoadLanguageFileCommand,
       [](HWND hWnd) {
         char szTitle[64] = "";
         GetWindowTextA(hWnd, szTitle, sizeof szTitle);
         return IsWindowVisible(hWnd) && strcmp(szTitle, "Open") == 0;
       }},
  };
  for (const auto& modal : aModals) {
    SCOPED_TRACE(modal.pszName);
    ASSERT_TRUE(PostMessageA(hMain, WM_COMMAND, modal.nCommand, 0));
    HWND hDialog = nullptr;
    ASSERT_TRUE(testkit::WaitUntil([&] { return (hDialog = FindProcessDialog(dwProcessId, modal.pfnIsDialog)) != nullptr; }))
        << "no " << modal.pszName;
    EXPECT_EQ(hMain, GetWindow(hDialog, GW_OWNER));
    EXPECT_FALSE(IsWindowEnabled(hMain));
    if (modal.nCommand == kAboutCommand)
      PostMessageA(hDialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    else
      PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hDialog) || !IsWindowVisible(hDialog); }));
    EXPECT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(hMain) != FALSE; }));
  }

  ShowWindow(hOwner, SW_SHOWNA);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowVisible(hOwner); }));
  EXPECT_TRUE(program.Operator().WaitForLog({"web mail subject=Hidden dialog shown"}));
}

}  // namespace
