// The echo test call page on a stand-in of the program: the call it places
// to the echo user, its texts through the call's notifications, the
// priority while the audio runs, the hang-up by the button and by a closing
// host, the calls that keep it from starting, and the payloads it frees.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "options/optionsres.h"
#include "options/test_call_page.h"
#include "options/testing/host_window.h"

namespace {

// Answers the page from public fields that a test sets beforehand and logs what the page asks for
// in counters and vectors, so a test can check both the number and the order of requests. Call ids
// passed to the yes/no queries are ignored.
class CFakeTestCallHost : public ITestCallHost {
 public:
  bool IsLoggedOn() override { return true; }
  EOtherCall GetOtherCall() override { return eOther; }
  void StopWanTest() override { ++nWanStops; }
  // The error text is written whatever id is returned; a test makes the start fail by setting
  // nNextCallId to -1 together with strStartError.
  int32_t StartUserCall(const CString& strUser, HWND hNotify, CString& strError) override {
    startedUsers.push_back(strUser.GetString());
    hCallWindow = hNotify;
    strError = strStartError;
    return nNextCallId;
  }
  bool IsCallActive(int32_t) override { return bActive; }
  void HangUpCall(int32_t nCallId, const CString& strReason) override {
    hangUps.emplace_back(nCallId, strReason.GetString());
  }
  void ReleaseCall(int32_t nCallId) override { released.push_back(nCallId); }
  // Logs the code alone and leaves the LPARAM untouched, because Notify puts a plain call id there
  // and allocates nothing.
  void FreeCallPayload(int32_t nCode, LPARAM) override { freedCodes.push_back(nCode); }
  bool IsInCallGroup(int32_t) override { return bInGroup; }
  bool IsGroupRingingOutbound(int32_t) override { return bGroupRinging; }
  void PlayDialTone() override { ++nDialTones; }
  void PlayRingBack(bool bOn) override { ringBacks.push_back(bOn); }

  EOtherCall eOther = eNoOtherCall;
  // Matches the default id of Notify, so notifications belong to the started call unless a test
  // says otherwise.
  int32_t nNextCallId = 9;
  CString strStartError;
  bool bActive = true;
  bool bInGroup = true;
  bool bGroupRinging = false;
  int nWanStops = 0;
  int nDialTones = 0;
  HWND hCallWindow = nullptr;
  std::vector<std::string> startedUsers;
  std::vector<std::pair<int32_t, std::string>> hangUps;
  std::vector<int32_t> released;
  std::vector<int32_t> freedCodes;
  std::vector<bool> ringBacks;
};

// Members are destroyed in reverse order, so the page goes before the host it was given by
// address; keep m_host declared ahead of m_page.
class TestCallPage : public testing::Test {
 protected:
  // The host is set before the dialog exists, so it is already there for whatever runs during
  // creation. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(m_window.Open());
    m_page.SetHost(&m_host);
    ASSERT_TRUE(m_page.Create(IDD_TEST_CALL, &m_window));
  }
  // The priority class belongs to the whole process, so a test that stops while it is raised would
  // pass it on to the next one.
  void TearDown() override {
    ::SetPriorityClass(::GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    m_window.DestroyWindow();
  }
  // Holds at most 255 characters; a longer text would come back cut off and fail its comparison.
  std::string Text(int nId) {
    char szText[256] = {};
    ::GetDlgItemTextA(m_page.m_hWnd, nId, szText, sizeof(szText));
    return szText;
  }
  std::string Status() { return Text(IDC_TEST_CALL_STATUS); }
  bool ButtonEnabled() { return ::IsWindowEnabled(::GetDlgItem(m_page.m_hWnd, IDC_TEST_CALL_BUTTON)) != FALSE; }
  // Sends the click notification straight to the page and returns once it is handled, so results
  // can be checked on the next line. It bypasses the button itself, so a disabled button would not
  // stop it.
  void ClickButton() {
    ::SendMessageA(m_page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_TEST_CALL_BUTTON, BN_CLICKED),
                   LPARAM(::GetDlgItem(m_page.m_hWnd, IDC_TEST_CALL_BUTTON)));
  }
  // The code travels in WPARAM and the call id in LPARAM. SendMessage is synchronous, so no
  // message loop is needed.
  void Notify(int32_t nCode, int32_t nCallId = 9) { ::SendMessageA(m_page.m_hWnd, WM_APP, WPARAM(nCode), LPARAM(nCallId)); }

  CTestHostWindow m_window;
  CFakeTestCallHost m_host;
  CTestCallDlg m_page;
};

TEST_F(TestCallPage, CallsTheEchoUserShowsItsProgressAndHangsUpFromTheButton) {
  ClickButton();
  EXPECT_EQ(m_host.startedUsers, std::vector<std::string>{"ECHO123"});
  EXPECT_EQ(m_host.hCallWindow, m_page.m_hWnd) << "the call reports to the page";
  EXPECT_EQ(Status(), "Starting...");
  EXPECT_EQ(m_host.nWanStops, 1);
  EXPECT_EQ(m_host.nDialTones, 1);
  EXPECT_TRUE(m_page.IsBusy());
  EXPECT_FALSE(ButtonEnabled()) << "until the call connects or ends";

  Notify(4);
  EXPECT_EQ(Status(), "Connecting...");
  Notify(0);
  EXPECT_EQ(::GetPriorityClass(::GetCurrentProcess()), DWORD(HIGH_PRIORITY_CLASS)) << "while the audio runs";
  Notify(0);
  EXPECT_EQ(::GetPriorityClass(::GetCurrentProcess()), DWORD(HIGH_PRIORITY_CLASS));
  Notify(7);
  EXPECT_EQ(Status(), "Connected");
  EXPECT_EQ(Text(IDC_TEST_CALL_BUTTON), "Stop test call");
  EXPECT_TRUE(ButtonEnabled());
  EXPECT_TRUE(m_page.IsConnected());

  // The button now ends the call; the page is idle again at its release.
  ClickButton();
  // ASSERT rather than EXPECT, since the next line indexes the first element.
  ASSERT_EQ(m_host.hangUps.size(), 1u);
  EXPECT_EQ(m_host.hangUps[0], std::make_pair(int32_t(9), std::string("Call ended by user")));
  // The page drops its id at the hang-up, yet the release that follows with id 9 must still be
  // handled.
  EXPECT_EQ(m_page.GetCallId(), -1);
  Notify(6);
  EXPECT_EQ(m_host.released, std::vector<int32_t>{9});
  EXPECT_EQ(::GetPriorityClass(::GetCurrentProcess()), DWORD(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(Status(), "Call ended");
  EXPECT_EQ(Text(IDC_TEST_CALL_BUTTON), "Make a free test call");
  EXPECT_TRUE(ButtonEnabled());
  EXPECT_FALSE(m_page.IsBusy());
  EXPECT_FALSE(m_page.IsConnected());
  EXPECT_EQ(m_host.freedCodes, (std::vector<int32_t>{4, 0, 0, 7, 6})) << "every message's payload is freed";
}

TEST_F(TestCallPage, AnotherCallKeepsTheTestCallFromStarting) {
  const struct {
    ITestCallHost::EOtherCall eOther;
    const char* pszStatus;
  } cases[] = {
      {ITestCallHost::eInboundSetup, "Someone is calling you, please answer or end that call before starting a new call."},
      {ITestCallHost::eOutboundSetup,
       "You are already calling someone, please complete that callsetup before starting a new call."},
      {ITestCallHost::eOtherSetup, "Only one callsetup at a time is allowed."},
      {ITestCallHost::eCallInProgress, "Other call in progress"},
  };
  // One page serves all the cases, so each refusal must leave it idle and clickable for the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszStatus);
    m_host.eOther = c.eOther;
    ClickButton();
    EXPECT_EQ(Status(), c.pszStatus);
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_FALSE(m_page.IsBusy());
  }
  // The list is never cleared, so this one check covers every case above.
  EXPECT_TRUE(m_host.startedUsers.empty());
}

TEST_F(TestCallPage, ACallThatDoesNotStartShowsItsCause) {
  m_host.nNextCallId = -1;
  m_host.strStartError = "User not found";
  ClickButton();
  EXPECT_EQ(Status(), "Unable to start the call.\r\nError: User not found");
  EXPECT_TRUE(ButtonEnabled());
  EXPECT_FALSE(m_page.IsBusy());
  EXPECT_EQ(m_host.nDialTones, 0);
}

TEST_F(TestCallPage, AClosingHostHangsUpAndWaitsForTheRelease) {
  ClickButton();
  Notify(12);
  EXPECT_EQ(m_host.ringBacks, std::vector<bool>{true});
  m_host.bGroupRinging = true;
  Notify(13);
  EXPECT_EQ(m_host.ringBacks, std::vector<bool>{true}) << "the group still rings";
  m_host.bGroupRinging = false;
  Notify(13);
  EXPECT_EQ(m_host.ringBacks, (std::vector<bool>{true, false}));

  m_page.OnAbort();
  EXPECT_EQ(m_host.hangUps.size(), 1u);
  EXPECT_TRUE(m_page.IsBusy()) << "until the call is released";
  Notify(6);
  EXPECT_FALSE(m_page.IsBusy());
  // Leaving the page with no call running ends nothing more.
  EXPECT_TRUE(m_page.CanLeave());
  // Still the single hang-up from OnAbort; a second entry would mean CanLeave ended a call already
  // released.
  EXPECT_EQ(m_host.hangUps.size(), 1u);
}

}  // namespace
