/*
 * Checks what CConnectionView does to the window, the account and the profile when a logon is
 * refused or succeeds, when the connection drops and when a reconnect is planned. Tests build a
 * signaling reply, hand it to the view and compare the lines that CRecordingWindow wrote down.
 * Answers that a user would give in dialogs are set in the window beforehand. The account is
 * shared with the view, so a change on either side is seen by the other.
 */
#include "mainwnd/connection_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwnd/tests/fake_profile.h"
#include "mainwnd/tests/fake_texts.h"
#include "mainwnd/tests/recording_connection_window.h"

namespace {

class ConnectionViewTest : public ::testing::Test {
 protected:
  ConnectionViewTest() { m_account.strUserName = "alice"; }

  // The default of -1 builds a reply without a result element. Any other value is stored and the
  // element marked as present, so code 0 can still be told from no result.
  static CVoipSignalingMessageV2 Reply(int32_t nType, int nResult = -1) {
    CVoipSignalingMessageV2 reply;
    reply.m_ieHeaderV2.nMessageType = nType;
    if (nResult >= 0) {
      reply.m_ieResultV1.nCode = uint32_t(nResult);
      reply.SetPresent(CVoipSignalingMessageV2::eResultV1);
    }
    return reply;
  }

  TAccountState m_account;
  CRecordingWindow m_window;
  CFakeProfile m_profile;
  CFakeTexts m_texts;
  // Declared last because it is given the members above it, which have to exist before it and
  // outlast it. The window is passed twice, for two roles.
  CConnectionView m_view{m_account, m_window, m_window, m_profile, m_texts, "Phonaro"};
};

// The interval rows show how a lockout becomes whole minutes. Unit 3 counts seconds, so 300 gives
// 5; unit 5 counts hours, so 2 gives 120; unit 1 counts microseconds, so 180000000 gives 3. Unit 2
// counts milliseconds and the rest is cut off: 119999 gives 1, not 2. Result 51 without an
// interval falls back to the plain text [368].
TEST_F(ConnectionViewTest, RefusalTextsFollowTheReplysResult) {
  const struct {
    int nResult;            // -1: no ResultV1
    uint32_t nUnit, nValue;  // IntervalV1 when the unit is not 0
    const char* pszText;
    const char* pszCaption;
    uint32_t nIcon;
    bool bForget;
    bool bUpdate;
  } aCases[] = {
      {-1, 0, 0, "[357]", "Phonaro - (-1)", 0, false, false},
      {3, 0, 0, "[368]", "Phonaro - (3)", 0, true, false},
      {9, 0, 0, "[368]", "Phonaro - (9)", 0x40, true, false},
      {51, 3, 300, "one attempt left, locked out for 5 minutes", "Phonaro - (51)", 0x30, true, false},
      {51, 0, 0, "[368]", "Phonaro - (51)", 0x30, true, false},
      {52, 5, 2, "locked out for 120 minutes", "Phonaro - (52)", 0x10, true, false},
      {52, 1, 180000000, "locked out for 3 minutes", "Phonaro - (52)", 0x10, true, false},
      {52, 2, 119999, "locked out for 1 minutes", "Phonaro - (52)", 0x10, true, false},
      {15, 0, 0, "[374]", "Phonaro - (15)", 0x40, false, true},
      {42, 0, 0, "[359]", "Phonaro - (42)", 0, false, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nResult);
    CVoipSignalingMessageV2 reply = Reply(101, c.nResult);
    // Unit 0 means that the reply carries no interval element at all.
    if (c.nUnit) {
      reply.m_ieIntervalV1.nUnit = c.nUnit;
      reply.m_ieIntervalV1.nValue = c.nValue;
      reply.SetPresent(CVoipSignalingMessageV2::eIntervalV1);
    }
    const TLogonRefusal refusal = DescribeLogonRefusal(&reply, "Phonaro", m_texts);
    EXPECT_STREQ(c.pszText, refusal.strText);
    EXPECT_STREQ(c.pszCaption, refusal.strCaption);
    EXPECT_EQ(c.nIcon, refusal.nIcon);
    EXPECT_EQ(c.bForget, refusal.bForgetPassword);
    EXPECT_EQ(c.bUpdate, refusal.bOfferUpdate);
  }
  // Text sent along by the server is added on a line of its own below the general wording for the
  // result.
  CVoipSignalingMessageV2 withText = Reply(101, 42);
  withText.m_ieResultV1.strText = "T";
  EXPECT_STREQ("Sorry, we could not log you on at this time.\r\nAdditional info: T",
               DescribeLogonRefusal(&withText, "Phonaro", m_texts).strText);
  // No reply at all is treated like a reply without a result, with -1 in the caption.
  EXPECT_STREQ("Phonaro - (-1)", DescribeLogonRefusal(nullptr, "Phonaro", m_texts).strCaption);
}

TEST_F(ConnectionViewTest, RefusalShowsItsBoxThenTheLogonDialogUntilNameAndPasswordAreGiven) {
  // The first answer lacks the password and the second the name as well, so each brings a box and
  // another dialog; the third is complete and is saved. Each dialog opens with the name last
  // entered, which is why the third one starts empty.
  m_window.m_logonAnswers = {{true, "alice", ""}, {true, "", ""}, {true, "bob", "pw2"}};
  CVoipSignalingMessageV2 reply = Reply(101, 9);
  m_view.OnLogonRefused(&reply);
  // The whole list is compared, so the order counts too: the window looks offline and the password
  // is dropped before the box opens.
  const std::vector<std::string> expected = {
      "Kill(28)", "Count(LogonFail)", "Kill(4)", "Title(Phonaro - The client is not logged on)",
      "Status(The client is not logged on)",
      "Notice(The client is not logged on\r\nClick this screen to logon)", "Icon(2)", "FreePassword",
      "Box([368]|Phonaro - (9)|64)",
      // The forgotten password is not offered again.
      "LogonDialog(alice|)", "Box([441]||64)", "LogonDialog(alice|)", "Box([439]||64)", "LogonDialog(|)", "Save"};
  EXPECT_EQ(expected, m_window.m_lines);
  EXPECT_STREQ("bob", m_account.strUserName);
  EXPECT_STREQ("pw2", m_window.m_strPassword);
}

TEST_F(ConnectionViewTest, CancelledLogonDialogSavesNothing) {
  // The dialog hands back a name and a password, but the false in front marks it as cancelled, so
  // neither may reach the account.
  m_window.m_logonAnswers = {{false, "x", "y"}};
  m_view.OnLogonRefused(nullptr);
  EXPECT_TRUE(m_window.Has("Box([357]|Phonaro - (-1)|0)"));
  EXPECT_FALSE(m_window.Has("Save"));
  EXPECT_FALSE(m_window.Has("FreePassword"));
  EXPECT_STREQ("alice", m_account.strUserName);
}

TEST_F(ConnectionViewTest, RefusalDuringTheWizardGoesToTheWizardOnly) {
  // While the wizard runs, the same text and caption that a box would show are left in the account
  // for the wizard to pick up.
  m_account.bWizardRunning = true;
  CVoipSignalingMessageV2 reply = Reply(101, 3);
  m_view.OnLogonRefused(&reply);
  EXPECT_EQ(17, m_account.nWizardLogonResult);
  EXPECT_STREQ("[368]", m_account.strWizardLogonError);
  EXPECT_STREQ("Phonaro - (3)", m_account.strWizardLogonErrorCaption);
  EXPECT_EQ(0, m_window.Count("Box("));
  EXPECT_EQ(0, m_window.Count("LogonDialog("));
}

TEST_F(ConnectionViewTest, OutdatedClientOffersTheUpdateAndNoLogonDialog) {
  CVoipSignalingMessageV2 reply = Reply(101, 15);
  // This answer to the update box makes the view ask for the new version. Result 15 says nothing
  // about the password, so it is kept.
  m_window.m_nUpdateAnswer = 23;
  m_view.OnLogonRefused(&reply);
  EXPECT_TRUE(m_window.Has("UpdateBox([374]|[161]\n[163])"));
  EXPECT_TRUE(m_window.Has("VersionRequest"));
  EXPECT_FALSE(m_window.Has("FreePassword"));
  EXPECT_EQ(0, m_window.Count("LogonDialog("));
}

TEST_F(ConnectionViewTest, DisconnectionShowsItsReasonInTheStatusBarAndEmptiesTheUsersData) {
  // Filled in first, so that finding it empty afterwards proves that the disconnection cleared it.
  m_account.ownProfile.m_strUserName = "alice";
  m_view.OnDisconnected(466);
  EXPECT_TRUE(m_window.Has("Status(Connection failure, unable to get a valid server address)"));
  EXPECT_TRUE(m_window.Has("Notice(The client is not logged on\r\nClick this screen to logon)"));
  // Only the presence of these steps is checked, not their order.
  for (const char* psz : {"SkinHidden", "Page(0)", "StopModule", "Broadcast", "Kill(6)", "Kill(4)", "Kill(5)",
                          "Kill(28)", "Kill(40)", "ClearLists", "HidePopups", "Filter(0)", "Tray(2)", "Banner()"})
    EXPECT_TRUE(m_window.Has(psz)) << psz;
  EXPECT_TRUE(m_account.ownProfile.m_strUserName.IsEmpty());
  EXPECT_TRUE(m_account.bChargeInfoPending);
  EXPECT_EQ(eStatusOffline, m_account.nOwnStatus);
}

TEST_F(ConnectionViewTest, ReconnectCountdownOnlyWithTheSwitch) {
  m_view.OnReconnectScheduled(45000);
  EXPECT_TRUE(m_window.m_lines.empty());
  m_window.m_bRdSwitch = true;
  m_view.OnReconnectScheduled(45000);
  // With the dialog already open, the second schedule only updates its countdown. The first call,
  // made without the switch, left no line.
  m_window.m_bRelogonOpen = true;
  m_view.OnReconnectScheduled(150000);
  m_view.OnBeforeLoggingOn();
  EXPECT_EQ((std::vector<std::string>{"RelogonDialog(45000,6)", "Countdown(150000,6)", "EndRelogon"}),
            m_window.m_lines);
}

TEST_F(ConnectionViewTest, LoggedOnElsewhereLooksOfflineAndOffersTheLogonAgain) {
  // Starts as false to show that the view sets it back to true.
  m_account.bFreeTrialSms = false;
  m_view.OnLoggedOnElsewhere();
  EXPECT_TRUE(m_window.Has("Status(The client is not logged on)"));
  EXPECT_TRUE(m_window.Has("SmsFreeTrial(1)"));
  EXPECT_TRUE(m_window.Has(
      "LogonNotice(You have logged in to Phonaro on another computer. Click here to log in again.)"));
  EXPECT_TRUE(m_account.bFreeTrialSms);
}

// Builds a reply that carries the user info element. Numbers can be added to it afterwards, since
// the element is already marked as present.
CVoipSignalingMessageV2 LogonReply(int32_t nType, const char* pszUser) {
  CVoipSignalingMessageV2 reply;
  reply.m_ieHeaderV2.nMessageType = nType;
  reply.m_ieUserInfoV2.strUserName = pszUser;
  reply.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  return reply;
}

// In a registration reply, type 103, a later mobile number wins over the first number. Without one
// the first is kept, and if that is empty nothing is written, even though a later office number
// exists. A logon reply, type 101, writes none.
TEST_F(ConnectionViewTest, RegistrationReplyKeepsTheFirstOrALaterMobileNumberForClickToCall) {
  using M = CVoipSignalingMessageV2;
  const struct {
    int32_t nType;
    uint32_t nType0;
    const char* psz0;
    uint32_t nType2;
    const char* psz2;
    const char* pszCli;  // null: none written
  } aCases[] = {
      {103, M::eHome, "+311", M::eMobile, "+316", "+316"},
      {103, M::eHome, "+311", M::eHome, "", "+311"},
      {103, M::eOffice, "", M::eOffice, "+312", nullptr},
      {101, M::eMobile, "+311", M::eMobile, "+316", nullptr},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.psz0);
    // A fresh profile for each row; a number stored by an earlier one would otherwise be found in
    // the rows that expect none.
    CFakeProfile profile;
    TAccountState account;
    account.strUserName = "alice";
    CConnectionView view{account, m_window, m_window, profile, m_texts, "Phonaro"};
    CVoipSignalingMessageV2 reply = LogonReply(c.nType, "alice");
    // Entry 1 is not filled, so the search for a mobile number has to go on past it to entry 2.
    reply.m_ieUserInfoV2.aNumbers[0] = {c.nType0, c.psz0};
    reply.m_ieUserInfoV2.aNumbers[2] = {c.nType2, c.psz2};
    view.OnLoggedOn(&reply);
    EXPECT_STREQ(c.pszCli ? c.pszCli : "", profile.GetString("Click2Call\\alice", "Cli", ""));
  }
}

// The user name becomes part of profile sections such as "Click2Call\\alice", where a backslash
// would lead into another section. Names with a slash, a backslash or a control character, and
// empty ones, are refused and the local name stays. "Alice" shows that the server's spelling is
// otherwise taken over.
TEST_F(ConnectionViewTest, LogonTakesTheServersUserNameOnlyWhenItCanNameAKey) {
  const struct {
    const char* pszServer;
    const char* pszKept;
  } aCases[] = {{"Alice", "Alice"}, {"..\\..\\Run", "alice"}, {"a/b", "alice"}, {"", "alice"},
                {"x\ty", "alice"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszServer);
    // Set again for each row, because the first one changes it to "Alice".
    m_account.strUserName = "alice";
    CVoipSignalingMessageV2 reply = LogonReply(101, c.pszServer);
    m_view.OnLoggedOn(&reply);
    EXPECT_STREQ(c.pszKept, m_account.strUserName);
  }
}

TEST_F(ConnectionViewTest, LogonSetsUpTheUsersSessionAndShowsTheStoredMissedCalls) {
  // The count left from an earlier session is shown at logon, with the wording for more than one
  // call.
  m_profile.SetInt("CallHistory\\alice", "Missed Calls", 3);
  m_window.m_bOnlineContacts = true;
  CVoipSignalingMessageV2 reply = LogonReply(101, "alice");
  m_view.OnLoggedOn(&reply);
  for (const char* psz : {"SkinShown", "Page(1050)", "Count(LogonOk)", "Status([232])", "Kill(4)", "Tray(3)",
                          "Filter(1)", "LoadLists(alice)", "Timer(6,1000)", "Speed",
                          "MissedCalls(You have 3 missed calls.|[457])", "TellAFriend", "Banner(alice)",
                          "CreditsLink(alice)", "AccountNotice(alice||0)", "Timer(28,43200000)", "OnlineContacts",
                          "Timer(40,600000)", "Timer(42,30000)"})
    EXPECT_TRUE(m_window.Has(psz)) << psz;
  EXPECT_EQ(eContactUser, m_account.ownProfile.m_eKind);
}

// Timer 40, armed at the logon when the operator wants the online
// contacts, asks again at each tick while logged on; the first tick after
// the logon ended stops it. The test gives the ticks the window's timer
// would.
TEST_F(ConnectionViewTest, TheOnlineContactsTimerAsksAgainWhileLoggedOnAndThenStops) {
  m_window.m_bOnlineContacts = true;
  m_window.m_bLoggedOn = true;
  CVoipSignalingMessageV2 reply = LogonReply(101, "alice");
  m_view.OnLoggedOn(&reply);
  ASSERT_TRUE(m_window.Has("Timer(40,600000)"));
  // The logon itself asks once. Three ticks bring the count to 4, and the tick after the logoff
  // only kills the timer.
  EXPECT_EQ(1u, m_window.Count("OnlineContacts"));
  for (int i = 0; i < 3; ++i) m_view.OnOnlineContactsTimer();
  EXPECT_EQ(4u, m_window.Count("OnlineContacts"));
  EXPECT_FALSE(m_window.Has("Kill(40)"));
  m_window.m_bLoggedOn = false;
  m_view.OnOnlineContactsTimer();
  EXPECT_EQ(4u, m_window.Count("OnlineContacts"));
  EXPECT_TRUE(m_window.Has("Kill(40)"));
}

TEST_F(ConnectionViewTest, MissedCallNoticeWaitsForTheMessagePopup) {
  // A single call has a text of its own, [768], instead of the one with a number in it.
  m_view.ShowMissedCalls(1);
  EXPECT_TRUE(m_window.Has("MissedCalls([768]|[457])"));
  m_window.m_lines.clear();
  m_window.m_bMessagePopup = true;
  m_view.ShowMissedCalls(2);
  EXPECT_TRUE(m_window.m_lines.empty());
  EXPECT_TRUE(m_account.bMissedCallsPending);
}

TEST_F(ConnectionViewTest, ProfileDialogOpensFromTheFourthLogonWithoutADisplayName) {
  // The two values on either side of the limit: 3 logons leave the dialog closed and 4 open it.
  for (int nLogons : {3, 4}) {
    SCOPED_TRACE(nLogons);
    m_window.m_lines.clear();
    m_profile.SetInt("Stats", "LogonOk", nLogons);
    CVoipSignalingMessageV2 reply = LogonReply(101, "alice");
    m_view.OnLoggedOn(&reply);
    EXPECT_EQ(nLogons > 3, m_window.Has("ProfileDialog"));
  }
}

TEST_F(ConnectionViewTest, MissingContactsModuleIsReportedOnceAndSwitchedOff) {
  m_window.m_bModuleWanted = true;
  // The module is wanted but fails to start, so the view shows the system's error and switches the
  // module off.
  m_window.m_bModuleStarts = false;
  CVoipSignalingMessageV2 reply = LogonReply(101, "alice");
  m_view.OnLoggedOn(&reply);
  EXPECT_TRUE(m_window.Has("Box(Error: MODULE_NOT_FOUND (126)|Outlook contacts error|16)"));
  EXPECT_TRUE(m_window.Has("ModuleOff"));
}

TEST_F(ConnectionViewTest, TitleShowsTheCallerIdThatCallsShow) {
  m_account.ownProfile.m_strUserName = "alice";
  m_account.ownProfile.m_strIncomingNumber = "31201234567";
  // An empty caller id, or one that is not the user's own, gives the user's incoming number with a
  // plus in front. A restricted one leaves the number out of the title.
  const struct {
    const char* pszCallerId;
    const char* pszTitle;
  } aCases[] = {{"", "Phonaro - alice (+31201234567)"},
                {"presentation restricted", "Phonaro - alice"},
                {"+31201234567", "Phonaro - alice (+31201234567)"},
                {"+4412345", "Phonaro - alice (+31201234567)"}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCallerId);
    m_window.m_strCallerId = c.pszCallerId;
    m_view.UpdateWindowTitle();
    EXPECT_STREQ(c.pszTitle, m_window.m_strTitle);
  }
  // An unchanged title is not set again.
  m_window.m_lines.clear();
  // The last row left the same title in place, so the view finds nothing to change and the window
  // gets no line.
  m_view.UpdateWindowTitle();
  EXPECT_TRUE(m_window.m_lines.empty());

  // The options' refresh builds it again only while logged on.
  m_window.m_strCallerId = "presentation restricted";
  // The caller id has changed, but offline the old title has to stay; the same call after the
  // logon drops the number.
  m_view.RefreshWindowTitle();
  EXPECT_STREQ("Phonaro - alice (+31201234567)", m_window.m_strTitle) << "offline";
  m_window.m_bLoggedOn = true;
  m_view.RefreshWindowTitle();
  EXPECT_STREQ("Phonaro - alice", m_window.m_strTitle);
}

}  // namespace
