/*
 * Checks contact sending without a window: the splitting of the recipient text, the row text of a
 * contact, and the sender itself. A fake link writes the sender's calls into one log, so the tests
 * compare their exact order. The tests play the window's part, reporting sessions up or ended and
 * calling the timer handler once per tick, so no real time passes.
 */
#include "dialogs/send_contacts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> TLines;

TEST(SendContacts, Recipients) {
  struct TCase {
    const char* pszText;
    TLines expected;
  };
  // Blanks around an entry are cut and empty entries dropped, while blanks inside stay: ";x y;"
  // gives "x y".
  const TCase cases[] = {
      {" bob ;  carol;;", {"bob", "carol"}},
      {"", {}},
      {" ; ;;  ", {}},
      {"dave", {"dave"}},
      {";x y;", {"x y"}},
  };
  for (const TCase& c : cases) {
    TLines got;
    for (const CString& s : SplitRecipients(c.pszText)) got.push_back(s.Std());
    EXPECT_EQ(got, c.expected) << c.pszText;
  }
}

TEST(SendContacts, RowTexts) {
  auto contact = [](const char* pszUser, const char* pszDisplay, const char* pszFirst, const char* pszLast,
                    const char* pszCompany) {
    CContact c;
    c.m_strUserName = pszUser;
    c.m_strDisplayName = pszDisplay;
    c.m_strFirstName = pszFirst;
    c.m_strLastName = pszLast;
    c.m_strCompany = pszCompany;
    return c;
  };
  // A display name wins over first and last name. The user name follows in brackets, or stands
  // alone when there is no other name.
  EXPECT_EQ(SendContactsRowText(contact("bob", "Bobby", "Bob", "B", "")), "Bobby (bob)");
  EXPECT_EQ(SendContactsRowText(contact("bob", "", "", "", "")), "bob");
  EXPECT_EQ(SendContactsRowText(contact("bob", "", "Bob", "Builder", "")), "Bob Builder (bob)");
}

class CFakeLink final : public ISendContactsLink {
 public:
  bool StartSession(const CString& strRecipient, int32_t& nId) override {
    log.push_back("start " + strRecipient.Std());
    // A refused start uses up no id, so bob gets 5 and carol 6.
    if (strRecipient == "nobody") return false;
    nId = m_nNext++;
    return true;
  }
  bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) override {
    // A message whose user info is not marked present gets an extra note in the log and so fails
    // the comparison.
    log.push_back("send " + std::to_string(nId) + " " + message.m_ieUserInfoV2.strUserName.Std() +
                  (message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2) ? "" : " (no element)"));
    return true;
  }
  void CloseSession(int32_t nId, int32_t nReason) override {
    log.push_back("close " + std::to_string(nId) + " " + std::to_string(nReason));
  }
  bool GetContact(const CString& strUserName, CContact& contact) override {
    // The sender has to pass over this contact; "gone" appears in no expected line.
    if (strUserName == "gone") return false;
    contact.m_strUserName = strUserName;
    return true;
  }
  void SetPaceTimer(uint32_t nDelayMs) override { log.push_back("timer " + std::to_string(nDelayMs)); }
  void KillPaceTimer() override {}

  TLines log;

 private:
  int32_t m_nNext = 5;
};

// Empties the log while returning it, so each check sees only the calls since the last one.
TLines Take(TLines& log) { return std::exchange(log, {}); }

// Three contacts to two recipients: each session carries each contact
// once, one per timer tick, and is closed a tick after its last one.
TEST(SendContacts, EachRecipientGetsEachContactOncePacedByTheTimer) {
  CFakeLink link;
  CSendContactsSender sender(link);
  sender.Send({"bob", "nobody", "carol"}, {"x", "gone", "y", "z"});
  EXPECT_EQ(Take(link.log), (TLines{"start bob", "start nobody", "start carol"}));
  EXPECT_EQ(sender.Recipients()[1].nSessionId, -1);

  EXPECT_TRUE(sender.OnSessionUp(5));
  EXPECT_FALSE(sender.OnSessionUp(5)) << "a second notice that the session is up sends nothing";
  EXPECT_TRUE(sender.OnSessionUp(6));  // carol's, while bob's still go out
  EXPECT_EQ(Take(link.log), (TLines{"send 5 x", "timer 100"}));
  // More ticks than the remaining work needs; the surplus must log nothing. No timer is set
  // between closing 5 and the first send on 6.
  for (int i = 0; i < 8; ++i) sender.OnPaceTimer();
  EXPECT_EQ(Take(link.log), (TLines{"send 5 y", "timer 100", "send 5 z", "timer 100", "close 5 1", "send 6 x",
                                    "timer 100", "send 6 y", "timer 100", "send 6 z", "timer 100", "close 6 1"}));
  EXPECT_FALSE(sender.OnSessionUp(6));
  // The failed start left -1 as the session id of "nobody", and a notice for -1 must not match
  // that entry.
  EXPECT_FALSE(sender.OnSessionUp(-1));
}

TEST(SendContacts, AnEndedSessionStopsItsContacts) {
  CFakeLink link;
  CSendContactsSender sender(link);
  sender.Send({"bob"}, {"x", "y"});
  sender.OnSessionUp(5);
  sender.OnSessionEnded(5);
  // Drops the start and the send of x; y was still waiting when the session ended.
  Take(link.log);
  sender.OnPaceTimer();
  EXPECT_EQ(Take(link.log), TLines{});
  EXPECT_EQ(sender.FindBySession(5), nullptr);
}

}  // namespace
