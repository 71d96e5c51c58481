// The profile window on a real window: heading, status line, the rows that
// are present (laid out in order) and the links that dial.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialogsres.h"
#include "dialogs/profile_dlg.h"
#include "testkit/screen.h"

namespace {

// One profile window is created for each test and filled by ShowContact, which may be called
// several times on it. Dialled numbers end up in the calls list instead of starting a call.
class ProfileDialogTest : public ::testing::Test {
 protected:
  ProfileDialogTest() {
    TProfileServices services;
    services.fnStartCall = [this](const CString& strNumber) { calls.push_back(strNumber.Std()); };
    services.fnWwwUrl = [] { return CString("http://www.example.com/"); };
    // A fixed date of 14 June 2008 keeps the expected ages independent of the day the tests run.
    // The year counts from 1900 and the month from 0, so 5 is June.
    services.fnToday = [] {
      tm today{};
      today.tm_year = 2008 - 1900;
      today.tm_mon = 5;  // June
      today.tm_mday = 14;
      return today;
    };
    dialog = std::make_unique<CProfileDlg>(services);
    // A constructor cannot use the ASSERT macros, because they return from the function, so a
    // failure here is reported and the test body still runs.
    EXPECT_TRUE(dialog->CreateProfile(nullptr));
  }
  ~ProfileDialogTest() override { dialog->DestroyWindow(); }

  std::string Text(int nID) {
    CString strText;
    dialog->GetDlgItemText(nID, strText);
    return strText.Std();
  }
  std::string Title() {
    CString strText;
    dialog->GetWindowText(strText);
    return strText.Std();
  }
  bool Visible(int nID) { return ::IsWindowVisible(::GetDlgItem(dialog->m_hWnd, nID)); }
  // Screen coordinates are enough here, as the tops are compared within one window that does not
  // move between the calls.
  int Top(int nID) {
    RECT rc;
    ::GetWindowRect(::GetDlgItem(dialog->m_hWnd, nID), &rc);
    return rc.top;
  }

  static CContact User(const char* pszUser) {
    CContact contact;
    contact.m_eKind = eContactUser;
    contact.m_strUserName = pszUser;
    // Status 3 is the one shown as "(Online)".
    contact.m_eStatus = EUserStatus(3);
    return contact;
  }

  std::unique_ptr<CProfileDlg> dialog;
  std::vector<std::string> calls;
};

TEST_F(ProfileDialogTest, AUserWithTheRowsPresent) {
  CContact bob = User("bob");
  bob.m_strFirstName = "Bob";
  bob.m_strLastName = "Builder";
  bob.m_nBirthYear = 1980;
  bob.m_nBirthMonth = 6;
  // The birthday is 20 June and today is 14 June 2008, so 2008 - 1980 = 28 is reduced to 27.
  bob.m_nBirthDay = 20;  // later this month
  bob.m_nSex = 1;
  bob.m_strCity = "Delft";
  bob.m_nCountry = 0;
  bob.m_astrNumbers[0] = "+31151234567";
  // The incoming number is stored without a plus sign, and the row adds it.
  bob.m_strIncomingNumber = "3115000";
  dialog->ShowContact(nullptr, &bob, true);

  EXPECT_EQ(Title(), "Profile for Bob Builder (bob)");
  EXPECT_EQ(Text(IDC_PROFILE_NAME), " Bob Builder");
  EXPECT_EQ(Text(IDC_PROFILE_USERNAME), "bob");
  EXPECT_EQ(Text(IDC_PROFILE_STATUS), "(Online)");
  EXPECT_EQ(Text(IDC_PROFILE_AGE), "27") << "the birthday is later this month";
  EXPECT_EQ(Text(IDC_PROFILE_GENDER), "Male");
  EXPECT_EQ(Text(IDC_PROFILE_LOCATION), "Delft") << "no country name for code 0";
  EXPECT_FALSE(Visible(IDC_PROFILE_COMPANY));
  EXPECT_TRUE(Visible(IDC_PROFILE_VOIP));
  EXPECT_EQ(Text(IDC_PROFILE_VOIP), "+3115000");
  EXPECT_TRUE(Visible(IDC_PROFILE_NUMBER1));
  // The number rows have consecutive ids, and this contact has just the first number, so the
  // second row stays hidden.
  EXPECT_FALSE(Visible(IDC_PROFILE_NUMBER1 + 1));
  // The last argument of ShowContact decides about this button: true shows it here, false hides it
  // in the other test.
  EXPECT_TRUE(Visible(IDC_PROFILE_ADD));
  EXPECT_LT(Top(IDC_PROFILE_BIRTH), Top(IDC_PROFILE_AGE));
  EXPECT_LT(Top(IDC_PROFILE_GENDER), Top(IDC_PROFILE_LOCATION));
  EXPECT_LT(Top(IDC_PROFILE_VOIP), Top(IDC_PROFILE_NUMBER1));
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(dialog->m_hWnd, "dialogs", "profile", strError)) << strError;

  // This is the message a button sends to its parent when clicked. The number must be dialled
  // exactly as stored in the contact.
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROFILE_NUMBER1, BN_CLICKED),
                      LPARAM(::GetDlgItem(dialog->m_hWnd, IDC_PROFILE_NUMBER1)));
  EXPECT_EQ(calls, std::vector<std::string>{"+31151234567"});
}

TEST_F(ProfileDialogTest, HeadingsAndStatusLines) {
  CContact echo = User("ECHO123");
  // The gender is set so that the hidden row below proves a rule for the test-call user, not just
  // a missing value.
  echo.m_nSex = 2;
  dialog->ShowContact(nullptr, &echo, false);
  EXPECT_EQ(Text(IDC_PROFILE_NAME), " Make a free test call");
  EXPECT_EQ(Text(IDC_PROFILE_STATUS), "(Test call)");
  EXPECT_FALSE(Visible(IDC_PROFILE_GENDER));
  EXPECT_TRUE(Visible(IDC_PROFILE_HOMEPAGE));
  EXPECT_EQ(Text(IDC_PROFILE_HOMEPAGE), "http://www.example.com/");
  EXPECT_FALSE(Visible(IDC_PROFILE_ADD));

  CContact pending = User("carol");
  // Status 101 hides the contact's own numbers while the incoming number stays visible, so both
  // are filled in to show the difference.
  pending.m_eStatus = EUserStatus(101);
  pending.m_astrNumbers[0] = "+3170";
  pending.m_strIncomingNumber = "3170";
  dialog->ShowContact(nullptr, &pending, false);
  EXPECT_EQ(Title(), "Profile for carol");
  EXPECT_EQ(Text(IDC_PROFILE_NAME), " carol");
  // Without a first or last name the heading is already the user name, so it is not repeated in
  // its own row, nor in brackets in the title.
  EXPECT_EQ(Text(IDC_PROFILE_USERNAME), "");
  EXPECT_EQ(Text(IDC_PROFILE_STATUS), "(Unknown)");
  EXPECT_FALSE(Visible(IDC_PROFILE_NUMBER1)) << "approval pending: no numbers";
  EXPECT_TRUE(Visible(IDC_PROFILE_VOIP));
  EXPECT_FALSE(Visible(IDC_PROFILE_BIRTH)) << "1900-01-01 is no birth date";
  EXPECT_FALSE(Visible(IDC_PROFILE_SEPARATOR1));
  EXPECT_EQ(dialog->GetStatusIcon(), 7);

  CContact phone;
  phone.m_eKind = eContactPhone;
  phone.m_strUserName = "Plumber";
  dialog->ShowContact(nullptr, &phone, false);
  EXPECT_EQ(Text(IDC_PROFILE_USERNAME), "This is a VoipOut contact");
  EXPECT_EQ(Text(IDC_PROFILE_STATUS), "");
  // The text expected next comes from the phone contact shown just before, so the window has to
  // keep what it needs of that contact.
  dialog->ShowContact(nullptr, nullptr, false);
  EXPECT_EQ(Text(IDC_PROFILE_USERNAME), "This is a VoipOut contact") << "null shows the last contact again";
}

}  // namespace
