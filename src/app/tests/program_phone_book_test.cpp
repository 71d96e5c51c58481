// phonaro.exe logged on to the loopback operator offers a number it called
// for the contacts: once the call has been connected for the operator's
// delay (its web configuration's AUTOADDPSTNCONTACTSTIMEOUT, short here),
// the add-contact dialog opens with the number, unless the user switched
// the automatic phone book off (Advanced\AutoPhonebook).
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CallIdOf;
using programtest::CProgramUnderTest;
using programtest::FindControl;
using programtest::WindowText;

// A number no contact of the operator's book holds.
constexpr const char* kUnknownNumber = "+31209876543";
constexpr const char* kAddContactTitle = "Add a contact";
// The add-contact dialog's first number field.
constexpr int kAddNumber1 = 1101;

// The program's visible add-contact dialog; null while there is none.
HWND FindAddContact(CProgramUnderTest& program) {
  return testkit::FindProcessWindow(program.Process().Id(), [](HWND hWnd) {
    char szTitle[64] = {};
    GetWindowTextA(hWnd, szTitle, sizeof szTitle);
    return IsWindowVisible(hWnd) && std::string(szTitle) == kAddContactTitle;
  });
}

// How many of the program's frames the call's gateway stream heard over its
// last 4 s; -1 while it has no stream.
int FramesHeardOverFourSeconds(CProgramUnderTest& program) {
  std::string strStreams;
  if (!program.Operator().Ok("stream list", &strStreams)) return -1;
  const size_t nStart = strStreams.find_first_not_of(' ');
  if (nStart == std::string::npos) return -1;
  const std::string strId = strStreams.substr(nStart, strStreams.find(' ', nStart) - nStart);
  std::string strHeard;
  if (!program.Operator().Ok("stream heard " + strId + " 1000 4000", &strHeard)) return -1;
  const size_t nFrames = strHeard.find("frames=");
  return nFrames == std::string::npos ? -1 : std::atoi(strHeard.c_str() + nFrames + 7);
}

TEST(ProgramPhoneBook, ACallToAnUnknownNumberIsOfferedForTheContactsAfterTheOperatorsDelayUnlessSwitchedOff) {
  for (const bool bSetting : {true, false}) {
    SCOPED_TRACE(bSetting ? "phone book on" : "phone book off");
    programtest::CSettingsPutBack putBack;
    ASSERT_TRUE(putBack.SetNumber("Advanced", "AutoPhonebook", bSetting ? 1 : 0));
    CProgramUnderTest program;
    std::string strError;
    ASSERT_TRUE(program.Start("demo", "demo", strError, {"config-line AUTOADDPSTNCONTACTSTIMEOUT=1000"})) << strError;
    ASSERT_TRUE(program.AttachApi(strError)) << strError;
    std::string strAnswer;
    ASSERT_TRUE(program.WaitForAnswer(program.Send(std::string("CALL ") + kUnknownNumber), strAnswer));
    const long nCallId = CallIdOf(strAnswer);
    ASSERT_GE(nCallId, 0) << strAnswer;
    const std::string strCall = "CALL " + std::to_string(nCallId);
    ASSERT_TRUE(program.WaitForApiText(strCall + " STATUS INPROGRESS"));
    if (bSetting) {
      HWND hAdd = nullptr;
      ASSERT_TRUE(testkit::WaitUntil([&] { return (hAdd = FindAddContact(program)) != nullptr; }))
          << "no offer to add the number";
      EXPECT_EQ(kUnknownNumber, WindowText(FindControl(hAdd, kAddNumber1)));
      program.SaveScreenshot("program-phone-book-offer", hAdd);
      PostMessageA(hAdd, WM_COMMAND, IDCANCEL, 0);
    } else {
      // Once the gateway has heard 3 s of the call's sound, three times the
      // delay, the offer would have come.
      EXPECT_TRUE(testkit::WaitUntil([&] { return FramesHeardOverFourSeconds(program) >= 150; }));
      programtest::Settle(program.Window());
      EXPECT_EQ(nullptr, FindAddContact(program)) << "the number was offered with the phone book off";
    }
    program.Send("SET " + strCall + " STATUS FINISHED");
    EXPECT_TRUE(program.WaitForApiText(strCall + " STATUS FINISHED"));
  }
}

}  // namespace
