// phonaro.exe logged on to the loopback operator: a user who asks to be
// approved is put to the user with the greeting the server brought, and
// the answer goes back to the server: Yes approves, No sends the contact
// back as the store holds it; pictures; a call from the profile window.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>

#include "signalling/message_types.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

using programtest::CProgramUnderTest;
using programtest::kOnHookButton;

// The approval question's greeting box.
constexpr int kGreetingEdit = 1399;

TEST(ProgramContacts, AUserAskingToBeApprovedIsAskedAboutAndTheAnswerReachesTheServer) {
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(program.Operator().WaitForLog({"pushed the book to demo"}));
  struct TCase {
    const char* pszUser;
    WPARAM nAnswer;
    int nSentType;  // what the program tells the server
  } const cases[] = {
      {"dave", IDOK, MT_APPROVE_CONTACT},
      {"erin", IDCANCEL, MT_REMOVE_CONTACT},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszUser);
    ASSERT_TRUE(program.Operator().Ok(std::string("asks-approval ") + c.pszUser));
    const HWND hQuestion = testkit::WaitForProcessWindow(program.Process().Handle(), program.Process().Id(),
                                                         "Approval request", testkit::kDeadlineMs);
    ASSERT_NE(nullptr, hQuestion) << "no approval question";
    EXPECT_EQ(programtest::WindowText(programtest::FindControl(hQuestion, kGreetingEdit)), "Hello, it is me");
    // The main window is brought forward with the question.
    EXPECT_TRUE(IsWindowVisible(program.Window()));
    program.SaveScreenshot(std::string("approval-") + c.pszUser, hQuestion);
    ASSERT_TRUE(PostMessageA(hQuestion, WM_COMMAND, c.nAnswer, 0));
    EXPECT_TRUE(program.Operator().WaitForLog({"in ", "type=" + std::to_string(c.nSentType) + " ", "UsernameV1"}));
    EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hQuestion); }));
  }
}

// When the operator's configuration asks for it, the program asks the
// server for the online contacts as soon as it has logged on.
TEST(ProgramContacts, TheOnlineContactsAreAskedForAtTheLogonWhenTheOperatorWantsThem) {
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError, {"config-line SHOWONLINECONTACTS=1"})) << strError;
  EXPECT_TRUE(program.Operator().WaitForLog({"in ", "type=" + std::to_string(MT_KEEPALIVE) + " "}));
}

// The name of the user's own display picture in the user's settings.
std::string OwnPictureName(const std::string& strUser) {
  char szName[MAX_PATH] = "";
  DWORD dwSize = sizeof szName;
  if (RegGetValueA(HKEY_CURRENT_USER, programtest::UserSettingsKey(strUser, "DisplayPicture").c_str(),
                   "MyDisplayPicture", RRF_RT_REG_SZ, nullptr, szName, &dwSize) != ERROR_SUCCESS)
    return std::string();
  return szName;
}

// File > Change Display Picture...: the picture dialog offers the built-in
// picture, named after the product, and OK makes it the user's own: the
// setting names it, its file is in the user's picture folder, and the
// server hears its checksum at once. The next logon announces it again.
TEST(ProgramContacts, TheOwnPictureChosenFromTheMenuIsStoredAndAnnounced) {
  constexpr WPARAM kChangeDisplayPicture = 33153;
  ASSERT_TRUE(programtest::SetOwnPictureName("demo", "no such picture"));
  const std::string strName = PHONARO_PRODUCT_NAME;
  std::string strBytes;
  {
    CProgramUnderTest program;
    std::string strError;
    ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
    ASSERT_TRUE(program.Operator().WaitForLog({"pushed the book to demo"}));
    ASSERT_TRUE(PostMessageA(program.Window(), WM_COMMAND, kChangeDisplayPicture, 0));
    const HWND hDialog = testkit::WaitForProcessWindow(program.Process().Handle(), program.Process().Id(),
                                                       "My Display Picture", testkit::kDeadlineMs);
    ASSERT_NE(nullptr, hDialog) << "no picture dialog";
    program.SaveScreenshot("own-picture-dialog", hDialog);
    ASSERT_TRUE(PostMessageA(hDialog, WM_COMMAND, IDOK, 0));
    EXPECT_TRUE(testkit::WaitUntil([&] { return OwnPictureName("demo") == strName; })) << OwnPictureName("demo");
    strBytes = programtest::ReadFileBytes(programtest::OwnPictureFolder("demo") + "\\" + strName + ".png");
    ASSERT_FALSE(strBytes.empty());
    EXPECT_TRUE(
        program.Operator().WaitForLog({"picture from demo sum " + std::to_string(programtest::ByteSum(strBytes))}));
  }
  CProgramUnderTest restarted;
  std::string strError;
  ASSERT_TRUE(restarted.Start("demo", "demo", strError)) << strError;
  EXPECT_TRUE(restarted.Operator().WaitForLog(
      {"logon demo result 1", "picture " + std::to_string(programtest::ByteSum(strBytes))}));
  EXPECT_TRUE(programtest::SetOwnPictureName("demo", ""));
}

// The caller ID for calls, as the user's settings hold it.
std::string CallerIdForCalls(const std::string& strUser) {
  char szNumber[128] = "";
  DWORD dwSize = sizeof szNumber;
  if (RegGetValueA(HKEY_CURRENT_USER, programtest::UserSettingsKey(strUser, "CallerId").c_str(), "CallerIdForCalls",
                   RRF_RT_REG_SZ, nullptr, szNumber, &dwSize) != ERROR_SUCCESS)
    return std::string();
  return szNumber;
}

// File > Personal Profile: the caller ID the user withholds there is the
// one the settings keep for calls, where calls read it.
TEST(ProgramContacts, TheCallerIdChosenInTheOwnProfileIsKeptForCalls) {
  constexpr WPARAM kPersonalProfile = 32791;
  constexpr int kWithholdCallerId = 1112;
  constexpr int kEmailEdit = 1101;
  const std::string strKey = programtest::UserSettingsKey("demo", "CallerId");
  const char szNumber[] = "+31612345678";
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, strKey.c_str(), "CallerIdForCalls", REG_SZ, szNumber,
                                           sizeof szNumber));
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(program.Operator().WaitForLog({"pushed the book to demo"}));
  ASSERT_TRUE(PostMessageA(program.Window(), WM_COMMAND, kPersonalProfile, 0));
  const HWND hDialog = testkit::WaitForProcessWindow(program.Process().Handle(), program.Process().Id(),
                                                     "Customize your profile", testkit::kDeadlineMs);
  ASSERT_NE(nullptr, hDialog) << "no profile dialog";
  const HWND hWithhold = programtest::FindControl(hDialog, kWithholdCallerId);
  ASSERT_NE(nullptr, hWithhold);
  ASSERT_TRUE(PostMessageA(hWithhold, BM_CLICK, 0, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] { return SendMessageA(hWithhold, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  // The dialog takes no profile without an e-mail address.
  SendMessageTimeoutA(programtest::FindControl(hDialog, kEmailEdit), WM_SETTEXT, 0, LPARAM("demo@example.org"),
                      SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  ASSERT_TRUE(PostMessageA(hDialog, WM_COMMAND, IDOK, 0));
  EXPECT_TRUE(testkit::WaitUntil([&] {
    const std::string strStored = CallerIdForCalls("demo");
    return !strStored.empty() && strStored != szNumber;
  })) << "the withheld caller ID was not kept; the settings hold " << CallerIdForCalls("demo");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, strKey.c_str(), "CallerIdForCalls");
}

// Two programs side by side: bob has chosen a picture; when the server
// tells demo's program that bob's picture changed, demo's program fetches
// it from bob's program over a session between the two and stores it as
// bob's picture.
TEST(ProgramContacts, AContactsAnnouncedPictureIsFetchedFromTheContactsProgram) {
  const std::string strPicture = programtest::MadeUpPicture(3000, 5);
  ASSERT_TRUE(programtest::ChooseOwnPicture("bob", "face", strPicture));
  const std::string strStored = programtest::DataFolder() + "\\Display Pictures\\bob.png";
  DeleteFileA(strStored.c_str());

  CProgramUnderTest demo;
  std::string strError;
  ASSERT_TRUE(demo.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(demo.Operator().WaitForLog({"pushed the book to demo"}));
  CProgramUnderTest bob;
  ASSERT_TRUE(bob.StartBeside(demo, "bob", "bob", strError)) << strError;

  ASSERT_TRUE(demo.Operator().Ok("picture bob " + std::to_string(programtest::ByteSum(strPicture))));
  EXPECT_TRUE(testkit::WaitUntil([&] { return programtest::ReadFileBytes(strStored) == strPicture; }))
      << "bob's picture did not arrive at demo's program";
}

// The contacts page's "Profile..." shows the book's telephone contact; its
// number in the profile window is a link that calls it: the operator's
// gateway hears the call, and the window's red button ends it.
TEST(ProgramContacts, TheProfileWindowsNumberCallsIt) {
  constexpr WPARAM kShowContacts = 1051;
  constexpr int kContactList = 1407;
  constexpr int kContactSearchBox = 1001;
  constexpr WPARAM kViewProfileCommand = 32922;
  constexpr int kProfileFirstNumber = 1335;
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(program.Operator().WaitForLog({"pushed the book to demo"}));
  HWND hContacts = program.ShowPage(int(kShowContacts), kContactList);
  ASSERT_NE(nullptr, hContacts) << "no contacts page";
  HWND hList = GetDlgItem(hContacts, kContactList);
  HWND hSearch = GetDlgItem(hList, kContactSearchBox);
  ASSERT_NE(nullptr, hSearch) << "no search box";
  SendMessageTimeoutA(hSearch, WM_SETTEXT, 0, LPARAM("1234567"), SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  HWND hProfile = nullptr;
  // The filtered list may start with a heading; each step down and the
  // command show the profile once the contact is chosen.
  for (int nStep = 0; nStep < 4 && !hProfile; ++nStep) {
    PostMessageA(hList, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(hContacts, WM_COMMAND, kViewProfileCommand, 0);
    hProfile = testkit::WaitForProcessWindow(program.Process().Handle(), program.Process().Id(),
                                             "Profile for +31201234567", 2000);
  }
  ASSERT_NE(nullptr, hProfile) << "no profile window for the telephone contact";
  HWND hNumber = GetDlgItem(hProfile, kProfileFirstNumber);
  EXPECT_EQ(programtest::WindowText(hNumber), "+31201234567");
  program.SaveScreenshot("profile-telephone-contact", hProfile);
  ASSERT_TRUE(PostMessageA(hProfile, WM_COMMAND, MAKEWPARAM(kProfileFirstNumber, BN_CLICKED), LPARAM(hNumber)));
  ASSERT_TRUE(program.Operator().WaitForLog({"pstn call demo to", "201234567"}));
  ASSERT_TRUE(PostMessageA(GetDlgItem(program.Window(), kOnHookButton), BM_CLICK, 0, 0));
  EXPECT_TRUE(program.Operator().WaitForLog({"pstn end"}));
}

}  // namespace
