/*
 * Cuts a command line down from the front, one keyword at a time. ParseCommand matches the first
 * word and hands the rest to ParseSearch, ParseGet, ParseSet or ParseButton, which look up the
 * next word in a keyword table through MatchList. A match consumes its keyword and a miss leaves
 * the text whole, so what remains usually becomes strA. ParseProperty and ParseCallValue split an
 * id from the word after it and supply nB.
 */
#include "desktopapi/command_parser.h"

#include <cstring>

namespace {

struct TKeyword {
  const char* pszWord;
  int32_t nCode;
};

// Tries the keywords in order (longer ones that begin with a shorter one
// come first) and returns the code of the first that matches, or nNone.
template <size_t N>
int32_t MatchList(CString& strRest, const TKeyword (&aList)[N], int32_t nNone) {
  // The first hit wins and shortens strRest; after a miss the caller still has the unread text.
  for (const TKeyword& keyword : aList)
    if (MatchKeyword(strRest, keyword.pszWord)) return keyword.nCode;
  return nNone;
}

const TKeyword kSearchList[] = {
    {"USERS", eApiSearchUsers},
    {"FRIENDS", eApiSearchFriends},
    {"CALLS", eApiSearchCalls},
    {"MISSEDCALLS", eApiSearchMissedCalls},
    {"ACTIVECALLS", eApiSearchActiveCalls},
    {"MESSAGES", eApiSearchMessages},
    {"MISSEDMESSAGES", eApiSearchMissedMessages},
    {"CHATS", eApiSearchChats},
    {"ACTIVECHATS", eApiSearchActiveChats},
    {"MISSEDCHATS", eApiSearchMissedChats},
    {"RECENTCHATS", eApiSearchRecentChats},
    {"BOOKMARKEDCHATS", eApiSearchBookmarkedChats},
    {"CHATMESSAGES", eApiSearchChatMessages},
    {"MISSEDCHATMESSAGES", eApiSearchMissedChatMessages},
};

const TKeyword kFriendsList[] = {
    {"ALL", eApiSearchFriendsAll},
    {"ONLINE", eApiSearchFriendsOnline},
    {"OFFLINE", eApiSearchFriendsOffline},
    {"PSTN", eApiSearchFriendsPstn},
};

// Order matters: with CALL ahead of CALL_HISTORY, the line GET CALL_HISTORY would match CALL, lose
// the underscore as well and leave HISTORY as a call id. USERSTATUS before USER, AUDIO_IN_SP
// before AUDIO_IN and CHATMESSAGE before CHAT follow the same rule.
const TKeyword kGetList[] = {
    {"USERSTATUS", eApiGetUserStatus},
    {"CONNSTATUS", eApiGetConnStatus},
    {"CALL_HISTORY_OTHERPARTY", eApiGetCallHistoryOtherParty},
    {"CALL_HISTORY_CALLTYPE", eApiGetCallHistoryCallType},
    {"CALL_HISTORY_DURATION", eApiGetCallHistoryDuration},
    {"CALL_HISTORY_ENDCAUSESTRING", eApiGetCallHistoryEndCause},
    {"CALL_HISTORY_STARTTIME", eApiGetCallHistoryStartTime},
    {"CALL_HISTORY", eApiGetCallHistory},
    {"SMS_HISTORY", eApiGetSmsHistory},
    {"CLICK2CALL_HISTORY", eApiGetClick2CallHistory},
    {"QUEUEDMESSAGES_HISTORY", eApiGetQueuedMessagesHistory},
    {"CURRENTUSERHANDLE", eApiGetCurrentUserHandle},
    {"MUTE", eApiGetMute},
    {"AUDIO_IN_SP", eApiGetAudioInSp},
    {"AUDIO_OUT_SP", eApiGetAudioOutSp},
    {"AUDIO_IN", eApiGetAudioIn},
    {"AUDIO_OUT", eApiGetAudioOut},
    {"USER", eApiGetUser},
    {"CALL", eApiGetCall},
    {"MESSAGE", eApiGetMessage},
    {"CHATMESSAGE", eApiGetChatMessage},
    {"CHAT", eApiGetChat},
    {"PRIVILEDGE", eApiGetPriviledge},
    {"PROFILE", eApiGetProfile},
    {"DIALTEXT", eApiGetDialText},
    {"ACTIVETAB", eApiGetActiveTab},
    {"DIRECTCALL", eApiGetDirectCall},
    {"SMS_ORIGINATOR", eApiGetSmsOriginator},
};

// The _SP devices must stay ahead of AUDIO_IN and AUDIO_OUT, and DIRECTCALL_TO and DIRECTCALL_FROM
// ahead of DIRECTCALL, or the shorter word would match first.
const TKeyword kSetList[] = {
    {"AUDIO_IN_SP", eApiSetAudioInSp},
    {"AUDIO_OUT_SP", eApiSetAudioOutSp},
    {"AUDIO_IN", eApiSetAudioIn},
    {"AUDIO_OUT", eApiSetAudioOut},
    {"USERSTATUS", eApiSetUserStatus},
    {"CALL", eApiSetCall},
    {"DIALTEXT", eApiSetDialText},
    {"SMS_MESSAGE", eApiSetSmsMessage},
    {"SMS_ORIGINATOR", eApiSetSmsOriginator},
    {"DIRECTCALL_TO", eApiSetDirectCallTo},
    {"DIRECTCALL_FROM", eApiSetDirectCallFrom},
    {"DIRECTCALL", eApiSetDirectCall},
};

const TKeyword kOpenList[] = {
    {"START", eApiOpenStart},     {"CONTACTS", eApiOpenContacts},       {"DIALPAD", eApiOpenDialpad},
    {"DIRECTCALL", eApiOpenDirectCall}, {"SMS", eApiOpenSms},           {"CALLHISTORY", eApiOpenCallHistory},
    {"ACTIVE", eApiOpenActive},
};

// HOOK OFF and HOOK ON are second spellings of YES and NO here, with the same codes as the bare
// HOOK commands in ParseCommand.
const TKeyword kPressedList[] = {
    {"UP", eApiBtnPressedUp},         {"DOWN", eApiBtnPressedDown},    {"LEFT", eApiBtnPressedLeft},
    {"RIGHT", eApiBtnPressedRight},   {"YES", eApiBtnPressedYes},      {"HOOK OFF", eApiBtnPressedYes},
    {"NO", eApiBtnPressedNo},         {"HOOK ON", eApiBtnPressedNo},   {"DELETE", eApiDelete},
};

// DELETE has the same code as in the pressed list, so the code does not tell a press from a
// release.
const TKeyword kReleasedList[] = {
    {"UP", eApiBtnReleasedUp},     {"DOWN", eApiBtnReleasedDown}, {"LEFT", eApiBtnReleasedLeft},
    {"RIGHT", eApiBtnReleasedRight}, {"YES", eApiBtnReleasedYes}, {"NO", eApiBtnReleasedNo},
    {"DELETE", eApiDelete},
};

// The property keywords in code order, but CONF_PARTICIPANTSCOUNT before
// CONF_PARTICIPANT, which begins it.
const TKeyword kPropertyList[] = {
    {"HANDLE", 0},           {"FULLNAME", 1},         {"BIRTHDAY", 2},
    {"SEX", 3},              {"LANGUAGE", 4},         {"COUNTRY", 5},
    {"PROVINCE", 6},         {"CITY", 7},             {"PHONE_HOME", 8},
    {"PHONE_OFFICE", 9},     {"PHONE_MOBILE", 10},    {"HOMEPAGE", 11},
    {"ABOUT", 12},           {"HASCALLEQUIPMENT", 13}, {"BUDDYSTATUS", 14},
    {"ISAUTHORIZED", 15},    {"ISBLOCKED", 16},       {"DISPLAYNAME", 17},
    {"ONLINESTATUS", 18},    {"LASTONLINETIMESTAMP", 19}, {"TIMESTAMP", 20},
    {"PARTNER_HANDLE", 21},  {"PARTNER_DISPNAME", 22}, {"CONF_ID", 23},
    {"TYPE", 24},            {"STATUS", 25},          {"FAILUREREASON", 26},
    {"SUBJECT", 27},         {"PSTN_NUMBER", 28},     {"DURATION", 29},
    {"PSTN_STATUS", 30},     {"CONF_PARTICIPANTSCOUNT", 32}, {"CONF_PARTICIPANT", 31},
    {"BODY", 33},            {"NAME", 34},            {"ADDER", 35},
    {"POSTER", 36},          {"MEMBERS", 37},         {"TOPIC", 38},
    {"CHATMESSAGES", 39},    {"ACTIVEMEMBERS", 40},   {"FRIENDLYNAME", 41},
    {"CHATNAME", 42},        {"FROM_HANDLE", 43},     {"FROM_DISPNAME", 44},
    {"USERS", 45},           {"LEAVEREASON", 46},
};

// A value may contain a space, because SplitIdAndWord cuts only at the first one: "12 STATUS
// ONHOLD" gives id 12 and eApiValueOnHold.
const TKeyword kCallValueList[] = {
    {"STATUS ONHOLD", eApiValueOnHold},     {"STATUS INPROGRESS", eApiValueInProgress},
    {"STATUS FINISHED", eApiValueFinished}, {"SEEN", eApiValueSeen},
    {"JOIN_CONFERENCE", eApiValueJoinConference},
};

// "<id> <word>": the id goes out, the word is looked up in the list.
template <size_t N>
int32_t SplitIdAndWord(const CString& strText, CString& strId, const TKeyword (&aList)[N]) {
  const int nSpace = strText.Find(' ');
  // Without a space, or with one at the very start, there is no id to cut. strId then keeps what
  // it held, which is why callers put the whole text in strA beforehand.
  if (nSpace <= 0) return eApiPropNone;
  strId = strText.Left(nSpace);
  CString strRest = strText.Mid(nSpace + 1);
  // An unknown word also gives eApiPropNone, but strId is already cut by then: "GET USER echo XYZ"
  // ends with strA "echo".
  return MatchList(strRest, aList, eApiPropNone);
}

void ParseSearch(CString& strRest, TApiCommand& command) {
  command.nCode = MatchList(strRest, kSearchList, eApiSearchError);
  // The second word is optional: if it is not in the list, the code stays eApiSearchFriends and
  // the text goes to strA.
  if (command.nCode == eApiSearchFriends) command.nCode = MatchList(strRest, kFriendsList, eApiSearchFriends);
  command.strA = strRest;
}

void ParseGet(CString& strRest, TApiCommand& command) {
  // Undoes a double UTF-8 encoding before anything is cut out: C3 A9 encoded once more arrives as
  // C3 83 C2 A9 and becomes C3 A9 again.
  strRest.Replace("\xC3\x83\xC2", "\xC3");
  command.nCode = MatchList(strRest, kGetList, eApiGetError);
  switch (command.nCode) {
    // These take no argument, so strA stays empty and text after the keyword is dropped.
    case eApiGetUserStatus:
    case eApiGetCurrentUserHandle:
    case eApiGetMute:
      return;
    case eApiGetUser:
    case eApiGetCall:
    case eApiGetMessage:
    case eApiGetChatMessage:
    case eApiGetChat:
    case eApiGetDirectCall:
      // The whole rest is the fallback id. "GET CALL 12 STATUS" gives strA "12" and nB 25; "GET
      // CALL 12" gives the same strA and leaves nB at eApiPropNone.
      command.strA = strRest;
      command.nB = ParseProperty(strRest, command.strA);
      return;
    default:
      command.strA = strRest;
  }
}

void ParseSetCall(const CString& strRest, TApiCommand& command) {
  command.strA = strRest;
  int nAt = strRest.Find("DTMF");
  if (nAt < 0) nAt = strRest.Find("dtmf");
  if (nAt < 0) {
    command.nCode = eApiSetCall;
    command.nB = ParseCallValue(strRest, command.strA);
    return;
  }
  command.nCode = eApiSetCallDtmf;
  // In "12 DTMF 5" the word is found at 3, so strC takes the 2 characters before the space, "12",
  // and strA starts at 3 + 5 = 8, giving "5". If the word comes first, the id is empty; the test
  // keeps the length from becoming -1.
  command.strC = strRest.Left(nAt > 0 ? nAt - 1 : 0);
  command.strA = strRest.Mid(nAt + 5);
}

void ParseSet(CString& strRest, TApiCommand& command) {
  command.nCode = MatchList(strRest, kSetList, eApiSetError);
  switch (command.nCode) {
    case eApiSetCall:
      ParseSetCall(strRest, command);
      return;
    case eApiSetAudioInSp:
    case eApiSetAudioOutSp:
    case eApiSetAudioIn:
    case eApiSetAudioOut:
      command.strA = strRest;
      // Blanks at the end of the line would otherwise count as part of the device name.
      command.strA.TrimRight();
      return;
    default:
      command.strA = strRest;
  }
}

void ParseButton(CString& strRest, TApiCommand& command, bool bPressed) {
  // A key missing from the list gives the general eApiBtnPressed or eApiBtnReleased, with its text
  // left in strA.
  if (bPressed)
    command.nCode = MatchList(strRest, kPressedList, eApiBtnPressed);
  else
    command.nCode = MatchList(strRest, kReleasedList, eApiBtnReleased);
  // MatchList has already removed DELETE, so ALL is now at the start of the rest.
  if (command.nCode == eApiDelete && MatchKeyword(strRest, "ALL")) command.nCode = eApiDeleteAll;
  command.strA = strRest;
}

}  // namespace

bool MatchKeyword(CString& strText, const char* pszKeyword) {
  const int nLength = int(strlen(pszKeyword));
  if (strText.GetLength() < nLength) return false;
  // Only copies are lower-cased, so the argument left in strText keeps its case.
  CString strHead = strText.Left(nLength);
  CString strKeyword = pszKeyword;
  if (strHead.MakeLower() != strKeyword.MakeLower()) return false;
  // The extra 1 drops the separator. When the keyword ends the text, the cut starts past the end
  // and leaves an empty rest.
  strText = strText.Mid(nLength + 1);
  return true;
}

int32_t ParseProperty(const CString& strText, CString& strId) {
  return SplitIdAndWord(strText, strId, kPropertyList);
}

int32_t ParseCallValue(const CString& strText, CString& strId) {
  return SplitIdAndWord(strText, strId, kCallValueList);
}

// No keyword tested here begins another, so their order is free; a new one that starts with an
// existing word must be tested before it. A line that matches nothing, such as an empty one, keeps
// the defaults: eApiWhat, an empty strA and eApiPropNone.
TApiCommand ParseCommand(const CString& strLine) {
  TApiCommand command;
  CString strRest = strLine;
  if (MatchKeyword(strRest, "PING")) {
    command.nCode = eApiPing;
  } else if (MatchKeyword(strRest, "VERSION")) {
    command.nCode = eApiVersion;
  } else if (MatchKeyword(strRest, "SEARCH")) {
    ParseSearch(strRest, command);
  } else if (MatchKeyword(strRest, "GET")) {
    ParseGet(strRest, command);
  } else if (MatchKeyword(strRest, "SET")) {
    ParseSet(strRest, command);
  } else if (MatchKeyword(strRest, "SEND SMS_MESSAGE")) {
    command.nCode = eApiSendSmsMessage;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "DIRECTCALL")) {
    command.nCode = eApiDirectCall;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "NAME")) {
    command.nCode = eApiName;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "PROTOCOL")) {
    // A rest that begins with 99999 is a query and loses those digits; otherwise the number stays
    // for strA, so "PROTOCOL 5" gives eApiProtocol with "5".
    command.nCode = MatchKeyword(strRest, "99999") ? eApiProtocolQuery : eApiProtocol;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "CALL")) {
    command.nCode = eApiCall;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "FOCUS")) {
    command.nCode = eApiFocus;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "MINIMIZE")) {
    command.nCode = eApiMinimize;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "OPEN")) {
    command.nCode = MatchList(strRest, kOpenList, eApiOpenError);
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "HOOK ON")) {
    command.nCode = eApiBtnPressedNo;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "HOOK OFF")) {
    command.nCode = eApiBtnPressedYes;
    command.strA = strRest;
  } else if (MatchKeyword(strRest, "BTN_PRESSED")) {
    ParseButton(strRest, command, true);
  } else if (MatchKeyword(strRest, "BTN_RELEASED")) {
    ParseButton(strRest, command, false);
  }
  return command;
}
