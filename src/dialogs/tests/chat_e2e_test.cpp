// Two clients chat through the loopback operator: the chat sessions and the
// routing of their notices run over real P2P sessions. Alice's first text
// is queued while her session comes up and then delivered; typing notices
// reach the other side; Alice's history file equals the golden one.
// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/chat_history.h"
#include "dialogs/chat_router.h"
#include "dialogs/chat_sessions.h"
#include "memory_history.h"
#include "p2p/tests/operator_fixture.h"
#include "p2p/tests/session_kernel.h"
#include "records/file_system.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"

namespace {

using p2ptest::CSessionClient;
using p2ptest::TNotification;
using p2ptest::WaitUntil;

// The path is relative, so the tests must run from the folder that holds testdata. A missing file
// fails the test but still returns, with empty contents.
std::string ReadFixture(const char* pszName) {
  std::string contents;
  EXPECT_TRUE(Zel::Calls::SystemFileSystem().ReadWholeFile(CString("testdata/dialogs/") + pszName, contents));
  return contents;
}

// What a chat window shows, as lines.
class CRecordingView final : public IChatWindowView {
 public:
  void AddToTranscript(const CString& strUser, const CString& strDisplay, const CString& strText) override {
    lines.push_back("line " + strUser.Std() + "/" + strDisplay.Std() + ": " + strText.Std());
  }
  void SetChatEnabled(bool bOn) override { bEnabled = bOn; }
  void ShowChatWindow() override {}
  // One string holds the latest status only, so each call overwrites the one before, as in a
  // status line with a single text.
  void ShowTyping(const CString& strDisplay) override { status = "typing " + strDisplay.Std(); }
  void ShowLastReceived(int64_t) override { status = "last received"; }
  void ClearStatus() override { status.clear(); }
  void ShowNotDelivered(const CString& strDisplay, int nTexts) override {
    status = "not delivered " + strDisplay.Std() + " " + std::to_string(nTexts);
  }
  // Does nothing, so no timer ever fires by itself; the test calls OnTypingTimer when it wants the
  // pause to end.
  void SetTypingTimer(bool) override {}

  std::vector<std::string> lines;
  std::string status;
  bool bEnabled = false;
};

// One chat window over the client's sessions.
class CTestChatWindow final : public IChatWindow {
 public:
  // The display name is made from the user name, so alice is shown as Own alice and a mix-up of
  // the two names would be visible in the lines.
  CTestChatWindow(IChatSessionLink& link, CChatHistory& history, Zel::Calls::ICalendarClock& clock,
                  const std::string& own)
      : sessions(link, view, &history, clock, TChatIdentity{own.c_str(), ("Own " + own).c_str(), "", false}) {}

  bool HasSession(int32_t nSessionId) const override { return sessions.HasSession(nSessionId); }
  bool HasUser(const CString& strUserName) const override { return sessions.HasUser(strUserName); }
  void SetSessionLamp(bool bUp) override { bLamp = bUp; }
  bool ClearSession(int32_t nSessionId) override { return sessions.ClearSession(nSessionId); }
  void SetChatEnabled(bool bOn) override { view.SetChatEnabled(bOn); }
  bool OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2* pMessage) override {
    return sessions.OnSessionNotice(nCode, nSessionId, pMessage);
  }

  // Must stay declared before the sessions: members are built in this order, and the sessions are
  // given the view when they are constructed.
  CRecordingView view;
  CChatSessions sessions;
  bool bLamp = false;
};

// A client's kernel side for the chat: its sessions, and the main window's
// routing of their notices to its chat windows.
class CChatClient final : public IChatSessionLink, public IChatRouterHost {
 public:
  explicit CChatClient(const std::string& user) : session(user) {
    // Built in the constructor body, when the file system and the clock it works with already
    // exist.
    history = std::make_unique<CChatHistory>(dialogstest::MemoryHistoryServices(files, clock));
    history->SetKeepHistory(true);
  }

  // The user opens a chat with another user.
  CTestChatWindow& OpenChat(const std::string& peer) {
    windows.push_back(std::make_unique<CTestChatWindow>(*this, *history, clock, session.userName));
    // The id -1 stands for no session yet; bringing the sessions up then starts one through
    // StartSession of this client.
    windows.back()->sessions.AddPartner(peer.c_str(), -1);
    windows.back()->sessions.BringUpSessions();
    // The reference stays valid when more windows are added, because the vector moves the owning
    // pointers and not the windows.
    return *windows.back();
  }

  // Routes the notifications that arrived since the last call.
  void Pump() {
    // Works on a snapshot: what arrives during the loop waits for the next call. The index of the
    // next entry is kept between calls, so each notification is routed once.
    const std::vector<TNotification> all = session.sink.Notifications();
    for (; m_nRouted < all.size(); ++m_nRouted) {
      const TNotification& n = all[m_nRouted];
      // Other session types are passed over for good, since the index moves past them too.
      if (n.nSessionType != CP2PSession::eTypeChat && n.nSessionType != CP2PSession::eTypeChat2) continue;
      // Built anew for each notice, because routing one can add a window through CreateChatWindow,
      // and the next notice has to find it.
      std::vector<IChatWindow*> list;
      for (auto& pWindow : windows) list.push_back(pWindow.get());
      // A message type of 0 means that the notification carries no message, so the router gets a
      // null pointer instead of an empty message.
      RouteChatSessionNotice(*this, list, n.nCode, n.nSessionId, n.nMessageType ? &n.message : nullptr);
    }
  }

  // For alice's chat with bob this reads data/alice/ChatHistory_bob.xml from the client's own
  // in-memory files.
  std::string File(const char* pszPartner) {
    return files.Contents(Zel::Calls::JoinPath(Zel::Calls::JoinPath("data", session.userName.c_str()),
                                               CString("ChatHistory_") + pszPartner + ".xml")
                              .Std());
  }

  // IChatSessionLink.
  bool StartSession(uint32_t nKind, const CString& strUserName, int32_t& nId) override {
    // Noted before the attempt, so the list also holds starts that fail.
    started.push_back(strUserName.Std());
    nId = session.OpenSession(nKind, strUserName.Std());
    return nId >= 0;
  }
  // The session is looked up by id under the lock on each call, and no pointer to it is kept
  // afterwards. False tells the caller that the session cannot carry the text yet, which is what
  // makes it queue the text.
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override {
    bool bSent = false;
    session.Locked([&] {
      CP2PSession* pSession = session.Session(nId);
      // Leaves only the lambda; the method goes on and returns false, as bSent was not touched.
      if (!pSession || !pSession->IsEstablished()) return;
      message.m_ieHeaderV2.nMessageType = MT_SESSION_DATA;
      bSent = pSession->SendMessage(message);
    });
    return bSent;
  }
  void CloseSession(int32_t nId, int32_t nReason) override {
    // Noted even if the session is already gone, in which case nothing is closed.
    closed.push_back(nId);
    session.Locked([&] {
      if (CP2PSession* pSession = session.Session(nId)) pSession->Close(nReason);
    });
  }
  bool GetPeerUserName(int32_t nId, CString& strName) override {
    bool bFound = false;
    session.Locked([&] {
      if (CP2PSession* pSession = session.Session(nId)) {
        strName = pSession->GetPeerUserName();
        bFound = true;
      }
    });
    return bFound;
  }
  CString GetPeerDisplayName(int32_t nId) override {
    CString strName;
    session.Locked([&] {
      if (CP2PSession* pSession = session.Session(nId)) {
        strName = pSession->GetDisplayName();
        // A peer without a display name is shown by its user name. If the session is gone the
        // result is empty.
        if (strName.IsEmpty()) strName = pSession->GetPeerUserName();
      }
    });
    return strName;
  }

  // IChatRouterHost.
  uint32_t GetSessionKind(int32_t nId) override {
    // Stays 0 when no session has this id.
    uint32_t nKind = 0;
    session.Locked([&] {
      if (CP2PSession* pSession = session.Session(nId)) nKind = pSession->GetSessionType();
    });
    return nKind;
  }
  // With this off, bob takes a chat from alice although IsContact knows nobody.
  bool ChatsOnlyFromContacts() override { return false; }
  bool IsContact(const CString&) override { return false; }
  void AcceptSession(int32_t nId) override {
    session.Locked([&] {
      if (CP2PSession* pSession = session.Session(nId)) pSession->Accept(session.deletionDelayMs);
    });
  }
  void RejectSession(int32_t nId, int32_t nReason) override {
    session.Locked([&] {
      if (CP2PSession* pSession = session.Session(nId)) pSession->Reject(nReason, session.deletionDelayMs);
    });
  }
  IChatWindow* CreateChatWindow(int32_t nId, bool) override {
    windows.push_back(std::make_unique<CTestChatWindow>(*this, *history, clock, session.userName));
    // The reverse of OpenChat: the session already exists, so its id is given and the name is left
    // empty.
    windows.back()->sessions.AddPartner("", nId);
    windows.back()->sessions.BringUpSessions();
    // The router gets a plain pointer; the window still belongs to this client.
    return windows.back().get();
  }
  void LogLine(const CString& strLine) override { log.push_back(strLine.Std()); }

  // The order of these members matters at the end: the windows go first, then the history, and
  // only then the clock, the files and the session they use.
  CSessionClient session;
  Zel::Calls::CMemoryFileSystem files;
  Zel::Calls::CFixedZoneClock clock{Zel::Calls::CFixedZoneClock().Local(2008, 3, 5, 14, 7, 9)};
  std::unique_ptr<CChatHistory> history;
  std::vector<std::unique_ptr<CTestChatWindow>> windows;
  std::vector<std::string> started;
  std::vector<int32_t> closed;
  std::vector<std::string> log;

 private:
  size_t m_nRouted = 0;
};

class ChatEndToEndTest : public p2ptest::OperatorTest {
 protected:
  void SetUp() override {
    OperatorTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the clients use the server.
    if (HasFatalFailure()) return;
    for (CChatClient* pClient : {&alice, &bob}) {
      std::string strWhy;
      ASSERT_TRUE(pClient->session.Start(Server(), strWhy)) << pClient->session.userName << ": " << strWhy;
      int32_t nKind = 0;
      // Waits for each client's NAT result, so that no test opens a session before it is known.
      ASSERT_TRUE(pClient->session.WaitForNatResult(nKind)) << pClient->session.userName << ": no NAT result";
    }
  }

  // Routes both clients' notices until the condition holds.
  bool Until(const std::function<bool()>& fnDone) {
    // Nothing else in the fixture calls Pump, so the routing happens inside the condition. Waiting
    // without it would never see a window change.
    return WaitUntil([&] {
      alice.Pump();
      bob.Pump();
      return fnDone();
    });
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  CChatClient alice{"alice"};
  CChatClient bob{"bob"};
};

TEST_F(ChatEndToEndTest, TwoClientsChat) {
  // Set before the first chat is opened, so that the other side sees a name that differs from the
  // user name.
  alice.session.displayName = "Own alice";
  bob.session.displayName = "Own bob";
  CTestChatWindow& aliceWindow = alice.OpenChat("bob");
  // Typed before the session is up: the session that cannot carry it is
  // replaced and closed, and the text waits for the new one.
  aliceWindow.sessions.SendText("Hi Bob <first>");
  // The first start comes from OpenChat. SendText then finds that session not established, so it
  // closes it and starts a second one, which gives two starts and one close.
  EXPECT_EQ(alice.started, (std::vector<std::string>{"bob", "bob"}));
  EXPECT_EQ(alice.closed.size(), 1u);
  ASSERT_EQ(aliceWindow.sessions.Partners()[0]->queue.size(), 1u);

  // Bob opened no chat himself: his window appears when his router handles the incoming session.
  // The size is checked first, so that windows[0] exists when its lines are read.
  ASSERT_TRUE(Until([&] {
    return bob.windows.size() == 1 && Has(bob.windows[0]->view.lines, "line alice/Own alice: Hi Bob <first>");
  })) << LogTail();
  CTestChatWindow& bobWindow = *bob.windows[0];
  EXPECT_TRUE(bobWindow.view.bEnabled);
  EXPECT_TRUE(aliceWindow.bLamp);
  // The queued text was delivered and taken off the queue, so it would not be sent a second time.
  EXPECT_TRUE(aliceWindow.sessions.Partners()[0]->queue.empty());

  // Bob types: Alice sees it, and sees it stop.
  bobWindow.sessions.OnInputChanged(false);
  ASSERT_TRUE(Until([&] { return aliceWindow.view.status == "typing Own bob"; })) << aliceWindow.view.status;
  // Stands for the timer that the recording view never starts; it makes bob report that he stopped
  // typing.
  bobWindow.sessions.OnTypingTimer();
  ASSERT_TRUE(Until([&] { return aliceWindow.view.status.empty(); })) << aliceWindow.view.status;
  bobWindow.sessions.OnInputChanged(false);
  // Both clocks move by the same amount, so the reply gets a later time than the first text and
  // the two clients still agree on it.
  alice.clock.m_nNow += 65;
  bob.clock.m_nNow += 65;
  bobWindow.sessions.SendText("Hello & welcome");
  ASSERT_TRUE(Until([&] { return Has(aliceWindow.view.lines, "line bob/Own bob: Hello & welcome"); })) << LogTail();
  // The text replaces the typing status that bob's last input change may have set.
  EXPECT_EQ(aliceWindow.view.status, "last received");

  // The whole file is compared, which works only because the clock is fixed. Bob's file is checked
  // just for the escaped text.
  EXPECT_EQ(alice.File("bob"), ReadFixture("chat_e2e_golden.xml"));
  EXPECT_NE(bob.File("alice").find("Hi Bob &lt;first&gt;"), std::string::npos) << bob.File("alice");
}

}  // namespace
