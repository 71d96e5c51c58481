/*
 * Turns the numeric codes of the desktop API into the texts that go out in replies and traces:
 * commands, properties, empty search results, call types and status words. Tables are indexed by
 * position, so an entry's place is its meaning and entries may not be reordered. NameAt does the
 * bounds check for the public lookups, and where codes do not start at 0 the calling function
 * subtracts the first one. A code without an entry yields a fallback word rather than a failure.
 */
#include "desktopapi/api_codes.h"

#include <iterator>

namespace {

// Indexed by command code. Codes 48 to 51 hold nullptr because they have no name, yet they must
// keep their slots: dropping them would move FOCUS from 52 to 48 and shift every later name.
const char* const kCommandNames[] = {
    "PING", "VERSION", "NAME", "PROTOCOL", "SEARCH USERS", "SEARCH FRIENDS", "SEARCH FRIENDS ALL",
    "SEARCH FRIENDS ONLINE", "SEARCH FRIENDS OFFLINE", "SEARCH FRIENDS PSTN", "SEARCH FRIENDS DEFAULT",
    "SEARCH CALLS", "SEARCH MISSEDCALLS", "SEARCH ACTIVECALLS", "SEARCH MESSAGES", "SEARCH MISSEDMESSAGES",
    "SEARCH CHATS", "SEARCH ACTIVECHATS", "SEARCH MISSEDCHATS", "SEARCH RECENTCHATS", "SEARCH BOOKMARKEDCHATS",
    "SEARCH CHATMESSAGES", "SEARCH MISSEDCHATMESSAGES", "GET CONNSTATUS", "GET USERSTATUS",
    "GET USERSTATUS_DEFAULT", "GET CURRENTUSERHANDLE", "GET USER", "GET CALL", "GET MESSAGE", "GET CHAT",
    "GET CHATMESSAGE", "GET AUDIO_OUT_SP", "GET AUDIO_IN_SP", "GET AUDIO_OUT", "GET AUDIO_IN", "GET MUTE",
    "GET PRIVILEDGE", "GET PROFILE", "GET DIALTEXT", "SET AUDIO_OUT_SP", "SET AUDIO_IN_SP", "SET AUDIO_OUT",
    "SET AUDIO_IN", "SET CALL", "SET DIALTEXT", "CALL", "WHAT", nullptr, nullptr, nullptr, nullptr, "FOCUS",
    "MINIMIZE", "OPEN START", "OPEN CONTACTS", "OPEN DIALPAD", "OPEN DIRECTCALL", "OPEN SMS",
    "OPEN CALLHISTORY", "OPEN ACTIVE", "BTN_PRESSED", "BTN_PRESSED UP", "BTN_PRESSED DOWN", "BTN_PRESSED LEFT",
    "BTN_PRESSED RIGHT", "BTN_RELEASED", "BTN_RELEASED UP", "BTN_RELEASED DOWN", "BTN_RELEASED LEFT",
    "BTN_RELEASED RIGHT", "PROTOCOL 99999", "DELETE", "DELETE ALL", "BTN_PRESSED YES", "BTN_PRESSED NO",
    "BTN_RELEASED YES", "BTN_RELEASED NO", "SET CALL DTMF", "GET ACTIVETAB", "SET USERSTATUS",
    "GET CALL_HISTORY", "GET SMS_HISTORY", "GET CLICK2CALL_HISTORY", "GET QUEUEDMESSAGES_HISTORY",
    "GET CALL_HISTORY_OTHERPARTY", "GET CALL_HISTORY_CALLTYPE", "GET CALL_HISTORY_DURATION",
    "GET CALL_HISTORY_ENDCAUSESTRING", "GET CALL_HISTORY_STARTTIME", "SET SMS_MESSAGE", "GET SMS_ORIGINATOR",
    "SET SMS_ORIGINATOR", "SEND SMS_MESSAGE", "DIRECTCALL", "GET DIRECTCALL", "SET DIRECTCALL",
    "SET DIRECTCALL_TO", "SET DIRECTCALL_FROM"};
// Catches an added or lost entry at build time, but not two swapped ones; the order has to be
// checked by hand.
static_assert(std::size(kCommandNames) == 99, "one name per command code 0 to 98");

const char* const kPropertyNames[] = {
    "HANDLE", "FULLNAME", "BIRTHDAY", "SEX", "LANGUAGE", "COUNTRY", "PROVINCE", "CITY", "PHONE_HOME",
    "PHONE_OFFICE", "PHONE_MOBILE", "HOMEPAGE", "ABOUT", "HASCALLEQUIPMENT", "BUDDYSTATUS", "ISAUTHORIZED",
    "ISBLOCKED", "DISPLAYNAME", "ONLINESTATUS", "LASTONLINETIMESTAMP", "TIMESTAMP", "PARTNER_HANDLE",
    "PARTNER_DISPNAME", "CONF_ID", "TYPE", "STATUS", "FAILUREREASON", "SUBJECT", "PSTN_NUMBER", "DURATION",
    "PSTN_STATUS", "CONF_PARTICIPANT", "CONF_PARTICIPANTSCOUNT", "BODY", "NAME", "ADDER", "POSTER", "MEMBERS",
    "TOPIC", "CHATMESSAGES", "ACTIVEMEMBERS", "FRIENDLYNAME", "CHATNAME", "FROM_HANDLE", "FROM_DISPNAME",
    "USERS", "LEAVEREASON", "STATUS ONHOLD", "STATUS INPROGRESS", "STATUS FINISHED", "SEEN",
    "JOIN_CONFERENCE"};
static_assert(std::size(kPropertyNames) == 52, "one name per property code 0 to 51");

// Starts at code 4, so entry 0 answers code 4 and entry 18 answers code 22.
const char* const kEmptyResults[] = {
    "USERS NO USERS", "USERS NO FRIENDS", "USERS NO FRIENDS ALL", "USERS NO FRIENDS ONLINE",
    "USERS NO FRIENDS OFFLINE", "USERS NO FRIENDS PSTN", "USERS NO FRIENDS DEFAULT", "CALLS NO CALLS",
    "CALLS NO MISSED CALLS", "CALLS NO ACTIVECALLS", "MESSAGES NO MESSAGES", "MESSAGES NO MISSED MESSAGES",
    "CHATS NO CHATS", "CHATS NO ACTIVE CHATS", "CHATS NO MISSED CHATS", "CHATS NO RECENT CHATS",
    "CHATS NO BOOKMARKED CHATS", "CHATMESSAGES NO CHATMESSAGES", "CHATMESSAGES NO MISSED CHATMESSAGES"};
static_assert(std::size(kEmptyResults) == 19, "one text per search code 4 to 22");

// Call types count from 1: type 1 is PSTNIn and type 10 is SMS, at index 9.
const char* const kCallTypeNames[] = {
    "PSTNIn", "PSTNOut", "P2PIn", "P2POut", "PSTNOutForwarded", "PSTNInForwarded", "SipP2POut",
    "ClickToCallASide", "ClickToCallBSide", "SMS", "Click2Call", "SipP2PIn", "CarrierOut", "SMSCost",
    "PSTNInSip", "PSTNOutSip", "PSTNInForwardedSip", "PSTNOutForwardedSip", "WebCallASide", "WebCallBSide",
    "PhoneNumberVerificationCall", "WebSMSCost", "UrlSMSCost", "SMSCallBackASide", "SMSCallBackBSide",
    "MobileSmsCost", "MobileCallASide", "MobileCallBSide", "MobileGeoCall"};
static_assert(std::size(kCallTypeNames) == 29, "one name per call type 1 to 29");

template <size_t N>
CString NameAt(const char* const (&aNames)[N], int32_t nIndex, const char* pszOther) {
  // The range test has to come before the null test, which reads the slot.
  if (nIndex < 0 || size_t(nIndex) >= N || aNames[nIndex] == nullptr) return pszOther;
  return aNames[nIndex];
}

}  // namespace

CString CommandName(int32_t nCode) { return NameAt(kCommandNames, nCode, "UNKNOWN"); }

CString PropertyName(int32_t nCode) { return NameAt(kPropertyNames, nCode, "UNKNOWN"); }

// Code 11 becomes index 7, "CALLS NO CALLS"; codes below 4 turn negative and give the fallback.
CString EmptyResultText(int32_t nCode) { return NameAt(kEmptyResults, nCode - 4, "UNKNOWN"); }

CString CallTypeName(int32_t nType) { return NameAt(kCallTypeNames, nType - 1, "Unknown"); }

// Words for the status codes 0 to 8, plus two approval states that lie far outside the table.
CString StatusWord(int32_t nStatus) {
  static const char* const kWords[] = {"UNKNOWN", "UNSPECIFIED", "OFFLINE", "ONLINE", "AWAY",
                                       "NA",      "BUSY",        "APPEAROFFLINE", "ONLINESIP"};
  // 100 and 101 are tested first, since NameAt would report them as OFFLINE.
  if (nStatus == 100) return "WAITINGFORAPPROVAL";
  if (nStatus == 101) return "SHOULDBEAPPROVED";
  // Unlike the other lookups, an unlisted status such as 9 or -1 reads as OFFLINE, not as an
  // unknown word.
  return NameAt(kWords, nStatus, "OFFLINE");
}
