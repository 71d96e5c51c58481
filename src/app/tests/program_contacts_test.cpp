// phonaro.exe logged on to the loopback operator: a user who asks to be
// approved is put to the user with the greeting the server brought, and
// the answer goes back to the server: Yes approves, No sends the contact
// back as the store holds it.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <string>

#include "signalling/message_types.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CProgramUnderTest;

// The approval question's greeting box.
constexpr int kGreetingEdit = 1399;

std::string ControlText(HWND hControl) {
  char szText[256] = "";
  SendMessageTimeoutA(hControl, WM_GETTEXT, sizeof(szText), reinterpret_cast<LPARAM>(szText), SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  return szText;
}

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
    EXPECT_EQ(ControlText(programtest::FindControl(hQuestion, kGreetingEdit)), "Hello, it is me");
    // The main window is brought forward with the question.
    EXPECT_TRUE(IsWindowVisible(program.Window()));
    program.SaveScreenshot(std::string("approval-") + c.pszUser, hQuestion);
    ASSERT_TRUE(PostMessageA(hQuestion, WM_COMMAND, c.nAnswer, 0));
    EXPECT_TRUE(program.Operator().WaitForLog({"in ", "type=" + std::to_string(c.nSentType) + " ", "UsernameV1"}));
    EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hQuestion); }));
  }
}

}  // namespace
