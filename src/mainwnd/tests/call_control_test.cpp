/*
 * Runs the call control, and the port through which dialogs use it, against one fake that plays
 * the window, the kernel and the call starter. A test sets the fake's rows, active calls, contacts
 * and message box answer, starts, answers or ends calls, and then reads the text lines the fake
 * recorded. Has checks that a line is present, while comparing the whole vector also checks the
 * order and that nothing else happened. Lines pile up during a test, so they are cleared before a
 * step whose absence checks would otherwise see older ones.
 */
#include "mainwnd/call_control.h"
#include "mainwnd/call_port_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"
#include "mainwnd/tests/fake_tone_platform.h"

namespace {

// One object takes the three roles so that their calls land in a single list, in the order they
// were made. Holding, ending or answering a call is recorded but does not change m_rows or
// m_active; a test sets those itself.
class CCallControlWorld final : public ICallControlWindow, public ICallControlKernel, public IOutgoingCallStarter {
 public:
  void Add(const std::string& s) { m_lines.push_back(s); }
  bool Has(const std::string& s) const { return std::find(m_lines.begin(), m_lines.end(), s) != m_lines.end(); }
  static std::string S(const CString& s) { return s.GetString(); }

  // ICallControlWindow
  int32_t MessageBox(const CString& strText, uint32_t nStyle) override {
    Add("Box(" + S(strText) + "|" + std::to_string(nStyle) + ")");
    // The same answer serves each box until the test changes it.
    return m_nAnswer;
  }
  void ShowErrorPopup(const CString& strText) override { Add("Popup(" + S(strText) + ")"); }
  void ShowPage(int32_t nPage) override { Add("Page(" + std::to_string(nPage) + ")"); }
  void KillTimer(uint32_t nTimer) override { Add("Kill(" + std::to_string(nTimer) + ")"); }
  void AddToDialHistory(const CString& strText) override { Add("DialHistory(" + S(strText) + ")"); }
  // An empty m_strAskedNumber, the default, plays a user who cancels the question.
  bool AskOwnNumber(CString& strNumber) override {
    Add("AskOwnNumber");
    strNumber = m_strAskedNumber;
    return !m_strAskedNumber.IsEmpty();
  }
  void EnableDirectCallInput() override { Add("DirectCallInput"); }
  void CallContact(const CContact& contact) override { Add("CallContact(" + S(contact.m_strUserName) + ")"); }
  std::vector<int32_t> GetCallRowIds() override { return m_rows; }
  std::vector<int32_t> GetSelectedCallRowIds() override { return m_selected; }
  void UpdateCallRow(int32_t nId) override { Add("Row(" + std::to_string(nId) + ")"); }
  void RecordMostUsed(const CString& strName, int32_t nCountry, int32_t nKind) override {
    Add("MostUsed(" + S(strName) + "," + std::to_string(nCountry) + "," + std::to_string(nKind) + ")");
  }
  void CountUsage(const char* pszCounter) override { Add(std::string("Count(") + pszCounter + ")"); }

  // ICallControlKernel
  bool IsLoggedOn() override { return true; }
  // The map holds the direction by call id; for an id that is not in it nDirection stays
  // untouched.
  bool IsCallSettingUp(int32_t nId, int32_t& nDirection) override {
    auto it = m_settingUp.find(nId);
    if (it == m_settingUp.end()) return false;
    nDirection = it->second;
    return true;
  }
  bool IsCallActive(int32_t nId) override { return m_active.count(nId) != 0; }
  bool IsCallRinging(int32_t, int32_t&) override { return false; }
  int32_t GetActiveCallCount() override { return int32_t(m_active.size()); }
  int32_t GetConnectedCallId() override { return m_nConnected; }
  void HoldCall(int32_t nId) override { Add("Hold(" + std::to_string(nId) + ")"); }
  void AnswerCall(int32_t nId) override { Add("Answer(" + std::to_string(nId) + ")"); }
  void HangupCall(int32_t nId, const CString& strReason, int32_t nCause) override {
    Add("Hangup(" + std::to_string(nId) + "," + S(strReason) + "," + std::to_string(nCause) + ")");
  }
  void SetCallOtherPartyName(int32_t nId, const CString& strName) override {
    Add("OtherParty(" + std::to_string(nId) + "," + S(strName) + ")");
  }
  int32_t GetConferenceCallCount() override { return m_nConference; }
  // Only the membership is remembered. GetConferenceCallCount returns m_nConference, which a test
  // has to set by hand.
  void AddCallToConference(int32_t nId) override {
    Add("Conference(" + std::to_string(nId) + ")");
    m_inConference.insert(nId);
  }
  bool IsCallInConference(int32_t nId) override { return m_inConference.count(nId) != 0; }
  bool FindSpeedDialContact(const CString& strKey, CContact& contact) override { return Find(m_speedDial, strKey, contact); }
  bool GetContact(const CString& strKey, CContact& contact) override { return Find(m_contacts, strKey, contact); }
  // Looks at the first character alone, so a short text such as "7" passes as a number too. That
  // lets the tests show which lookup comes first.
  bool IsValidPhoneNumber(const CString& strText, int32_t) override {
    return !strText.IsEmpty() && (strText[0] == '+' || (strText[0] >= '0' && strText[0] <= '9'));
  }
  // One entry under the name is a hit; two or more report ambiguity and return false, leaving the
  // contact as it was.
  bool FindContactByName(const CString& strText, CContact& contact, bool& bAmbiguous) override {
    const auto n = m_names.count(S(strText));
    bAmbiguous = n > 1;
    if (n != 1) return false;
    contact.m_strUserName = m_names.find(S(strText))->second.c_str();
    return true;
  }
  bool FindNumberOwner(const CString& strNumber, int32_t, CString& strName, int32_t& nKind, bool& bAmbiguous) override {
    bAmbiguous = false;
    auto it = m_owners.find(S(strNumber));
    if (it == m_owners.end()) return false;
    strName = it->second.c_str();
    nKind = 2;
    return true;
  }
  bool FindContactKind(const CString&, int32_t&, int32_t&) override { return false; }
  CString GetAllowedCallerId() override { return "+31611111111"; }
  int32_t TakeBestWanRoute() override { return 3; }

  // IOutgoingCallStarter
  bool StartCall(const TOutgoingCall& call, int32_t& nCallId, CString& strOtherParty, CString& strNumber,
                 CString& strError) override {
    // Recorded before the outcome is decided, so a Start line shows an attempt and not a call that
    // came about.
    Add(std::string("Start(") + (call.bEcho ? "echo," : call.bPstn ? "pstn," : "p2p,") + S(call.strDestination) +
        ",hide=" + std::to_string(call.bHideNumber) + ",conf=" + std::to_string(call.bJoinConference) +
        ",route=" + std::to_string(call.nWanRoute) + ",known=" + std::to_string(call.bKnownContact) + ")");
    if (!m_bStarts) {
      strError = "Not logged on";
      return false;
    }
    // Successive starts get the same id, since m_nNextId is not advanced.
    nCallId = m_nNextId;
    strOtherParty = m_strOtherParty;
    strNumber = call.strDestination;
    return true;
  }
  bool StartClick2Call(const CString& strOwn, const CString& strNumber, int32_t, bool, int32_t& nId, bool) override {
    Add("Click2Call(" + S(strOwn) + "," + S(strNumber) + ")");
    // Differs from the 9 of an ordinary start, so the id shows which of the two ways a call was
    // started.
    nId = 40;
    return true;
  }

  static bool Find(const std::map<std::string, std::string>& table, const CString& strKey, CContact& contact) {
    auto it = table.find(S(strKey));
    if (it == table.end()) return false;
    contact.m_strUserName = it->second.c_str();
    return true;
  }

  std::vector<std::string> m_lines;
  // 6 is the Yes of a yes/no box, so questions are agreed to unless a test sets another answer.
  int32_t m_nAnswer = 6;
  CString m_strAskedNumber;
  std::vector<int32_t> m_rows;
  std::vector<int32_t> m_selected;
  std::map<int32_t, int32_t> m_settingUp;
  std::set<int32_t> m_active;
  int32_t m_nConnected = -1;
  int32_t m_nConference = 0;
  std::set<int32_t> m_inConference;
  std::map<std::string, std::string> m_speedDial;
  std::map<std::string, std::string> m_contacts;
  std::multimap<std::string, std::string> m_names;
  std::map<std::string, std::string> m_owners;
  bool m_bStarts = true;
  int32_t m_nNextId = 9;
  CString m_strOtherParty;
};

class CallControlTest : public ::testing::Test {
 protected:
  CallControlTest() {
    m_account.strUserName = "alice";
    m_account.ownProfile.m_nCountry = 528;
  }
  // Puts 77 into the id first, so a test can tell an id that was written (9, 40 or -1) from one
  // left alone.
  bool Start(int32_t nKind, const char* pszText, bool bQuiet = false, bool bPhoneToPhone = false,
             bool bSkipSetupCheck = false) {
    m_nCallId = 77;
    return m_control.StartCall(nKind, pszText, false, bQuiet, &m_nCallId, bSkipSetupCheck, bPhoneToPhone, nullptr);
  }

  TAccountState m_account;
  CCallControlWorld m_world;
  CFakeTonePlatform m_sound;
  CTonePlayers m_tones{m_sound, m_sound, TToneSounds{}};
  CFakeProfile m_profile;
  CFakeTexts m_texts;
  // The world is passed three times, once for each interface it implements. The members above must
  // be declared earlier because they are built first and handed in here.
  CCallControl m_control{m_account, m_world, m_world, m_world, m_tones, m_profile, m_texts, "Phonaro"};
  CCallPortRequests m_port{m_control, m_world, m_world, m_tones};
  int32_t m_nCallId = 77;
};

// A bracketed zero is dropped, also with blanks inside the brackets, before the remaining
// non-digits go: "+31 (0)20-123 45 67" gives "+31201234567". Just one such group is taken out, so
// "(0)(0)12" keeps the other zero and gives "012". A leading '#' turns hiding on, and a flag that
// was already on stays on.
TEST(CleanDialledNumber, KeepsDigitsAndPlusAndTakesTheHideMark) {
  const struct {
    const char* pszIn;
    bool bHideBefore;
    const char* pszOut;
    bool bHideAfter;
  } aCases[] = {{"+31 (0)20-123 45 67", false, "+31201234567", false},
                {"+31 ( 0 ) 20 1234567", false, "+31201234567", false},
                {"#0201234567", false, "0201234567", true},
                {"#0201234567", true, "0201234567", true},  // already hidden: '#' just goes as a non-digit
                {"(0)(0)12", false, "012", false},
                {"abc", false, "", false},
                {"", false, "", false}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszIn);
    bool bHide = c.bHideBefore;
    EXPECT_STREQ(c.pszOut, CleanDialledNumber(c.pszIn, bHide));
    EXPECT_EQ(c.bHideAfter, bHide);
  }
}

TEST_F(CallControlTest, TelephoneCallStartsCleanedAndHoldsTheOtherCalls) {
  m_world.m_rows = {4, 5};
  m_world.m_owners["+31201234567"] = "Bob";
  // The blank before the '#' does not stop it from hiding the number (hide=1). The cleaned number
  // is the one looked up, which finds Bob and gives known=1, and the one put into the dial
  // history.
  EXPECT_TRUE(Start(CCallControl::eNumber, " #+31 (0)20 1234567 "));
  EXPECT_EQ(9, m_nCallId);
  for (const char* psz : {"Kill(42)", "DialHistory(+31201234567)",
                          "Start(pstn,+31201234567,hide=1,conf=0,route=3,known=1)", "Count(StartPSTN)", "Row(9)",
                          "Hold(4)", "Hold(5)"})
    EXPECT_TRUE(m_world.Has(psz)) << psz;
  // One start plays one sound on the dial tone player.
  EXPECT_EQ(1u, m_sound.m_players[eTonePlayerDialTones].m_plays.size());
}

TEST_F(CallControlTest, RefusalsReportOnceAndStartNothing) {
  EXPECT_FALSE(Start(CCallControl::eNumber, "letters"));
  EXPECT_TRUE(m_world.Has("Box([187]|16)"));
  // The own name is compared without regard to case: the account is "alice".
  EXPECT_FALSE(Start(CCallControl::eUser, "ALICE"));
  EXPECT_TRUE(m_world.Has("Box(Sorry, you cannot call yourself.|0)"));
  m_world.m_bStarts = false;
  // A quiet start reports its failure in a popup instead of a message box.
  EXPECT_FALSE(Start(CCallControl::eUser, "bob", true));
  EXPECT_TRUE(m_world.Has("Popup(Unable to start the call.\r\nError: Not logged on)"));
  // The -1 has replaced the 77, so a failed start does not leave a stale id with the caller.
  EXPECT_EQ(-1, m_nCallId);
  // 7 is not a kind the control knows, and such a start is refused.
  EXPECT_FALSE(Start(7, "bob"));
  EXPECT_EQ(0, std::count_if(m_world.m_lines.begin(), m_world.m_lines.end(),
                             [](const std::string& s) { return s.rfind("Hold(", 0) == 0; }));
}

TEST_F(CallControlTest, AnotherCallBeingSetUpRefusesTheStartByItsDirection) {
  m_world.m_rows = {3};
  const struct {
    // Directions 1 and 2 have a text of their own, and 0 gets the third one.
    int32_t nDirection;
    const char* pszBox;
  } aCases[] = {{1, "Box([407]|0)"}, {2, "Box([406]|0)"}, {0, "Box([408]|0)"}};
  for (const auto& c : aCases) {
    m_world.m_settingUp[3] = c.nDirection;
    EXPECT_FALSE(Start(CCallControl::eUser, "bob"));
    EXPECT_TRUE(m_world.Has(c.pszBox)) << c.pszBox;
  }
  // Call 3 is still being set up here; the last argument skips that check, so the start goes
  // through.
  EXPECT_TRUE(Start(CCallControl::eUser, "bob", false, false, true));
}

// The texts are tried from the most specific meaning to the least: "7" would pass as a number, yet
// its speed dial entry wins. "Erin" is found by name and called as user "erin", "+3120123" becomes
// a telephone call, and "frank", which matches nothing, is taken as a user name.
TEST_F(CallControlTest, ResolutionFindsSpeedDialContactsNumbersNamesOrUsers) {
  m_world.m_speedDial["7"] = "carol";
  m_world.m_contacts["dave"] = "dave";
  m_world.m_names.insert({"Erin", "erin"});
  m_world.m_names.insert({"Sam", "sam1"});
  m_world.m_names.insert({"Sam", "sam2"});
  EXPECT_TRUE(Start(CCallControl::eResolve, "7"));
  EXPECT_TRUE(Start(CCallControl::eResolve, "dave"));
  EXPECT_TRUE(Start(CCallControl::eResolve, "Erin"));
  // The start still returns true, so a caller must not take true to mean that there is a call id.
  EXPECT_EQ(-1, m_nCallId);  // the contacts page starts those calls
  // Two contacts carry this name, so the user is told to choose and no call is started.
  EXPECT_FALSE(Start(CCallControl::eResolve, "Sam"));
  EXPECT_TRUE(Start(CCallControl::eResolve, "+3120123"));
  EXPECT_TRUE(Start(CCallControl::eResolve, "frank"));
  for (const char* psz : {"CallContact(carol)", "CallContact(dave)", "CallContact(erin)",
                          "Box(Multiple contacts found.\nPlease select the contact you want to call from your "
                          "contactlist.|16)",
                          "Page(1051)", "Start(pstn,+3120123,hide=0,conf=0,route=3,known=0)",
                          "Start(p2p,frank,hide=0,conf=0,route=3,known=0)", "MostUsed(frank,528,0)"})
    EXPECT_TRUE(m_world.Has(psz)) << psz;
}

TEST_F(CallControlTest, ConferenceQuestionWithOneConnectedCall) {
  m_world.m_rows = {4};
  m_world.m_active = {4};
  // The kernel reports the connected call separately from the active ones, so the test has to set
  // both.
  m_world.m_nConnected = 4;
  // Yes: the new call joins the first one, nothing is held, and the start
  // counts as carried out.
  EXPECT_TRUE(Start(CCallControl::eUser, "bob"));
  EXPECT_TRUE(m_world.Has("Conference(4)"));
  EXPECT_TRUE(m_world.Has("Start(p2p,bob,hide=0,conf=1,route=3,known=0)"));
  EXPECT_FALSE(m_world.Has("Hold(4)"));

  m_world.m_lines.clear();
  // The fake remembers call 4 as a conference member from the first start; it must be an ordinary
  // connected call again for the second one.
  m_world.m_inConference.clear();
  m_world.m_nAnswer = 7;  // No
  EXPECT_TRUE(Start(CCallControl::eUser, "bob"));
  EXPECT_TRUE(m_world.Has("Hold(4)"));

  // A quiet start never asks and holds the other calls.
  m_world.m_lines.clear();
  EXPECT_TRUE(Start(CCallControl::eUser, "bob", true));
  EXPECT_FALSE(m_world.Has("Box([conference]|36)"));
  // Counts boxes with whatever text, so a differently worded question would fail as well.
  EXPECT_EQ(0, std::count_if(m_world.m_lines.begin(), m_world.m_lines.end(),
                             [](const std::string& s) { return s.rfind("Box(", 0) == 0; }));
  EXPECT_TRUE(m_world.Has("Hold(4)"));
}

TEST_F(CallControlTest, PhoneToPhoneAsksForTheOwnNumberOnceAndKeepsIt) {
  // No number is stored yet and the asked one is empty, so the start is given up.
  EXPECT_FALSE(Start(CCallControl::eNumber, "+3120123", false, true));
  EXPECT_TRUE(m_world.Has("AskOwnNumber"));
  EXPECT_FALSE(m_world.Has("Click2Call(+31612345678,+3120123)"));
  m_world.m_strAskedNumber = "+31612345678";
  EXPECT_TRUE(Start(CCallControl::eNumber, "+3120123", false, true));
  EXPECT_TRUE(m_world.Has("Click2Call(+31612345678,+3120123)"));
  EXPECT_EQ(40, m_nCallId);
  // The number is kept under the account's name, which is where the next start finds it.
  EXPECT_STREQ("+31612345678", m_profile.GetString("Click2Call\\alice", "Cli", ""));
  m_world.m_lines.clear();
  // Nothing is asked this time because the own number now comes from the profile.
  EXPECT_TRUE(Start(CCallControl::eNumber, "+3120124", false, true));
  EXPECT_FALSE(m_world.Has("AskOwnNumber"));

  // For a user of the service the phone-to-phone start asks first.
  m_world.m_nAnswer = 7;
  // Answering No refuses the start and brings up page 1050.
  EXPECT_FALSE(Start(CCallControl::eUser, "bob", false, true));
  EXPECT_TRUE(m_world.Has("Page(1050)"));
}

TEST_F(CallControlTest, EchoTestInAnyCase) {
  m_world.m_rows = {4, 5};
  // The typed text is recognised in mixed case and goes on as ECHO123 in the history, the start
  // and the other party's name. The echo start has route -1, where the other starts show the 3
  // from TakeBestWanRoute.
  EXPECT_TRUE(Start(CCallControl::eResolve, "Echo123"));
  for (const char* psz : {"DialHistory(ECHO123)", "Start(echo,ECHO123,hide=0,conf=0,route=-1,known=0)",
                          "Count(StartP2P)", "Row(9)", "OtherParty(9,ECHO123)", "Hold(4)", "Hold(5)"})
    EXPECT_TRUE(m_world.Has(psz)) << psz;
  // In a conference of two the echo call joins it and holds nothing.
  m_world.m_lines.clear();
  // This count alone decides it here: rows 4 and 5 are still listed but are not held, and the call
  // starts with conf=1.
  m_world.m_nConference = 2;
  EXPECT_TRUE(Start(CCallControl::eResolve, "ECHO123"));
  EXPECT_TRUE(m_world.Has("Start(echo,ECHO123,hide=0,conf=1,route=-1,known=0)"));
  EXPECT_FALSE(m_world.Has("Hold(4)"));
  // A failed echo start is reported and the text is then resolved as typed.
  m_world.m_lines.clear();
  m_world.m_nConference = 0;
  m_world.m_bStarts = false;
  // Being quiet, the start reports in a popup. The second attempt, as a call to user "echo123",
  // fails too, which makes the result false.
  EXPECT_FALSE(Start(CCallControl::eResolve, "echo123", true));
  EXPECT_TRUE(m_world.Has("Popup(Unable to start the call.\r\nError: Not logged on)"));
  EXPECT_TRUE(m_world.Has("Start(p2p,echo123,hide=0,conf=0,route=3,known=0)"));
}

TEST_F(CallControlTest, AnsweringWhileAnOutgoingCallIsBeingSetUp) {
  m_world.m_rows = {2, 3};
  m_world.m_settingUp[2] = 2;
  m_control.AnswerIncomingCall(3);
  // The outgoing call is ended before the incoming one is answered. Hold(2) still follows because
  // the fake keeps row 2 after the hang-up, and the other rows are held after answering.
  EXPECT_EQ((std::vector<std::string>{"Box([462]|52)", "Hangup(2,Incoming call answered,3)", "Answer(3)", "Hold(2)"}),
            m_world.m_lines);
  m_world.m_lines.clear();
  m_world.m_nAnswer = 7;
  m_control.AnswerIncomingCall(3);
  // Answering No refuses the incoming call 3 and leaves the outgoing call 2 alone; the cause is 2
  // here and 3 in the case above.
  EXPECT_EQ((std::vector<std::string>{"Box([462]|52)",
                                      "Hangup(3,Incoming call refused because an outgoing is in progress,2)"}),
            m_world.m_lines);
}

TEST_F(CallControlTest, HangUpEndsTheActiveCallTheSelectedOnesOrAllAfterAsking) {
  m_world.m_rows = {2, 3};
  m_world.m_active = {3};
  // With a single active call there is nothing to ask, and row 3 is ended while the inactive row 2
  // is left out.
  m_control.HangUpCalls("Onhook button pressed", 1);
  EXPECT_EQ((std::vector<std::string>{"Hangup(3,Onhook button pressed,1)"}), m_world.m_lines);

  m_world.m_active = {2, 3};
  m_world.m_lines.clear();
  // Answer 1 lets the hang-up go on; answer 2 below stops it after the box.
  m_world.m_nAnswer = 1;
  m_control.HangUpCalls("Onhook button pressed", 1);
  EXPECT_EQ((std::vector<std::string>{"Box([289]|65)", "Hangup(2,Onhook button pressed,1)",
                                      "Hangup(3,Onhook button pressed,1)"}),
            m_world.m_lines);
  m_world.m_lines.clear();
  m_world.m_nAnswer = 2;
  m_control.HangUpCalls("x", 1);
  EXPECT_EQ((std::vector<std::string>{"Box([289]|65)"}), m_world.m_lines);
  m_world.m_lines.clear();
  // The answer is still 2, which would cancel if a question came: selecting a row both skips the
  // question and limits the hang-up to that row.
  m_world.m_selected = {3};
  m_control.HangUpCalls("x", 1);
  EXPECT_EQ((std::vector<std::string>{"Hangup(3,x,1)"}), m_world.m_lines);
}

// The first argument picks the action: 0 answers, 1 ends the call, 2 calls the given name.
// Answering and ending need a call id, so -1 does nothing there, while calling back works from the
// name alone and starts with known=1.
TEST_F(CallControlTest, PopupButtonsAnswerEndOrCallBack) {
  m_control.OnPopupButton(0, -1, "");
  m_control.OnPopupButton(1, -1, "");
  EXPECT_TRUE(m_world.m_lines.empty());
  m_control.OnPopupButton(0, 6, "");
  m_control.OnPopupButton(1, 6, "");
  m_control.OnPopupButton(2, -1, "bob");
  m_control.OnPopupButton(3, 6, "");
  for (const char* psz : {"Answer(6)", "Hangup(6,End call by taskwindow-button,1)",
                          "Start(p2p,bob,hide=0,conf=0,route=3,known=1)"})
    EXPECT_TRUE(m_world.Has(psz)) << psz;
}

// The dialogs' requests take the window's own call start: the same
// checks, cleaning and reports (in message boxes: the user asked), and the
// new call's id back.
TEST_F(CallControlTest, DialogRequestsStartCallsThroughTheWindowsCallStart) {
  m_world.m_rows = {4};
  // The port returns the id itself, with -1 for a start that failed, where the control uses a bool
  // and an out parameter.
  EXPECT_EQ(9, m_port.StartCall(ECallDestination::eNumber, "+31 (0)20 1234567"));
  EXPECT_EQ(9, m_port.StartCall(ECallDestination::eUser, "bob"));
  for (const char* psz : {"Start(pstn,+31201234567,hide=0,conf=0,route=3,known=0)", "Count(StartPSTN)",
                          "Start(p2p,bob,hide=0,conf=0,route=3,known=0)", "Row(9)", "Hold(4)"})
    EXPECT_TRUE(m_world.Has(psz)) << psz;

  m_world.m_lines.clear();
  EXPECT_EQ(-1, m_port.StartCall(ECallDestination::eUser, "alice"));
  EXPECT_TRUE(m_world.Has("Box(Sorry, you cannot call yourself.|0)"));
  m_world.m_bStarts = false;
  EXPECT_EQ(-1, m_port.StartCall(ECallDestination::eNumber, "+3120123"));
  EXPECT_TRUE(m_world.Has("Box(Unable to start the call.\r\nError: Not logged on|0)"));
  // A destination outside the enumeration is refused with -1 as well.
  EXPECT_EQ(-1, m_port.StartCall(ECallDestination(9), "bob"));

  // A contact from the search results goes to the contacts page, which
  // chooses between its user name and its numbers.
  CContact found;
  found.m_strUserName = "carol";
  m_port.CallContact(found);
  EXPECT_TRUE(m_world.Has("CallContact(carol)"));

  // A click-to-call from the given first leg, or from the stored own number;
  // without either the user is asked, and cancelling starts nothing.
  m_world.m_lines.clear();
  // Must run before the own number is stored below, or there would be nothing to ask.
  EXPECT_FALSE(m_port.StartClickToCall("+3120123", ""));
  EXPECT_TRUE(m_world.Has("AskOwnNumber"));
  EXPECT_TRUE(m_port.StartClickToCall("+3120123", "+31699999999"));
  EXPECT_TRUE(m_world.Has("Click2Call(+31699999999,+3120123)"));
  m_profile.SetString("Click2Call\\alice", "Cli", "+31612345678");
  // The empty first leg falls back to the number just stored in the profile.
  EXPECT_TRUE(m_port.StartClickToCall("+3120124", ""));
  EXPECT_TRUE(m_world.Has("Click2Call(+31612345678,+3120124)"));
}

TEST_F(CallControlTest, DialogRequestsAnswerEndCallsAndSendKeys) {
  m_world.m_rows = {2, 3, 5};
  m_world.m_active = {2, 3};
  m_port.AnswerCall(-1);
  m_port.HangUpCall(5);  // already ended
  m_port.HangUpCall(-1);
  // One check covers the three requests above: an id of -1 and a call that is no longer active are
  // ignored without a line.
  EXPECT_TRUE(m_world.m_lines.empty());
  m_port.AnswerCall(3);
  m_port.HangUpCall(3);
  // Answering holds the other rows whether they are active or not, so row 5 gets a Hold line too.
  EXPECT_EQ((std::vector<std::string>{"Answer(3)", "Hold(2)", "Hold(5)", "Hangup(3,Call ended by user,1)"}),
            m_world.m_lines);
  // Every active call ends, without the question the hang-up button asks.
  m_world.m_lines.clear();
  // Calls 2 and 3 still count as active because the fake does not drop a call that was held or
  // ended.
  m_port.HangUpAllCalls();
  EXPECT_EQ((std::vector<std::string>{"Hangup(2,Call ended by user,1)", "Hangup(3,Call ended by user,1)"}),
            m_world.m_lines);

  m_sound.m_nConnected = 3;
  // 'x' and the null character are not telephone keys and are dropped, which leaves two of the
  // four.
  for (char chKey : {'5', '#', 'x', '\0'}) m_port.PlayDtmfKey(chKey);
  ASSERT_EQ(2u, m_sound.m_dtmf.size());
  EXPECT_EQ('5', m_sound.m_dtmf[0].second);
  EXPECT_EQ('#', m_sound.m_dtmf[1].second);
  // The two accepted keys are also played on the key tone player, besides being sent as DTMF.
  EXPECT_EQ(2u, m_sound.m_players[eTonePlayerKeys].m_plays.size());
}

}  // namespace
