// The logon dialog on real windows: a logon and a sign-up through a real
// kernel to the loopback operator (a taken name offers suggestions, the
// chosen one registers), the sign-up's local checks in the order the user
// meets them, and the refusals that close the dialog.
#include <gtest/gtest.h>

// The kernel's fixture brings winsock2.h before windows.h.
#include "operator_kernel.h"

#include <memory>
#include <string>
#include <vector>

#include "account/kernel_account.h"
#include "account/logon_dlg.h"
#include "test_services.h"
#include "testkit/uiscript.h"

namespace {

using namespace accounttest;
using testkit::CUiScript;

// The click is sent, not posted, so the dialog has handled it when this returns and the caller can
// check the outcome on its next line.
void PressOk(HWND hDialog) { ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

// The one password goes into both 1074 and 1021, so no case built with this helper can fail
// because two entries differ.
void FillSignUp(HWND hPage, const char* pszUser, const char* pszPassword, const char* pszCaptcha,
                const char* pszEmail = "alice@example.org") {
  Type(hPage, 1019, pszUser);
  Type(hPage, 1022, pszEmail);
  Type(hPage, 1074, pszPassword);
  Type(hPage, 1021, pszPassword);
  Type(hPage, 1701, pszCaptcha);
}

// Tests that need the operator call StartOperator; the others build their services on a scripted
// kernel and leave op null. The kernel adapter refers to the kernel inside op, so it is declared
// after op and destroyed before it.
class LogonDialog : public testing::Test {
 protected:
  // The key is deleted here as well as in TearDown, so values left by a run that was cut short
  // cannot change what the dialog reads.
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PhonaroTest\\Logon");
    app.SetRegistryKey("PhonaroTest\\Logon");
  }
  // op is null in the tests on a scripted kernel, so it is checked before its log is printed.
  void TearDown() override {
    if (HasFailure() && op) op->PrintLog();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PhonaroTest\\Logon");
  }
  // The operator and a kernel that is not logged on yet.
  void StartOperator() {
    // The order matters: Start makes the kernel that the adapter refers to, and the services are
    // then built on the adapter.
    op = std::make_unique<COperatorKernel>();
    std::string strError;
    ASSERT_TRUE(op->Start(strError)) << strError;
    kernel = std::make_unique<CKernelAccount>(op->Kernel());
    services = accounttest::MakeServices(kernel.get(), session, app, boxes);
  }
  // Looked up afresh on each call and null until the dialog exists, which is why each script
  // begins by waiting for it.
  HWND Dialog() { return testkit::FindOwnWindow("Phonaro - Logon"); }

  std::unique_ptr<COperatorKernel> op;
  std::unique_ptr<CKernelAccount> kernel;
  CTestSession session;
  CWinApp app{"AccountLogonTest"};
  // Makes the sign-up predictable: the tests can type "aaaaaa" as the text of the picture and know
  // the suggested names beforehand.
  CZeroRandom random;
  // Collects the messages the dialogs would show, so that a test can count them and compare text,
  // caption and style.
  std::vector<TBox> boxes;
  TAccountServices services;
};

TEST_F(LogonDialog, LogsOnWithTheTypedPassword) {
  StartOperator();
  CLogonDlgV2 dialog(services, random, true);
  dialog.m_strUserName = "demo";
  // This password must not turn up in the dialog. The registry key starts empty, so AutoLogon is
  // not set and field 1027 stays blank.
  dialog.m_strPassword = "kept-only-with-autologon";
  CUiScript script;
  script
      .Then([&] { return Dialog() != nullptr; })
      .Then([&] {
        HWND hPage = dialog.ExistingPage().m_hWnd;
        EXPECT_EQ("demo", Text(hPage, 1095));
        EXPECT_EQ("", Text(hPage, 1027)) << "without AutoLogon the password is not shown";
        // The name is filled in but the password is not, so OK is disabled until something is
        // typed into 1027.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Dialog(), IDOK)));
        Type(hPage, 1027, "secret");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Dialog(), IDOK)));
        PressOk(Dialog());
        return true;
      });
  ASSERT_EQ(IDOK, accounttest::RunModal(dialog, script));
  EXPECT_EQ("demo", dialog.m_strUserName.Std());
  EXPECT_TRUE(session.bLogonStarted);
  // The dialog ends with IDOK once the logon has started, not once it is complete. The messages
  // have to be pumped further until the kernel reports that it is logged on.
  EXPECT_TRUE(COperatorKernel::PumpUntil([&] { return op->Kernel().IsLoggedOn(); }));
  EXPECT_TRUE(op->WaitForLog("logon demo result 1"));
  EXPECT_STREQ("demo", app.GetProfileString("Accounts", "Username").GetString());
  // 7 is the default passed in, so getting 7 back shows that no AutoLogon value is stored.
  EXPECT_EQ(7u, app.GetProfileInt("Accounts", "AutoLogon", 7)) << "only the user's click writes it";
}

TEST_F(LogonDialog, ATakenNameAtTheOperatorOffersSuggestions) {
  StartOperator();
  // Set before the dialog runs, so that its first registration is answered with code 2, the one
  // that leads to suggested names.
  ASSERT_TRUE(op->Command("register refuse 2"));
  CLogonDlgV2 dialog(services, random, false);
  dialog.SetActivePage(CLogonDlgV2::eNew);
  CUiScript script;
  // Waits for the picture as well as the window, because the form is filled with the picture's
  // text in the next step.
  script
      .Then([&] { return Dialog() != nullptr && dialog.NewPage().Captcha().HasPicture(); })
      .Then([&] {
        FillSignUp(dialog.NewPage().m_hWnd, "alice", "secret1", "aaaaaa");
        ::PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The click above is posted, so this step is over before the dialog handles it, and the
        // next step waits for the page to change.
        return true;
      })
      .Then([&] { return dialog.GetActivePage() == CLogonDlgV2::eSuggestions; })
      .Then([&] {
        HWND hSuggestions = dialog.SuggestionsPage().m_hWnd;
        // With the zero random source the suggestions are fixed: the refused name followed by 0,
        // 100 and 1000.
        EXPECT_EQ("alice0", Text(hSuggestions, 1097));
        EXPECT_EQ("alice100", Text(hSuggestions, 1098));
        EXPECT_EQ("alice1000", Text(hSuggestions, 1101));
        EXPECT_TRUE(boxes.empty()) << "a taken name shows no message";
        ::PostMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
        return true;
      });
  EXPECT_EQ(IDCANCEL, accounttest::RunModal(dialog, script));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  // The operator's own log shows that the name was refused there and not by a local check.
  EXPECT_TRUE(op->WaitForLog("register alice result 2"));
  EXPECT_EQ(0, session.nRegistrations);
}

TEST_F(LogonDialog, TheChosenSuggestionRegisters) {
  // A scripted kernel replaces the operator here, so the test can change the answer between two
  // registrations: 2 for the first name, 1 for the second.
  CScriptedKernel scripted;
  scripted.nCode = 2;
  services = accounttest::MakeServices(&scripted, session, app, boxes);
  CLogonDlgV2 dialog(services, random, false);
  dialog.SetActivePage(CLogonDlgV2::eNew);
  CUiScript script;
  script.Then([&] { return Dialog() != nullptr && dialog.NewPage().Captcha().HasPicture(); })
      .Then([&] {
        FillSignUp(dialog.NewPage().m_hWnd, "alice", "secret1", "aaaaaa");
        ::PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      })
      .Then([&] { return dialog.GetActivePage() == CLogonDlgV2::eSuggestions; })
      .Then([&] {
        HWND hSuggestions = dialog.SuggestionsPage().m_hWnd;
        // Typing an own name switches the choice; emptying it forbids OK.
        Type(hSuggestions, 1019, "x");
        Type(hSuggestions, 1019, "");
        // With the own name chosen and its field empty there is no name to register, so OK is
        // disabled.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Dialog(), IDOK)));
        ::SendMessageA(hSuggestions, WM_COMMAND, MAKEWPARAM(1098, BN_CLICKED), 0);
        // Clicking 1098 moves the choice back to a suggestion, alice100, and OK works again
        // although the own name is still empty.
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Dialog(), IDOK)));
        // Changed before OK is posted, so that the second registration is accepted.
        scripted.nCode = 1;
        ::PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      })
      .Then([&] { return session.nRegistrations == 1; });
  ASSERT_EQ(IDOK, accounttest::RunModal(dialog, script));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  // Both sends are recorded in order: the refused name first, then the chosen suggestion.
  EXPECT_EQ((std::vector<std::string>{"alice", "alice100"}), scripted.registered);
  EXPECT_EQ("alice100", dialog.m_strUserName.Std());
  // One box in all: the success. The refusal with code 2 added none.
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Username alice100 was successfully registered for Phonaro.", boxes[0].strText);
  EXPECT_STREQ("alice100", app.GetProfileString("Accounts", "Username").GetString());
}

TEST_F(LogonDialog, SignUpChecksComeInTheirOrderAndFiveRefusalsClose) {
  CScriptedKernel scripted;
  // nCode keeps its default, which the caption checked below shows to be 19, a refusal that counts
  // as an attempt.
  services = accounttest::MakeServices(&scripted, session, app, boxes);
  CLogonDlgV2 dialog(services, random, false);
  dialog.SetActivePage(CLogonDlgV2::eNew);
  // The expected text is a std::string because one of the cases loads its text from the resources
  // at run time.
  struct TCase {
    const char* pszUser;
    const char* pszPassword;
    const char* pszCaptcha;
    std::string expected;
  };
  // Most rows break a later check too, which proves the order. "ab" with a wrong picture text
  // reports the length, so length comes before the picture. "john doe" with "bbbbbb" reports text
  // 876, and only with the right picture text its blank. "AaAaAa" is accepted for "aaaaaa", so
  // case does not matter. The password comes after the name.
  const std::vector<TCase> cases = {
      {"ab", "secret1", "bbbbbb", "The username is too short, it should be at least 4 characters."},
      {"john doe", "secret1", "bbbbbb", LoadResourceString(876).Std()},
      {"john doe", "secret1", "AaAaAa", "An unsupported character ' ' was used in the username, please choose a different name."},
      {"12345", "secret1", "aaaaaa", "A username must at least contain one letter instead of only digits"},
      {"john.doe(2)", "abc", "aaaaaa", "The password is too short, it should be at least 4 characters."},
  };
  CUiScript script;
  script.Then([&] { return Dialog() != nullptr && dialog.NewPage().Captcha().HasPicture(); })
      .Then([&] {
        HWND hPage = dialog.NewPage().m_hWnd;
        for (const TCase& test : cases) {
          boxes.clear();
          FillSignUp(hPage, test.pszUser, test.pszPassword, test.pszCaptcha);
          PressOk(Dialog());
          EXPECT_EQ(1u, boxes.size()) << test.pszUser;
          // The count above is only an EXPECT, so the test goes on with an empty list, and
          // boxes[0] must then not be read.
          if (!boxes.empty()) {
            EXPECT_EQ(test.expected, boxes[0].strText) << test.pszUser;
          }
          // A wrong text makes a new picture: wait for it before the next case.
          testkit::PumpUntil([&] { return dialog.NewPage().Captcha().HasPicture(); });
        }
        EXPECT_TRUE(scripted.registered.empty()) << "nothing failing a check is sent";
        // Emptied so that the steps below can count the operator's refusals from 1.
        boxes.clear();
        // This form passes all local checks; the dot, digits and brackets are allowed in a name.
        FillSignUp(hPage, "john.doe(2)", "secret1", "aaaaaa");
        ::PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      });
  // Each counted refusal leaves the form; OK sends it again, up to the fifth.
  for (size_t nShown = 1; nShown <= 4; ++nShown)
    script.Then([&, nShown] { return boxes.size() == nShown; }).Then([&] {
      ::PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      // The loop is over before the script runs, so the waiting step above holds its own copy of
      // nShown.
      return true;
    });
  EXPECT_EQ(IDCANCEL, accounttest::RunModal(dialog, script));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  // One send from the filled form and four from the loop make five.
  EXPECT_EQ(5u, scripted.registered.size());
  // Each of the five refusals shows a box, and the fifth is followed by the closing message, which
  // is therefore boxes[5].
  ASSERT_EQ(6u, boxes.size());
  EXPECT_EQ("Sorry, we could not register you.", boxes[0].strText);
  EXPECT_EQ("Registration error - (19)", boxes[0].strCaption);
  EXPECT_EQ("Too many registration attempts, please restart the client and try again.", boxes[5].strText);
  EXPECT_EQ(5, dialog.GetAttempts());
}

}  // namespace
