// The chat window on a real window in a Wine virtual desktop, over a fake
// kernel: how it enables itself, sends and shows texts, reports the
// partner's typing and the last text, and closes.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "dialogs/chat_dlg.h"
#include "dialogs/chat_dlg_list.h"
#include "dialogs/dialogsres.h"
#include "kernel/kernel_records.h"
#include "records/testing/fixed_zone_clock.h"
#include "testkit/desktop.h"
#include "testkit/screen.h"

namespace {

// Runs while globals are initialised, before any test creates a window. The result is kept so that
// a test can stop early when there is no desktop.
const bool g_bDesktop = testkit::UseVirtualDesktop("phonaro-dialogs-tests", 1024, 768);

// The kernel's sessions: every started session is up at once.
class CUpLink final : public IChatSessionLink {
 public:
  // Ids count up from 3, so a replaced session would get a new number and show up in the checks.
  bool StartSession(uint32_t, const CString& strUserName, int32_t& nId) override {
    nId = m_nNext++;
    peers[nId] = strUserName.Std();
    return true;
  }
  // Fails for a session that was never started or is already closed. Texts and typing notices go
  // into one list, so a test can check their order against each other.
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override {
    if (!peers.count(nId)) return false;
    if (message.IsPresent(CVoipSignalingMessageV2::eChatTextV1)) sent.push_back(message.m_ieChatTextV1.strText.Std());
    if (message.IsPresent(CVoipSignalingMessageV2::eChatInfoV1))
      sent.push_back(message.m_ieChatInfoV1.bValue ? "<typing>" : "<stopped>");
    return true;
  }
  void CloseSession(int32_t nId, int32_t) override {
    closed.push_back(nId);
    // Once erased, the session can neither send nor be looked up, as with a real closed one.
    peers.erase(nId);
  }
  bool GetPeerUserName(int32_t nId, CString& strName) override {
    if (!peers.count(nId)) return false;
    strName = peers[nId].c_str();
    return true;
  }
  CString GetPeerDisplayName(int32_t nId) override { return peers.count(nId) ? "Bob B." : ""; }

  std::map<int32_t, std::string> peers;
  std::vector<std::string> sent;
  std::vector<int32_t> closed;

 private:
  int32_t m_nNext = 3;
};

class ChatWindowTest : public ::testing::Test {
 protected:
  ChatWindowTest() {
    services.pLink = &link;
    services.pClock = &clock;
    services.strOwnUserName = "alice";
    services.strOwnDisplayName = "Alice";
    services.strSupportLabel = "Phonaro Support staff";
    // Counts registrations up and removals down: 1 while a window is open, 0 once it has signed
    // off again.
    services.fnObserveKernel = [this](HWND, bool bAdd) { observing += bAdd ? 1 : -1; };
    // The window takes itself off the list when it closes, so the list keeps no pointer to a
    // closed window.
    services.fnClosed = [this](CChatDlg* pWindow) { list.Remove(pWindow); };
  }

  CChatDlg* Open(const char* pszUser, bool bSupport = false) {
    auto* pWindow = new CChatDlg(services, pszUser, bSupport);
    EXPECT_TRUE(pWindow->CreateChat());
    list.Add(pWindow);
    pWindow->ShowWindow(SW_SHOW);
    return pWindow;
  }

  static bool Enabled(CChatDlg* pWindow, int nID) { return ::IsWindowEnabled(::GetDlgItem(pWindow->m_hWnd, nID)); }
  // As typed: a multi-line edit reports a change only for input, not for
  // a text set from outside.
  static void Type(CChatDlg* pWindow, const char* pszText) {
    ::SendDlgItemMessageA(pWindow->m_hWnd, IDC_CHAT_INPUT, EM_REPLACESEL, TRUE, LPARAM(pszText));
  }
  static void Click(CChatDlg* pWindow, int nID) {
    // The message goes straight to the window's handler, even when the button is disabled; that is
    // why the tests check the enabled state separately.
    pWindow->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), LPARAM(::GetDlgItem(pWindow->m_hWnd, nID)));
  }

  CUpLink link;
  // A temporary clock works out the local time for 5 March 2008, 14:07:09, and the fixture's clock
  // then stands still there. The times in the transcript and status line depend on it.
  Zel::Calls::CFixedZoneClock clock{Zel::Calls::CFixedZoneClock().Local(2008, 3, 5, 14, 7, 9)};
  TChatWindowServices services;
  CChatDlgList list;
  int observing = 0;
};

TEST_F(ChatWindowTest, SendsAndShowsTexts) {
  ASSERT_TRUE(g_bDesktop);
  CChatDlg* pWindow = Open("bob");
  CString strTitle;
  pWindow->GetWindowText(strTitle);
  EXPECT_EQ(strTitle, "Chat - bob");
  EXPECT_EQ(observing, 1);
  EXPECT_FALSE(Enabled(pWindow, IDC_CHAT_INPUT)) << "usable only once logged on";

  // State 3 is the one that makes the chat usable; state 2, sent further down, takes it away
  // again.
  pWindow->SendMessage(CChatDlg::kKernelState, 3, 0);
  EXPECT_TRUE(Enabled(pWindow, IDC_CHAT_TRANSCRIPT));
  EXPECT_TRUE(Enabled(pWindow, IDC_CHAT_INPUT));
  EXPECT_FALSE(Enabled(pWindow, IDC_CHAT_SEND)) << "nothing typed yet";

  Type(pWindow, "Hello <Bob>");
  EXPECT_TRUE(Enabled(pWindow, IDC_CHAT_SEND));
  Click(pWindow, IDC_CHAT_SEND);
  // Typing reports itself once, then the text goes out. Sending adds no stopped notice, so the
  // list holds just these two entries.
  EXPECT_EQ(link.sent, (std::vector<std::string>{"<typing>", "Hello <Bob>"}));
  EXPECT_FALSE(Enabled(pWindow, IDC_CHAT_SEND));
  CString strInput;
  pWindow->GetDlgItemText(IDC_CHAT_INPUT, strInput);
  EXPECT_EQ(strInput, "");

  CVoipSignalingMessageV2 typing;
  typing.m_ieChatInfoV1.nKind = 1;
  typing.m_ieChatInfoV1.bValue = true;
  typing.SetPresent(CVoipSignalingMessageV2::eChatInfoV1);
  // The id is read from the window, so the test does not depend on the number the fake happened to
  // give out.
  const int32_t nSession = pWindow->Sessions().Partners()[0]->nSessionId;
  // The result true means that the window knows the session and took the notice; the session id
  // decides that.
  EXPECT_TRUE(pWindow->OnSessionNotice(101, nSession, &typing));
  EXPECT_EQ(pWindow->GetStatusText(), "Bob B. is writing a message.");
  CVoipSignalingMessageV2 text;
  text.m_ieChatTextV1.strText = "Hi Alice";
  text.SetPresent(CVoipSignalingMessageV2::eChatTextV1);
  EXPECT_TRUE(pWindow->OnSessionNotice(101, nSession, &text));
  // Each entry is a name with the time, then the text, with an empty line between entries and no
  // line break after the last. The angle brackets come back unchanged, as the transcript is plain
  // text.
  EXPECT_EQ(pWindow->GetTranscript(), "Alice (14:07):\r\nHello <Bob>\r\n\r\nBob B. (14:07):\r\nHi Alice");
  // The arriving text replaces the typing line in the status.
  EXPECT_EQ(pWindow->GetStatusText(), "Last message received at 14:07 on 05-03-2008");
  std::string strError;
  EXPECT_TRUE(testkit::SaveScreenshot(pWindow->m_hWnd, "dialogs", "chat", strError)) << strError;

  // The partner goes offline: nothing can be typed until he is back.
  TPresenceChange offline{"BOB", 1, 3, 2, false};
  // The name comes in capitals while the partner was opened as bob, so the match ignores case.
  // SendMessage returns only after the window has handled it, so a pointer to a local is enough.
  pWindow->SendMessage(CChatDlg::kKernelEvent, 7, LPARAM(&offline));
  EXPECT_FALSE(Enabled(pWindow, IDC_CHAT_INPUT));
  EXPECT_FALSE(Enabled(pWindow, IDC_CHAT_TRANSCRIPT));
  TPresenceChange online{"bob", 1, 2, 3, false};
  pWindow->SendMessage(CChatDlg::kKernelEvent, 7, LPARAM(&online));
  EXPECT_TRUE(Enabled(pWindow, IDC_CHAT_INPUT));
  // Coming back enables the input but not Send, because the input is still empty.
  EXPECT_FALSE(Enabled(pWindow, IDC_CHAT_SEND));

  // Logged off: disabled, its session closed; the same state again changes nothing.
  pWindow->SendMessage(CChatDlg::kKernelState, 2, 0);
  EXPECT_FALSE(Enabled(pWindow, IDC_CHAT_INPUT));
  EXPECT_EQ(link.closed, std::vector<int32_t>{nSession});
  pWindow->SendMessage(CChatDlg::kKernelState, 2, 0);
  // A second close here would mean that the repeated state was handled as a new logoff.
  EXPECT_EQ(link.closed.size(), 1u);

  MINMAXINFO info{};
  // The window fills in the structure itself, which starts zeroed, so the values checked below can
  // only come from its handler.
  pWindow->SendMessage(WM_GETMINMAXINFO, 0, LPARAM(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 500);
  EXPECT_EQ(info.ptMinTrackSize.y, 375);

  // The message is sent, not posted, so the closed callback has run by the time the checks below
  // look at the list.
  pWindow->SendMessage(WM_CLOSE);
  EXPECT_EQ(list.GetCount(), 0) << "a closed window leaves the list";
  EXPECT_EQ(observing, 0);
}

TEST_F(ChatWindowTest, SupportChatHidesCallAndShowsTheLabel) {
  CChatDlg* pWindow = Open("helpdesk", true);
  CString strTitle;
  pWindow->GetWindowText(strTitle);
  EXPECT_EQ(strTitle, "Chat - Phonaro Support staff");
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(pWindow->m_hWnd, IDC_CHAT_CALL)));
  pWindow->AddToTranscript("alice", "Alice", "help");
  // Alice is the own user, yet her line stands under the support label: a support chat shows that
  // label in place of the own display name.
  EXPECT_EQ(pWindow->GetTranscript(), "Phonaro Support staff (14:07):\r\nhelp");
  EXPECT_EQ(list.FindByUser("HELPDESK"), pWindow);
  // The window is found both by user, ignoring case, and by the id of the session it started for
  // itself.
  EXPECT_EQ(list.FindBySession(pWindow->Sessions().Partners()[0]->nSessionId), pWindow);
}

}  // namespace
