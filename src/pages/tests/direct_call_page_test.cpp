// The direct call page: the caller-ID box filled with the verified own
// numbers at log-on and emptied at log-off, the Call button following the
// destination, Enter calling only from the destination, picked numbers
// appended, and the price asked once per change when the pointer rests on
// Call.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwinapp.h"
#include "base/registry.h"
#include "pages/direct_call_page.h"
#include "pages/tests/pages_window_test.h"
#include "signalling/message.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"

namespace {

using pagestest::Pump;

// Runs the page against lambdas that record into m_log. Several of them read members when called,
// so a test can change m_strVerified or m_bChargeInfo after the page exists and the page picks up
// the new value.
class DirectCallPage : public testing::Test {
 protected:
  // The registry key is set before SetUp, which opens the application's key and depends on it.
  DirectCallPage() : m_app("DirectCall") { m_app.SetRegistryKey("PhonaroTest"); }
  void SetUp() override {
    CRegistryKey appKey;
    ASSERT_TRUE(appKey.OpenAppKey());
    // The page remembers the caller ID under this key, so a number left by an earlier run would
    // influence the box.
    appKey.DeleteSubKeyTree("Click2Call");
    ASSERT_TRUE(m_frame.Open("Direct call", 420, 420));
    TPageServices page;
    page.fnHandleShortcut = [](MSG*) { return false; };
    TDirectCallServices services;
    services.fnUserName = [] { return CString("al"); };
    services.fnVerifiedOwnNumbers = [] { return std::vector<CString>{"+111", "+222"}; };
    services.fnVerifiedNumber = [this] { return m_strVerified; };
    services.fnCallerIdSetting = [] { return CString(); };
    services.fnStartCall = [this](const CString& strNumber) { m_log.push_back("call " + strNumber.Std()); };
    // Answers as a phonebook would, with a posted message whose LPARAM carries a heap string. The
    // number arrives only when the test pumps, and this side keeps no pointer to it.
    services.fnOpenPhonebook = [this](HWND hTarget, UINT nMessage) {
      ::PostMessageA(hTarget, nMessage, 0, reinterpret_cast<LPARAM>(new CString("+4930")));
    };
    services.fnObserveConnection = [this](HWND, UINT nMessage) {
      // Messages are logged as offsets from WM_APP, which keeps the expected strings short.
      m_log.push_back("observe " + std::to_string(nMessage - WM_APP));
    };
    services.fnIsChargeInfoEnabled = [this] { return m_bChargeInfo; };
    services.fnRequestChargeInfo = [this](HWND, UINT nMessage, uint32_t& nId, const CString& strA,
                                          const CString& strB) {
      // The id goes back through the reference. The price test puts the same 9 into its reply so
      // that the page can match it to the request.
      nId = 9;
      m_log.push_back("price " + strA.Std() + " " + strB.Std() + " " + std::to_string(nMessage - WM_APP));
    };
    services.fnCancelRequest = [this](uint32_t nId) { m_log.push_back("done " + std::to_string(nId)); };
    services.fnFormatMoney = [](int64_t nAmount) {
      CString strText;
      strText.Format("$%lld", static_cast<long long>(nAmount));
      return strText;
    };
    m_pPage = std::make_unique<CChildDlgDirectCall>(page, services);
    ASSERT_TRUE(m_pPage->Create(853, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    CRegistryKey appKey;
    if (appKey.OpenAppKey()) appKey.DeleteSubKeyTree("Click2Call");
  }
  std::string Text(int nId) {
    CString strText;
    m_pPage->GetDlgItem(nId)->GetWindowText(strText);
    return strText.Std();
  }
  int BoxCount() { return int(::SendMessageA(Item(1095), CB_GETCOUNT, 0, 0)); }
  HWND Item(int nId) { return m_pPage->GetDlgItem(nId)->GetSafeHwnd(); }
  // Sets the focus first because Enter acts differently depending on the field. Each character is
  // posted as a key code, which works for digits and "\r" since their character and key codes are
  // equal; a character such as '+' has no such match.
  void Type(HWND hWnd, const char* pszKeys) {
    ::SetFocus(hWnd);
    for (const char* p = pszKeys; *p; ++p) testkit::PostKey(hWnd, UINT(*p));
    Pump();
  }
  // Sent rather than posted, so the page has handled the state change before Pump runs.
  void LogOn() {
    m_pPage->SendMessage(CChildDlgDirectCall::kConnectionState, CChildDlgDirectCall::kLoggedOn);
    Pump();
  }

  CWinApp m_app;
  pagestest::CRecordingFrame m_frame;
  std::unique_ptr<CChildDlgDirectCall> m_pPage;
  std::vector<std::string> m_log;
  CString m_strVerified;
  bool m_bChargeInfo = true;
};

TEST_F(DirectCallPage, CallerIdBoxFollowsTheConnection) {
  // Creating the page registers for connection messages once, and does nothing else that the log
  // would show.
  EXPECT_EQ((std::vector<std::string>{"observe 1"}), m_log);
  m_strVerified = "+222";
  LogOn();
  EXPECT_EQ(2, BoxCount());
  EXPECT_EQ("+222", Text(1095));
  // The remembered number is stored under the user's name, here "al".
  EXPECT_EQ(CString("+222"), AppRegGetString("Click2Call\\al", "Cli", ""));
  // Without a verified number the first offered number is taken (the last
  // added comes first), and remembered.
  m_strVerified.Empty();
  // The stored +555 is not among the offered +111 and +222, so it must not be selected, and the
  // fill replaces it with the number taken.
  AppRegSetString("Click2Call\\al", "Cli", "+555");
  m_pPage->FillCallerIdBox();
  EXPECT_EQ("+222", Text(1095));
  EXPECT_EQ(CString("+222"), AppRegGetString("Click2Call\\al", "Cli", ""));
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "direct_call_page");
  // Logging off empties the box and disables Call.
  Type(Item(1443), "12");
  // With a destination typed, Call is enabled. Only then does the disabled button after log-off
  // prove that the connection caused it, not an empty field.
  EXPECT_TRUE(::IsWindowEnabled(Item(1047)));
  m_pPage->SendMessage(CChildDlgDirectCall::kConnectionState, 4);
  EXPECT_EQ(0, BoxCount());
  EXPECT_EQ("", Text(1095));
  EXPECT_FALSE(::IsWindowEnabled(Item(1047)));
}

TEST_F(DirectCallPage, CallFollowsTheDestinationAndEnterCallsFromItOnly) {
  LogOn();
  // Being logged on is not enough; an empty destination keeps Call disabled.
  EXPECT_FALSE(::IsWindowEnabled(Item(1047)));
  Type(Item(1443), "49");
  EXPECT_EQ("49", Text(1443));
  EXPECT_TRUE(::IsWindowEnabled(Item(1047)));
  // The phonebook's number goes after the typed text.
  ::SendMessageA(m_pPage->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(1541, BN_CLICKED), LPARAM(Item(1541)));
  // Delivers the number that the phonebook stub posted during the click.
  Pump();
  EXPECT_EQ("49+4930", Text(1443));
  // Drops the earlier entries, so an empty log below means that Enter in the caller-ID box started
  // no call.
  m_log.clear();
  Type(Item(1095), "\r");
  EXPECT_TRUE(m_log.empty());
  Type(Item(1443), "\r");
  EXPECT_EQ((std::vector<std::string>{"call 49+4930"}), m_log);
  m_log.clear();
  // Emptied, the destination disables Call; Enter then does nothing.
  ::SetWindowTextA(Item(1443), "");
  Pump();
  EXPECT_FALSE(::IsWindowEnabled(Item(1047)));
  Type(Item(1443), "\r");
  EXPECT_TRUE(m_log.empty());
  // WM_CLOSE leaves the page as it is.
  m_pPage->SendMessage(WM_CLOSE);
  EXPECT_TRUE(m_pPage->IsWindowVisible());
}

TEST_F(DirectCallPage, PriceAskedOncePerChangeAndShownOnCall) {
  m_strVerified = "+222";
  LogOn();
  Type(Item(1443), "49");
  // Leaves only what the pointer movement causes in the log.
  m_log.clear();
  testkit::PostMouseMove(Item(1047), 3, 3);
  // A second move with the same numbers must not ask again, so the log holds one entry.
  testkit::PostMouseMove(Item(1047), 4, 4);
  Pump();
  // The entry lists the caller ID, the destination and the offset of the reply message, WM_APP +
  // 25.
  EXPECT_EQ((std::vector<std::string>{"price +222 49 25"}), m_log);
  auto reply = std::make_unique<CVoipSignalingMessageV2>();
  reply->m_ieHeaderV2.nMessageType = 134;
  reply->SetPresent(CVoipSignalingMessageV2::eResultV1);
  reply->m_ieResultV1.nCode = 1;
  reply->SetPresent(CVoipSignalingMessageV2::eClickToCallChargeInfoV1);
  // The price shown is taken from the second leg: 30 passes through fnFormatMoney as "$30", and
  // the page adds the unit.
  reply->m_ieClickToCallChargeInfoV1.aLegs[1].llPricePerMinute = 30;
  // The high word of WPARAM carries request id 9, as handed out by fnRequestChargeInfo. With
  // release() the test gives up the message object, so it must not touch it afterwards.
  m_pPage->SendMessage(CChildDlgDirectCall::kChargeInfoReply, WPARAM(9) << 16, reinterpret_cast<LPARAM>(reply.release()));
  EXPECT_EQ("$30 / Minute", m_pPage->GetChargeText().Std());
  // The tooltip of Call shows it.
  NMTTDISPINFOA info = {};
  info.hdr.hwndFrom = m_pPage->GetSafeHwnd();
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Item(1047));
  info.hdr.code = TTN_NEEDTEXTA;
  info.uFlags = TTF_IDISHWND;
  m_pPage->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ("$30 / Minute", info.lpszText);
  // Switched off, the price goes and nothing is asked.
  m_bChargeInfo = false;
  // Changing the destination matters here: with the old number, no request would be expected even
  // if the setting were ignored.
  Type(Item(1443), "1");
  m_log.clear();
  testkit::PostMouseMove(Item(1047), 3, 3);
  Pump();
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ("", m_pPage->GetChargeText().Std());
}

// The question for the own number: its title stands out from the white
// band it is drawn on, and OK hands back the number typed.
TEST(DirectCallNumberDialog, ShowsItsQuestionAndTakesTheNumber) {
  CDirectCallNumberDlg dialog;
  HWND hDialog = nullptr;
  pagestest::TCaptionBand band;
  // DoModal blocks until the dialog closes, so the steps that inspect and answer it are scripted
  // and must be started beforehand.
  testkit::CUiScript script;
  script
      .Then([&] {
        for (HWND hWnd : testkit::ThreadWindows(GetCurrentThreadId())) {
          // The dialog is recognised by being visible and having the number field, 1020. Until it
          // appears the step returns false and the script does not move on.
          if (IsWindowVisible(hWnd) && GetDlgItem(hWnd, 1020)) hDialog = hWnd;
        }
        return hDialog != nullptr;
      })
      .Then([&] {
        // Read while the dialog is still on screen; the values are checked after DoModal returns.
        band = pagestest::ReadCaptionBand(hDialog, 54);
        pagestest::SaveScreenshot(hDialog, "direct_call_number_dialog");
        SetDlgItemTextA(hDialog, 1020, "+31612345678");
        // Posted, so this step can finish before OK ends the dialog.
        PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(hDialog, IDOK)));
        return true;
      });
  script.Start();
  EXPECT_EQ(IDOK, dialog.DoModal());
  // A script that ran out of time reports the step at which it stuck.
  EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
  EXPECT_EQ(RGB(255, 255, 255), band.crFill);
  // Pixels that differ from the white fill show that the title is really visible on the band.
  EXPECT_GT(band.nOtherPixels, 50u);
  EXPECT_EQ("+31612345678", dialog.m_strNumber.Std());
}

}  // namespace
