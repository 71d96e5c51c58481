/*
 * Checks how ParseCommand splits a line into a command code, an argument, a property code and a
 * second argument, then MatchKeyword on its own and the tables that turn codes into words.
 * Keywords match as prefixes without regard to case, and a longer keyword wins over a shorter one
 * it begins with, as AUDIO_IN_SP does over AUDIO_IN.
 */
#include <gtest/gtest.h>

#include "desktopapi/command_parser.h"

namespace {

TEST(ApiParser, LinesGiveCodesAndArguments) {
  // An nB of 52 means that no property was recognised, and strC is filled only for DTMF with a
  // call id. Text glued to a keyword does not spoil the match: PINGPONG is PING. With two blanks
  // after GET USER the name is empty, so " FULLNAME" is kept as the argument and not read as a
  // property. The café row loses one of its two layers of UTF-8. HOOK OFF gives 74 with or without
  // BTN_PRESSED before it.
  const struct {
    const char* pszLine;
    int32_t nCode;
    const char* pszA;
    int32_t nB;
    const char* pszC;
  } aCases[] = {
      {"ping", 0, "", 52, ""},
      {"Ping", 0, "", 52, ""},
      {"PINGPONG", 0, "", 52, ""},
      {"VERSION", 1, "", 52, ""},
      {"NAME My Dialer", 2, "My Dialer", 52, ""},
      {"PROTOCOL 5", 3, "5", 52, ""},
      {"PROTOCOL 99999", 71, "", 52, ""},
      {"SEARCH FRIENDS", 5, "", 52, ""},
      {"search friends online", 7, "", 52, ""},
      {"SEARCH FRIENDS PSTN", 9, "", 52, ""},
      {"SEARCH FRIENDSX", 5, "", 52, ""},
      {"SEARCH MISSEDCHATMESSAGES", 22, "", 52, ""},
      {"SEARCH CHATMESSAGES bob", 21, "bob", 52, ""},
      {"SEARCH NOTHING", 48, "NOTHING", 52, ""},
      {"GET AUDIO_IN_SP", 33, "", 52, ""},
      {"GET AUDIO_IN", 35, "", 52, ""},
      {"GET CHATMESSAGE 5 BODY", 31, "5", 33, ""},
      {"GET USER alice", 27, "alice", 52, ""},
      {"GET USER alice FULLNAME", 27, "alice", 1, ""},
      {"GET USER bob CONF_PARTICIPANTSCOUNT", 27, "bob", 32, ""},
      {"GET USER bob CONF_PARTICIPANT", 27, "bob", 31, ""},
      {"GET USER  FULLNAME", 27, " FULLNAME", 52, ""},
      {"GET CALL 12 STATUS", 28, "12", 25, ""},
      {"GET CALL_HISTORY_DURATION 2", 87, "2", 52, ""},
      {"GET CALL_HISTORY", 81, "", 52, ""},
      {"GET USERSTATUS", 24, "", 52, ""},
      {"GET USER caf\xC3\x83\xC2\xA9 HANDLE", 27, "caf\xC3\xA9", 0, ""},
      {"GET XYZ", 49, "XYZ", 52, ""},
      {"SET CALL 7 STATUS ONHOLD", 44, "7", 47, ""},
      {"SET CALL 7 JOIN_CONFERENCE", 44, "7", 51, ""},
      {"SET CALL 7 STATUS WHATEVER", 44, "7", 52, ""},
      {"SET CALL 12 DTMF 5#", 78, "5#", 52, "12"},
      {"SET CALL DTMF 5", 78, "5", 52, ""},
      {"SET CALL 3 dtmf 1", 78, "1", 52, "3"},
      {"SET CALL DTMF", 78, "", 52, ""},
      {"SET AUDIO_IN Headset Mic   ", 43, "Headset Mic", 52, ""},
      {"SET AUDIO_OUT_SP Speakers", 40, "Speakers", 52, ""},
      {"SET DIRECTCALL_TO 123", 97, "123", 52, ""},
      {"SET DIRECTCALL 4 STATUS", 96, "4 STATUS", 52, ""},
      {"SET NOTHING", 50, "NOTHING", 52, ""},
      {"SEND SMS_MESSAGE +4412345", 93, "+4412345", 52, ""},
      {"DIRECTCALL 0049301234", 94, "0049301234", 52, ""},
      {"CALL echo123", 46, "echo123", 52, ""},
      {"CALL", 46, "", 52, ""},
      {"OPEN SMS", 58, "", 52, ""},
      {"OPEN GARDEN", 51, "GARDEN", 52, ""},
      {"HOOK OFF", 74, "", 52, ""},
      {"HOOK ON", 75, "", 52, ""},
      {"BTN_PRESSED 5", 61, "5", 52, ""},
      {"BTN_PRESSED 56", 61, "56", 52, ""},
      {"BTN_PRESSED HOOK OFF", 74, "", 52, ""},
      {"BTN_PRESSED DELETE ALL", 73, "", 52, ""},
      {"BTN_RELEASED DELETE", 72, "", 52, ""},
      {"BTN_RELEASED NO", 77, "", 52, ""},
      {"FOCUS", 52, "", 52, ""},
      {"HELLO", 47, "", 52, ""},
      {"", 47, "", 52, ""},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    // A new command for each row, so no field can carry over from the line before.
    const TApiCommand command = ParseCommand(c.pszLine);
    EXPECT_EQ(c.nCode, command.nCode);
    EXPECT_STREQ(c.pszA, command.strA);
    EXPECT_EQ(c.nB, command.nB);
    EXPECT_STREQ(c.pszC, command.strC);
  }
}

TEST(ApiParser, KeywordCutsStayWithinTheText) {
  // The keyword fills the whole text here, so there is no following character to cut.
  CString strText = "PING";
  EXPECT_TRUE(MatchKeyword(strText, "ping"));
  EXPECT_STREQ("", strText);
  // A text shorter than the keyword is no match and stays as it was.
  strText = "PIN";
  EXPECT_FALSE(MatchKeyword(strText, "PING"));
  EXPECT_STREQ("PIN", strText);
  // The cut takes one character beyond the keyword whatever it is, so the "x" goes where a blank
  // would normally stand.
  strText = "getx";
  EXPECT_TRUE(MatchKeyword(strText, "GET"));
  EXPECT_STREQ("", strText);
}

TEST(ApiParser, NamesOfCodes) {
  EXPECT_STREQ("PING", CommandName(0));
  EXPECT_STREQ("SET DIRECTCALL_FROM", CommandName(98));
  // 48 is what an unknown SEARCH word parses to, and it has no name of its own. 99, one past the
  // last SET code tested, and -1 must also give UNKNOWN and not read outside the table.
  EXPECT_STREQ("UNKNOWN", CommandName(48));
  EXPECT_STREQ("UNKNOWN", CommandName(99));
  EXPECT_STREQ("UNKNOWN", CommandName(-1));
  EXPECT_STREQ("LEAVEREASON", PropertyName(46));
  EXPECT_STREQ("JOIN_CONFERENCE", PropertyName(51));
  // 52 is the value that stands for no property in the parser table above.
  EXPECT_STREQ("UNKNOWN", PropertyName(52));
  EXPECT_STREQ("USERS NO USERS", EmptyResultText(4));
  EXPECT_STREQ("CHATMESSAGES NO MISSED CHATMESSAGES", EmptyResultText(22));
  EXPECT_STREQ("UNKNOWN", EmptyResultText(23));
  EXPECT_STREQ("MobileGeoCall", CallTypeName(29));
  EXPECT_STREQ("Unknown", CallTypeName(0));
  // Written as one word here, unlike the spaced "SHOULD BE APPROVED" of the contact status lines.
  EXPECT_STREQ("SHOULDBEAPPROVED", StatusWord(101));
  // A status without a word falls back to OFFLINE, not to UNKNOWN.
  EXPECT_STREQ("OFFLINE", StatusWord(9));
}

}  // namespace
