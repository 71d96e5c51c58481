// The import client's conversation with the other messenger, against the
// peer model: the lines and results of whole conversations under both
// protocols, the status change and cancelling, and the attach outcomes.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "contacts/skype_conversation.h"
#include "contacts/testing/skype_peer_model.h"

namespace {

using R = CSkypeConversation;

// Hands each command to the peer model and queues its replies, which the
// test then delivers one by one, as the window messages would.
class CModelLink : public CSkypeConversation::ILink {
 public:
  // A refused command returns before the model sees it and so brings no reply. An accepted one
  // only queues its replies, so the conversation is never called back from inside its own Send.
  bool Send(const CString& strCommand) override {
    if (m_bRefuseCommands) return false;
    for (const std::string& reply : m_peer.Answer(strCommand.Std())) m_replies.push_back(reply);
    return true;
  }
  void Discover() override { ++m_nDiscovers; }
  void ForgetPeer() override { ++m_nForgets; }
  void KillAttachTimeout() override {}
  // Results pile up over the calls, so comparing the whole vector also proves that nothing was
  // reported twice. The lines are replaced each time and belong to the last report.
  void Report(R::EResult eResult, const CStringArray& lines) override {
    m_reports.push_back(eResult);
    m_lines.clear();
    for (int i = 0; i < lines.GetSize(); ++i) m_lines.push_back(lines[i].Std());
  }
  bool IsStopping() override { return false; }

  CSkypePeerModel m_peer;
  std::deque<std::string> m_replies;
  std::vector<R::EResult> m_reports;
  std::vector<std::string> m_lines;
  int m_nDiscovers = 0;
  int m_nForgets = 0;
  bool m_bRefuseCommands = false;
};

// The link is a base class because bases are built before members: it is complete when the
// conversation takes its reference, and it outlives the conversation at the end.
struct CConversation : CModelLink {
  CConversation() : conversation(*this) {
    conversation.Start();
    conversation.Reset();
  }
  // Attaches and delivers replies until none is left.
  void Run() {
    conversation.OnAttach(R::eAttachSuccess);
    Deliver();
  }
  // OnReply may send further commands, whose replies join the back of the queue, so the loop ends
  // only when an answer brings no more. The reply is copied because pop_front destroys it.
  void Deliver() {
    while (!m_replies.empty()) {
      const std::string reply = m_replies.front();
      m_replies.pop_front();
      conversation.OnReply(CString(reply));
    }
  }
  CSkypeConversation conversation;
};

TEST(SkypeConversation, NewProtocolLinesComeGroupByGroup) {
  CConversation c;
  c.m_peer.m_friends = {{"alice", "ONLINE", "Alice A"},   {"bob", "OFFLINE", "Bob"},
                        {"carol", "AWAY", ""},            {"dave", "DND", "Dave"},
                        {"erin", "SKYPEOUT", "Erin"},     {"frank", "ONLINE", "Fr\xC3\xA9" "d\xC3\xA9ric"},
                        {"gina", "NA", "Gina"}};
  c.Run();
  // Dave's status fits no group: he is left out, the others are read.
  EXPECT_EQ(std::vector<R::EResult>{R::resSuccess}, c.m_reports);
  EXPECT_EQ((std::vector<std::string>{"Erin <erin><#SKYPEOUT#>", "Gina <gina><#NA#>", "??? <carol><#AWAY#>",
                                      "Alice A <alice><#ONLINE#>", "Fr\xE9" "d\xE9ric <frank><#ONLINE#>",
                                      "Bob <bob><#OFFLINE#>"}),
            c.m_lines);
  // The first handle keeps the blank after "USERS": two blanks before it.
  EXPECT_EQ("#1296_online_status^ GET USER  alice ONLINESTATUS", c.m_peer.m_commands[3]);
}

// Of 25 friends, f0 to f17 give a line, and the reading still counts as a success. All of them are
// ONLINE in the model, yet the lines checked say OFFLINE. Commands must not carry the "#" ids that
// the new protocol uses.
TEST(SkypeConversation, OldProtocolQueriesAtMostEighteen) {
  CConversation c;
  c.m_peer.m_nProtocol = 3;
  for (int i = 0; i < 25; ++i) c.m_peer.m_friends.push_back({"f" + std::to_string(i), "ONLINE", "F" + std::to_string(i)});
  c.Run();
  EXPECT_EQ(std::vector<R::EResult>{R::resSuccess}, c.m_reports);
  ASSERT_EQ(18u, c.m_lines.size());
  EXPECT_EQ("F0 <f0><#OFFLINE#>", c.m_lines[0]);
  EXPECT_EQ("F17 <f17><#OFFLINE#>", c.m_lines[17]);
  for (const std::string& command : c.m_peer.m_commands) EXPECT_EQ(std::string::npos, command.find('#')) << command;
}

TEST(SkypeConversation, FailedReadings) {
  // The same denial gives a different result by protocol: resError under 8, resOldVersionOfSkype
  // under 3. In the last row the only friend is left out for his status, and a reading without
  // lines is an error, not an empty success.
  const struct {
    const char* pszName;
    int nProtocol;
    bool bDeny;
    std::vector<CSkypePeerModel::TFriend> friends;
    R::EResult eResult;
  } aCases[] = {
      {"empty list, new protocol", 8, false, {}, R::resError},
      {"empty list, old protocol", 3, false, {}, R::resError},
      {"denied, new protocol", 8, true, {{"a", "ONLINE", "A"}}, R::resError},
      {"denied, old protocol", 3, true, {{"a", "ONLINE", "A"}}, R::resOldVersionOfSkype},
      {"no friend with a known status", 8, false, {{"a", "DND", "A"}}, R::resError},
  };
  for (const auto& t : aCases) {
    SCOPED_TRACE(t.pszName);
    CConversation c;
    c.m_peer.m_nProtocol = t.nProtocol;
    c.m_peer.m_bDenyFriendSearch = t.bDeny;
    c.m_peer.m_friends = t.friends;
    c.Run();
    EXPECT_EQ(std::vector<R::EResult>{t.eResult}, c.m_reports);
  }
}

// Only a refusal and an unavailable peer end the attempt. The other two statuses must report
// nothing, and a timeout gives the same result as an unavailable peer.
TEST(SkypeConversation, AttachOutcomes) {
  const struct {
    uint32_t nStatus;
    std::vector<R::EResult> reports;
  } aCases[] = {{R::eAttachRefused, {R::resRefused}},
                {R::eAttachNotAvailable, {R::resNotOnline}},
                {R::eAttachPendingAuthorization, {}},
                {R::eAttachApiAvailable, {}}};
  for (const auto& t : aCases) {
    SCOPED_TRACE(t.nStatus);
    CConversation c;
    c.conversation.OnAttach(t.nStatus);
    EXPECT_EQ(t.reports, c.m_reports);
  }
  CConversation timedOut;
  timedOut.conversation.OnAttachTimeout();
  EXPECT_EQ(std::vector<R::EResult>{R::resNotOnline}, timedOut.m_reports);
  EXPECT_TRUE(timedOut.m_lines.empty());
}

TEST(SkypeConversation, ProtocolNotTakenDiscoversAgain) {
  CConversation c;
  c.m_bRefuseCommands = true;
  c.conversation.OnAttach(R::eAttachSuccess);
  c.conversation.OnAttach(R::eAttachSuccess);
  EXPECT_EQ(2, c.m_nDiscovers);
  EXPECT_EQ(1, c.m_nForgets);  // the second failure forgets the peer
  EXPECT_TRUE(c.m_reports.empty());
}

TEST(SkypeConversation, StatusChangeAndCancel) {
  // A user status the list does not name is set online first; cancelling
  // then sets it offline again and reports when the connection goes.
  CConversation c;
  c.m_peer.m_strUserStatus = "LOGGEDOUT";
  c.m_peer.m_friends = {{"a", "ONLINE", "A"}};
  c.conversation.OnAttach(R::eAttachSuccess);
  // The replies are delivered by hand to stop the conversation midway. Popping after OnReply is
  // correct because new replies go to the back and leave the front in place.
  for (const char* pszReply : {"PROTOCOL 8", "USERSTATUS LOGGEDOUT", "USERSTATUS ONLINE", "CONNSTATUS ONLINE"}) {
    ASSERT_EQ(pszReply, c.m_replies.front());
    c.conversation.OnReply(CString(pszReply));
    c.m_replies.pop_front();
  }
  EXPECT_EQ("SET USERSTATUS ONLINE", c.m_peer.m_commands[2]);
  EXPECT_EQ("#1296_search_friends^ SEARCH FRIENDS", c.m_peer.m_commands[3]);
  // Dropping what is still queued leaves Deliver with only the replies to what Cancel sends.
  c.m_replies.clear();
  // True means that the result is still to come: it is reported only after the replies are
  // delivered.
  EXPECT_TRUE(c.conversation.Cancel());
  EXPECT_TRUE(c.m_reports.empty());
  c.Deliver();
  EXPECT_EQ(std::vector<R::EResult>{R::resStopRequest}, c.m_reports);

  // Without a status change the cancel reports at once.
  CConversation plain;
  EXPECT_FALSE(plain.conversation.Cancel());
  EXPECT_EQ(std::vector<R::EResult>{R::resStopRequest}, plain.m_reports);
}

TEST(SkypeConversation, ChatMessageIsSentWithoutResult) {
  CConversation c;
  c.m_peer.m_friends = {{"a", "ONLINE", "A"}};
  c.Run();
  // The reading's own success is removed, so that a report caused by the message would show.
  c.m_reports.clear();
  EXPECT_TRUE(c.conversation.SendCommand("MESSAGE a Hello"));
  EXPECT_EQ("#1296_mail_request^ MESSAGE a Hello", c.m_peer.m_commands.back());
  c.Deliver();
  EXPECT_TRUE(c.m_reports.empty());
  EXPECT_EQ(R::resNone, c.conversation.GetResult());
}

TEST(SkypeConversation, Names) {
  CString buffer;
  // Result 12 has a name and 13 has none. A value without a name yields a text with its number,
  // and this holds for negative values too.
  EXPECT_STREQ("resStopRequest", CSkypeConversation::ResultName(12, buffer));
  EXPECT_STREQ("Unhandled EResult (13)", CSkypeConversation::ResultName(13, buffer));
  EXPECT_STREQ("mesApiAvailable", CSkypeConversation::MessageName(13, buffer));
  EXPECT_STREQ("Unhandled EMessage (-1)", CSkypeConversation::MessageName(-1, buffer));
}

}  // namespace
