/*
 * Drives CChatSessions, which ties a chat window's partners to kernel sessions, between a fake
 * link and a fake view. A test adds partners by user name or by an incoming session id, calls
 * BringUpSessions or lets SendText start a session when one is needed, and then delivers notices
 * by hand through OnSessionNotice. What goes to the kernel lands in the link's log, what the
 * window would show in the view's log. The history is a real CChatHistory over memory files, so
 * stored texts are checked in the file itself.
 */
#include "dialogs/chat_sessions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dialogs/chat_history.h"
#include "memory_history.h"
#include "records/file_system.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"

using Zel::Calls::CFixedZoneClock;
using Zel::Calls::CMemoryFileSystem;

namespace {

typedef std::vector<std::string> TLines;

// The kernel's sessions as a table: each started session gets the next id
// and is up only when the test says so. Every call is written to the log.
class CFakeLink final : public IChatSessionLink {
 public:
  struct TSession {
    std::string user;
    bool bUp = false;
  };

  bool StartSession(uint32_t nKind, const CString& strUserName, int32_t& nId) override {
    // Written before the failure check, so a refused start leaves a line too; nId then stays as
    // the caller had it.
    log.push_back("start " + std::to_string(nKind) + " " + strUserName.Std());
    if (bFailStarts) return false;
    nId = m_nNextId++;
    sessions[nId].user = strUserName.Std();
    return true;
  }
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override {
    auto it = sessions.find(nId);
    // Refused sends return before the log line. That is why a text sent on a session that is down
    // shows up as a close and a new start, with no send.
    if (it == sessions.end() || !it->second.bUp) return false;
    std::string what;
    if (message.IsPresent(CVoipSignalingMessageV2::eChatTextV1)) what = "text " + message.m_ieChatTextV1.strText.Std();
    if (message.IsPresent(CVoipSignalingMessageV2::eChatInfoV1))
      what = std::string("typing ") + (message.m_ieChatInfoV1.bValue ? "on" : "off");
    log.push_back("send " + std::to_string(nId) + " " + what);
    return true;
  }
  void CloseSession(int32_t nId, int32_t nReason) override {
    log.push_back("close " + std::to_string(nId) + " " + std::to_string(nReason));
    // Forgets the session, so a closed id no longer has a peer name and sends on it fail.
    sessions.erase(nId);
  }
  bool GetPeerUserName(int32_t nId, CString& strName) override {
    auto it = sessions.find(nId);
    if (it == sessions.end()) return false;
    strName = it->second.user.c_str();
    return true;
  }
  CString GetPeerDisplayName(int32_t nId) override {
    auto it = sessions.find(nId);
    if (it == sessions.end()) return "";
    return ("Mr " + it->second.user).c_str();
  }
  // An incoming session of the user, already up.
  int32_t Incoming(const std::string& user) {
    const int32_t nId = m_nNextId++;
    // Up from the start, unlike a session made by StartSession; both draw from the same counter,
    // so their ids stay distinct.
    sessions[nId] = {user, true};
    return nId;
  }

  std::map<int32_t, TSession> sessions;
  TLines log;
  bool bFailStarts = false;

 private:
  int32_t m_nNextId = 10;
};

class CFakeView final : public IChatWindowView {
 public:
  void AddToTranscript(const CString& strUser, const CString& strDisplay, const CString& strText) override {
    log.push_back("line " + strUser.Std() + "/" + strDisplay.Std() + ": " + strText.Std());
  }
  void SetChatEnabled(bool bOn) override { log.push_back(bOn ? "enable" : "disable"); }
  void ShowChatWindow() override { log.push_back("show"); }
  void ShowTyping(const CString& strDisplay) override { log.push_back("status typing " + strDisplay.Std()); }
  void ShowLastReceived(int64_t nSeconds) override { log.push_back("status last " + std::to_string(nSeconds)); }
  void ClearStatus() override { log.push_back("status empty"); }
  void ShowNotDelivered(const CString& strDisplay, int nTexts) override {
    log.push_back("status not delivered " + strDisplay.Std() + " " + std::to_string(nTexts));
  }
  void SetTypingTimer(bool bRun) override { log.push_back(bRun ? "timer on" : "timer off"); }

  TLines log;
};

CVoipSignalingMessageV2 ChatText(const char* pszText) {
  CVoipSignalingMessageV2 message;
  message.m_ieChatTextV1.strText = pszText;
  message.SetPresent(CVoipSignalingMessageV2::eChatTextV1);
  return message;
}

CVoipSignalingMessageV2 Typing(bool bOn) {
  CVoipSignalingMessageV2 message;
  message.m_ieChatInfoV1.nKind = 1;
  message.m_ieChatInfoV1.bValue = bOn;
  message.SetPresent(CVoipSignalingMessageV2::eChatInfoV1);
  return message;
}

class ChatSessionsTest : public ::testing::Test {
 protected:
  ChatSessionsTest() {
    history = std::make_unique<CChatHistory>(dialogstest::MemoryHistoryServices(files, clock));
    history->SetKeepHistory(true);
  }

  std::unique_ptr<CChatSessions> Make(bool bSupport = false) {
    // The third entry is the label a support chat shows in place of the partner's name; the last
    // one selects that kind of chat.
    TChatIdentity identity{"alice", "Alice", "Phonaro Support staff", bSupport};
    return std::make_unique<CChatSessions>(link, view, history.get(), clock, identity);
  }
  std::string History(const char* pszPartner) {
    return files.Contents(Zel::Calls::JoinPath(Zel::Calls::JoinPath("data", "alice"),
                                               CString("ChatHistory_") + pszPartner + ".xml")
                              .Std());
  }
  // Returns the lines and empties the log, so each check covers what happened since the previous
  // one.
  TLines TakeLink() { return std::exchange(link.log, {}); }
  TLines TakeView() { return std::exchange(view.log, {}); }

  CFakeLink link;
  CFakeView view;
  CMemoryFileSystem files;
  CFixedZoneClock clock{CFixedZoneClock().Local(2008, 3, 5, 14, 7, 9)};
  std::unique_ptr<CChatHistory> history;
};

// The first text waits for the session; it goes out when the session comes
// up, by any route, and is in the history at once.
TEST_F(ChatSessionsTest, FirstTextIsQueuedUntilTheSessionIsUp) {
  for (uint32_t nCode : {3u, 4u, 5u}) {
    link.log.clear();
    view.log.clear();
    auto chat = Make();
    chat->AddPartner("bob", -1);
    chat->BringUpSessions();
    // In the first round this is 10, and SendText below moves the partner to 11, so the id has to
    // be read again after it.
    const int32_t nId = chat->Partners()[0]->nSessionId;
    EXPECT_EQ(TakeLink(), (TLines{"start 3 bob"}));

    chat->SendText("hello");
    EXPECT_EQ(TakeLink(), (TLines{"close " + std::to_string(nId) + " 1", "start 3 bob"}))
        << "a session that cannot send is replaced and closed";
    const int32_t nNewId = chat->Partners()[0]->nSessionId;
    EXPECT_EQ(chat->Partners()[0]->queue.size(), 1u);
    // The own text shows at once, though it has not been sent yet.
    EXPECT_EQ(TakeView(), (TLines{"timer off", "line alice/Alice: hello"}));

    // Must come before the notice: the queue is sent from within it, and a session that is down
    // refuses the send.
    link.sessions[nNewId].bUp = true;
    EXPECT_TRUE(chat->OnSessionNotice(nCode, nNewId, nullptr));
    EXPECT_EQ(TakeLink(), (TLines{"send " + std::to_string(nNewId) + " text hello"})) << nCode;
    EXPECT_EQ(TakeView(), (TLines{"enable"}));
    EXPECT_TRUE(chat->Partners()[0]->queue.empty());
  }
  // Each of the three rounds makes a new window, and one partner's windows share a file, so the
  // ids run 1, 2, 3.
  EXPECT_NE(History("bob").find("HistoryID=\"3\""), std::string::npos) << "each window its own chat";
}

TEST_F(ChatSessionsTest, QueuedTextsOfAFailedSessionAreReportedNotDelivered) {
  struct TCase {
    uint32_t nCode;
    TLines view;
  };
  // Codes 2 and 6 both give up the two queued texts; 6 also disables the chat, after the report.
  const TCase cases[] = {
      {2, {"status not delivered Mr bob 2"}},
      {6, {"status not delivered Mr bob 2", "disable"}},
  };
  for (const TCase& c : cases) {
    auto chat = Make();
    chat->AddPartner("bob", -1);
    chat->SendText("one");
    chat->SendText("two");
    // Read after both sends, because a send on a session that is not up can replace it.
    const int32_t nId = chat->Partners()[0]->nSessionId;
    TakeView();
    EXPECT_TRUE(chat->OnSessionNotice(c.nCode, nId, nullptr));
    EXPECT_EQ(TakeView(), c.view) << c.nCode;
    EXPECT_TRUE(chat->Partners()[0]->queue.empty());
    // A late "up" sends nothing twice.
    link.sessions[nId].bUp = true;
    // Drops the earlier starts and closes, so that a repeated send would stand alone in the log.
    TakeLink();
    chat->OnSessionNotice(4, nId, nullptr);
    EXPECT_EQ(TakeLink(), TLines{});
  }
}

TEST_F(ChatSessionsTest, ClosingTheWindowReportsQueuedTexts) {
  auto chat = Make();
  chat->AddPartner("bob", -1);
  chat->SendText("lost");
  const int32_t nId = chat->Partners()[0]->nSessionId;
  TakeLink();
  TakeView();
  chat->CloseSessions();
  EXPECT_EQ(TakeLink(), (TLines{"close " + std::to_string(nId) + " 1"}));
  // The partner is named bob here, where the report for a failed session says Mr bob.
  EXPECT_EQ(TakeView(), (TLines{"status not delivered bob 1"}));
  EXPECT_FALSE(chat->HasSession(nId));
}

TEST_F(ChatSessionsTest, TypingNotices) {
  auto chat = Make();
  const int32_t nId = link.Incoming("bob");
  // No user name is given; it comes from the session's peer, and HasUser ignores case.
  chat->AddPartner("", nId);
  chat->BringUpSessions();
  EXPECT_TRUE(chat->HasUser("BOB"));
  const std::string send = "send " + std::to_string(nId);

  chat->OnInputChanged(false);  // first character
  chat->OnInputChanged(false);  // more
  EXPECT_EQ(TakeLink(), (TLines{send + " typing on"}));
  // Each change restarts the timer, but the typing notice goes out once until it is taken back.
  EXPECT_EQ(TakeView(), (TLines{"timer on", "timer on"}));
  chat->OnTypingTimer();  // five seconds without a key
  EXPECT_EQ(TakeLink(), (TLines{send + " typing off"}));
  chat->OnTypingTimer();
  EXPECT_EQ(TakeLink(), TLines{});

  chat->OnInputChanged(false);
  // Emptying the input ends typing at once, without waiting for the timer.
  chat->OnInputChanged(true);  // all text deleted
  EXPECT_EQ(TakeLink(), (TLines{send + " typing on", send + " typing off"}));
  TakeView();

  // A typing notice while the session is down starts a session but is not queued.
  link.sessions[nId].bUp = false;
  chat->OnInputChanged(false);
  EXPECT_EQ(TakeLink(), (TLines{"close " + std::to_string(nId) + " 1", "start 3 bob"}));
  EXPECT_TRUE(chat->Partners()[0]->queue.empty());
}

TEST_F(ChatSessionsTest, ReceivedTextsAndNotices) {
  auto chat = Make();
  const int32_t nId = link.Incoming("bob");
  chat->AddPartner("", nId);
  chat->BringUpSessions();
  const std::string now = std::to_string(clock.m_nNow);

  const CVoipSignalingMessageV2 on = Typing(true), off = Typing(false), text = ChatText("hi <b>");
  EXPECT_TRUE(chat->OnSessionNotice(101, nId, &on));
  EXPECT_TRUE(chat->OnSessionNotice(101, nId, &off));
  // No text has come yet, so the end of typing clears the status; once a text has arrived, the
  // same notice brings back the time of that text.
  EXPECT_EQ(TakeView(), (TLines{"status typing Mr bob", "status empty"}));
  EXPECT_TRUE(chat->OnSessionNotice(101, nId, &text));
  EXPECT_TRUE(chat->OnSessionNotice(101, nId, &on));
  EXPECT_TRUE(chat->OnSessionNotice(101, nId, &off));
  EXPECT_EQ(TakeView(), (TLines{"show", "line bob/Mr bob: hi <b>", "status last " + now, "status typing Mr bob",
                                "status last " + now}));
  const std::string file = History("bob");
  EXPECT_NE(file.find("<User DisplayName=\"Mr bob\"/>\r\n</From>"), std::string::npos) << file;
  // The file holds the text escaped, while the window got it as it came.
  EXPECT_NE(file.find("hi &lt;b&gt;"), std::string::npos) << file;

  CVoipSignalingMessageV2 result;
  result.m_ieHeaderV2.nMessageType = 302;
  result.m_ieResultV1.nCode = 3;
  result.SetPresent(CVoipSignalingMessageV2::eResultV1);
  EXPECT_FALSE(chat->OnSessionNotice(101, nId, &result)) << "a result alone is not handled";
  EXPECT_FALSE(chat->OnSessionNotice(100, nId, nullptr));
  // Both calls return false and together give one disable, so a notice reported as not handled can
  // still change the window.
  EXPECT_EQ(TakeView(), (TLines{"disable"}));
}

TEST_F(ChatSessionsTest, SupportChatShowsTheLabelAndUsesKindSeven) {
  auto chat = Make(true);
  chat->AddPartner("helpdesk", -1);
  chat->BringUpSessions();
  EXPECT_EQ(TakeLink(), (TLines{"start 7 helpdesk"}));
  const int32_t nId = chat->Partners()[0]->nSessionId;
  // Set without a notice, so the text goes out directly and no enable line shifts the index used
  // below.
  link.sessions[nId].bUp = true;
  chat->SendText("help");
  const CVoipSignalingMessageV2 text = ChatText("sure");
  chat->OnSessionNotice(101, nId, &text);
  // Index 3, because timer off, the user's own line and show come first.
  EXPECT_EQ(TakeView()[3], "line Phonaro Support staff/Phonaro Support staff: sure");
  // The file is named after the label, not after helpdesk.
  const std::string file = History("Phonaro Support staff");
  EXPECT_NE(file.find("help"), std::string::npos);
  EXPECT_NE(file.find("sure"), std::string::npos);
}

// A window with two partners sends every text to both and logs it once per
// partner; a partner whose session cannot start keeps none.
TEST_F(ChatSessionsTest, TwoPartners) {
  auto chat = Make();
  const int32_t nBob = link.Incoming("bob");
  chat->AddPartner("", nBob);
  chat->AddPartner("carol", -1);
  // Makes carol's start fail while bob's session is already up, so she stays at -1 until SendText
  // tries again.
  link.bFailStarts = true;
  chat->BringUpSessions();
  EXPECT_EQ(chat->Partners()[1]->nSessionId, -1);
  link.bFailStarts = false;
  TakeLink();
  chat->SendText("both");
  const int32_t nCarol = chat->Partners()[1]->nSessionId;
  // Nothing is closed for carol, who had no session to replace; her new one is not up yet, while
  // bob's text goes straight out.
  EXPECT_EQ(TakeLink(), (TLines{"send " + std::to_string(nBob) + " text both", "start 3 carol"}));
  EXPECT_NE(History("bob").find("both"), std::string::npos);
  EXPECT_NE(History("carol").find("both"), std::string::npos);
  EXPECT_TRUE(chat->ClearSession(nCarol));
  // The first call dropped the id, so the second finds no partner with it.
  EXPECT_FALSE(chat->ClearSession(nCarol));
}

}  // namespace
