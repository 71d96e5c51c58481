// phonaro.exe without a stored account: the getting-started wizard opens
// at start and logs on to the loopback operator with the account typed into
// it, which is kept for the next start; with a stored user name but no
// password the logon dialog asks for the password.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>

#include "operator/client/operator_process.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

constexpr int kUserNameCombo = 1095;
constexpr int kPasswordEdit = 1027;
constexpr int kExistingUserRadio = 1696;
constexpr int kPreviousButton = 1684;
constexpr int kNextButton = 1601;
constexpr int kSkipButton = 1685;

using programtest::CChildProcess;
using programtest::FindControl;

HWND WaitForWindow(const CChildProcess& process, const char* pszTitle) {
  return testkit::WaitForProcessWindow(process.Handle(), process.Id(), pszTitle, testkit::kDeadlineMs);
}

class AccountJourney : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::UseVirtualDesktop(programtest::kDesktop, 1024, 768));
    RegDeleteTreeA(HKEY_CURRENT_USER, AccountsKey().c_str());
    std::string error;
    ASSERT_TRUE(m_operator.Start(loopoperator::TOperatorOptions(), error)) << error;
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, AccountsKey().c_str()); }
  static std::string AccountsKey() { return programtest::SettingsKey("Accounts"); }
  std::string ServerArguments() {
    return "-multistart -nosplash -server:" + m_operator.ServerAddress() + " -port:" +
           std::to_string(m_operator.UdpPort());
  }

  loopoperator::COperatorProcess m_operator;
};

TEST_F(AccountJourney, AFirstStartLogsOnThroughTheGettingStartedWizardAndKeepsTheUserName) {
  CChildProcess program;
  ASSERT_TRUE(program.Start(testkit::ModuleDirectory() + "phonaro.exe", programtest::kDesktop, ServerArguments()));
  HWND hWizard = WaitForWindow(program, "Getting started with " PHONARO_PRODUCT_NAME);
  ASSERT_NE(nullptr, hWizard) << "no getting-started wizard at the first start";
  // The wizard has a task-bar button of its own at the first start.
  EXPECT_NE(0, GetWindowLongA(hWizard, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  HWND hExistingUser = FindControl(hWizard, kExistingUserRadio);
  ASSERT_NE(nullptr, hExistingUser);
  PostMessageA(hExistingUser, BM_CLICK, 0, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return SendMessageA(hExistingUser, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  PostMessageA(hWizard, WM_COMMAND, MAKEWPARAM(kNextButton, BN_CLICKED), 0);
  HWND hNext = GetDlgItem(hWizard, kNextButton);
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowVisible(GetDlgItem(hWizard, kSkipButton)) != FALSE; }));
  EXPECT_FALSE(IsWindowVisible(hNext)) << "nothing typed yet";
  HWND hUserName = FindControl(hWizard, kUserNameCombo);
  HWND hPassword = FindControl(hWizard, kPasswordEdit);
  ASSERT_TRUE(hUserName && hPassword);
  SetWindowTextA(hUserName, "demo");
  SetWindowTextA(hPassword, "demo");
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowVisible(hNext) != FALSE; }));
  PostMessageA(hWizard, WM_COMMAND, MAKEWPARAM(kNextButton, BN_CLICKED), 0);
  EXPECT_TRUE(m_operator.WaitForLog({"logon demo result 1"}));
  // Logged on, the wizard leaves the account page for the bandwidth test
  // (Previous and Skip shown again); the user closes it there.
  ASSERT_TRUE(testkit::WaitUntil([&] {
    return !IsWindowVisible(hPassword) && IsWindowVisible(GetDlgItem(hWizard, kPreviousButton)) &&
           IsWindowVisible(GetDlgItem(hWizard, kSkipButton));
  }));
  PostMessageA(hWizard, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hWizard); }));
  EXPECT_NE(nullptr, WaitForWindow(program, PHONARO_PRODUCT_NAME " - demo")) << "no window titled with the user";
  // The user name is kept; without AutoLogon the password is not.
  EXPECT_TRUE(testkit::WaitUntil([] {
    char szName[64] = "";
    DWORD dwSize = sizeof(szName);
    return RegGetValueA(HKEY_CURRENT_USER, AccountsKey().c_str(), "Username", RRF_RT_REG_SZ, nullptr, szName,
                        &dwSize) == ERROR_SUCCESS &&
           std::string(szName) == "demo";
  }));
  DWORD dwAutoLogon = 0, dwSize = sizeof(dwAutoLogon);
  EXPECT_NE(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, AccountsKey().c_str(), "AutoLogon", RRF_RT_REG_DWORD,
                                        nullptr, &dwAutoLogon, &dwSize));
}

// A stored user name without a password: the dialog opens with the name
// filled in, and only the password is asked.
TEST_F(AccountJourney, AStoredUserNameWithoutPasswordIsOfferedInTheDialog) {
  const std::string key = AccountsKey();
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Username", REG_SZ, "demo", 5));
  CChildProcess program;
  ASSERT_TRUE(program.Start(testkit::ModuleDirectory() + "phonaro.exe", programtest::kDesktop, ServerArguments()));
  HWND hDialog = WaitForWindow(program, PHONARO_PRODUCT_NAME " - Logon");
  ASSERT_NE(nullptr, hDialog) << "no logon dialog at start";
  HWND hUserName = FindControl(hDialog, kUserNameCombo);
  HWND hPassword = FindControl(hDialog, kPasswordEdit);
  ASSERT_TRUE(hUserName && hPassword);
  EXPECT_TRUE(testkit::WaitUntil([&] {
    char szName[64] = "";
    SendMessageA(hUserName, WM_GETTEXT, sizeof(szName), reinterpret_cast<LPARAM>(szName));
    return std::string(szName) == "demo";
  }));
  SetWindowTextA(hPassword, "demo");
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(GetDlgItem(hDialog, IDOK)) != FALSE; }));
  ASSERT_TRUE(PostMessageA(hDialog, WM_COMMAND, IDOK, 0));
  EXPECT_TRUE(m_operator.WaitForLog({"logon demo result 1"}));
  EXPECT_NE(nullptr, WaitForWindow(program, PHONARO_PRODUCT_NAME " - demo"));
}

}  // namespace
