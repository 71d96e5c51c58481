// phonaro.exe's call buttons as the user presses them, against the loopback
// operator: the phone-to-phone button asks for the user's own number while
// none is known and keeps the one given, and the red button ends only the
// call whose row the user chose while two calls are up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_harness.h"

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CallIdOf;
using programtest::CProgramUnderTest;

// The dial box and the phone-to-phone button of the main window; the own
// number dialog's edit; the active-calls page's list.
constexpr int kDialBoxId = 1096;
constexpr int kPhoneToPhoneButton = 1099;
constexpr int kOwnNumberEdit = 1020;
constexpr int kActiveCallsList = 1477;

// The user's own number for phone-to-phone calls, kept per user.
std::string StoredOwnNumber() {
  char szNumber[64] = "";
  DWORD dwSize = sizeof szNumber;
  if (RegGetValueA(HKEY_CURRENT_USER, programtest::SettingsKey("Click2Call\\demo").c_str(), "Cli", RRF_RT_REG_SZ,
                   nullptr, szNumber, &dwSize) != ERROR_SUCCESS)
    return std::string();
  return szNumber;
}

class ProgramCallButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    // A second call may come while one is up (the options' choice).
    ASSERT_TRUE(m_putBack.SetNumber("General", "AllowMultiCalls", 1));
    RegDeleteKeyValueA(HKEY_CURRENT_USER, programtest::SettingsKey("Click2Call\\demo").c_str(), "Cli");
    std::string strError;
    ASSERT_TRUE(m_program.Start("demo", "demo", strError)) << strError;
    ASSERT_TRUE(m_program.AttachApi(strError)) << strError;
  }
  void TearDown() override {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, programtest::SettingsKey("Click2Call\\demo").c_str(), "Cli");
  }

  bool WaitForStatus(long nCallId, const char* pszStatus, size_t nFrom = 0) {
    return m_program.WaitForApiText("CALL " + std::to_string(nCallId) + " STATUS " + pszStatus, nFrom);
  }

  // Presses a button of the main window once it is enabled; false when it
  // never is.
  bool Press(int nButtonId) {
    HWND hButton = GetDlgItem(m_program.Window(), nButtonId);
    return hButton && testkit::WaitUntil([&] { return IsWindowEnabled(hButton) != FALSE; }) &&
           PostMessageA(hButton, BM_CLICK, 0, 0);
  }

  // The program's dialog that asks for the own number; null at the
  // deadline.
  HWND WaitForOwnNumberDialog() {
    HWND hDialog = nullptr;
    testkit::WaitUntil([&] {
      hDialog = testkit::FindProcessWindow(m_program.Process().Id(), [](HWND hWnd) {
        char szClass[16] = {};
        GetClassNameA(hWnd, szClass, sizeof szClass);
        return std::string(szClass) == "#32770" && IsWindowVisible(hWnd) && GetDlgItem(hWnd, kOwnNumberEdit) &&
               GetDlgItem(hWnd, IDCANCEL);
      });
      return hDialog != nullptr;
    });
    return hDialog;
  }

  programtest::CSettingsPutBack m_putBack;
  CProgramUnderTest m_program;
};

// Without a stored own number the phone-to-phone button asks for it.
// Cancel starts nothing and keeps nothing, so the next press asks again;
// the number given then is kept for the user, and the operator rings it
// first and then the number in the dial box; the next press uses it
// without asking.
TEST_F(ProgramCallButtons, PhoneToPhoneAsksForTheOwnNumberAndKeepsTheOneGiven) {
  // A number that no contact of the operator's book has: a contact's
  // number would be called through the contact.
  HWND hWnd = m_program.Window();
  SendMessageTimeoutA(GetDlgItem(hWnd, kDialBoxId), WM_SETTEXT, 0, LPARAM("+31205555555"), SMTO_NORMAL,
                      testkit::CallDeadlineMs(), nullptr);
  ASSERT_TRUE(Press(kPhoneToPhoneButton)) << "the phone-to-phone button is never enabled";
  HWND hDialog = WaitForOwnNumberDialog();
  ASSERT_NE(nullptr, hDialog) << "no question for the own number";
  m_program.SaveScreenshot("program-own-number", hDialog);
  ASSERT_TRUE(PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0));
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(hDialog); })) << "Cancel did not close the question";
  EXPECT_EQ("", StoredOwnNumber());

  // The button takes a press again two seconds after the last one; it
  // shows so by being enabled again.
  ASSERT_TRUE(Press(kPhoneToPhoneButton)) << "the phone-to-phone button is not enabled again";
  hDialog = WaitForOwnNumberDialog();
  ASSERT_NE(nullptr, hDialog) << "no question for the own number after a Cancel";
  SendMessageTimeoutA(GetDlgItem(hDialog, kOwnNumberEdit), WM_SETTEXT, 0, LPARAM("+31612345678"), SMTO_NORMAL,
                      testkit::CallDeadlineMs(), nullptr);
  ASSERT_TRUE(PostMessageA(hDialog, WM_COMMAND, IDOK, 0));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"c2c demo from +31612345678 to +31205555555"}))
      << "no phone-to-phone call from the number given";
  EXPECT_EQ("+31612345678", StoredOwnNumber());
  // The Cancel started no call: this is the operator's only one.
  EXPECT_EQ(1u, programtest::CountLogLines(m_program.Operator(), {"c2c demo"}));

  // The number kept is used from then on, without a question.
  ASSERT_TRUE(Press(kPhoneToPhoneButton)) << "the phone-to-phone button is not enabled again";
  EXPECT_TRUE(testkit::WaitUntil([&] {
    return programtest::CountLogLines(m_program.Operator(), {"c2c demo from +31612345678 to +31205555555"}) == 2;
  })) << "the kept number was not used";
}

// Two calls are up: one to the echo user, held, and one from a number,
// answered. With the held call's row chosen, the red button ends that call
// alone, without asking; the other stays up, and a second press ends it,
// the only call left.
TEST_F(ProgramCallButtons, TheRedButtonEndsOnlyTheChosenCallRow) {
  std::string strAnswer;
  ASSERT_TRUE(m_program.WaitForAnswer(m_program.Send("CALL echo123"), strAnswer));
  const long nEcho = CallIdOf(strAnswer);
  ASSERT_GE(nEcho, 0) << strAnswer;
  ASSERT_TRUE(WaitForStatus(nEcho, "INPROGRESS"));
  const size_t nFrom = m_program.ApiLines().size();
  ASSERT_TRUE(m_program.Operator().Ok("pstn-offer demo 7 +31207777777"));
  const long nArrived = m_program.WaitForRingingCall(nFrom);
  ASSERT_GE(nArrived, 0) << "the call from the number does not ring";
  ASSERT_TRUE(Press(programtest::kOffHookButton));
  ASSERT_TRUE(WaitForStatus(nArrived, "INPROGRESS", nFrom)) << "the arriving call was not answered";
  ASSERT_TRUE(WaitForStatus(nEcho, "LOCALHOLD", nFrom)) << "the first call was not held";

  // The rows stand in the order the calls came: the echo call's is the
  // first. A click on its picture chooses it.
  HWND hList = programtest::FindControl(m_program.Window(), kActiveCallsList);
  ASSERT_TRUE(hList && testkit::WaitUntil([&] { return IsWindowVisible(hList) != FALSE; }))
      << "the active-calls page does not show";
  PostMessageA(hList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6));
  PostMessageA(hList, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
  programtest::Settle(m_program.Window());
  m_program.SaveScreenshot("program-two-calls-one-chosen");

  ASSERT_TRUE(Press(programtest::kOnHookButton));
  EXPECT_TRUE(WaitForStatus(nEcho, "FINISHED", nFrom)) << "the chosen call was not ended";
  EXPECT_TRUE(m_program.Operator().WaitForLog({"echo end id"}));
  // The window answers a call's status with a notification.
  const std::string strStatus = "CALL " + std::to_string(nArrived) + " STATUS ";
  const size_t nAsked = m_program.ApiLines().size();
  m_program.Send("GET CALL " + std::to_string(nArrived) + " STATUS");
  programtest::TApiLine status;
  ASSERT_TRUE(m_program.WaitForApi([&](const programtest::TApiLine& line) { return line.strText.rfind(strStatus, 0) == 0; },
                                   &status, nAsked));
  EXPECT_EQ(strStatus + "INPROGRESS", status.strText) << "the other call did not stay";
  EXPECT_EQ(0u, programtest::CountLogLines(m_program.Operator(), {"pstn end id 7"}));

  ASSERT_TRUE(Press(programtest::kOnHookButton));
  EXPECT_TRUE(WaitForStatus(nArrived, "FINISHED", nFrom)) << "the call left was not ended";
  EXPECT_TRUE(m_program.Operator().WaitForLog({"pstn end id 7"}));
}

}  // namespace
