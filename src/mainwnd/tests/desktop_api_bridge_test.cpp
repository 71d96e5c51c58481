/*
 * Tests the bridge between the desktop API and the main window by running it against a recording
 * double. CApiWorld stands behind the four interfaces, turns outgoing actions into text lines, and
 * answers queries from public fields that a test sets beforehand. The fixture connects one bridge
 * to that world, an account, a contact store and four device name strings, so a test can compare
 * return value, output string and recorded lines. Two tests also build a CApiCallRequests on the
 * same strings and world, because the bridge only posts requests and that class carries them out.
 * Lines accumulate until a test clears them.
 */
#include "mainwnd/desktop_api_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mainwnd/api_call_requests.h"

namespace {

// One object implements all four interfaces, so lines from the bridge and from the request handler
// land in a single list in call order. Comparing the whole vector therefore checks order and the
// absence of extra effects, not just content.
class CApiWorld final : public IApiWindow, public IApiKernel, public IApiCallKernel, public IApiCallWindow {
 public:
  void Add(const std::string& s) { m_lines.push_back(s); }
  static std::string S(const CString& s) { return s.GetString(); }

  // IApiWindow
  void PostCallRequest(uint32_t nCallId, int32_t nRequest) override {
    Add("Post(" + std::to_string(nCallId) + "," + std::to_string(nRequest) + ")");
  }
  void PostKeyPress(uint32_t nKey) override { Add("Key(" + std::to_string(nKey) + ")"); }
  void ArmTimer(uint32_t nTimer) override { Add("Timer(" + std::to_string(nTimer) + ")"); }
  void HideToTray() override { Add("HideToTray"); }
  // The text is kept and no line is added, so a test can set it with action 25 and read it back
  // with action 26.
  void SetDialText(const CString& strText) override { m_strDial = strText; }
  CString GetDialText() override { return m_strDial; }
  int32_t GetCurrentPage() override { return 1052; }
  void RunMenuCommand(uint32_t nCommand) override { Add("Command(" + std::to_string(nCommand) + ")"); }
  bool StartQuietCall(int32_t nKind, const CString& strText, int32_t& nCallId, bool bSkip, bool bPhoneToPhone) override {
    // std::to_string prints the flags as 0 or 1, so "Call(0,+31201234567,0,1)" means kind 0, bSkip
    // false and bPhoneToPhone true.
    Add("Call(" + std::to_string(nKind) + "," + S(strText) + "," + std::to_string(bSkip) + "," +
        std::to_string(bPhoneToPhone) + ")");
    // A fixed id lets a test see that the number travels back through the bridge to its caller.
    nCallId = 12;
    return true;
  }
  void SendSms(const CString& strDestination, const CString& strSender, const CString& strText) override {
    Add("Sms(" + S(strDestination) + "|" + S(strSender) + "|" + S(strText) + ")");
  }
  void LogLine(const CString& strLine) override { Add("Log(" + S(strLine) + ")"); }
  // Only the name "voipapitrace" is recognised, and only while m_bTrace is set; other names answer
  // false.
  bool HasSwitch(const char* psz) override { return m_bTrace && std::string(psz) == "voipapitrace"; }

  // IApiKernel
  bool IsLoggedOn() override { return m_bLoggedOn; }
  void SetUserStatus(int32_t nStatus) override { Add("Status(" + std::to_string(nStatus) + ")"); }
  bool IsCallEstablished(int32_t nId) override { return nId == m_nEstablished; }
  CString GetSmsOriginator() override { return m_strStoredSender; }
  bool SetSmsOriginator(const CString& strNumber) override {
    // The comparison has to come before the assignment; afterwards the two would be equal and a
    // change could not be reported.
    const bool bChanged = strNumber != m_strStoredSender;
    m_strStoredSender = strNumber;
    return bChanged;
  }
  void SaveSettings() override { Add("Save"); }
  bool GetCallHistory(std::vector<TApiHistoryEntry>&) override { return true; }

  // IApiCallKernel
  void HoldCall(int32_t nId, bool bHold) override { Add("Hold(" + std::to_string(nId) + "," + std::to_string(bHold) + ")"); }
  bool IsCallRinging(int32_t nId, int32_t& nDirection) override {
    nDirection = m_nRingDirection;
    // operator[] adds an empty string for an unknown id, so a call that a test has not listed is
    // in none of the states. nDirection is written even when the call is not ringing.
    return m_states[nId] == "ringing";
  }
  void AnswerCall(int32_t nId) override { Add("Answer(" + std::to_string(nId) + ")"); }
  void HangupCall(int32_t nId, const CString& strReason) override {
    Add("Hangup(" + std::to_string(nId) + "," + S(strReason) + ")");
  }
  CString GetCallDisplayName(int32_t) override { return "Bob"; }
  // The id doubles as the type, so a test picks a call type by picking the call id: asking for
  // property 6 of call 2 gives "OUTGOING_PSTN".
  int32_t GetCallType(int32_t nId) override { return nId; }
  bool IsCallActive(int32_t nId) override { return m_states[nId] == "active"; }
  int32_t GetCallEndCause(int32_t nId) override {
    auto it = m_causes.find(nId);
    // -1 stands for a call without a recorded end cause.
    return it == m_causes.end() ? -1 : it->second;
  }
  bool IsCallSettingUp(int32_t nId, int32_t&) override { return m_states[nId] == "setup"; }
  bool IsCallOnHold(int32_t nId) override { return m_states[nId] == "held"; }
  void ChangeAudioDevices(const CString& strInput, const CString& strOutput) override {
    Add("Devices(" + S(strInput) + "," + S(strOutput) + ")");
  }

  // IApiCallWindow
  int32_t GetCallRowCount() override { return int32_t(m_rows.size()); }
  // nRow must lie between 0 and GetCallRowCount() - 1, as the index is not checked.
  int32_t GetCallRowId(int32_t nRow) override { return m_rows[size_t(nRow)]; }
  void NotifyApiCallProperty(int32_t nCallId, int32_t nProperty, const CString& strValue) override {
    Add("Property(" + std::to_string(nCallId) + "," + std::to_string(nProperty) + "," + S(strValue) + ")");
  }

  std::vector<std::string> m_lines;
  CString m_strDial;
  bool m_bTrace = false;
  bool m_bLoggedOn = false;
  // With -1, no call that has a non-negative id counts as established.
  int32_t m_nEstablished = -1;
  // This number is not among the profile's numbers, so a result that holds it can only have come
  // from the stored choice.
  CString m_strStoredSender = "+31699999999";
  int32_t m_nRingDirection = 1;
  std::map<int32_t, std::string> m_states;
  std::map<int32_t, int32_t> m_causes;
  std::vector<int32_t> m_rows;
};

class DesktopApiBridgeTest : public ::testing::Test {
 protected:
  // Three mobile numbers, of which slots 0 and 2 are marked verified. Slot 1 keeps the initial
  // flag, which the SMS sender test relies on to see that number refused.
  DesktopApiBridgeTest() {
    CContact& profile = m_account.ownProfile;
    profile.m_anNumberTypes[0] = eNumberMobile;
    profile.m_astrNumbers[0] = "+31612345678";
    profile.m_abVerified[0] = 1;
    profile.m_anNumberTypes[1] = eNumberMobile;
    profile.m_astrNumbers[1] = "+31687654321";  // not verified
    profile.m_anNumberTypes[2] = eNumberMobile;
    profile.m_astrNumbers[2] = "+32470000000";
    profile.m_abVerified[2] = 1;
  }
  bool Ui(int32_t nAction, const char* pszArgument, CString* pOut = nullptr) {
    CString strOut;
    const bool bDone = m_bridge.ApiUiAction(nAction, pszArgument, strOut);
    // The output is copied even when the action fails, because a refused action can still give a
    // word, such as "UNKNOWN" for a bad status.
    if (pOut) *pOut = strOut;
    return bDone;
  }

  // Members are built in the order declared and destroyed in reverse. The lock must come before
  // the store and the bridge that take its address, and the bridge stays last because it refers to
  // the others.
  CMutex m_lock;
  TAccountState m_account;
  CContactStore m_contacts{&m_lock};
  CString m_strOutSP = "Headset", m_strInSP = "Headset Mic", m_strOut = "Speakers", m_strIn = "Microphone";
  CApiWorld m_world;
  // The bridge gets the addresses of the four names, so a name set through it shows up directly in
  // the fixture's strings. The world is passed twice, once for each interface the bridge needs.
  CDesktopApiBridge m_bridge{&m_lock, m_account, m_contacts, {&m_strOutSP, &m_strInSP, &m_strOut, &m_strIn},
                             m_world, m_world};
};

// Even types read a name and the odd type after it writes the same one: 7 changes the string that
// 6 reads.
TEST_F(DesktopApiBridgeTest, DeviceNamesAreReadAndAChangedOneIsAppliedOnce) {
  const struct {
    int32_t nType;
    const CString* pName;
  } aGets[] = {{0, &m_strOutSP}, {2, &m_strInSP}, {4, &m_strOut}, {6, &m_strIn}};
  for (const auto& get : aGets) {
    CString strName;
    EXPECT_TRUE(m_bridge.ApiAudioDevice(get.nType, strName));
    EXPECT_STREQ(*get.pName, strName);
  }
  // Surrounding spaces do not make a different name, so this write succeeds without posting a
  // request.
  CString strSame = " Speakers ";
  EXPECT_TRUE(m_bridge.ApiAudioDevice(5, strSame));
  EXPECT_TRUE(m_world.m_lines.empty());
  CString strNew = "USB Audio";
  EXPECT_TRUE(m_bridge.ApiAudioDevice(7, strNew));
  EXPECT_STREQ("USB Audio", m_strIn);
  EXPECT_EQ((std::vector<std::string>{"Post(0,7)"}), m_world.m_lines);

  // The main window applies them on its thread.
  m_world.m_lines.clear();
  CApiCallRequests requests{&m_lock, m_strIn, m_strOut, m_world, m_world};
  // The double only records the post, so the test delivers the same pair, call 0 and request 7, by
  // hand. The handler reads the new input name from the shared string.
  requests.OnVoipApiRequest(0, 7);
  EXPECT_EQ((std::vector<std::string>{"Log(VoipApi: Input=USB Audio Output=Speakers)", "Devices(USB Audio,Speakers)"}),
            m_world.m_lines);
}

// The argument is the keys, then "%%", then the call id. "123" lacks the separator and "12%%"
// lacks the id, while "12%%4" is well formed but fails as long as call 4 is not established.
TEST_F(DesktopApiBridgeTest, DtmfGoesAsKeyPressesOnlyIntoAnEstablishedCall) {
  EXPECT_FALSE(Ui(27, "123"));
  EXPECT_FALSE(Ui(27, "12%%4"));
  EXPECT_FALSE(Ui(27, "12%%"));
  EXPECT_TRUE(m_world.m_lines.empty());
  m_world.m_nEstablished = 4;
  EXPECT_TRUE(Ui(27, "1#%%4"));
  // Each key is sent as its character code: '1' is 49 and '#' is 35. The separator and the id are
  // not sent.
  EXPECT_EQ((std::vector<std::string>{"Key(49)", "Key(35)"}), m_world.m_lines);
}

// "Online" depends on the login state: logged off it runs a menu command, logged on it sets the
// status and arms a timer. The output is one fixed spelling per status, so "NotAvailable" comes
// back as "NA".
TEST_F(DesktopApiBridgeTest, OwnStatusWordsInAnyCase) {
  const struct {
    const char* pszWord;
    bool bLoggedOn;
    bool bDone;
    const char* pszOut;
    std::vector<std::string> effects;
  } aCases[] = {
      {"Online", false, true, "ONLINE", {"Command(32790)"}},
      {"ONLINE", true, true, "ONLINE", {"Status(3)", "Timer(6)"}},
      {"offline", true, true, "OFFLINE", {"Command(32789)"}},
      {"NotAvailable", true, true, "NA", {"Status(5)"}},
      {"appearoffline", true, true, "APPEAROFFLINE", {"Status(7)"}},
      {"sleeping", true, false, "UNKNOWN", {}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszWord);
    m_world.m_lines.clear();
    m_world.m_bLoggedOn = c.bLoggedOn;
    CString strOut;
    EXPECT_EQ(c.bDone, Ui(30, c.pszWord, &strOut));
    EXPECT_STREQ(c.pszOut, strOut);
    EXPECT_EQ(c.effects, m_world.m_lines);
  }
}

TEST_F(DesktopApiBridgeTest, SmsSenderIsAVerifiedOwnMobileNumberOrTheStoredChoice) {
  CString strOut;
  EXPECT_TRUE(Ui(34, "", &strOut));
  EXPECT_STREQ("+31612345678, +32470000000", strOut);

  // A leading "00" is turned into "+" before the number is looked up, so "0031612345678" matches
  // the first profile number. An unverified or empty request succeeds too, but leaves the stored
  // choice in place and returns it.
  const struct {
    const char* pszAsked;
    const char* pszChosen;
  } aCases[] = {{"0031612345678", "+31612345678"},
                {"+32470000000", "+32470000000"},
                {"+31687654321", "+31699999999"},  // not verified
                {"", "+31699999999"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszAsked);
    // An accepted number overwrites the stored one, so it is reset for each row; otherwise the
    // third row would find "+32470000000" left by the second.
    m_world.m_strStoredSender = "+31699999999";
    EXPECT_TRUE(Ui(35, c.pszAsked, &strOut));
    EXPECT_STREQ(c.pszChosen, strOut);
    EXPECT_STREQ(c.pszChosen, m_world.m_strStoredSender);
  }
  m_world.m_lines.clear();
  // Action 33 cuts the text to 160 characters and the bridge keeps it until action 36 sends it to
  // the number given there.
  EXPECT_TRUE(Ui(33, std::string(200, 'x').c_str(), &strOut));
  EXPECT_EQ(160, strOut.GetLength());
  EXPECT_TRUE(Ui(36, "+31611111111", &strOut));
  EXPECT_STREQ("+31611111111", strOut);
  // The sender is the stored number, since the last table row asked for an empty one and changed
  // nothing.
  EXPECT_EQ("Sms(+31611111111|+31699999999|" + std::string(160, 'x') + ")", m_world.m_lines.back());
}

// Each row must cause exactly one effect. Action 9 sends its argument as a character code, so "7"
// gives Key(55).
TEST_F(DesktopApiBridgeTest, RequestsRunAsTimersKeysOrWindowCalls) {
  const struct {
    int32_t nAction;
    const char* pszArgument;
    const char* pszEffect;
  } aCases[] = {{0, "", "Timer(25)"},  {1, "", "HideToTray"}, {2, "", "Timer(23)"}, {3, "", "Timer(21)"},
                {4, "", "Timer(22)"},  {5, "", "Timer(24)"},  {6, "", "Timer(41)"}, {7, "", "Timer(20)"},
                {8, "", "Timer(19)"},  {9, "7", "Key(55)"},   {10, "", "Key(38)"},  {18, "", "Key(40)"},
                {12, "", "Key(37)"},   {20, "", "Key(39)"},   {14, "", "Key(13)"},  {22, "", "Key(27)"},
                {23, "", "Key(46)"},   {24, "", "Timer(26)"}, {31, "+3120", "Timer(34)"},
                {32, "+3161", "Timer(35)"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nAction);
    m_world.m_lines.clear();
    EXPECT_TRUE(Ui(c.nAction, c.pszArgument));
    EXPECT_EQ(std::vector<std::string>{c.pszEffect}, m_world.m_lines);
  }
  // Actions 31 and 32 only arm a timer; the number waits in the bridge, to be fetched through
  // these getters.
  EXPECT_STREQ("+3120", m_bridge.GetDirectCallNumber());
  EXPECT_STREQ("+3161", m_bridge.GetDirectCallerId());
  CString strOut;
  EXPECT_TRUE(Ui(25, "+31 20", &strOut));
  EXPECT_TRUE(Ui(26, "", &strOut));
  EXPECT_STREQ("+31 20", strOut);
  EXPECT_TRUE(Ui(28, "", &strOut));
  EXPECT_STREQ("1052", strOut);
  m_world.m_lines.clear();
  // Unhandled action numbers, including a negative one, return false and touch nothing.
  EXPECT_FALSE(Ui(29, ""));
  EXPECT_FALSE(Ui(37, ""));
  EXPECT_FALSE(Ui(-1, ""));
  EXPECT_TRUE(m_world.m_lines.empty());
}

TEST_F(DesktopApiBridgeTest, ContactsForTheApiAreCopiesOfTheProfileAndTheStore) {
  std::vector<CContact> contacts;
  // Asking for stored contacts while the store is empty fails, unlike a search without a match
  // further down, which succeeds with an empty list.
  EXPECT_FALSE(m_bridge.ApiGetContacts(1, contacts, ""));
  EXPECT_TRUE(contacts.empty());
  for (const char* psz : {"bob", "carol"}) {
    auto* pContact = new CContact;
    pContact->m_eKind = eContactUser;
    pContact->m_strUserName = psz;
    pContact->m_astrNumbers[0] = psz[0] == 'b' ? "+311" : "+312";
    m_contacts.AddContact(pContact);
  }
  EXPECT_TRUE(m_bridge.ApiGetContacts(1, contacts, ""));
  EXPECT_EQ(2u, contacts.size());
  // Kind 2 searches by number: "+312" finds carol, but her user name finds nobody. The result
  // replaces what the vector held, so the earlier entries do not remain.
  EXPECT_TRUE(m_bridge.ApiGetContacts(2, contacts, "+312"));
  ASSERT_EQ(1u, contacts.size());
  EXPECT_STREQ("carol", contacts[0].m_strUserName);
  EXPECT_TRUE(m_bridge.ApiGetContacts(2, contacts, "carol"));
  EXPECT_TRUE(contacts.empty());
  // Kind 0 gives the account's own profile as a single contact.
  EXPECT_TRUE(m_bridge.ApiGetContacts(0, contacts, ""));
  ASSERT_EQ(1u, contacts.size());
  EXPECT_STREQ("+31612345678", contacts[0].m_astrNumbers[0]);
  EXPECT_TRUE(m_bridge.ApiGetContacts(5, contacts, ""));
  EXPECT_TRUE(contacts.empty());
}

TEST_F(DesktopApiBridgeTest, QuietCallStartAndTracing) {
  uint32_t nCallId = 0;
  // The flag passed as true reaches the window as bPhoneToPhone, the last value in the recorded
  // line.
  EXPECT_TRUE(m_bridge.ApiStartCall(0, "+31201234567", nCallId, true, "", 0));
  EXPECT_EQ(12u, nCallId);
  // Without the trace switch the text is dropped, so "hidden" must be absent from the lines below.
  m_bridge.ApiLog("hidden");
  m_world.m_bTrace = true;
  m_bridge.ApiLog("shown");
  // A contact found by the server: a user is called as a user, a telephone
  // number held as a contact is dialled.
  EXPECT_TRUE(m_bridge.ApiStartCall(1, "carol", nCallId, false, "carol", eContactUser));
  // The contact kind changes the call kind: 1 is asked for, but a phone contact is started as kind
  // 2.
  EXPECT_TRUE(m_bridge.ApiStartCall(1, "+31612345678", nCallId, false, "+31612345678", eContactPhone));
  EXPECT_EQ((std::vector<std::string>{"Call(0,+31201234567,0,1)", "Log(VoipApiDEBUG shown)", "Call(1,carol,0,0)",
                                      "Call(2,+31612345678,0,0)"}),
            m_world.m_lines);
}

// Status words come from the row list first, then the call states, then the end cause. Call 9 has
// no row and gives an empty word; call 5 is in no state, so its cause decides, with 31 giving
// "FINISHED" and 2 giving "FAILED".
TEST_F(DesktopApiBridgeTest, CallRequestsOnTheWindowsThread) {
  CApiCallRequests requests{&m_lock, m_strIn, m_strOut, m_world, m_world};
  m_world.m_rows = {3, 4, 5, 6, 7};
  m_world.m_states = {{3, "ringing"}, {4, "active"}, {6, "setup"}, {7, "held"}};
  m_world.m_causes = {{5, 31}};
  const struct {
    int32_t nId;
    const char* pszWord;
  } aWords[] = {{3, "RINGING"}, {4, "INPROGRESS"}, {5, "FINISHED"}, {6, "ROUTING"}, {7, "ONHOLD"}, {9, ""}};
  for (const auto& w : aWords) EXPECT_STREQ(w.pszWord, requests.CallStatusWord(w.nId)) << w.nId;
  m_world.m_causes[5] = 2;
  EXPECT_STREQ("FAILED", requests.CallStatusWord(5));
  // Call 8 has a row but neither a state nor a cause, which leaves "UNKNOWN".
  m_world.m_states[8] = "";
  m_world.m_rows.push_back(8);
  EXPECT_STREQ("UNKNOWN", requests.CallStatusWord(8));

  m_world.m_lines.clear();
  requests.OnVoipApiRequest(3, 2);  // ringing inbound: answered
  requests.OnVoipApiRequest(4, 2);  // else resumed
  requests.OnVoipApiRequest(4, 1);
  requests.OnVoipApiRequest(4, 3);
  // Call 2 has no row, yet its type is still reported.
  requests.OnVoipApiRequest(2, 6);
  requests.OnVoipApiRequest(4, 5);
  // Request 8 is not about one call: it reports the ids of all rows, joined by a comma and a
  // space, under call 0.
  requests.OnVoipApiRequest(0, 8);
  // An unknown request number is ignored, so the expected lines hold nothing for it.
  requests.OnVoipApiRequest(4, 99);
  EXPECT_EQ((std::vector<std::string>{"Answer(3)", "Hold(4,0)", "Hold(4,1)", "Hangup(4,End call by voipapi)",
                                      "Property(2,6,OUTGOING_PSTN)", "Property(4,5,Bob)",
                                      "Property(0,8,3, 4, 5, 6, 7, 8)"}),
            m_world.m_lines);
}

}  // namespace
