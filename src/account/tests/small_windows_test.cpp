// The small account windows on real windows: the password change against
// the loopback operator through a real kernel (accepted, refused as too
// weak, a wrong old password that never leaves), the relogon countdown on
// the test's clock, the credit message and the caller-ID window.
#include <gtest/gtest.h>

// The kernel's fixture brings winsock2.h before windows.h.
#include "operator_kernel.h"

#include <memory>
#include <string>
#include <vector>

#include "account/account_dialogs.h"
#include "account/change_password_dlg.h"
#include "account/credit_message_dlg.h"
#include "account/kernel_account.h"
#include "account/relogon_dlg.h"
#include "fixed_random_source.h"
#include "test_services.h"
#include "testkit/uiscript.h"

namespace {

using namespace accounttest;
using testkit::CUiScript;

// Each test gets its own operator and a kernel already logged on with the default user. op is
// declared first, so it outlives the adapter that refers to its kernel.
class PasswordChange : public testing::Test {
 protected:
  void SetUp() override {
    std::string strError;
    ASSERT_TRUE(op.Start(strError)) << strError;
    ASSERT_TRUE(op.LogOn());
    // The dialog compares the typed old password with this one, so it must be the password LogOn
    // has just used.
    session.strPassword = "secret";
    kernel = std::make_unique<CKernelAccount>(op.Kernel());
    services = accounttest::MakeServices(kernel.get(), session, app, boxes);
  }
  void TearDown() override {
    if (HasFailure()) op.PrintLog();
  }
  // Types the three fields and presses OK once the dialog shows.
  std::function<bool()> Fill(const char* pszOld, const char* pszNew, const char* pszConfirm) {
    // The step runs after Fill has returned, so it copies the arguments. Copying the bare pointers
    // is enough because the callers pass string literals.
    return [=] {
      HWND hDialog = testkit::FindOwnWindow("Change password");
      // False makes the script try this step again until the dialog exists.
      if (hDialog == nullptr) return false;
      Type(hDialog, 1254, pszOld);
      Type(hDialog, 1255, pszNew);
      Type(hDialog, 1256, pszConfirm);
      Press(hDialog, IDOK);
      return true;
    };
  }

  COperatorKernel op;
  std::unique_ptr<CKernelAccount> kernel;
  CTestSession session;
  CWinApp app{"AccountWindowTest"};
  std::vector<TBox> boxes;
  TAccountServices services;
};

TEST_F(PasswordChange, RefusalsLeaveTheDialogOpenAndAnAcceptanceEndsIt) {
  // Only the second attempt meets this refusal; the first one fails on its old password before
  // anything is sent.
  ASSERT_TRUE(op.Command("password refuse 0"));
  CChangePasswordDlg dialog(services);
  CUiScript script;
  script.Then(Fill("wrong", "n3wpass", "n3wpass"))
      .Then([&] { return boxes.size() == 1; })
      .Then(Fill("secret", "n3wpass", "n3wpass"))
      .Then([&] { return boxes.size() == 2; })
      .Then([&] {
        HWND hDialog = testkit::FindOwnWindow("Change password");
        // The refusal empties the fields and gives the controls back.
        EXPECT_EQ("", Text(hDialog, 1254));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hDialog, IDOK)));
        // The operator is switched over before the next step fills in the form, so the third
        // attempt is accepted. The step's result is that of the command itself.
        return op.Command("password ok");
      })
      .Then(Fill("secret", "n3wpass", "n3wpass"));
  EXPECT_EQ(IDOK, accounttest::RunModal(dialog, script));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ(LoadResourceString(153).Std(), boxes[0].strText) << "the old password is checked here";
  EXPECT_EQ(LoadResourceString(678).Std(), boxes[1].strText);
  EXPECT_EQ(UINT(MB_ICONERROR), boxes[1].nStyle);
  EXPECT_EQ(LoadResourceString(254).Std(), boxes[2].strText);
  EXPECT_EQ("n3wpass", dialog.m_strNewPassword.Std());
  // Only the two that passed the local checks reached the operator.
  EXPECT_TRUE(op.WaitForLog("password demo mode ok"));
  // Read only after the wait above, because LogLines returns just what has been logged so far. The
  // exact list also shows that the attempt with "wrong" was not sent.
  EXPECT_EQ((std::vector<std::string>{"password demo mode refuse", "password demo mode ok"}),
            op.LogLines("password demo"));
}

TEST_F(PasswordChange, AFailedChangeEndsTheDialog) {
  // Code 20 is no refusal to be corrected: the dialog shows one message and ends with IDCANCEL,
  // without a second try.
  ASSERT_TRUE(op.Command("password fail 20"));
  CChangePasswordDlg dialog(services);
  CUiScript script;
  script.Then(Fill("secret", "another1", "another1"));
  EXPECT_EQ(IDCANCEL, accounttest::RunModal(dialog, script));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(LoadResourceString(255).Std(), boxes[0].strText);
}

class SmallWindows : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PhonaroTest\\AccountWindows");
    app.SetRegistryKey("PhonaroTest\\AccountWindows");
  }
  // Records what the dialogs ask of the kernel. Logoffs and relogons are kept for the tests to
  // compare; the remaining calls do nothing, and those with a result report failure, except
  // IsLoggedOn.
  class CNoKernel final : public IAccountKernel {
   public:
    bool IsLoggedOn() override { return true; }
    void Logon(const CString&, CString&) override {}
    void Register(HWND, UINT, const CString&, CString&, const CString&, const CString&, const CString&,
                  const CString&, const CString&, const CString&, const CString&, int, int, int, int) override {}
    void Logoff(int nReason, const CString& strText) override {
      // Reason and text are joined into one string, so a single comparison covers both, as in "0
      // Close button in relogon dialog was pressed".
      logoffs.push_back(std::to_string(nReason) + " " + strText.Std());
    }
    void Relogon() override { ++nRelogons; }
    bool ChangePassword(HWND, UINT, CString&, CString&) override { return false; }
    bool SendRequest(HWND, UINT, uint32_t&, CVoipSignalingMessageV2&, uint32_t, int) override { return false; }
    bool CancelRequest(uint32_t) override { return false; }
    std::vector<std::string> logoffs;
    int nRelogons = 0;
  };

  CNoKernel kernel;
  CTestSession session;
  CWinApp app{"AccountWindowTest"};
  std::vector<TBox> boxes;
  // Members are initialised in the order of their declaration, so this must stay below the kernel,
  // session, app and boxes it is built from.
  TAccountServices services = accounttest::MakeServices(&kernel, session, app, boxes);
};

TEST_F(SmallWindows, RelogonCountsDownOnItsClockAndOnlyCancelEndsIt) {
  // The dialog reads this variable through the lambda, so the test moves time by changing it and
  // does not have to wait.
  int64_t nNow = 1000;
  CRelogonDlg dialog(services, [&] { return nNow; });
  dialog.SetNextAttempt(90000, 3);
  bool bCancelled = false;
  dialog.m_fnCancelled = [&] { bCancelled = true; };
  HWND hDialog = nullptr;
  CUiScript script;
  script
      .Then([&] {
        // The dialog is looked for without a title, by the system's dialog class; the countdown
        // text confirms that it is the right one and has been filled in.
        hDialog = testkit::FindOwnWindow("", "#32770");
        return hDialog != nullptr && Text(hDialog, 1405) == "01:30";
      })
      .Then([&] {
        EXPECT_EQ("3", Text(hDialog, 1404));
        // 90 seconds less 31 leaves 59, the "00:59" the next step waits for.
        nNow += 31;
        return true;
      })
      .Then([&] { return Text(hDialog, 1405) == "00:59"; })
      .Then([&] {
        ::SendMessageA(hDialog, WM_CLOSE, 0, 0);
        ::SendMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
        // The sent messages have been handled by now, so a dialog that closed on either of them
        // would no longer be visible.
        EXPECT_TRUE(::IsWindowVisible(hDialog)) << "Esc and the close box do nothing";
        ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(1047, BN_CLICKED), 0);
        // Button 1047 retries at once: the countdown stops, the status changes and the kernel is
        // asked for one relogon.
        EXPECT_EQ("--:--", Text(hDialog, 1405));
        EXPECT_EQ("connecting...", Text(hDialog, 1322));
        EXPECT_EQ(1, kernel.nRelogons);
        dialog.SetNextAttempt(3700000, 4);  // a wait past the hour shows its minutes within the hour
        // 3700 seconds are 61 minutes 40, of which 01:40 is shown. The new wait also replaces
        // "connecting..." without another click.
        EXPECT_EQ("01:40", Text(hDialog, 1405));
        Press(hDialog, 1021);
        return true;
      });
  // Cancel ends the dialog with IDOK, so the result alone does not tell a cancel; the callback and
  // the logoff do.
  EXPECT_EQ(IDOK, accounttest::RunModal(dialog, script));
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  EXPECT_TRUE(bCancelled);
  EXPECT_EQ((std::vector<std::string>{"0 Close button in relogon dialog was pressed"}), kernel.logoffs);
}

// The countdown test's dialogs and the script that drives them now, and
// its guard timer: a script that gave up ends the countdown.
CAccountDialogs* s_pDialogs = nullptr;
// A timer callback gets no pointer from its creator, so it has to reach the dialogs and the
// current script through statics.
CUiScript* s_pScript = nullptr;
VOID CALLBACK EndCountdownOnTimeout(HWND, UINT, UINT_PTR, DWORD) {
  // This runs while RunRelogonDialog is still waiting, because its message loop dispatches the
  // timer; ending the dialog lets that call return.
  if (s_pScript && s_pScript->TimedOut()) s_pDialogs->EndRelogonDialog();
}

// The countdown as the main window runs it: one at a time, later reconnect
// events only move it, and it ends when the next logon starts or on Cancel.
TEST_F(SmallWindows, TheWindowsCountdownRunsOnceAndEndsByTheWindowOrByCancel) {
  CFixedRandomSource random({});
  CAccountDialogs dialogs(services, random);
  s_pDialogs = &dialogs;
  // A script that gave up ends the countdown, so a failing test never hangs.
  const UINT_PTR nGuard = ::SetTimer(nullptr, 0, 250, EndCountdownOnTimeout);
  HWND hDialog = nullptr;
  // Keeps the window in hDialog for the steps that follow, and holds only once the dialog is
  // visible.
  auto findDialog = [&] {
    hDialog = testkit::FindOwnWindow("", "#32770");
    return hDialog != nullptr && ::IsWindowVisible(hDialog);
  };

  CUiScript byWindow;
  s_pScript = &byWindow;
  byWindow.Then([&] { return findDialog() && Text(hDialog, 1404) == "5"; }).Then([&] {
    EXPECT_TRUE(dialogs.IsRelogonDialogOpen());
    // The countdown is already open, so this call must not start a second one; if it did, the step
    // would be stuck inside it.
    dialogs.RunRelogonDialog(nullptr, 90000, 6);  // returns at once: only the attempts move
    EXPECT_EQ("6", Text(hDialog, 1404));
    dialogs.EndRelogonDialog();
    return true;
  });
  // The script is started first because the next call returns only when the countdown has ended.
  byWindow.Start();
  dialogs.RunRelogonDialog(nullptr, 60000, 5);
  EXPECT_FALSE(byWindow.TimedOut()) << "step " << byWindow.FailedStep();
  EXPECT_FALSE(dialogs.IsRelogonDialogOpen());
  // An end requested by the window does not log off; only Cancel, tested below, does.
  EXPECT_TRUE(kernel.logoffs.empty());

  CUiScript byCancel;
  // Set before the second countdown, so that the guard watches the script that is running now.
  s_pScript = &byCancel;
  byCancel.Then(findDialog).Then([&] {
    Press(hDialog, 1021);
    return true;
  });
  byCancel.Start();
  // The same CAccountDialogs opens a new countdown after the first has ended.
  dialogs.RunRelogonDialog(nullptr, 60000, 7);
  EXPECT_FALSE(byCancel.TimedOut()) << "step " << byCancel.FailedStep();
  EXPECT_FALSE(dialogs.IsRelogonDialogOpen());
  EXPECT_EQ((std::vector<std::string>{"0 Close button in relogon dialog was pressed"}), kernel.logoffs);
  ::KillTimer(nullptr, nGuard);
  // The scripts are locals of this test, so the static must not go on pointing at one of them.
  s_pScript = nullptr;
}

TEST_F(SmallWindows, CallerIdWindowHidesOnCloseAndKeepsItsPlace) {
  CCallerIdDlg window(app);
  ASSERT_TRUE(window.Create(CCallerIdDlg::kTemplate));
  ::SetWindowPos(window.m_hWnd, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // SetUp emptied the registry, so there is no saved place yet and the window stays at 40, 50.
  window.ShowWindowAtSavedPlace();
  Type(window.m_hWnd, 1469, "+31201234567");
  EXPECT_EQ("+31201234567", window.GetCallerId().Std());
  window.SendMessage(WM_CLOSE);
  EXPECT_FALSE(window.IsShown());
  ASSERT_NE(nullptr, window.m_hWnd) << "closing only hides";
  ::SetWindowPos(window.m_hWnd, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The move to 300, 300 was made while the window was hidden, so it does not count: the window
  // comes back where it was when it was closed.
  window.ShowWindowAtSavedPlace();
  RECT rect;
  ::GetWindowRect(window.m_hWnd, &rect);
  EXPECT_EQ(40, rect.left);
  EXPECT_EQ(50, rect.top);
  // Closing only hides this window, so the test has to destroy it itself.
  window.DestroyWindow();
}

TEST_F(SmallWindows, CreditMessageShowsOneTextForEveryReason) {
  // Two different reasons must lead to the same text; each round uses a new dialog and a new
  // script.
  for (int nReason : {0, 7}) {
    CAccountPageDlg dialog;
    CUiScript script;
    script.Then([&] {
      HWND hDialog = testkit::FindOwnWindow("Credit message");
      if (hDialog == nullptr) return false;
      Press(hDialog, IDOK);
      return true;
    });
    // Started before ShowModal, which returns only after the script has pressed OK.
    script.Start();
    EXPECT_EQ(IDOK, dialog.ShowModal(nReason));
    EXPECT_EQ("Sorry, you do not have enough credits.<BR>Please visit your account pages to buy additional credits.",
              dialog.GetText().Std());
  }
}

}  // namespace
