/*
 * Checks the exact wording and order of the lines for each kind of event. Codes are passed as
 * plain numbers, so a changed enum value shows up as a failure. Joined folds each result into one
 * string for a single comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktopapi/notification_lines.h"

namespace {

// The bar after each line makes count and order visible: no lines give "", while one empty line
// would give "|".
std::string Joined(const TApiLines& lines) {
  std::string str;
  for (const CString& line : lines) str += line.Std() + "|";
  return str;
}

TEST(ApiNotificationLines, ContactStatus) {
  // The name "a b" must come out encoded in every line. Status 7 has no case of its own and reads
  // OFFLINE, kind 3 gives CONTACTTYPE UNKNOWN, and in the last row removal overrides the online
  // status 3.
  const struct {
    int32_t nKind;
    int32_t nStatus;
    bool bRemoved;
    const char* pszLines;
  } aCases[] = {
      {1, 2, false, "USER a&b ONLINESTATUS OFFLINE|USER a&b CONTACTTYPE P2P|"},
      {1, 100, false,
       "USER a&b ONLINESTATUS WAITING FOR APPROVAL|USER a&b BUDDYSTATUS 2|USER a&b CONTACTTYPE P2P|"},
      {1, 101, false, "USER a&b ONLINESTATUS SHOULD BE APPROVED|USER a&b BUDDYSTATUS 2|USER a&b CONTACTTYPE P2P|"},
      {1, 0, false, "USER a&b ONLINESTATUS UNKNOWN|USER a&b BUDDYSTATUS 0|USER a&b CONTACTTYPE P2P|"},
      {2, 1, false, "USER a&b ONLINESTATUS VOIPOUT|USER a&b CONTACTTYPE PSTN|"},
      {1, 8, false, "USER a&b ONLINESTATUS ONLINE|USER a&b CONTACTTYPE P2P|"},
      {3, 5, false, "USER a&b ONLINESTATUS NOT AVAILABLE|USER a&b CONTACTTYPE UNKNOWN|"},
      {1, 7, false, "USER a&b ONLINESTATUS OFFLINE|USER a&b CONTACTTYPE P2P|"},
      {1, 3, true, "USER a&b ONLINESTATUS OFFLINE|USER a&b BUDDYSTATUS 1|USER a&b CONTACTTYPE P2P|"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLines);
    EXPECT_EQ(c.pszLines, Joined(ContactStatusLines("a b", c.nKind, c.nStatus, c.bRemoved)));
  }
}

TEST(ApiNotificationLines, CallsAndTheRest) {
  // One trace string serves all three calls, so the unknown event 11 has to clear the text that
  // event 15 left.
  CString strTrace;
  EXPECT_EQ("CALL 4 STATUS RINGING|", Joined(CallInfoLines(4, 12, strTrace)));
  EXPECT_STREQ("::NotifyCallInfo - RECEIVED msgStartRingback FROM APPLICATION", strTrace);
  EXPECT_EQ("CALL 4 STATUS LOCALHOLD|", Joined(CallInfoLines(4, 15, strTrace)));
  EXPECT_EQ("", Joined(CallInfoLines(4, 11, strTrace)));
  EXPECT_STREQ("", strTrace);

  // The handle is encoded, E9 to C3 A9 and the space to "&", while the display name in the next
  // check keeps its space.
  EXPECT_EQ("CALL 2 PARTNER_HANDLE j\xC3\xA9&r|", Joined(CallPropertyLines(2, 4, "j\xE9 r")));
  EXPECT_EQ("CALL 2 PARTNER_DISPNAME J R|", Joined(CallPropertyLines(2, 5, "J R")));
  EXPECT_EQ("CALLS NO ACTIVECALLS|", Joined(CallPropertyLines(0, 8, "")));
  EXPECT_EQ("CALLS 1, 3|", Joined(CallPropertyLines(0, 8, "1, 3")));
  EXPECT_EQ("CALL 2 STATUS REMOTEHOLD|", Joined(CallPropertyLines(2, 10, "ignored")));
  // Item 7 lies between known items but has no line.
  EXPECT_EQ("", Joined(CallPropertyLines(2, 7, "x")));

  EXPECT_EQ("USERSTATUS NA|", Joined(UserStatusLines(5)));
  // Status 7 is the last with a word, so 8 is the first past the end.
  EXPECT_EQ("", Joined(UserStatusLines(8)));
  EXPECT_EQ("GROUP 3 OPENED|", Joined(GroupLines("3 OPENED")));
  EXPECT_EQ("SMS RESPONSE DELIVERED|", Joined(SmsResponseLines("DELIVERED")));

  // The SP names need speaker phone and protocol 6 together; the next two checks take away one
  // condition each.
  EXPECT_EQ("AUDIO_IN_SP M|AUDIO_OUT_SP S|", Joined(AudioDeviceLines("M", "S", true, 6)));
  EXPECT_EQ("AUDIO_IN M|AUDIO_OUT S|", Joined(AudioDeviceLines("M", "S", true, 5)));
  EXPECT_EQ("AUDIO_IN M|AUDIO_OUT S|", Joined(AudioDeviceLines("M", "S", false, 6)));
}

}  // namespace
