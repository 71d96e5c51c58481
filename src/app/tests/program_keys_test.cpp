// phonaro.exe logged on to the loopback operator takes digits typed into
// its window and pages for the dial box, except where a field keeps its
// keys: the contact list's search box (which the contacts page hands to
// the window) and the SMS page's fields and buttons. Each key kept there
// is followed by one typed into the window, which reaches the dial box.
// The desktop API's down button moves the contact list's choice.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <functional>
#include <string>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

using programtest::CProgramUnderTest;

constexpr int kDialBox = 1096;
constexpr int kShowContacts = 1051, kContactList = 1407, kContactSearchBox = 1001;
constexpr int kShowSms = 1054, kSmsSend = 1482, kSmsText = 1020;

void PostDigit(HWND hWnd, char cDigit) {
  PostMessageA(hWnd, WM_KEYDOWN, WPARAM(cDigit), 1);
  PostMessageA(hWnd, WM_KEYUP, WPARAM(cDigit), 0xC0000001);
}

TEST(ProgramKeys, ADigitTypedIntoAFieldStaysThereAndOneTypedElsewhereDials) {
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  const struct {
    const char* pszName;
    int nTab, nPageControl;
    std::function<HWND(HWND hPage)> fnField;
  } aCases[] = {
      {"the contact list's search box", kShowContacts, kContactList,
       [](HWND hPage) { return GetDlgItem(GetDlgItem(hPage, kContactList), kContactSearchBox); }},
      {"the SMS page's text", kShowSms, kSmsText, [](HWND hPage) { return GetDlgItem(hPage, kSmsText); }},
      {"the SMS page's Send button", kShowSms, kSmsSend, [](HWND hPage) { return GetDlgItem(hPage, kSmsSend); }},
  };
  std::string strDialled = program.ControlText(kDialBox);
  char cDigit = '1';
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const HWND hPage = program.ShowPage(c.nTab, c.nPageControl);
    ASSERT_NE(nullptr, hPage) << "the page did not show";
    const HWND hField = c.fnField(hPage);
    ASSERT_NE(nullptr, hField);
    // Posted in this order, the window's digit is handled after the field's.
    PostDigit(hField, '9');
    PostDigit(program.Window(), cDigit);
    strDialled += cDigit++;
    EXPECT_TRUE(testkit::WaitUntil([&] { return program.ControlText(kDialBox).size() >= strDialled.size(); }));
    EXPECT_EQ(strDialled, program.ControlText(kDialBox));
    // The pages' own digit goes to the dial box too: the page itself is no field.
    PostDigit(hPage, cDigit);
    strDialled += cDigit++;
    EXPECT_TRUE(testkit::WaitUntil([&] { return program.ControlText(kDialBox).size() >= strDialled.size(); }));
    EXPECT_EQ(strDialled, program.ControlText(kDialBox));
  }
}

TEST(ProgramKeys, TheApisDownButtonChoosesTheContactToChatWith) {
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(program.AttachApi(strError)) << strError;
  // The chat opens only once the down button has moved the contact list's
  // choice onto the contact: the window takes the API's arrow buttons for
  // the list while the contacts page shows.
  const HWND hChat = program.OpenChat("bob", [&] {
    std::string strAnswer;
    EXPECT_TRUE(program.WaitForAnswer(program.Send("BTN_PRESSED DOWN"), strAnswer));
    EXPECT_EQ("BTN_PRESSED DOWN", strAnswer);
  });
  EXPECT_NE(nullptr, hChat) << "no chat with bob opened";
}

}  // namespace
