// phonaro.exe logged on to the loopback operator: File > "Change
// Password..." runs the account's dialog, the operator changes the password,
// and the password kept for the automatic logon becomes the new one,
// enciphered.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/stringcrypt.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CProgramUnderTest;

constexpr WPARAM kChangePasswordCommand = 32813;
constexpr int kOldPasswordEdit = 1254;
constexpr int kNewPasswordEdit = 1255;
constexpr int kConfirmationEdit = 1256;

std::string AccountsKey() { return programtest::SettingsKey("Accounts"); }

// The account's stored password, deciphered; empty when there is none.
std::string StoredPassword() {
  std::vector<BYTE> bytes(1024);
  DWORD dwSize = DWORD(bytes.size());
  if (RegGetValueA(HKEY_CURRENT_USER, AccountsKey().c_str(), "Password", RRF_RT_REG_BINARY, nullptr, bytes.data(),
                   &dwSize) != ERROR_SUCCESS)
    return std::string();
  CString strPassword;
  if (!DecryptString(GetAccountKeyPhrase(), bytes.data(), dwSize, strPassword)) return std::string();
  return strPassword.Std();
}

// A visible window the dialog owns: its message box.
HWND OwnedWindow(HWND hOwner) {
  for (HWND hWnd : testkit::TopLevelWindows())
    if (GetWindow(hWnd, GW_OWNER) == hOwner && IsWindowVisible(hWnd)) return hWnd;
  return nullptr;
}

class ProgramAccount : public testing::Test {
 protected:
  // The user chose the automatic logon, so the account keeps a password.
  void SetUp() override {
    const DWORD dwOn = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, AccountsKey().c_str(), "AutoLogon", REG_DWORD, &dwOn,
                                             sizeof(dwOn)));
  }
  void TearDown() override {
    for (const char* pszName : {"AutoLogon", "Password", "PasswordMethod"})
      RegDeleteKeyValueA(HKEY_CURRENT_USER, AccountsKey().c_str(), pszName);
  }
};

TEST_F(ProgramAccount, TheChangedPasswordIsKeptForTheAutomaticLogon) {
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;

  ASSERT_TRUE(PostMessageA(program.Window(), WM_COMMAND, kChangePasswordCommand, 0));
  const HWND hDialog = testkit::WaitForProcessWindow(program.Process().Handle(), program.Process().Id(),
                                                     "Change password", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hDialog) << "no change-password dialog";
  SetDlgItemTextA(hDialog, kOldPasswordEdit, "demo");
  SetDlgItemTextA(hDialog, kNewPasswordEdit, "n3wpass");
  SetDlgItemTextA(hDialog, kConfirmationEdit, "n3wpass");
  ASSERT_TRUE(PostMessageA(hDialog, WM_COMMAND, IDOK, 0));
  ASSERT_TRUE(program.Operator().WaitForLog({"password demo mode ok"})) << "the operator changed no password";

  // The dialog tells the user; closing its box ends the dialog.
  HWND hBox = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] { return (hBox = OwnedWindow(hDialog)) != nullptr; })) << "no message box";
  PostMessageA(hBox, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hDialog); })) << "the dialog stayed open";
  EXPECT_TRUE(testkit::WaitUntil([&] { return StoredPassword() == "n3wpass"; }))
      << "kept: \"" << StoredPassword() << "\"";
}

}  // namespace
