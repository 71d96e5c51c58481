/*
 * Feeds single session notices to RouteChatSessionNotice and compares the whole sequence of calls
 * it makes. The fake host and the fake windows write to one log, so an expectation fixes the order
 * between them as well as the calls themselves. A window can be found by its session or by the
 * peer's user name; failing that, a text makes the host create one, while a notice that nobody
 * handles ends as a logged line.
 */
#include "dialogs/chat_router.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> TLines;

// Writes each command to the shared log; the two queries stay silent, so the expectations do not
// depend on how often the router asks.
class CFakeWindow final : public IChatWindow {
 public:
  CFakeWindow(std::string name, TLines& log, int32_t nSession, std::string user)
      : m_name(std::move(name)), m_log(log), m_nSession(nSession), m_user(std::move(user)) {}
  bool HasSession(int32_t nSessionId) const override { return nSessionId == m_nSession; }
  bool HasUser(const CString& strUserName) const override { return strUserName.CompareNoCase(m_user.c_str()) == 0; }
  void SetSessionLamp(bool bUp) override { m_log.push_back(m_name + (bUp ? " lamp green" : " lamp red")); }
  bool ClearSession(int32_t nSessionId) override {
    m_log.push_back(m_name + " clear " + std::to_string(nSessionId));
    return true;
  }
  void SetChatEnabled(bool bOn) override { m_log.push_back(m_name + (bOn ? " enable" : " disable")); }
  bool OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2*) override {
    m_log.push_back(m_name + " notice " + std::to_string(nCode) + " " + std::to_string(nSessionId));
    return bHandles;
  }
  bool bHandles = true;

 private:
  std::string m_name;
  // Refers to the host's log, so the host must outlive the window; the tests declare it first.
  TLines& m_log;
  int32_t m_nSession;
  std::string m_user;
};

class CFakeHost final : public IChatRouterHost {
 public:
  bool GetPeerUserName(int32_t nSessionId, CString& strName) override {
    auto it = peers.find(nSessionId);
    if (it == peers.end()) return false;
    strName = it->second.c_str();
    return true;
  }
  uint32_t GetSessionKind(int32_t nSessionId) override { return nSessionId == 77 ? 7 : 3; }
  bool ChatsOnlyFromContacts() override { return bOnlyContacts; }
  bool IsContact(const CString& strUserName) override { return strUserName == "carol"; }
  void AcceptSession(int32_t nSessionId) override { log.push_back("accept " + std::to_string(nSessionId)); }
  void RejectSession(int32_t nSessionId, int32_t nReason) override {
    log.push_back("reject " + std::to_string(nSessionId) + " " + std::to_string(nReason));
  }
  IChatWindow* CreateChatWindow(int32_t nSessionId, bool bSupport) override {
    log.push_back("create " + std::to_string(nSessionId) + (bSupport ? " support" : ""));
    // The host owns the window and hands out a plain pointer. operator[] adds an empty peer name
    // for an id that is not in the table.
    created.push_back(std::make_unique<CFakeWindow>("new", log, nSessionId, peers[nSessionId]));
    return created.back().get();
  }
  void LogLine(const CString& strLine) override { log.push_back(strLine.Std()); }

  std::map<int32_t, std::string> peers{{10, "bob"}, {11, "bob"}, {12, "dave"}, {13, "carol"}, {77, "help"}};
  bool bOnlyContacts = false;
  TLines log;
  std::vector<std::unique_ptr<CFakeWindow>> created;
};

CVoipSignalingMessageV2 Text() {
  CVoipSignalingMessageV2 message;
  message.m_ieChatTextV1.strText = "hi";
  // Marks the text part as present; the typing message below marks the other part instead, and
  // that one opens no window.
  message.SetPresent(CVoipSignalingMessageV2::eChatTextV1);
  return message;
}

TEST(ChatRouter, Notices) {
  const CVoipSignalingMessageV2 text = Text();
  CVoipSignalingMessageV2 typing;
  typing.SetPresent(CVoipSignalingMessageV2::eChatInfoV1);
  struct TCase {
    const char* pszWhat;
    bool bOnlyContacts;
    uint32_t nCode;
    int32_t nSession;
    const CVoipSignalingMessageV2* pMessage;
    TLines expected;
  };
  // Sessions 10 and 11 both belong to bob, whose window holds 10, so 11 can be matched by user
  // name alone. 12 and 77 have no window, and 77 is the one with kind 7, hence the support window.
  const TCase cases[] = {
      {"request accepted", false, 1, 12, nullptr, {"accept 12"}},
      {"request from a stranger refused", true, 1, 12, nullptr, {"reject 12 24"}},
      {"request from a contact accepted", true, 1, 13, nullptr, {"accept 13"}},
      {"ended", false, 2, 10, nullptr, {"bob lamp red", "bob clear 10", "bob notice 2 10"}},
      {"up by the session", false, 4, 10, nullptr, {"bob lamp green", "bob notice 4 10"}},
      {"up via the server", false, 3, 10, nullptr, {"bob lamp green", "bob notice 3 10"}},
      {"up after failed probes, found by user", false, 5, 11, nullptr, {"bob lamp green", "bob notice 5 11"}},
      {"text to an open window", false, 101, 11, &text, {"bob enable", "bob notice 101 11"}},
      {"text without a window", false, 101, 12, &text, {"create 12", "new enable", "new notice 101 12"}},
      {"support text", false, 101, 77, &text, {"create 77 support", "new enable", "new notice 101 77"}},
      {"typing without a window", false, 101, 12, &typing, {"SESSION[12]: uiMessage=101 NOT HANDLED"}},
  };
  for (const TCase& c : cases) {
    CFakeHost host;
    host.bOnlyContacts = c.bOnlyContacts;
    // Listed first and matching none of the cases, so a router that simply took the first window
    // would leave other lines in the log.
    CFakeWindow other("other", host.log, 20, "zed");
    CFakeWindow bob("bob", host.log, 10, "bob");
    RouteChatSessionNotice(host, {&other, &bob}, c.nCode, c.nSession, c.pMessage);
    EXPECT_EQ(host.log, c.expected) << c.pszWhat;
  }
}

TEST(ChatRouter, UnhandledNoticesAreLogged) {
  CFakeHost host;
  CFakeWindow bob("bob", host.log, 10, "bob");
  // The window is still found by session 10, so the notice reaches it first and is then logged as
  // not handled.
  bob.bHandles = false;
  RouteChatSessionNotice(host, {&bob}, 100, 10, nullptr);
  EXPECT_EQ(host.log, (TLines{"bob notice 100 10", "SESSION[10]: uiMessage=100 NOT HANDLED"}));
}

}  // namespace
