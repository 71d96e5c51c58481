// The stored account in the registry under Wine: the password is kept
// enciphered, and only while automatic logon was chosen.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "account/account_store.h"
#include "base/stringcrypt.h"

namespace {

// Saves accounts through a CWinApp whose profile goes to a test branch of the registry and reads
// back what was stored. The fixture deletes that branch before and after a test, so a missing
// value really means nothing was written. StoredPassword builds on StoredBytes, which lets the
// test look at both the deciphered password and the raw bytes.
constexpr char kRoot[] = "Software\\PhonaroTest\\AccountStore";

class AccountStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SetUpDefaultKeyContainer()); }
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, kRoot);
    m_app.SetRegistryKey("PhonaroTest\\AccountStore");
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kRoot); }

  std::string StoredBytes() {
    LPBYTE pData = nullptr;
    UINT nBytes = 0;
    if (!m_app.GetProfileBinary("Accounts", "Password", &pData, &nBytes)) return "<none>";
    std::string bytes(reinterpret_cast<char*>(pData), nBytes);
    delete[] pData;
    return bytes;
  }
  CString StoredPassword() {
    const std::string bytes = StoredBytes();
    CString text = "<undecipherable>";
    // The text starts as a marker, so a decryption that leaves it alone cannot pass for an empty
    // password.
    DecryptString(GetAccountKeyPhrase(), reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()), text);
    return text;
  }

  CWinApp m_app{"AccountStoreTest"};
};

TEST_F(AccountStoreTest, KeepsThePasswordOnlyWhenAutomaticLogonWasChosen) {
  EXPECT_FALSE(IsAutoLogonChosen(m_app)) << "a missing value means off";
  ASSERT_TRUE(SaveAccount(m_app, "alice", "secret-1"));
  EXPECT_STREQ("alice", m_app.GetProfileString("Accounts", "Username").GetString());
  EXPECT_STREQ("", StoredPassword().GetString());
  // The default 7 tells a stored value from a missing one: 0 here was written, while 7 on the next
  // line means AutoLogon was not.
  EXPECT_EQ(0u, m_app.GetProfileInt("Accounts", "PasswordMethod", 7));
  EXPECT_EQ(7u, m_app.GetProfileInt("Accounts", "AutoLogon", 7)) << "saving does not choose for the user";

  SetAutoLogonChosen(m_app, true);
  ASSERT_TRUE(SaveAccount(m_app, "alice", "secret-1"));
  EXPECT_STREQ("secret-1", StoredPassword().GetString());
  const std::string bytes = StoredBytes();
  EXPECT_EQ(std::string::npos, bytes.find("secret-1")) << "never in clear";

  SetAutoLogonChosen(m_app, false);
  // This save must also replace the enciphered secret-1 left by the step before.
  ASSERT_TRUE(SaveAccount(m_app, "bob", "secret-2"));
  EXPECT_STREQ("bob", m_app.GetProfileString("Accounts", "Username").GetString());
  EXPECT_STREQ("", StoredPassword().GetString());
}

}  // namespace
