/*
 * Feeds call notices and click-to-call notices into CCallNotifications and checks what it then
 * asks of the window, the call queries, the tones, the connection view and the profile. CCallWorld
 * plays both the window and the queries: its getters answer from fields a test sets beforehand,
 * and most of its actions append a line of text that the test looks up afterwards. Some notices
 * carry the address of a heap payload, so the payload helpers count what is alive to show who
 * freed it. Hooks on recorded lines let a test deliver a further notice while an earlier one is
 * still being handled.
 */
#include "mainwnd/call_notifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calls/click2call.h"
#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"
#include "mainwnd/tests/fake_tone_platform.h"
#include "mainwnd/tests/recording_connection_window.h"
#include "records/call_types.h"

namespace {

// A heap record of a finished call in a code 3 message.
struct TCountedRecord {
  // The count is static and no test resets it, so whoever takes a record out of m_history has to
  // delete it, or a later count starts from the wrong number.
  TCountedRecord() { ++s_nLive; }
  ~TCountedRecord() { --s_nLive; }
  static inline int s_nLive = 0;
};

// NewText raises it and DeleteTestPayload lowers it. It lives across tests, so a test that checks
// it sets it to 0 first.
int g_nTextsLive = 0;

// The calls' payload table for the test's payloads: texts and records that
// count themselves.
void DeleteTestPayload(bool bText, intptr_t lParam) {
  // The flag picks the type the address is cast back to; deleting through the wrong type would be
  // undefined behaviour. Only the text branch lowers a counter here, because a record counts
  // itself down in its destructor.
  if (bText) {
    delete reinterpret_cast<CString*>(lParam);
    --g_nTextsLive;
  } else {
    delete reinterpret_cast<TCountedRecord*>(lParam);
  }
}
void DeleteCallTestPayload(int32_t nCode, intptr_t lParam) {
  // For the other codes lParam is a plain number, such as call id 3, and must not reach the cast
  // to a pointer. The inner argument then tells a text from a record: it is false for the history
  // copy unless that code also carried text.
  if (nCode == eCallCodeToHistoryCopy || CallCodeCarriesText(nCode)) DeleteTestPayload(CallCodeCarriesText(nCode), lParam);
}
void DeleteClick2CallTestPayload(int32_t nCode, intptr_t lParam) {
  // Texts are the only payload freed for click-to-call codes, so the flag is a constant true.
  if (CClick2Call::CodeCarriesText(nCode)) DeleteTestPayload(true, lParam);
}
// Ownership travels with the returned number. It has to be sent with a code for which
// CodeCarriesText or CallCodeCarriesText is true, otherwise the delete functions above skip it and
// the counter stays up.
intptr_t NewText(const char* psz) {
  ++g_nTextsLive;
  return reinterpret_cast<intptr_t>(new CString(psz));
}

// One object serves both interfaces, so a test can set a call's state and read the window's
// reaction in the same place. State such as rows, page and priority is kept in fields; the
// remaining actions become lines in m_lines, in the order in which they happened.
class CCallWorld final : public ICallWindow, public ICallQueries {
 public:
  // Records a step; a hook set for the step runs once, as if the window
  // took the next notice there.
  void Add(const std::string& s) {
    // The line is stored before its hook runs, so whatever the hook causes is listed after the
    // step that triggered it.
    m_lines.push_back(s);
    auto it = m_hooks.find(s);
    if (it == m_hooks.end()) return;
    // The function is copied out and its entry erased before the call. The hook leads back into
    // Add, and with the entry still there the same step would run it again; erasing it during the
    // call would destroy the function being executed.
    const std::function<void()> fnHook = it->second;
    m_hooks.erase(it);
    fnHook();
  }
  // The key has to equal the recorded line in full, arguments included. A second hook for the same
  // line replaces the first.
  void OnStep(const std::string& s, std::function<void()> fnHook) { m_hooks[s] = std::move(fnHook); }
  // Picks the lines of two kinds but keeps their common order, so a test can check how the two
  // kinds interleave.
  std::vector<std::string> Lines(const char* pszPrefix1, const char* pszPrefix2) const {
    std::vector<std::string> lines;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The prefix "Api(" takes "Api(4,9)" and leaves out "ApiProperty(...)" because the
    // bracket is part of it.
    for (const std::string& s : m_lines)
      if (s.rfind(pszPrefix1, 0) == 0 || s.rfind(pszPrefix2, 0) == 0) lines.push_back(s);
    return lines;
  }
  // Compares whole lines, so "Row(2)" is not found in "Row(20)".
  bool Has(const std::string& s) const { return std::find(m_lines.begin(), m_lines.end(), s) != m_lines.end(); }
  static std::string S(const CString& str) { return str.GetString(); }

  // ICallWindow
  TCallViewSettings CallViewSettings() override { return m_view; }
  bool HasCallRow(int32_t nId) override { return m_rows.count(nId) != 0; }
  int32_t GetCallRowCount() override { return int32_t(m_rows.size()); }
  // Rows form a set: adding an id twice leaves one row, and the row count is the number of
  // different ids.
  void AddCallRow(int32_t nId) override { m_rows.insert(nId); }
  void RemoveCallRow(int32_t nId) override { m_rows.erase(nId); }
  void UpdateCallRow(int32_t nId) override { Add("Row(" + std::to_string(nId) + ")"); }
  int32_t GetCurrentPage() override { return m_nPage; }
  void ShowPage(int32_t nPage) override { m_nPage = nPage; }
  bool IsActiveCallsTabAutoHidden() override { return m_bAutoHideTab; }
  void ShowActiveCallsTab(bool bShow) override { m_bTabShown = bShow; }
  void SetHighPriority(bool bHigh) override { m_bHighPriority = bHigh; }
  bool AddCallToHistory(int32_t nCode, intptr_t lParam) override {
    Add("History(" + std::to_string(nCode) + ")");
    // Only this code has a record's address in lParam. Taking it makes this object's holder the
    // owner: the vector stores bare pointers and frees nothing, so the test deletes them.
    if (nCode == eCallCodeToHistoryCopy) m_history.push_back(reinterpret_cast<TCountedRecord*>(lParam));
    return true;
  }
  bool AddClick2CallToHistory(int32_t nId) override {
    Add("Click2CallHistory(" + std::to_string(nId) + ")");
    return true;
  }
  void ShowMainWindow() override { Add("ShowWindow"); }
  void HideMainWindow() override { Add("HideWindow"); }
  void SetTopMost(bool bTopMost) override { Add(bTopMost ? "TopMost(1)" : "TopMost(0)"); }
  void SetTimer(uint32_t nTimer, uint32_t nMs) override {
    Add("Timer(" + std::to_string(nTimer) + "," + std::to_string(nMs) + ")");
  }
  void KillTimer(uint32_t nTimer) override { Add("Kill(" + std::to_string(nTimer) + ")"); }
  void ShowOwnStatusIcon() override { Add("OwnStatusIcon"); }
  void ShowIncomingCallPopup(int32_t nId, const CString& strText) override {
    Add("CallPopup(" + std::to_string(nId) + "|" + S(strText) + ")");
  }
  int32_t MessageBox(const CString& strText, uint32_t nStyle) override {
    // Add runs a hook before the answer is returned, so a notice sent from that hook arrives while
    // the box counts as open.
    Add("Box(" + S(strText) + "|" + std::to_string(nStyle) + ")");
    return 1;
  }
  int32_t RememberedMessageBox(const char* pszKey, const CString& strText, uint32_t nStyle) override {
    Add(std::string("Remembered(") + pszKey + "|" + S(strText) + "|" + std::to_string(nStyle) + ")");
    // A test chooses the answer through m_nRememberedAnswer before it sends the notice.
    return m_nRememberedAnswer;
  }
  void ShowSearchDialog(const CString& strText) override { Add("Search(" + S(strText) + ")"); }
  void OpenAddContactDialog(const CString& strNumber) override { Add("AddContact(" + S(strNumber) + ")"); }
  void SetAccountNotice(const CString& strUser, const CString& strText, int32_t nKind) override {
    Add("Notice(" + S(strUser) + "|" + S(strText) + "|" + std::to_string(nKind) + ")");
  }
  void PostVerificationOffer(uint32_t nKind, uint32_t nValue) override {
    Add("Offer(" + std::to_string(nKind) + "," + std::to_string(nValue) + ")");
  }
  void ShowAccountPage(int32_t nMode) override { Add("AccountPage(" + std::to_string(nMode) + ")"); }
  void EnableDirectCallInput() override { Add("DirectCallInput"); }
  void SendSms(const CString& strNumbers, const CString& strText) override {
    Add("Sms(" + S(strNumbers) + "|" + S(strText) + ")");
  }
  void UpdateBannerForNumber(const CString& strNumber) override { Add("Banner(" + S(strNumber) + ")"); }
  void StartWanTest() override { Add("WanTest"); }
  void NotifyApiCallStatus(int32_t nId, int32_t nCode) override {
    Add("Api(" + std::to_string(nId) + "," + std::to_string(nCode) + ")");
  }
  void NotifyApiCallProperty(int32_t nId, int32_t nProperty, const CString& strValue) override {
    Add("ApiProperty(" + std::to_string(nId) + "," + std::to_string(nProperty) + "," + S(strValue) + ")");
  }

  // ICallQueries
  CSyncObject* KernelLock() override { return &m_lock; }
  // False means that the call belongs to no group, and nGroupId is then left as the caller had it.
  bool GetCallGroupId(int32_t nId, int32_t& nGroupId) override {
    auto it = m_groups.find(nId);
    if (it == m_groups.end()) return false;
    nGroupId = it->second;
    return true;
  }
  void ReleaseCall(int32_t nId, int32_t& nGroupId) override {
    Add("Release(" + std::to_string(nId) + ")");
    // Names the group that ended with this call, whichever call it is. The test sets it just
    // before the release that is to end the group; until then it stays at -1.
    nGroupId = m_nEndedGroup;
  }
  // Only the count is given; the list a caller passes in is not filled.
  int32_t GetActiveCalls(std::vector<int32_t>*) override { return m_nActive; }
  int32_t GetHeldCallCount() override { return m_nHeld; }
  int32_t GetFirstHeldCallId() override { return m_nFirstHeld; }
  void ResumeHeldCall(int32_t nId) override { Add("Resume(" + std::to_string(nId) + ")"); }
  int32_t GetConnectedCallId() override { return m_nConnected; }
  int32_t GetRingingCallCount() override { return m_nRinging; }
  bool IsCallRinging(int32_t nId, int32_t& nDirection) override {
    // The direction is the same for every id; what varies is the result. The id looked up may be a
    // group's, as in the ring-back test, which inserts group 80 and not call 8.
    nDirection = 2;
    return m_ringingOutbound.count(nId) != 0;
  }
  int32_t GetCallType(int32_t) override { return m_nType; }
  int32_t GetCallDirection(int32_t) override { return m_nDirection; }
  int32_t GetCallEndCause(int32_t) override { return m_nEndCause; }
  bool GetDurationText(int32_t, CString& strText) override {
    strText = m_strDuration;
    return true;
  }
  CString GetCallDisplayName(int32_t) override { return "Bob"; }
  bool GetCallNumberAndName(int32_t, CString& strNumber, CString& strName, CString& strAccepted) override {
    strNumber = m_strNumber;
    strName = m_strName;
    strAccepted = m_strAccepted;
    return true;
  }
  void StartCallUiTimer(int32_t nId, uint32_t nMs) override {
    Add("CallUiTimer(" + std::to_string(nId) + "," + std::to_string(nMs) + ")");
  }
  bool GetClick2CallNumbers(int32_t, CString& strOwn, CString& strDestination) override {
    strOwn = "+3161";
    strDestination = m_strNumber;
    return true;
  }
  bool GetClick2CallEndCause(int32_t, int32_t& nCause) override {
    nCause = m_nEndCause;
    return true;
  }
  void SendBonusRequest() override { Add("Bonus"); }
  bool IsNumberOfOneContact(const CString&) override { return false; }
  // A number belongs to no contact unless the test put it into m_owned, and the comparison is on
  // the exact text.
  bool IsNumberOfNoContact(const CString& strNumber) override { return m_owned.count(S(strNumber)) == 0; }
  TWebConfigValues WebConfig() override { return m_config; }
  bool GetVoiceMailSmsNotice(CString& strNumbers) override {
    // The numbers are filled in even when the result is false, so the result alone says whether a
    // notice is wanted.
    strNumbers = "+3161;+3162";
    return m_bVoiceMailSms;
  }

  std::vector<std::string> m_lines;
  TCallViewSettings m_view;
  std::set<int32_t> m_rows;
  // The page shown before any call arrives, to which the first test expects the window to return.
  int32_t m_nPage = 1051;
  bool m_bAutoHideTab = false;
  bool m_bTabShown = false;
  bool m_bHighPriority = false;
  std::vector<TCountedRecord*> m_history;
  int32_t m_nRememberedAnswer = 7;
  CMutex m_lock;
  std::map<int32_t, int32_t> m_groups;
  std::set<int32_t> m_ringingOutbound;
  int32_t m_nEndedGroup = -1;
  int32_t m_nActive = 0;
  int32_t m_nHeld = 0;
  int32_t m_nFirstHeld = -1;
  int32_t m_nConnected = -1;
  int32_t m_nRinging = 0;
  // The tests use 2 for a telephone call and 4 for a computer call.
  int32_t m_nType = 2;
  // The tests use 1 for an inbound call and 2 for an outbound one.
  int32_t m_nDirection = 2;
  // Shared by ordinary and click-to-call queries. The default of 1 is the normal end that the
  // verification test relies on.
  int32_t m_nEndCause = 1;
  CString m_strDuration;
  CString m_strNumber;
  CString m_strName;
  CString m_strAccepted;
  std::set<std::string> m_owned;
  TWebConfigValues m_config;
  bool m_bVoiceMailSms = false;
  std::map<std::string, std::function<void()>> m_hooks;
};

// Members are built in the order of declaration and destroyed in reverse. The account, the fakes,
// the tones and the connection view therefore have to stand above m_calls, which is given all of
// them. The world is passed twice because it fills two roles, and so is the sound platform.
class CallNotificationsTest : public ::testing::Test {
 protected:
  // The name becomes part of the profile sections that the tests read, such as
  // "CallHistory\\alice".
  CallNotificationsTest() { m_account.strUserName = "alice"; }

  // Depending on the code, lParam is a call id, a plain number or the address of a payload that
  // the handler then has to free.
  void Call(int32_t nCode, intptr_t lParam) { m_calls.OnCallEvent(uintptr_t(nCode), lParam); }
  void Click(int32_t nCode, intptr_t lParam) { m_calls.OnClick2CallEvent(uintptr_t(nCode), lParam); }

  TAccountState m_account;
  CCallWorld m_world;
  CRecordingWindow m_connectionWindow;
  CFakeProfile m_profile;
  CFakeTexts m_texts;
  CFakeTonePlatform m_sound;
  CTonePlayers m_tones{m_sound, m_sound, TToneSounds{}};
  CConnectionView m_connection{m_account, m_connectionWindow, m_connectionWindow, m_profile, m_texts, "Phonaro"};
  CCallNotifications m_calls{m_account, m_world,  m_world, m_tones, m_connection, m_profile,
                             m_texts,   DeleteCallTestPayload, DeleteClick2CallTestPayload};
};

TEST_F(CallNotificationsTest, FirstRowShowsTheActiveCallsAndTheLastRowGoesBackToThePageBefore) {
  // Lets the handler show the tab with the first row and hide it again with the last one.
  m_world.m_bAutoHideTab = true;
  Call(eCallCodeAnnounced, 3);
  EXPECT_EQ(kPageActiveCalls, m_world.m_nPage);
  EXPECT_TRUE(m_world.m_bTabShown);
  EXPECT_TRUE(m_world.m_bHighPriority);
  // A call of a group shares the group's row.
  m_world.m_groups[5] = 70;
  Call(eCallCodeAnnounced, 5);
  EXPECT_EQ((std::set<int32_t>{3, 70}), m_world.m_rows);

  // No group has ended yet, so call 3 takes away its own row. Row 70 remains, and with it the high
  // priority.
  Call(eCallCodeCleanedUp, 3);
  EXPECT_TRUE(m_world.m_bHighPriority);
  // The release of call 5 now reports group 70 as ended. Row 70 goes, the set is empty, and
  // priority, tab and page all fall back.
  m_world.m_nEndedGroup = 70;
  Call(eCallCodeCleanedUp, 5);
  EXPECT_TRUE(m_world.m_rows.empty());
  EXPECT_FALSE(m_world.m_bHighPriority);
  EXPECT_FALSE(m_world.m_bTabShown);
  EXPECT_EQ(1051, m_world.m_nPage);
  EXPECT_TRUE(m_world.Has("Release(5)"));
}

TEST_F(CallNotificationsTest, UnansweredInboundCallCountsAMissedCall) {
  m_profile.SetInt("CallHistory\\alice", "Missed Calls", 1);
  // End cause 3 together with direction 1 makes the call a missed one. The stored count goes from
  // 1 to 2, and the notice quotes the new total.
  m_world.m_nEndCause = 3;
  m_world.m_nDirection = 1;
  Call(eCallCodeFinal, 4);
  EXPECT_EQ(2, m_profile.GetInt("CallHistory\\alice", "Missed Calls", 0));
  EXPECT_TRUE(m_connectionWindow.Has("MissedCalls(You have 2 missed calls.|[457])"));
  EXPECT_TRUE(m_world.Has("Api(4,9)"));

  // While a message popup is open the count still rises, from 2 to 3, but the notice is put off
  // and only the pending flag is set.
  m_connectionWindow.m_bMessagePopup = true;
  Call(eCallCodeFinal, 4);
  EXPECT_EQ(3, m_profile.GetInt("CallHistory\\alice", "Missed Calls", 0));
  EXPECT_TRUE(m_account.bMissedCallsPending);
  // An outbound call that was not answered is no missed call.
  m_world.m_nDirection = 2;
  Call(eCallCodeFinal, 4);
  EXPECT_EQ(3, m_profile.GetInt("CallHistory\\alice", "Missed Calls", 0));
}

TEST_F(CallNotificationsTest, RingBackPlaysForComputerCallsAndForTelephoneCallsOfAGroupOnly) {
  // The rows take a computer call alone, a telephone call alone and a telephone call within a
  // group; only the middle one stays silent.
  const struct {
    int32_t nType;
    bool bInGroup;
    bool bPlays;
  } aCases[] = {{4, false, true}, {2, false, false}, {2, true, true}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nType * 10 + c.bInGroup);
    m_world.m_nType = c.nType;
    // Groups set by an earlier row would otherwise still apply to call 8.
    m_world.m_groups.clear();
    if (c.bInGroup) m_world.m_groups[8] = 80;
    Call(eCallCodeRemoteRinging, 8);
    EXPECT_EQ(c.bPlays, m_tones.IsRingBackPlaying());
    // m_ringingOutbound is empty here, so the end notice finds nothing else ringing out and stops
    // the tone.
    Call(eCallCodeRemoteRingingEnded, 8);
    EXPECT_FALSE(m_tones.IsRingBackPlaying());
  }
  // A group that still rings out keeps its ring-back.
  m_world.m_groups[8] = 80;
  // The group's id goes in, not the call's. Call 8 stops ringing, but group 80 is still reported
  // as ringing out, so the tone goes on.
  m_world.m_ringingOutbound.insert(80);
  Call(eCallCodeRemoteRinging, 8);
  Call(eCallCodeRemoteRingingEnded, 8);
  EXPECT_TRUE(m_tones.IsRingBackPlaying());
}

TEST_F(CallNotificationsTest, EndOfTheConnectedCallResumesTheHeldOneOrRingsForTheWaitingOne) {
  // One call is still active and it is the held one, so it is resumed. Timer 31 is not killed,
  // since that belongs to the idle look.
  m_world.m_nActive = 1;
  m_world.m_nHeld = 1;
  m_world.m_nFirstHeld = 6;
  Call(eCallCodeFinal, 5);
  EXPECT_TRUE(m_world.Has("Resume(6)"));
  EXPECT_FALSE(m_world.Has("Kill(31)"));

  // The connected call ended while another rings: the ring starts.
  m_world.m_lines.clear();
  m_world.m_nActive = 1;
  m_world.m_nHeld = 0;
  m_world.m_nRinging = 1;
  // The world and the tone platform keep separate ringing counts, so both are set to describe the
  // same waiting call.
  m_sound.m_nRinging = 1;
  Call(eCallCodeFinal, 5);
  EXPECT_TRUE(m_sound.m_players[eTonePlayerRing].m_bPlaying);

  // The last call ended: the idle look, and the WAN test when enabled.
  m_world.m_lines.clear();
  m_world.m_nActive = 0;
  m_world.m_nRinging = 0;
  m_world.m_config.abFlags[eCfgWanTestingEnabled] = true;
  Call(eCallCodeFinal, 5);
  for (const char* psz : {"Kill(31)", "OwnStatusIcon", "TopMost(0)", "WanTest"}) EXPECT_TRUE(m_world.Has(psz)) << psz;
}

TEST_F(CallNotificationsTest, ASecondCallRingingDuringAConversationGetsCallWaiting) {
  m_world.m_view.bNotifyCallMe = true;
  // An established call on the tone platform turns the ring into the call-waiting tone, played
  // once. The popup appears all the same. A bracketed number such as [155] is a text's id, as the
  // fake texts give it.
  m_sound.m_nEstablished = 1;
  Call(eCallCodeLocalRingingStarted, 9);
  EXPECT_TRUE(m_world.Has("CallPopup(9|[155])"));
  EXPECT_FALSE(m_sound.m_players[eTonePlayerRing].m_bPlaying);
  EXPECT_EQ(1u, m_sound.m_players[eTonePlayerCallWaiting].m_plays.size());
}

TEST_F(CallNotificationsTest, ConnectionArmsTheContactReminderAndTheReminderOffersToAddTheCaller) {
  m_world.m_nActive = 1;
  m_world.m_view.bOnTopWhenConnected = true;
  m_world.m_view.bHideOnConnection = true;
  m_world.m_config.abFlags[eCfgAutoAddPstnContacts] = true;
  // The reminder's delay comes from the operator's configuration and shows up unchanged in
  // "CallUiTimer(2,30000)".
  m_world.m_config.anInts[eCfgAutoAddPstnContactsTimeout] = 30000;
  Call(eCallCodeConnected, 2);
  for (const char* psz : {"HideWindow", "Timer(31,1000)", "TopMost(1)", "Row(2)", "CallUiTimer(2,30000)", "Api(2,7)"})
    EXPECT_TRUE(m_world.Has(psz)) << psz;

  // Only the first row is offered: a real number, no name and no contact that owns it. The others
  // each break this with a name, an owner, a text that is no number, or nothing at all.
  const struct {
    const char* pszNumber;
    const char* pszName;
    bool bOwned;
    bool bOffered;
  } aCases[] = {{"+31201234567", "", false, true},
                {"+31201234567", "Bob", false, false},
                {"+31201234567", "", true, false},
                {"private number", "", false, false},
                {"", "", false, false}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszNumber);
    m_world.m_lines.clear();
    // The flag stays set after the first row's offer, so without this the later rows would read it
    // as true.
    m_calls.ClearAddContactFromCall();
    m_world.m_strNumber = c.pszNumber;
    m_world.m_strName = c.pszName;
    m_world.m_owned.clear();
    if (c.bOwned) m_world.m_owned.insert(c.pszNumber);
    Call(eCallCodeOfferToPhonebook, 2);
    EXPECT_EQ(c.bOffered, m_world.Has(std::string("AddContact(") + c.pszNumber + ")"));
    EXPECT_EQ(c.bOffered, m_calls.IsAddContactFromCall());
  }
}

TEST_F(CallNotificationsTest, VerificationIsOfferedAfterAConnectedTelephoneCallThatEndedNormally) {
  m_world.m_config.abFlags[eCfgVerificationAfterConnect] = true;
  // The first row is offered. Each of the others changes one thing: no duration, so the call never
  // connected; a computer call; an end cause other than 1.
  const struct {
    const char* pszDuration;
    int32_t nType, nEndCause;
    bool bOffered;
  } aCases[] = {{"00:01:02", 2, 1, true}, {"", 2, 1, false}, {"00:01:02", 4, 1, false}, {"00:01:02", 2, 5, false}};
  for (const auto& c : aCases) {
    m_world.m_lines.clear();
    m_world.m_strDuration = c.pszDuration;
    m_world.m_nType = c.nType;
    m_world.m_nEndCause = c.nEndCause;
    Call(eCallCodeFinal, 1);
    EXPECT_EQ(c.bOffered, m_world.Has("Offer(8,0)")) << c.pszDuration << c.nType << c.nEndCause;
  }
  m_world.m_lines.clear();
  // The click-to-call path has its own offer kind, 9 instead of 8, and reads the same end cause,
  // which the last row left at 5.
  m_world.m_strDuration = "00:00:09";
  m_world.m_nEndCause = 1;
  Click(CClick2Call::eCodeFinal, 1);
  EXPECT_TRUE(m_world.Has("Offer(9,0)"));
}

TEST_F(CallNotificationsTest, EveryPayloadIsFreedOnceAndAHistoryCopyIsHandedOn) {
  // Runs every code from 0 to two past the last named one, so codes without a handler are covered
  // as well. Plain codes get 1, which would crash if it were taken for an address.
  g_nTextsLive = 0;
  m_world.m_nRememberedAnswer = 6;
  for (int32_t nCode = 0; nCode <= eCallCodeChargeEndConnected + 2; ++nCode) {
    intptr_t lParam = 1;
    if (CallCodeCarriesText(nCode)) lParam = NewText("30");
    if (nCode == eCallCodeToHistoryCopy) lParam = reinterpret_cast<intptr_t>(new TCountedRecord);
    Call(nCode, lParam);
  }
  for (int32_t nCode = 0; nCode <= CClick2Call::eCodeChargeEndConnected + 2; ++nCode)
    Click(nCode, CClick2Call::CodeCarriesText(nCode) ? NewText("+31612345678") : 1);
  // A text that was not freed would leave the count above 0, and one freed twice would push it
  // below.
  EXPECT_EQ(0, g_nTextsLive);
  // The history took the copy: the handler did not free it.
  ASSERT_EQ(1u, m_world.m_history.size());
  EXPECT_EQ(1, TCountedRecord::s_nLive);
  delete m_world.m_history[0];
  // The texts were used before they went.
  for (const char* psz : {"Search(30)", "Notice(alice|[491]|5)", "Notice(alice|[503]|6)", "Box(30|0)",
                          "Notice(alice|[491]|10)", "DirectCallInput", "AccountPage(26)", "AccountPage(27)"})
    EXPECT_TRUE(m_world.Has(psz)) << psz;
  // The number is still in the profile although the text that brought it has been freed.
  EXPECT_STREQ("+31612345678", m_profile.GetString("Click2Call\\alice", "Cli", ""));
}

// The window can be handed the next notice while it handles one (when a
// step talks to another thread's window, as the taskbar's icon does). It
// waits for the one in hand: the end of a call that failed is announced
// before its failure, as the call sent them. Only a notice that shows a
// message box lets the next ones in at once, oldest first, so that a call
// arriving meanwhile rings.
TEST_F(CallNotificationsTest, ANoticeArrivingDuringAnotherWaitsForItUnlessAMessageBoxShows) {
  g_nTextsLive = 0;
  bool bRangDuringTheBox = false;
  // With no active call, the end of call 4 reaches the idle look and so this step. Both notices
  // sent here have to wait, which puts "Api(4,9)" ahead of them.
  m_world.OnStep("OwnStatusIcon", [&] {
    Call(eCallCodeOldPeerText, NewText("Update your program"));
    Call(eCallCodeStartFailed, 4);
  });
  m_world.OnStep("Box(Update your program|0)", [&] {
    Call(eCallCodeLocalRingingStarted, 6);
    // Has to be read inside the hook; after the handler returns it could no longer show that the
    // ring began while the box was open.
    bRangDuringTheBox = m_sound.m_players[eTonePlayerRing].m_bPlaying;
  });
  Call(eCallCodeFinal, 4);
  // The failure of call 4 was already waiting when the box opened, so "Api(4,5)" comes before
  // "Api(6,10)" of the newly arrived call 6.
  EXPECT_EQ((std::vector<std::string>{"Api(4,9)", "Box(Update your program|0)", "Api(4,5)", "Api(6,10)"}),
            m_world.Lines("Api(", "Box("));
  EXPECT_TRUE(bRangDuringTheBox);
  EXPECT_EQ(0, g_nTextsLive);
}

TEST_F(CallNotificationsTest, FreeTrialCallsUsedAsksForTheBonusWhenTheOperatorGivesOne) {
  Call(eCallCodeFreeCallsUsed, 1);
  EXPECT_TRUE(m_world.Has("Notice(alice|[566]|7)"));
  // Without this flag the user only gets a notice; with it the bonus is requested. The two halves
  // also enter through different handlers, ordinary and click-to-call.
  m_world.m_config.abFlags[eCfgBonusEnabled] = true;
  Click(CClick2Call::eCodeFreeCallsUsed, 1);
  EXPECT_TRUE(m_world.Has("Bonus"));
}

TEST_F(CallNotificationsTest, AcceptedTelephoneCallShowsTheFirstDigitsInTheBanner) {
  m_world.m_config.abFlags[eCfgChangeBannerOnCall] = true;
  // No accepted number is set for the first notice, so the banner uses the dialled one, cut to six
  // characters: "+31201". The second notice has an accepted number, which goes first and gives
  // "004412".
  m_world.m_strNumber = "+31201234567";
  Call(eCallCodeAcceptedByServer, 1);
  m_world.m_strAccepted = "0044123456";
  Call(eCallCodeAcceptedByServer, 1);
  EXPECT_TRUE(m_world.Has("Banner(+31201)"));
  EXPECT_TRUE(m_world.Has("Banner(004412)"));
}

}  // namespace
