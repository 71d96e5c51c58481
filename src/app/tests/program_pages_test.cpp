// phonaro.exe logged on to the loopback operator, its SMS page driven
// through its controls: the page follows the connection, so Send is
// usable once logged on and the pointer on it asks the operator for the
// price of the message, which its tooltip then shows; a contact added from
// the contact picker becomes a recipient to choose in it; a sender that is
// not verified opens the caller-ID verification wizard, and cancelling it
// sends with the user name.
#include <gtest/gtest.h>

// The harness brings winsock2.h before windows.h.
#include "program_harness.h"

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "testkit/testkit.h"
#include "testkit/wait.h"
#include "version.h"

namespace {

using programtest::CProgramUnderTest;
using programtest::FindControl;
using programtest::WindowText;

constexpr int kShowSms = 1054;
constexpr int kSmsSender = 1095, kSmsRecipients = 1498, kSmsPhonebook = 1099, kSmsText = 1020, kSmsSend = 1482;
// The contact picker's list and its button that adds a phone contact; the
// add-contact dialog's first name, first number, its type and Add.
constexpr int kPickerList = 1098, kPickerAddMobile = 1502;
constexpr int kAddFirstName = 1529, kAddNumber1 = 1101, kAddType1 = 1095, kAddButton = 1531;
// The type list has no empty item: mobile (3) is the third.
constexpr int kMobileTypeItem = 2;
// File's "Your Personal Profile...", its dialog's first number field (of
// five) and the mark beside it that tells it verified.
constexpr WPARAM kPersonalProfile = 32791;
constexpr int kProfileNumber1 = 1020, kProfileVerified1 = 1610;
// A message box's text and a wizard's Next button.
constexpr int kMessageText = 0xFFFF;
constexpr int kWizardNext = 0x3024;

void SetText(HWND hWnd, const char* pszText) {
  SendMessageTimeoutA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pszText), SMTO_NORMAL, testkit::kDeadlineMs,
                      nullptr);
}

// Types the text into a multi-line edit, which tells its page of each
// change (WM_SETTEXT would not).
void Type(HWND hEdit, const char* pszText) {
  for (const char* p = pszText; *p; ++p) PostMessageA(hEdit, WM_CHAR, WPARAM(uint8_t(*p)), 1);
}

class ProgramSmsPage : public testing::Test {
 protected:
  // Logs on as demo and shows the SMS page addressed and written; false
  // when the page did not show.
  bool ShowWrittenPage(const char* pszRecipient, const char* pszText) {
    std::string strError;
    if (!m_program.Start("demo", "demo", strError)) {
      ADD_FAILURE() << strError;
      return false;
    }
    m_hPage = m_program.ShowPage(kShowSms, kSmsSend);
    if (!m_hPage) return false;
    Type(GetDlgItem(m_hPage, kSmsRecipients), pszRecipient);
    Type(GetDlgItem(m_hPage, kSmsText), pszText);
    return true;
  }
  // The program's message box whose text holds the part.
  HWND WaitForMessage(const std::string& strPart) {
    HWND hFound = nullptr;
    testkit::WaitUntil([&] {
      hFound = testkit::FindProcessWindow(m_program.Process().Id(), [&](HWND hWnd) {
        return WindowText(hWnd) == PHONARO_PRODUCT_NAME &&
               WindowText(GetDlgItem(hWnd, kMessageText)).find(strPart) != std::string::npos;
      });
      return hFound != nullptr;
    });
    return hFound;
  }

  CProgramUnderTest m_program;
  HWND m_hPage = nullptr;
};

// Send follows the connection: enabled once logged on with a recipient
// and a text. The pointer on it asks the operator for the price of one
// message to the recipient, once however often it moves.
TEST_F(ProgramSmsPage, SendIsUsableOnceLoggedOnAndThePointerOnItAsksThePrice) {
  ASSERT_TRUE(ShowWrittenPage("+31612345678", "What does this cost?"));
  const HWND hSend = GetDlgItem(m_hPage, kSmsSend);
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(hSend); })) << "Send stays disabled";

  // The pointer on the button (a move the page sees) asks the operator for
  // the price of one message to the recipient, and the answer comes back.
  PostMessageA(hSend, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"price 6 for +31612345678 from "}));
  for (int i = 0; i < 5; ++i) PostMessageA(hSend, WM_MOUSEMOVE, 0, MAKELPARAM(4 + i, 4));
  SendMessageTimeoutA(m_hPage, WM_NULL, 0, 0, SMTO_NORMAL, testkit::kDeadlineMs, nullptr);
  m_program.SaveScreenshot("page-sms-price");
  // One request for the recipient, however often the pointer moved.
  size_t nRequests = 0;
  for (const std::string& strLine : m_program.Operator().Log())
    nRequests += strLine.find("price 6 for +31612345678") != std::string::npos;
  EXPECT_EQ(1u, nRequests);
  // The button's tooltip gives the price instead of "Send the message".
  std::string strTip;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    strTip = programtest::ToolTipText(m_hPage, hSend);
    return strTip.find(" per message") != std::string::npos;
  })) << "the tooltip reads \"" << strTip << "\"";
  EXPECT_NE(0u, strTip.find(" per message")) << "no amount before the words";
}

// The picker's "add" opens the add-contact dialog; the phone contact added
// there (with the operator's answer) is offered in the picker at once, at
// the top and chosen.
TEST_F(ProgramSmsPage, AContactAddedFromThePickerIsOfferedInIt) {
  std::string strError;
  ASSERT_TRUE(m_program.Start("demo", "demo", strError)) << strError;
  m_hPage = m_program.ShowPage(kShowSms, kSmsSend);
  ASSERT_NE(nullptr, m_hPage);
  ASSERT_TRUE(PostMessageA(GetDlgItem(m_hPage, kSmsPhonebook), BM_CLICK, 0, 0));
  HWND hPicker = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] {
    hPicker = testkit::FindProcessWindow(m_program.Process().Id(), [](HWND hWnd) {
      const HWND hAdd = FindControl(hWnd, kPickerAddMobile);
      return hAdd && IsWindowVisible(hAdd) && FindControl(hWnd, kPickerList);
    });
    return hPicker != nullptr;
  })) << "no contact picker";
  const HWND hList = FindControl(hPicker, kPickerList);
  const int nListed = int(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));

  ASSERT_TRUE(PostMessageA(FindControl(hPicker, kPickerAddMobile), BM_CLICK, 0, 0));
  HWND hDialog = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] {
    hDialog = testkit::FindProcessWindow(m_program.Process().Id(), [](HWND hWnd) {
      const HWND hName = FindControl(hWnd, kAddFirstName);
      return hName && IsWindowVisible(hName);
    });
    return hDialog != nullptr;
  })) << "no add-contact dialog";
  SetText(FindControl(hDialog, kAddFirstName), "Carla");
  SetText(FindControl(hDialog, kAddNumber1), "+31655501234");
  SendMessageTimeoutA(FindControl(hDialog, kAddType1), CB_SETCURSEL, kMobileTypeItem, 0, SMTO_NORMAL,
                      testkit::kDeadlineMs, nullptr);
  const HWND hAdd = FindControl(hDialog, kAddButton);
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(hAdd); })) << "Add stays disabled";
  ASSERT_TRUE(PostMessageA(hAdd, BM_CLICK, 0, 0));

  std::string strFirst;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    if (int(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0)) != nListed + 1) return false;
    strFirst = programtest::ListItemText(hList, 0);
    return !strFirst.empty();
  })) << "the picker lists " << SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0) << " of " << nListed;
  EXPECT_NE(std::string::npos, strFirst.find("<+31655501234>")) << strFirst;
  EXPECT_TRUE(ListView_GetCheckState(hList, 0)) << "the new recipient is not chosen";
  m_program.SaveScreenshot("page-sms-picker-added", hPicker);
}

// A sender that is none of the user's verified numbers: Yes to the
// question opens the verification wizard for it, whose first step sends
// the profile with the number added and asks the operator to send the
// code; cancelling the wizard leaves the choice of sending with the user
// name, and OK sends. The operator keeps the number it took, and so does
// the own profile, as the profile dialog shows.
TEST_F(ProgramSmsPage, AnUnverifiedSenderOpensTheVerificationWizard) {
  ASSERT_TRUE(ShowWrittenPage("+31611111111", "Verify me first"));
  SetText(GetDlgItem(m_hPage, kSmsSender), "+31699999999");
  const HWND hSend = GetDlgItem(m_hPage, kSmsSend);
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(hSend); })) << "Send stays disabled";
  ASSERT_TRUE(PostMessageA(hSend, BM_CLICK, 0, 0));

  const HWND hQuestion = WaitForMessage("+31699999999 you entered is not yet verified");
  ASSERT_NE(nullptr, hQuestion) << "no question about the sender";
  ASSERT_TRUE(PostMessageA(hQuestion, WM_COMMAND, IDYES, 0));
  HWND hWizard = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] {
    hWizard = testkit::FindProcessWindow(m_program.Process().Id(), [](HWND hWnd) { return GetDlgItem(hWnd, kWizardNext); });
    return hWizard != nullptr;
  })) << "no verification wizard";
  m_program.SaveScreenshot("page-sms-verify", hWizard);
  ASSERT_TRUE(PostMessageA(hWizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"verify sms +31699999999"}));
  ASSERT_TRUE(PostMessageA(hWizard, PSM_PRESSBUTTON, PSBTN_CANCEL, 0));

  const HWND hCancelled = WaitForMessage("You cancelled the verification wizard");
  ASSERT_NE(nullptr, hCancelled) << "no word of the cancelled wizard";
  ASSERT_TRUE(PostMessageA(hCancelled, WM_COMMAND, IDOK, 0));
  EXPECT_TRUE(m_program.Operator().WaitForLog({"sms demo request 1", "to +31611111111", "text Verify me first"}));

  ASSERT_TRUE(PostMessageA(m_program.Window(), WM_COMMAND, kPersonalProfile, 0));
  HWND hProfile = nullptr;
  ASSERT_TRUE(testkit::WaitUntil([&] {
    hProfile = testkit::FindProcessWindow(m_program.Process().Id(), [&](HWND hWnd) {
      return hWnd != m_program.Window() && FindControl(hWnd, kProfileNumber1) && FindControl(hWnd, kProfileVerified1);
    });
    return hProfile != nullptr;
  })) << "no profile dialog";
  std::string strNumbers;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    strNumbers.clear();
    for (int i = 0; i < 5; ++i) strNumbers += WindowText(FindControl(hProfile, kProfileNumber1 + i)) + ";";
    return strNumbers.find("+31699999999;") != std::string::npos;
  })) << "the profile's numbers: " << strNumbers << " in " << WindowText(hProfile);
  m_program.SaveScreenshot("page-sms-verify-profile", hProfile);
}

// A program that leaves a number to call, and then a caller ID to call
// from, through the desktop control API finds the direct call page shown
// with them.
TEST(ProgramDirectCallPage, ANumberAndCallerIdLeftThroughTheApiShowOnThePage) {
  constexpr int kDestination = 1443, kCallerId = 1095;
  CProgramUnderTest program;
  std::string strError;
  ASSERT_TRUE(program.Start("demo", "demo", strError)) << strError;
  ASSERT_TRUE(program.AttachApi(strError)) << strError;
  std::string strAnswer;
  ASSERT_TRUE(program.WaitForAnswer(program.Send("SET DIRECTCALL_TO +31201234567"), strAnswer));
  EXPECT_EQ("SET DIRECTCALL TO +31201234567", strAnswer);
  HWND hPage = nullptr;
  EXPECT_TRUE(testkit::WaitUntil([&] {
    hPage = FindControl(program.Window(), kDestination);
    return hPage && IsWindowVisible(hPage) && WindowText(hPage) == "+31201234567";
  })) << "the destination reads \"" << (hPage ? WindowText(hPage) : std::string()) << "\"";
  ASSERT_TRUE(program.WaitForAnswer(program.Send("SET DIRECTCALL_FROM +31612345678"), strAnswer));
  const HWND hCallerId = GetDlgItem(GetParent(hPage), kCallerId);
  EXPECT_TRUE(testkit::WaitUntil([&] { return WindowText(hCallerId) == "+31612345678"; }))
      << "the caller ID reads \"" << WindowText(hCallerId) << "\"";
  EXPECT_EQ("+31201234567", WindowText(hPage));
  program.SaveScreenshot("page-directcall-api");
}

}  // namespace
