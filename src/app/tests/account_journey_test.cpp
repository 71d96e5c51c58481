// phonaro.exe without a stored account: the logon dialog opens over the
// main window at start, and the account typed into it logs on to the
// loopback operator and is kept for the next start.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>

#include "base/identity.h"
#include "operator/client/operator_process.h"
#include "testkit/desktop.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

constexpr int kUserNameCombo = 1095;
constexpr int kPasswordEdit = 1027;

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
  static std::string AccountsKey() { return ("Software\\" + GetBrandCompanyName() + "\\phonaro\\Accounts").Std(); }
  std::string ServerArguments() {
    return "-multistart -nosplash -server:" + m_operator.ServerAddress() + " -port:" +
           std::to_string(m_operator.UdpPort());
  }

  loopoperator::COperatorProcess m_operator;
};

TEST_F(AccountJourney, WithoutAStoredAccountTheLogonDialogLogsOnAndKeepsTheUserName) {
  CChildProcess program;
  ASSERT_TRUE(program.Start(testkit::ModuleDirectory() + "phonaro.exe", programtest::kDesktop, ServerArguments()));
  HWND hDialog = WaitForWindow(program, PHONARO_PRODUCT_NAME " - Logon");
  ASSERT_NE(nullptr, hDialog) << "no logon dialog at start";
  // The dialog has a task-bar button of its own at start.
  EXPECT_NE(0, GetWindowLongA(hDialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  HWND hUserName = FindControl(hDialog, kUserNameCombo);
  HWND hPassword = FindControl(hDialog, kPasswordEdit);
  ASSERT_TRUE(hUserName && hPassword);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDialog, IDOK))) << "nothing typed yet";
  SetWindowTextA(hUserName, "demo");
  SetWindowTextA(hPassword, "demo");
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(GetDlgItem(hDialog, IDOK)) != FALSE; }));
  ASSERT_TRUE(PostMessageA(hDialog, WM_COMMAND, IDOK, 0));

  EXPECT_TRUE(m_operator.WaitForLog({"logon demo result 1"}));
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
