/*
 * Sends command lines to CApiDispatcher and checks the replies as well as the calls that reach a
 * fake main window. Most tests set contacts, devices or results in the fake host, send lines
 * through Ask and then read the host's records. The dispatcher keeps its protocol, search cache
 * and timed guard from one line to the next, so the order of the lines often matters within a
 * test. gtest builds a fresh fixture for each test, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include "desktopapi/api_dispatcher.h"
#include "fake_host.h"

namespace {

// Joins a dispatcher to a clock and a host that the test controls.
class ApiDispatcher : public testing::Test {
 protected:
  // The timer callback just counts. No real timer runs, so a test ends the search cache itself by
  // calling OnSearchCacheExpired. The own contact starts as "me" with status Away, which the
  // own-status test relies on.
  ApiDispatcher() {
    m_dispatcher.SetHost(&m_host);
    m_dispatcher.SetSearchCacheTimer([this] { ++m_nTimersArmed; });
    m_host.m_own = MakeContact("me", eContactUser, eStatusAway);
  }
  // Window 0x1234 and message number 7 are fixed because the trace checks look for them. Only the
  // reply text is returned; tests that need bRefused call Answer directly.
  CString Ask(const char* pszLine, bool bAllowed = true) {
    return m_dispatcher.Answer(0x1234, 7, pszLine, bAllowed).strReply;
  }

  // The clock is declared before the dispatcher because the dispatcher is built from it. Members
  // are destroyed in reverse order, so clock and host also outlive the dispatcher.
  CTestTicks m_ticks;
  CFakeApiHost m_host;
  CApiDispatcher m_dispatcher{m_ticks};
  // Counts how often the dispatcher asked for the search cache timer.
  int m_nTimersArmed = 0;
};

TEST_F(ApiDispatcher, OwnAnswersAndErrorLines) {
  // An unknown first word gives error 2, while an unknown word after SEARCH, GET, SET or OPEN
  // gives that command's own error. The last three rows are recognised yet answered with an empty
  // reply.
  const struct {
    const char* pszLine;
    const char* pszReply;
  } aCases[] = {
      {"PING", "PONG"},
      {"VERSION", "VERSION 1.5"},
      {"NAME Dialer 2", "NAME Dialer 2"},
      {"SEARCH USERS x", "USERS NO USERS"},
      {"SEARCH MISSEDCALLS", "CALLS NO MISSED CALLS"},
      {"SEARCH BOOKMARKEDCHATS", "CHATS NO BOOKMARKED CHATS"},
      {"JUMP", "ERROR 2 Unknown command"},
      {"SEARCH X", "ERROR 3 Search: Unknown WHAT"},
      {"GET XYZ", "ERROR 7 GET: Unknown WHAT"},
      {"SET XYZ", "ERROR 8 SET: Unknown WHAT"},
      {"OPEN XYZ", "ERROR 69 Open: Invalid WHAT"},
      {"GET SMS_HISTORY", "GET SMS_HISTORY"},
      {"GET MUTE", ""},
      {"GET PROFILE", ""},
      {"GET CHAT 3 TOPIC", ""},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    EXPECT_STREQ(c.pszReply, Ask(c.pszLine));
  }
  // 4660 is 0x1234 in decimal. The front and back of the trace belong to the first and last rows,
  // so PING must stay first and the GET CHAT row last.
  EXPECT_STREQ("HWND=4660 ==> Message = 7, PING DEFAULT RETURN PONG", m_host.m_trace.front());
  EXPECT_STREQ("HWND=4660 ==> UNHANDLED COMMAND GET CHAT 3 38", m_host.m_trace.back());
}

TEST_F(ApiDispatcher, ProtocolIsOneValueForTheServer) {
  // The rows build on each other. Numbers above 6 are cut to 6, "abc" counts as 0, and a number
  // too long for 32 bits ends at 6 as well. PROTOCOL 99999 and 999999 answer 6 without storing it,
  // so the 3 from the second row is still in force after both.
  const struct {
    const char* pszLine;
    const char* pszReply;
    int32_t nProtocol;
  } aCases[] = {
      {"PROTOCOL 7", "PROTOCOL 6", 6},          {"PROTOCOL 3", "PROTOCOL 3", 3},
      {"PROTOCOL 99999", "PROTOCOL 6", 3},      {"PROTOCOL 999999", "PROTOCOL 6", 3},
      {"PROTOCOL abc", "PROTOCOL 0", 0},
      {"PROTOCOL 12345678901234", "PROTOCOL 6", 6}, {"PROTOCOL 5", "PROTOCOL 5", 5},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    EXPECT_STREQ(c.pszReply, Ask(c.pszLine));
    // Read apart from the reply, because reply and stored value differ for the 99999 rows.
    EXPECT_EQ(c.nProtocol, m_dispatcher.GetProtocol());
  }
}

TEST_F(ApiDispatcher, ProgramsNotAllowedGetOnlyTheHarmlessCommands) {
  // These lines get their normal handling although bAllowed is false.
  for (const char* pszLine : {"PING", "VERSION", "NAME x", "PROTOCOL 5", "PROTOCOL 99999"}) {
    SCOPED_TRACE(pszLine);
    const TApiAnswer answer = m_dispatcher.Answer(1, 0, pszLine, false);
    EXPECT_FALSE(answer.bRefused);
    EXPECT_STRNE(kApiNotAllowedReply, answer.strReply);
  }
  // HELLO is no known command, yet it gets the refusal and not the "Unknown command" error, so the
  // permission check outranks that reply.
  for (const char* pszLine : {"CALL 123", "SEND SMS_MESSAGE 123", "SEARCH FRIENDS", "GET USERSTATUS", "FOCUS",
                              "SET CALL 1 STATUS FINISHED", "HELLO"}) {
    SCOPED_TRACE(pszLine);
    const TApiAnswer answer = m_dispatcher.Answer(1, 0, pszLine, false);
    EXPECT_TRUE(answer.bRefused);
    EXPECT_STREQ(kApiNotAllowedReply, answer.strReply);
  }
  // A refused line must leave no mark on the host: no call, no action, no posted request, and no
  // fetch of the own contact (mode 0) or of the list (mode 1).
  EXPECT_TRUE(m_host.m_starts.empty());
  EXPECT_TRUE(m_host.m_actions.empty());
  EXPECT_TRUE(m_host.m_requests.empty());
  EXPECT_EQ(0, m_host.m_anContactFetches[0] + m_host.m_anContactFetches[1]);
}

TEST_F(ApiDispatcher, FriendsListFiltersEncodesAndCaches) {
  CContact phone = MakeContact("p1", eContactPhone, eStatusUnknown);
  // A phone contact is listed by its number and not by its user name "p1"; the space in the number
  // becomes "&".
  phone.m_astrNumbers[0] = "+44 20";
  m_host.m_contacts = {MakeContact("anna b", eContactUser, eStatusOnline), MakeContact("j\xE9r", eContactUser, eStatusAway),
                       MakeContact("off", eContactUser, eStatusOffline), MakeContact("busy", eContactUser, eStatusBusy),
                       phone};
  // The plain form takes online and away contacts but leaves out busy ones, which ONLINE adds.
  // Phone contacts show up under PSTN and ALL only. Names are sent in wire form, so "anna b" reads
  // "anna&b".
  const struct {
    const char* pszLine;
    const char* pszReply;
  } aCases[] = {
      {"SEARCH FRIENDS", "USERS anna&b, j\xC3\xA9r"},
      {"SEARCH FRIENDS ONLINE", "USERS anna&b, j\xC3\xA9r, busy"},
      {"SEARCH FRIENDS OFFLINE", "USERS off"},
      {"SEARCH FRIENDS PSTN", "USERS +44&20"},
      {"SEARCH FRIENDS ALL", "USERS anna&b, j\xC3\xA9r, off, busy, +44&20"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    EXPECT_STREQ(c.pszReply, Ask(c.pszLine));
  }
  EXPECT_EQ(1, m_nTimersArmed);  // armed once while the cache stays valid
  // Five different forms cost five list fetches: a cached result serves the same form again, not
  // another one.
  EXPECT_EQ(5, m_host.m_anContactFetches[1]);

  // A repeat of the last form is answered from the cache, without a fetch.
  m_host.m_contacts.clear();
  // The host has no contacts left, so these names can come from nowhere but the cache.
  EXPECT_STREQ("USERS anna&b, j\xC3\xA9r, off, busy, +44&20", Ask("SEARCH FRIENDS ALL"));
  EXPECT_EQ(5, m_host.m_anContactFetches[1]);
  // Once the cache ends, the list is fetched again; no contacts: no reply.
  m_dispatcher.OnSearchCacheExpired();
  // For an empty list the fake's ApiGetContacts returns false, and the reply is empty. The timer
  // is armed a second time all the same.
  EXPECT_STREQ("", Ask("SEARCH FRIENDS ALL"));
  EXPECT_EQ(2, m_nTimersArmed);
  // The same line once more gives the bare word with no names behind it, and not the empty reply
  // of the first time.
  EXPECT_STREQ("USERS ", Ask("SEARCH FRIENDS ALL"));
}

TEST_F(ApiDispatcher, UserProperties) {
  // The approval status drives two answers below: BUDDYSTATUS 2 and the ONLINESTATUS text.
  CContact anna = MakeContact("anna", eContactUser, eStatusWaitingForApproval);
  anna.m_strFirstName = "Anna";
  anna.m_strLastName = "Berg";
  anna.m_nSex = 2;
  // Month and day are padded to two digits, giving 19800209.
  anna.m_nBirthYear = 1980, anna.m_nBirthMonth = 2, anna.m_nBirthDay = 9;
  anna.m_strCity = "Oslo";
  // The number sits in slot 1 with slot 0 left unset, so PHONE_MOBILE has to be found by its type
  // and not by its position.
  anna.m_anNumberTypes[1] = eNumberMobile;
  anna.m_astrNumbers[1] = "+4790";
  CContact shop = MakeContact("shop", eContactPhone, eStatusUnknown);
  shop.m_strDisplayName = "The Shop";
  m_host.m_contacts = {anna, shop};
  // A name that is not in the list still gets answers: the name itself as FULLNAME, 19000101 as
  // BIRTHDAY and UNKNOWN as status. Mind the line ends: a phone number that is not set leaves a
  // trailing space, while ABOUT, or CITY of an unknown user, ends right after the property.
  const struct {
    const char* pszLine;
    const char* pszReply;
  } aCases[] = {
      {"GET USER anna FULLNAME", "USER anna FULLNAME Anna Berg"},
      {"GET USER shop DISPLAYNAME", "USER shop DISPLAYNAME The Shop"},
      {"GET USER anna BIRTHDAY", "USER anna BIRTHDAY 19800209"},
      {"GET USER anna SEX", "USER anna SEX FEMALE"},
      {"GET USER anna CITY", "USER anna CITY Oslo"},
      {"GET USER anna PHONE_MOBILE", "USER anna PHONE_MOBILE +4790"},
      {"GET USER anna PHONE_HOME", "USER anna PHONE_HOME "},
      {"GET USER anna BUDDYSTATUS", "USER anna BUDDYSTATUS 2"},
      {"GET USER anna ONLINESTATUS", "USER anna ONLINESTATUS WAITING FOR APPROVAL"},
      {"GET USER shop ONLINESTATUS", "USER shop ONLINESTATUS VOIPOUT"},
      {"GET USER anna HANDLE", "USER anna HANDLE anna"},
      {"GET USER anna ABOUT", "USER anna ABOUT"},
      {"GET USER anna TOPIC", "USER anna TOPIC"},
      {"GET USER anna", "USER anna UNKNOWN"},
      {"GET USER nobody FULLNAME", "USER nobody FULLNAME nobody"},
      {"GET USER nobody BIRTHDAY", "USER nobody BIRTHDAY 19000101"},
      {"GET USER nobody CITY", "USER nobody CITY"},
      {"GET USER nobody ONLINESTATUS", "USER nobody ONLINESTATUS UNKNOWN"},
      {"GET USER nobody ISBLOCKED", "USER nobody ISBLOCKED FALSE"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    EXPECT_STREQ(c.pszReply, Ask(c.pszLine));
  }
  // Below protocol 6 a number contact's status is not VOIPOUT.
  Ask("PROTOCOL 5");
  EXPECT_STREQ("USER shop ONLINESTATUS UNKNOWN", Ask("GET USER shop ONLINESTATUS"));
}

TEST_F(ApiDispatcher, RepeatedUserQueryAnswersWithTheDecodedHandle) {
  // The first reply carries the handle in the wire bytes it came in, C3 A9. The same line sent
  // again is answered with the decoded byte E9, so the order of these two checks matters.
  EXPECT_STREQ("USER jos\xC3\xA9 FULLNAME jos\xC3\xA9", Ask("GET USER jos\xC3\xA9 FULLNAME"));
  EXPECT_STREQ("USER jos\xE9 FULLNAME jos\xE9", Ask("GET USER jos\xC3\xA9 FULLNAME"));
  ASSERT_FALSE(m_host.m_lookups.empty());
  // The host is asked for the decoded name, since its contacts hold Windows-1252 letters.
  EXPECT_STREQ("jos\xE9", m_host.m_lookups.front());
}

TEST_F(ApiDispatcher, OwnStatusQueries) {
  EXPECT_STREQ("CONNSTATUS AWAY", Ask("GET CONNSTATUS"));
  EXPECT_STREQ("USERSTATUS AWAY", Ask("GET USERSTATUS"));
  // The space shows that the own handle is encoded for the wire as well.
  m_host.m_own.m_strUserName = "a b";
  EXPECT_STREQ("CURRENTUSERHANDLE a&b", Ask("GET CURRENTUSERHANDLE"));
  // Without a profile the fake's fetch of the own contact fails. Both status queries then fall
  // back to OFFLINE, and the handle query gives an empty reply.
  m_host.m_bHasProfile = false;
  EXPECT_STREQ("CONNSTATUS OFFLINE", Ask("GET CONNSTATUS"));
  EXPECT_STREQ("USERSTATUS OFFLINE", Ask("GET USERSTATUS"));
  EXPECT_STREQ("", Ask("GET CURRENTUSERHANDLE"));
}

TEST_F(ApiDispatcher, PlacingCalls) {
  m_host.m_contacts = {MakeContact("j\xE9r", eContactUser, eStatusOnline)};
  Ask("SET AUDIO_IN Mic");
  Ask("SET AUDIO_OUT Phones");
  // The two SET lines have already written the devices; their records are dropped so that the next
  // check sees just what CALL does.
  m_host.m_deviceOps.clear();

  EXPECT_STREQ("CALL 3 STATUS ROUTING", Ask("CALL j\xC3\xA9r"));
  EXPECT_EQ((std::vector<int32_t>{7, 5}), m_host.m_deviceOps);  // the requested devices first
  EXPECT_STREQ("DIRECTCALL 3 STATUS ROUTING", Ask("DIRECTCALL 0049301"));
  // A refused start is answered with "CALL 0", even for DIRECTCALL and even though the fake still
  // fills in id 3.
  m_host.m_bCallsStart = false;
  EXPECT_STREQ("CALL 0 STATUS FAILED", Ask("DIRECTCALL 0049301"));
  EXPECT_STREQ("CALL 0 STATUS FAILED", Ask("CALL 123"));

  // The two failed attempts are recorded too, which makes four.
  ASSERT_EQ(4u, m_host.m_starts.size());
  // CALL starts with mode 1 and bDirect false, DIRECTCALL with mode 0 and bDirect true. The CALL
  // target is decoded first, so it matches the contact, whose name and kind are handed on.
  EXPECT_EQ(1, m_host.m_starts[0].nMode);
  EXPECT_STREQ("j\xE9r", m_host.m_starts[0].strTarget);
  EXPECT_STREQ("j\xE9r", m_host.m_starts[0].strContactName);
  EXPECT_EQ(eContactUser, m_host.m_starts[0].nContactKind);
  EXPECT_FALSE(m_host.m_starts[0].bDirect);
  EXPECT_EQ(0, m_host.m_starts[1].nMode);
  EXPECT_STREQ("0049301", m_host.m_starts[1].strTarget);
  EXPECT_TRUE(m_host.m_starts[1].bDirect);
}

TEST_F(ApiDispatcher, DirectCallWithoutDestinationDialsTheStoredOne) {
  // This is the text the fake returns from ApiUiAction, whatever the action.
  m_host.m_strActionOut = "0049301";
  EXPECT_STREQ("SET DIRECTCALL TO 0049301", Ask("SET DIRECTCALL_TO 0049301"));
  EXPECT_STREQ("DIRECTCALL 3 STATUS ROUTING", Ask("DIRECTCALL"));
  ASSERT_EQ(1u, m_host.m_starts.size());
  EXPECT_STREQ("0049301", m_host.m_starts[0].strTarget);
  m_host.m_bActionsSucceed = false;
  EXPECT_STREQ("ERROR 124 Internal error", Ask("SET DIRECTCALL_TO 1"));
  // While the host's actions fail, a DIRECTCALL without a number is answered as failed and no
  // second start reaches the host.
  EXPECT_STREQ("CALL 0 STATUS FAILED", Ask("DIRECTCALL"));
  EXPECT_EQ(1u, m_host.m_starts.size());
}

TEST_F(ApiDispatcher, CallRequestsArePostedToTheMainWindow) {
  // These names are what the dispatcher writes back to the devices later in the test.
  m_dispatcher.SetCurrentDevices("Mic", "Speakers");
  Ask("GET CALL 5 PARTNER_HANDLE");
  Ask("GET CALL 5 STATUS");
  Ask("GET DIRECTCALL 6 TYPE");
  Ask("SET CALL 5 STATUS ONHOLD");
  Ask("SET CALL 5 STATUS INPROGRESS");
  // 999 ms after the accepted line the repeat is dropped, and 1 ms later, at exactly 1000, it
  // passes. The dropped line therefore does not restart the wait.
  m_ticks.m_nNow += 999;
  Ask("SET CALL 5 STATUS INPROGRESS");  // within a second: dropped
  m_ticks.m_nNow += 1;
  Ask("SET CALL 5 STATUS INPROGRESS");
  Ask("SET CALL 5 STATUS FINISHED");
  Ask("GET CALL 5 SUBJECT");
  Ask("SET CALL 5 SEEN");
  Ask("SEARCH ACTIVECALLS");
  // Each pair is call id and request number. INPROGRESS was sent three times but appears as {5, 2}
  // twice. GET CALL SUBJECT and SET CALL SEEN post nothing, and SEARCH ACTIVECALLS goes out with
  // call id 0.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{5, 4}, {5, 9}, {6, 6}, {5, 1}, {5, 2},
                                                              {5, 2}, {5, 3}, {0, 8}};
  EXPECT_EQ(expected, m_host.m_requests);
  EXPECT_EQ((std::vector<int32_t>{7, 5}), m_host.m_deviceOps);  // the devices are put back before the end
  // In the fake, operation 7 writes slot 3 and operation 5 writes slot 2.
  EXPECT_STREQ("Mic", m_host.m_astrDevices[3]);
  EXPECT_STREQ("Speakers", m_host.m_astrDevices[2]);
}

TEST_F(ApiDispatcher, MainWindowActions) {
  // A word that no line contains, so the table shows which replies carry the host's text and which
  // repeat the argument.
  m_host.m_strActionOut = "out";
  // BTN_PRESSED 56 hands on just the first key, "5". For DTMF the digits and the call id travel in
  // one argument, joined by two percent signs: "5#" for call 12 becomes "5#%%12". Each command has
  // its own error number on failure.
  const struct {
    const char* pszLine;
    int32_t nAction;
    const char* pszArgument;
    const char* pszOk;
    const char* pszError;
  } aCases[] = {
      {"FOCUS", 0, "", "FOCUS", "ERROR 101 Internal error"},
      {"OPEN SMS", 6, "", "OPEN SMS", "ERROR 130 Internal error"},
      {"BTN_PRESSED 56", 9, "5", "BTN_PRESSED 5", "ERROR 90 Internal error"},
      {"BTN_RELEASED #", 16, "#", "BTN_RELEASED #", "ERROR 93 Internal error"},
      {"BTN_RELEASED RIGHT", 20, "", "BTN_RELEASED RIGHT", "ERROR 123 Internal error"},
      {"BTN_PRESSED DELETE ALL", 24, "", "DELETE ALL", "ERROR 104 Internal error"},
      {"SET DIALTEXT 123", 25, "123", "DIALTEXT out", "ERROR 109 Internal error"},
      {"GET DIALTEXT", 26, "", "DIALTEXT out", "ERROR 110 Internal error"},
      {"SET USERSTATUS Away", 30, "Away", "USERSTATUS out", "ERROR 113 Internal error"},
      {"SET DIRECTCALL_FROM 12", 32, "12", "SET DIRECTCALL FROM out", "ERROR 125 Internal error"},
      {"SET SMS_MESSAGE hi there", 33, "hi there", "SMS_MESSAGE out", "ERROR 126 Internal error"},
      {"GET SMS_ORIGINATOR", 34, "", "SMS ORIGINATOR out", "ERROR 127 Internal error"},
      {"SEND SMS_MESSAGE +4412", 36, "+4412", "SEND SMS_MESSAGE out", "ERROR 129 Internal error"},
      {"SET CALL 12 DTMF 5#", 27, "5#%%12", "SET CALL 12 DTMF 5#", "ERROR 9 No call found for callid 12"},
  };
  // The same rows run for success and for failure, since the action and its argument must be the
  // same in both.
  for (bool bSucceed : {true, false}) {
    m_host.m_bActionsSucceed = bSucceed;
    for (const auto& c : aCases) {
      SCOPED_TRACE(c.pszLine);
      // Emptied for each row, so entry 0 belongs to this row and the count of one shows that the
      // host was asked just once.
      m_host.m_actions.clear();
      EXPECT_STREQ(bSucceed ? c.pszOk : c.pszError, Ask(c.pszLine));
      ASSERT_EQ(1u, m_host.m_actions.size());
      EXPECT_EQ(c.nAction, m_host.m_actions[0].nAction);
      EXPECT_STREQ(c.pszArgument, m_host.m_actions[0].strArgument);
    }
  }
}

TEST_F(ApiDispatcher, ActiveTabAndTheYesGuard) {
  // The host gives the tab as a number in text form. One without a known name, such as 1057, and
  // an empty text both read UNKNOWN.
  const struct {
    const char* pszOut;
    const char* pszReply;
  } aTabs[] = {{"1054", "GET ACTIVETAB SMS"}, {"1050", "GET ACTIVETAB START"}, {"1057", "GET ACTIVETAB UNKNOWN"},
               {"", "GET ACTIVETAB UNKNOWN"}};
  for (const auto& c : aTabs) {
    m_host.m_strActionOut = c.pszOut;
    EXPECT_STREQ(c.pszReply, Ask("GET ACTIVETAB"));
  }
  // Drops the actions that the four tab queries recorded, so the count at the end covers the YES
  // lines alone.
  m_host.m_actions.clear();
  EXPECT_STREQ("BTN_PRESSED YES", Ask("BTN_PRESSED YES"));
  // Half a second after the accepted press, both the release and the call answer are dropped with
  // an empty reply. Another 500 ms make a full second since the press, and the release passes.
  m_ticks.m_nNow += 500;
  EXPECT_STREQ("", Ask("BTN_RELEASED YES"));
  EXPECT_STREQ("", Ask("SET CALL 4 STATUS INPROGRESS"));  // shares the guard
  m_ticks.m_nNow += 500;
  EXPECT_STREQ("BTN_RELEASED YES", Ask("BTN_RELEASED YES"));
  // The press and the second release got through; the dropped call answer posted no request.
  EXPECT_EQ(2u, m_host.m_actions.size());
  EXPECT_TRUE(m_host.m_requests.empty());
}

TEST_F(ApiDispatcher, AudioDevices) {
  // The fake's slots are 0 for AUDIO_OUT_SP, 1 for AUDIO_IN_SP, 2 for AUDIO_OUT and 3 for
  // AUDIO_IN.
  m_host.m_astrDevices[0] = "SP out";
  m_host.m_astrDevices[3] = "Mic";
  EXPECT_STREQ("AUDIO_OUT_SP SP out", Ask("GET AUDIO_OUT_SP"));
  EXPECT_STREQ("AUDIO_IN Mic", Ask("GET AUDIO_IN"));
  // The blanks after the device name are cut before it is stored and echoed.
  EXPECT_STREQ("AUDIO_IN_SP Headset", Ask("SET AUDIO_IN_SP Headset  "));
  EXPECT_STREQ("Headset", m_host.m_astrDevices[1]);
  // An operation is twice the slot, plus one for writing: read slot 0, read slot 3, write slot 1.
  EXPECT_EQ((std::vector<int32_t>{0, 6, 3}), m_host.m_deviceOps);
}

TEST_F(ApiDispatcher, CallHistory) {
  // The reply is the last valid index and not a count: -1 for an empty history, 2 for the three
  // entries below.
  EXPECT_STREQ("CALL_HISTORY -1", Ask("GET CALL_HISTORY"));
  EXPECT_STREQ("GET CALL_HISTORY_DURATION 0 INVALID ID", Ask("GET CALL_HISTORY_DURATION 0"));
  // Call type 99 has no name, which the CALLTYPE row for entry 2 expects as "Unknown".
  m_host.m_history = {{"Anna", 2, "00:01:07", "Normal", "1-2-2026 10:00:00"},
                      {"Bob", 3, "00:00:10", "Busy", "2-2-2026 11:00:00"},
                      {"Cy", 99, "00:00:00", "Failed", "3-2-2026 12:00:00"}};
  EXPECT_STREQ("CALL_HISTORY 2", Ask("GET CALL_HISTORY"));
  // Leading zeros are accepted, so "01" and "0000000000001" both mean entry 1. An index past the
  // end, one with a letter, none at all or one of twenty digits gives INVALID ID with the text
  // repeated. With no index the reply has two spaces in a row.
  const struct {
    const char* pszLine;
    const char* pszReply;
  } aCases[] = {
      {"GET CALL_HISTORY_OTHERPARTY 0", "GET CALL_HISTORY_OTHERPARTY Anna"},
      {"GET CALL_HISTORY_CALLTYPE 01", "GET CALL_HISTORY_CALLTYPE P2PIn"},
      {"GET CALL_HISTORY_CALLTYPE 2", "GET CALL_HISTORY_CALLTYPE Unknown"},
      {"GET CALL_HISTORY_DURATION 0", "GET CALL_HISTORY_DURATION 00:01:07"},
      {"GET CALL_HISTORY_ENDCAUSESTRING 1", "GET CALL_HISTORY_ENDCAUSESTRING Busy"},
      {"GET CALL_HISTORY_STARTTIME 2", "GET CALL_HISTORY_STARTTIME 3-2-2026 12:00:00"},
      {"GET CALL_HISTORY_DURATION 3", "GET CALL_HISTORY_DURATION 3 INVALID ID"},
      {"GET CALL_HISTORY_DURATION 1a", "GET CALL_HISTORY_DURATION 1a INVALID ID"},
      {"GET CALL_HISTORY_DURATION", "GET CALL_HISTORY_DURATION  INVALID ID"},
      {"GET CALL_HISTORY_DURATION 99999999999999999999", "GET CALL_HISTORY_DURATION 99999999999999999999 INVALID ID"},
      {"GET CALL_HISTORY_DURATION 0000000000001", "GET CALL_HISTORY_DURATION 00:00:10"},
  };
  // Taken after GET CALL_HISTORY, which fetched the entries that the rows read; without that line
  // first they would have nothing to show.
  const int nFetches = m_host.m_nHistoryFetches;
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    EXPECT_STREQ(c.pszReply, Ask(c.pszLine));
  }
  EXPECT_EQ(nFetches, m_host.m_nHistoryFetches);  // the columns keep the last fetch
}

}  // namespace
