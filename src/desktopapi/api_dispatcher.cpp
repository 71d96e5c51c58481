/*
 * Answers text commands from API clients: Answer parses a line, refuses it if the client lacks
 * permission, and then takes the reply from fixed answers, the friends cache or the host
 * interface. Some replies are complete at once, while call queries and call control are only
 * posted to the host and return an empty text. Contacts, call history, requested devices and the
 * last direct call target are kept between commands, so earlier commands influence later ones.
 * m_lock covers the protocol, the search cache flags and the current devices; the remaining state
 * is used without it, so calls to Answer must not overlap.
 */
#include "desktopapi/api_dispatcher.h"

#include <cerrno>
#include <cstdlib>

#include "records/country_table.h"
#include "desktopapi/name_codec.h"
#include "kernel/language_codes.h"

const char* const kApiNotAllowedReply = "ERROR 131 Not allowed by the user";

// These commands are answered even for a client that has not been allowed; Answer refuses all
// others with kApiNotAllowedReply.
bool IsOpenCommand(int32_t nCode) {
  return nCode == eApiPing || nCode == eApiVersion || nCode == eApiName || nCode == eApiProtocol ||
         nCode == eApiProtocolQuery;
}

namespace {

// Minimum distance in milliseconds between two accepted "yes" actions, see PassYesGuard.
constexpr uint32_t kYesRepeatMs = 1000;

// The decimal value at the start of the text, held within the int range
// (0 when there is none).
int32_t LeadingNumber(const CString& strText) {
  errno = 0;
  // strtoll saturates on overflow, so a digit string too long even for long long still ends up at
  // one of the two int limits below.
  const long long n = strtoll(strText, nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return int32_t(n);
}

// Reads the call id at the start of the text. Unlike LeadingNumber it does not clamp: a negative
// or too large value becomes 0, the same as text without a number, so it cannot turn into some
// other call's id.
uint32_t LeadingCallId(const CString& strText) {
  const long long n = strtoll(strText, nullptr, 10);
  return (n < 0 || n > UINT32_MAX) ? 0 : uint32_t(n);
}

bool IsDigitsOnly(const CString& strText) {
  // An empty text is not a number; without this test the loop would accept it.
  if (strText.IsEmpty()) return false;
  for (int i = 0; i < strText.GetLength(); ++i)
    if (strText[i] < '0' || strText[i] > '9') return false;
  return true;
}

// The first of the contact's numbers with the type, or empty.
CString NumberOfType(const CContact& contact, uint32_t nType) {
  for (int i = 0; i < kContactNumbers; ++i)
    if (contact.m_anNumberTypes[i] == nType) return contact.m_astrNumbers[i];
  return CString();
}

// Ties a command code to the action number given to the host's ApiUiAction and to the texts
// RunUiAction builds its reply from. The DTMF row has neither a reply nor an error number, because
// RunUiAction words both outcomes itself.
struct TAction {
  int32_t nCommand;
  int32_t nAction;
  const char* pszOk;  // the reply when the main window did it (before any out text)
  int32_t nError;     // "ERROR %d Internal error" otherwise
};

// The main window's actions by command. Replies that carry the out text or
// the key end in a space.
const TAction kActions[] = {
    {eApiFocus, 0, "FOCUS", 101},
    {eApiMinimize, 1, "MINIMIZE", 102},
    {eApiOpenStart, 2, "OPEN START", 100},
    {eApiOpenContacts, 3, "OPEN CONTACTS", 98},
    {eApiOpenDialpad, 4, "OPEN DIALPAD", 99},
    {eApiOpenDirectCall, 5, "OPEN DIRECTCALL", 114},
    {eApiOpenSms, 6, "OPEN SMS", 130},
    {eApiOpenCallHistory, 7, "OPEN CALLHISTORY", 97},
    {eApiOpenActive, 8, "OPEN ACTIVE", 96},
    {eApiBtnPressed, 9, "BTN_PRESSED ", 90},
    {eApiBtnPressedUp, 10, "BTN_PRESSED UP", 91},
    {eApiBtnPressedDown, 11, "BTN_PRESSED DOWN", 92},
    {eApiBtnPressedLeft, 12, "BTN_PRESSED LEFT", 120},
    {eApiBtnPressedRight, 13, "BTN_PRESSED RIGHT", 121},
    {eApiBtnPressedYes, 14, "BTN_PRESSED YES", 105},
    {eApiBtnPressedNo, 15, "BTN_PRESSED NO", 106},
    {eApiBtnReleased, 16, "BTN_RELEASED ", 93},
    {eApiBtnReleasedUp, 17, "BTN_RELEASED UP", 94},
    {eApiBtnReleasedDown, 18, "BTN_RELEASED DOWN", 95},
    {eApiBtnReleasedLeft, 19, "BTN_RELEASED LEFT", 122},
    {eApiBtnReleasedRight, 20, "BTN_RELEASED RIGHT", 123},
    {eApiBtnReleasedYes, 21, "BTN_RELEASED YES", 107},
    {eApiBtnReleasedNo, 22, "BTN_RELEASED NO", 108},
    {eApiDelete, 23, "DELETE", 103},
    {eApiDeleteAll, 24, "DELETE ALL", 104},
    {eApiSetDialText, 25, "DIALTEXT ", 109},
    {eApiGetDialText, 26, "DIALTEXT ", 110},
    {eApiSetCallDtmf, 27, nullptr, 0},
    {eApiGetActiveTab, 28, "GET ACTIVETAB ", 111},
    {eApiSetUserStatus, 30, "USERSTATUS ", 113},
    {eApiSetDirectCallTo, 31, "SET DIRECTCALL TO ", 124},
    {eApiSetDirectCallFrom, 32, "SET DIRECTCALL FROM ", 125},
    {eApiSetSmsMessage, 33, "SMS_MESSAGE ", 126},
    {eApiGetSmsOriginator, 34, "SMS ORIGINATOR ", 127},
    {eApiSetSmsOriginator, 35, "SMS ORIGINATOR ", 128},
    {eApiSendSmsMessage, 36, "SEND SMS_MESSAGE ", 129},
};

// Returns null for a command that is no main window action. Dispatch uses that as its test, and
// RunUiAction relies on it having been made, since it uses the result unchecked.
const TAction* FindAction(int32_t nCommand) {
  for (const TAction& action : kActions)
    if (action.nCommand == nCommand) return &action;
  return nullptr;
}

// The page word of a page's button id (GET ACTIVETAB).
CString PageWord(const CString& strButtonId) {
  static const char* const kPages[] = {"START", "CONTACTS", "DIALPAD", "DIRECTCALL", "SMS", "CALLHISTORY", "ACTIVE"};
  // Demanding exactly four digits keeps atoi in range and rejects forms such as "01050". Ids 1050
  // to 1056 map to the pages in order, so "1053" gives DIRECTCALL.
  if (IsDigitsOnly(strButtonId) && strButtonId.GetLength() == 4) {
    const int n = atoi(strButtonId);
    if (n >= 1050 && n <= 1056) return kPages[n - 1050];
  }
  return "UNKNOWN";
}

}  // namespace

CApiDispatcher::CApiDispatcher(ITickSource& ticks) : m_ticks(ticks) {}

// Ends the period in which a repeated friends search is answered from the cache. The cached text
// itself stays; the next friends search runs afresh and arms the timer again.
void CApiDispatcher::OnSearchCacheExpired() {
  CSingleLock lock(&m_lock, TRUE);
  m_bSearchCacheValid = false;
}

int32_t CApiDispatcher::GetProtocol() {
  CSingleLock lock(&m_lock, TRUE);
  return m_nProtocol;
}

// Records the devices that CallRequest selects again when a call is finished.
void CApiDispatcher::SetCurrentDevices(const CString& strInput, const CString& strOutput) {
  CSingleLock lock(&m_lock, TRUE);
  m_strCurrentInput = strInput;
  m_strCurrentOutput = strOutput;
}

void CApiDispatcher::Trace(const CString& strText) {
  if (m_pHost) m_pHost->ApiLog(strText);
}

// Runs one command line through its stages. The order matters: permission is checked before the
// search cache, so a refused search leaves the cache state alone, and the cache step may swap the
// command code before HandleDefault looks at it. bOwnAnswer marks replies made without Dispatch.
TApiAnswer CApiDispatcher::Answer(uint32_t nClient, uint32_t nData, const CString& strLine, bool bAllowed) {
  TApiAnswer answer;
  // The handlers behind Dispatch use m_pHost without testing it, so this is the check they depend
  // on.
  if (!m_pHost) return answer;
  TApiCommand command = ParseCommand(strLine);
  if (!bAllowed && !IsOpenCommand(command.nCode)) {
    answer.strReply = kApiNotAllowedReply;
    answer.bRefused = true;
    return answer;
  }
  // The range test needs the friends search codes to stay consecutive, with the default search
  // outside the range.
  if (command.nCode >= eApiSearchFriends && command.nCode <= eApiSearchFriendsPstn)
    command.nCode = ApplySearchCache(command.nCode);
  if (HandleDefault(nClient, nData, strLine, command, answer.strReply)) {
    answer.bOwnAnswer = true;
    return answer;
  }
  answer.strReply = Dispatch(nClient, strLine, command);
  return answer;
}

// Swaps a repeated friends search for the default one, which HandleDefault answers from the cached
// text. A different search always runs and becomes the one to compare with. For example ALL,
// ONLINE, ONLINE within one period asks the host twice and serves the third from the cache.
int32_t CApiDispatcher::ApplySearchCache(int32_t nCode) {
  bool bArm = false;
  {
    CSingleLock lock(&m_lock, TRUE);
    if (nCode == m_nLastSearch && m_bSearchCacheValid) return eApiSearchFriendsDefault;
    m_nLastSearch = nCode;
    // Only the search that opens the period arms the timer; later ones neither restart nor extend
    // it.
    if (!m_bSearchCacheValid) {
      m_bSearchCacheValid = true;
      bArm = true;
    }
  }
  // The callback is called after the lock is released, so foreign code does not run while m_lock
  // is held.
  if (bArm && m_armSearchCacheTimer) m_armSearchCacheTimer();
  return nCode;
}

// Answers the commands that need nothing from the host and returns false for the rest, which then
// go to Dispatch. Message, chat and most call searches get their fixed "nothing found" text here.
bool CApiDispatcher::HandleDefault(uint32_t nClient, uint32_t nData, const CString& strLine, TApiCommand& command,
                                   CString& strReply) {
  switch (command.nCode) {
    case eApiPing:
      strReply = "PONG";
      break;
    case eApiVersion:
      strReply = "VERSION 1.5";
      break;
    case eApiName:
      strReply = "NAME " + command.strA;
      break;
    case eApiProtocol: {
      const int32_t n = LeadingNumber(command.strA);
      CSingleLock lock(&m_lock, TRUE);
      // Versions above 5 are all held as 6, so a request for 8 is answered "PROTOCOL 6" and one
      // for 3 "PROTOCOL 3". The stored value later decides whether ReplyUserProperty may say
      // VOIPOUT.
      m_nProtocol = n > 5 ? 6 : n;
      strReply.Format("PROTOCOL %d", m_nProtocol);
      break;
    }
    // Returns directly instead of breaking, so the cached friends list is not written to the
    // trace.
    case eApiSearchFriendsDefault:
      strReply = m_strCachedFriends;
      return true;
    case eApiSearchUsers:
    case eApiSearchCalls:
    case eApiSearchMissedCalls:
    case eApiSearchMessages:
    case eApiSearchMissedMessages:
    case eApiSearchChats:
    case eApiSearchActiveChats:
    case eApiSearchMissedChats:
    case eApiSearchRecentChats:
    case eApiSearchBookmarkedChats:
    case eApiSearchChatMessages:
    case eApiSearchMissedChatMessages:
      strReply = EmptyResultText(command.nCode);
      break;
    default:
      return false;
  }
  CString strTrace;
  strTrace.Format("HWND=%d ==> Message = %u, %s DEFAULT RETURN %s", int32_t(nClient), nData, strLine.GetString(),
                  strReply.GetString());
  Trace(strTrace);
  return true;
}

// Routes a command to the method that serves it. An empty reply means that the request was posted,
// that the host could not deliver, or that the command is not handled.
CString CApiDispatcher::Dispatch(uint32_t nClient, const CString& strLine, const TApiCommand& command) {
  const int32_t nCode = command.nCode;
  switch (nCode) {
    case eApiSearchFriends:
    case eApiSearchFriendsAll:
    case eApiSearchFriendsOnline:
    case eApiSearchFriendsOffline:
    case eApiSearchFriendsPstn:
      return ReplyFriends(nCode);
    case eApiSearchActiveCalls:
      m_pHost->ApiPostRequest(0, eApiRequestActiveCalls);
      return CString();
    case eApiGetConnStatus:
    case eApiGetUserStatus:
    case eApiGetCurrentUserHandle:
      return ReplyOwnStatus(nCode);
    case eApiGetUser:
      return ReplyUserProperty(command.strA, command.nB);
    // Reading and changing a call share one path, because nB alone tells CallRequest which
    // property or new state is meant.
    case eApiGetCall:
    case eApiGetDirectCall:
    case eApiSetCall:
    case eApiSetDirectCall:
      return CallRequest(LeadingCallId(command.strA), command.nB);
    // The first argument is the host's device operation: even numbers read a device and the next
    // odd number sets the same one, so 4 reads AUDIO_OUT and 5 sets it.
    case eApiGetAudioOutSp:
      return ReplyAudioDevice(0, "AUDIO_OUT_SP", CString());
    case eApiGetAudioInSp:
      return ReplyAudioDevice(2, "AUDIO_IN_SP", CString());
    case eApiGetAudioOut:
      return ReplyAudioDevice(4, "AUDIO_OUT", CString());
    case eApiGetAudioIn:
      return ReplyAudioDevice(6, "AUDIO_IN", CString());
    // The wanted device is remembered before the host is asked, and stays remembered if the host
    // refuses. AUDIO_OUT_SP and AUDIO_OUT share one slot, so the later command wins; the input
    // pair works the same way.
    case eApiSetAudioOutSp:
      m_strRequestedOutput = command.strA;
      return ReplyAudioDevice(1, "AUDIO_OUT_SP", command.strA);
    case eApiSetAudioInSp:
      m_strRequestedInput = command.strA;
      return ReplyAudioDevice(3, "AUDIO_IN_SP", command.strA);
    case eApiSetAudioOut:
      m_strRequestedOutput = command.strA;
      return ReplyAudioDevice(5, "AUDIO_OUT", command.strA);
    case eApiSetAudioIn:
      m_strRequestedInput = command.strA;
      return ReplyAudioDevice(7, "AUDIO_IN", command.strA);
    // Selects the remembered devices before dialling. Their results are ignored, so a device that
    // cannot be selected does not stop the call. A direct call skips this step.
    case eApiCall: {
      CString strDevice = m_strRequestedInput;
      if (!strDevice.IsEmpty()) m_pHost->ApiAudioDevice(7, strDevice);
      strDevice = m_strRequestedOutput;
      if (!strDevice.IsEmpty()) m_pHost->ApiAudioDevice(5, strDevice);
      return PlaceCall(command.strA, false);
    }
    case eApiDirectCall:
      return PlaceCall(command.strA, true);
    case eApiWhat:
      return "ERROR 2 Unknown command";
    case eApiSearchError:
      return "ERROR 3 Search: Unknown WHAT";
    case eApiGetError:
      return "ERROR 7 GET: Unknown WHAT";
    case eApiSetError:
      return "ERROR 8 SET: Unknown WHAT";
    case eApiOpenError:
      return "ERROR 69 Open: Invalid WHAT";
    case eApiProtocolQuery:
      return "PROTOCOL 6";
    case eApiGetCallHistory: {
      std::vector<TApiHistoryEntry> entries;
      // Emptied before the request, so that after a failed fetch ReplyHistoryEntry finds no old
      // entries and asks the host again.
      for (auto& column : m_aHistory) column.clear();
      if (!m_pHost->ApiGetCallHistory(entries)) return CString();
      return ReplyHistory(entries);
    }
    case eApiGetSmsHistory:
    case eApiGetClick2CallHistory:
    case eApiGetQueuedMessagesHistory:
      return strLine;
    case eApiGetCallHistoryOtherParty:
    case eApiGetCallHistoryCallType:
    case eApiGetCallHistoryDuration:
    case eApiGetCallHistoryEndCause:
    case eApiGetCallHistoryStartTime:
      return ReplyHistoryEntry(command);
    default:
      break;
  }
  if (FindAction(nCode)) {
    CString strReply = RunUiAction(command);
    // Stored whether it reports success or an error. PlaceCall tells them apart by the prefix, so
    // a failed attempt also discards the destination set before it.
    if (nCode == eApiSetDirectCallTo) m_strLastDirectCallTo = strReply;
    return strReply;
  }
  CString strTrace;
  strTrace.Format("HWND=%d ==> UNHANDLED COMMAND %s %s %d", int32_t(nClient), CommandName(nCode).GetString(),
                  command.strA.GetString(), command.nB);
  Trace(strTrace);
  return CString();
}

// Fetches the contacts, lists those whose status fits the search and keeps the reply for repeated
// searches. The fetched list stays in m_contacts, where LookUpContact and PlaceCall search it
// later.
CString CApiDispatcher::ReplyFriends(int32_t nCode) {
  m_contacts.clear();
  if (!m_pHost->ApiGetContacts(1, m_contacts, CString())) {
    // The failed search itself gets an empty reply, but a repeat served from the cache gets "USERS
    // " with no names.
    m_strCachedFriends = "USERS ";
    return CString();
  }
  CString strReply = "USERS ";
  bool bFirst = true;
  for (CContact& contact : m_contacts) {
    const int32_t nStatus = contact.m_eStatus;
    bool bListed = false;
    switch (nCode) {
      // The plain search is narrower than the ONLINE one: a busy contact is listed by ONLINE but
      // not here.
      case eApiSearchFriends:
        bListed = nStatus == eStatusOnline || nStatus == eStatusAway;
        break;
      case eApiSearchFriendsAll:
        bListed = true;
        break;
      case eApiSearchFriendsOnline:
        bListed = nStatus == eStatusOnline || nStatus == eStatusAway || nStatus == eStatusNA ||
                  nStatus == eStatusBusy || nStatus == eStatusOnlineSip;
        break;
      case eApiSearchFriendsOffline:
        bListed = nStatus == eStatusOffline;
        break;
      // Only the PSTN search is left at this point; it lists the contacts with unknown status.
      default:
        bListed = nStatus == eStatusUnknown;
        break;
    }
    if (!bListed) continue;
    // Encodes the name inside m_contacts, not in a copy. Listed contacts therefore keep the
    // encoded form, which is why LookUpContact also compares decoded names.
    EncodeName(contact.m_strUserName);
    CString strName = contact.m_strUserName;
    // Phone contacts are listed by their first number instead of the user name.
    if (contact.m_eKind == eContactPhone) {
      strName = contact.m_astrNumbers[0];
      EncodeName(strName);
    }
    if (!bFirst) strReply += ", ";
    strReply += strName;
    bFirst = false;
  }
  m_strCachedFriends = strReply;
  return strReply;
}

// Asks the host for the user's own entry. Without one, both status commands report OFFLINE, while
// the handle command returns an empty reply because there is no name to give.
CString CApiDispatcher::ReplyOwnStatus(int32_t nCode) {
  m_ownProfile.clear();
  const bool bGot = m_pHost->ApiGetContacts(0, m_ownProfile, CString()) && !m_ownProfile.empty();
  const CContact* pOwn = bGot ? &m_ownProfile.front() : nullptr;
  switch (nCode) {
    case eApiGetConnStatus:
      return "CONNSTATUS " + (pOwn ? StatusWord(pOwn->m_eStatus) : CString("OFFLINE"));
    case eApiGetUserStatus:
      return "USERSTATUS " + (pOwn ? StatusWord(pOwn->m_eStatus) : CString("OFFLINE"));
    default: {
      if (!pOwn) return CString();
      // Works on a copy, so the stored profile keeps the plain name.
      CString strName = pOwn->m_strUserName;
      EncodeName(strName);
      return "CURRENTUSERHANDLE " + strName;
    }
  }
}

// strName is taken by value because it serves both ways: it carries the wanted device to the host,
// and whatever it holds after the call goes into the reply.
CString CApiDispatcher::ReplyAudioDevice(int32_t nType, const char* pszWord, CString strName) {
  if (!m_pHost->ApiAudioDevice(nType, strName)) return CString();
  CString strReply;
  strReply.Format("%s %s", pszWord, strName.GetString());
  return strReply;
}

// Finds a contact by user name or first number, first in the list of the last fetch and then
// through the host. The pointer leads into m_contacts or m_lookedUp, so it is valid only until
// that list is next cleared or refilled.
const CContact* CApiDispatcher::LookUpContact(const CString& strHandle) {
  CString strDecoded = strHandle;
  DecodeName(strDecoded);
  for (CContact& contact : m_contacts) {
    if (contact.m_strUserName == strDecoded || contact.GetFirstNumber() == strDecoded) return &contact;
    CString strName = contact.m_strUserName;
    DecodeName(strName);
    if (strName == strDecoded) {
      // Puts the decoded name back, so the next lookup matches on the first comparison, as does
      // the search in PlaceCall, which does not decode stored names.
      contact.m_strUserName = strName;
      return &contact;
    }
  }
  // A separate list keeps the single result from replacing the full contact list. Only its being
  // empty counts as a miss; the host's return value is not used.
  m_lookedUp.clear();
  m_pHost->ApiGetContacts(2, m_lookedUp, strDecoded);
  return m_lookedUp.empty() ? nullptr : &m_lookedUp.front();
}

// Builds "USER handle PROPERTY value". When bValue is false the value is left out and the reply
// ends after the property name, which happens for unhandled properties and for several others when
// no contact is found.
CString CApiDispatcher::ReplyUserProperty(CString strHandle, int32_t nProperty) {
  // A contact is looked up only for properties that can depend on one. ISBLOCKED lies inside the
  // range but has a constant answer, so it spares the host request.
  const bool bLookUp = nProperty >= eApiPropFullName && nProperty <= eApiPropLastOnlineTimestamp &&
                       nProperty != eApiPropIsBlocked;
  const CContact* pContact = bLookUp ? LookUpContact(strHandle) : nullptr;
  // When the same handle and property are asked for twice running, the handle is decoded for the
  // reply. This comes after the lookup, which has to see the handle as received.
  if (strHandle == m_strLastUserHandle && nProperty == m_nLastUserProperty) DecodeNameBytes(strHandle);
  m_strLastUserHandle = strHandle;
  m_nLastUserProperty = nProperty;

  const CString strName = PropertyName(nProperty);
  CString strValue;
  bool bValue = true;
  switch (nProperty) {
    case eApiPropHandle:
      strValue = strHandle;
      break;
    case eApiPropFullName:
    case eApiPropDisplayName:
      // Takes the first name available: the display name, then the formatted name parts, then the
      // user name. An unknown contact gets its handle echoed.
      if (!pContact) {
        strValue = strHandle;
      } else if (!pContact->m_strDisplayName.IsEmpty()) {
        strValue = pContact->m_strDisplayName;
      } else if (pContact->m_strFirstName.IsEmpty() && pContact->m_strMiddleName.IsEmpty() &&
                 pContact->m_strLastName.IsEmpty() && pContact->m_strCompany.IsEmpty()) {
        strValue = pContact->m_strUserName;
      } else {
        strValue = FormatContactName(*pContact, "FMLC");
      }
      break;
    case eApiPropBirthday:
      // Padded to a fixed width, so 7 March 1985 becomes 19850307.
      if (pContact)
        strValue.Format("%04d%02d%02d", pContact->m_nBirthYear, pContact->m_nBirthMonth, pContact->m_nBirthDay);
      else
        strValue = "19000101";
      break;
    case eApiPropSex:
      strValue = !pContact ? "UNKNOWN" : pContact->m_nSex == 1 ? "MALE" : pContact->m_nSex == 2 ? "FEMALE" : "UNKNOWN";
      break;
    case eApiPropLanguage:
      bValue = pContact != nullptr;
      if (pContact) strValue = LanguageNameFromCode(pContact->m_nLanguage, "Unknown");
      break;
    case eApiPropCountry:
      bValue = pContact != nullptr;
      if (pContact) strValue = CountryNameFromCode(pContact->m_nCountry, "Unknown");
      break;
    case eApiPropProvince:
    case eApiPropCity:
    case eApiPropHomepage:
      bValue = pContact != nullptr;
      if (pContact)
        strValue = nProperty == eApiPropProvince ? pContact->m_strProvince
                   : nProperty == eApiPropCity   ? pContact->m_strCity
                                                 : pContact->m_strUrl;
      break;
    case eApiPropPhoneHome:
    case eApiPropPhoneOffice:
    case eApiPropPhoneMobile:
      bValue = pContact != nullptr;
      // Computes the number type from the property's distance to the home property, so both
      // enumerations need home, office and mobile in the same unbroken order.
      if (pContact) strValue = NumberOfType(*pContact, uint32_t(nProperty - eApiPropPhoneHome + eNumberHome));
      break;
    case eApiPropHasCallEquipment:
    case eApiPropIsAuthorized:
      bValue = pContact != nullptr;
      strValue = "TRUE";
      break;
    case eApiPropBuddyStatus: {
      const int32_t nStatus = pContact ? int32_t(pContact->m_eStatus) : 0;
      // No contact counts as status 0 and gives "0". The two approval states give "2" and the
      // others "3", so an offline contact is still a "3".
      strValue = (nStatus == 0 || nStatus == 1) ? "0" : (nStatus == 100 || nStatus == 101) ? "2" : "3";
      break;
    }
    case eApiPropIsBlocked:
      strValue = "FALSE";
      break;
    case eApiPropOnlineStatus:
      if (!pContact) {
        strValue = "UNKNOWN";
        break;
      }
      switch (pContact->m_eStatus) {
        case eStatusUnknown:
        case eStatusUnspecified:
          // Only clients that negotiated protocol 6 see VOIPOUT for a phone contact; others get
          // UNKNOWN.
          strValue = (pContact->m_eKind == eContactPhone && GetProtocol() == 6) ? "VOIPOUT" : "UNKNOWN";
          break;
        case eStatusOnline:
        case eStatusOnlineSip:
          strValue = "ONLINE";
          break;
        case eStatusAway:
          strValue = "AWAY";
          break;
        case eStatusNA:
          strValue = "NOT AVAILABLE";
          break;
        case eStatusBusy:
          strValue = "BUSY";
          break;
        case eStatusWaitingForApproval:
          strValue = "WAITING FOR APPROVAL";
          break;
        case eStatusShouldBeApproved:
          strValue = "SHOULD BE APPROVED";
          break;
        default:
          strValue = "OFFLINE";
      }
      break;
    default:
      bValue = false;
  }
  CString strReply;
  if (bValue)
    strReply.Format("USER %s %s %s", strHandle.GetString(), strName.GetString(), strValue.GetString());
  else
    strReply.Format("USER %s %s", strHandle.GetString(), strName.GetString());
  return strReply;
}

// Starts a call and reports its id, or "CALL 0 STATUS FAILED" when there is no target or the host
// does not start it. Direct calls share that failure text.
CString CApiDispatcher::PlaceCall(const CString& strGivenTarget, bool bDirect) {
  CString strTarget = strGivenTarget;
  // A direct call without a destination dials the one the last
  // SET DIRECTCALL_TO stored, when that succeeded.
  static const char kDirectPrefix[] = "SET DIRECTCALL TO ";
  // The prefix must match the reply text of the matching kActions row exactly. A stored error
  // reply does not begin with it and is ignored. The sizeof counts the closing zero, so 19 - 1 =
  // 18 characters are skipped.
  if (bDirect && strTarget.IsEmpty() && m_strLastDirectCallTo.Find(kDirectPrefix) == 0)
    strTarget = m_strLastDirectCallTo.Mid(int(sizeof(kDirectPrefix) - 1));
  CString strReply = "CALL 0 STATUS FAILED";
  if (strTarget.IsEmpty()) return strReply;

  CString strDecoded = strTarget;
  DecodeName(strDecoded);
  auto find = [&]() -> const CContact* {
    for (const CContact& contact : m_contacts)
      if (contact.m_strUserName == strDecoded) return &contact;
    return nullptr;
  };
  const CContact* pContact = find();
  // The list may be empty, outdated or hold encoded names, so a miss fetches it anew and searches
  // once more before the target is treated as unknown.
  if (!pContact) {
    m_contacts.clear();
    m_pHost->ApiGetContacts(1, m_contacts, CString());
    pContact = find();
  }
  uint32_t nCallId = 0;
  bool bStarted;
  // A known contact is dialled by its decoded name, together with its user name and kind. An
  // unknown target is passed on exactly as the client wrote it.
  if (pContact)
    bStarted = m_pHost->ApiStartCall(1, strDecoded, nCallId, bDirect, pContact->m_strUserName, pContact->m_eKind);
  else
    bStarted = m_pHost->ApiStartCall(0, strTarget, nCallId, bDirect, CString(), 0);
  if (bStarted) strReply.Format("%s %u STATUS ROUTING", bDirect ? "DIRECTCALL" : "CALL", nCallId);
  return strReply;
}

// Translates a property or new call state into a request and posts it to the host. The reply is
// empty in every case; a value without a request is dropped without being posted.
CString CApiDispatcher::CallRequest(uint32_t nCallId, int32_t nValue) {
  int32_t nRequest = 0;
  switch (nValue) {
    case eApiPropPartnerHandle:
      nRequest = eApiRequestPartnerHandle;
      break;
    case eApiPropPartnerDispName:
      nRequest = eApiRequestPartnerDispName;
      break;
    case eApiPropType:
      nRequest = eApiRequestCallType;
      break;
    case eApiPropStatus:
      nRequest = eApiRequestCallStatus;
      break;
    case eApiValueOnHold:
      nRequest = eApiRequestHold;
      break;
    case eApiValueInProgress:
      // Resuming shares its guard with the YES button, so a resume within a second of an accepted
      // YES is dropped.
      if (!PassYesGuard()) return CString();
      nRequest = eApiRequestResume;
      break;
    case eApiValueFinished: {
      CString strInput, strOutput;
      {
        // Copies the names under the lock and calls the host after releasing it, so m_lock is not
        // held during host calls.
        CSingleLock lock(&m_lock, TRUE);
        strInput = m_strCurrentInput;
        strOutput = m_strCurrentOutput;
      }
      // Selects the recorded devices again before the hang-up is posted, undoing what a CALL
      // command may have chosen.
      if (!strInput.IsEmpty()) m_pHost->ApiAudioDevice(7, strInput);
      if (!strOutput.IsEmpty()) m_pHost->ApiAudioDevice(5, strOutput);
      nRequest = eApiRequestHangUp;
      break;
    }
    default:
      return CString();
  }
  m_pHost->ApiPostRequest(nCallId, nRequest);
  return CString();
}

// Lets a "yes" through unless another was accepted less than kYesRepeatMs ago. A refused one does
// not move the time: after one accepted at 0 ms, 600 is refused and 1100 passes. m_bYesSeen keeps
// the first from being measured against a tick that was never set.
bool CApiDispatcher::PassYesGuard() {
  const uint32_t nNow = m_ticks.GetTickMs();
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
  // gives 512 ms.
  if (m_bYesSeen && uint32_t(nNow - m_nLastYesTick) < kYesRepeatMs) return false;
  m_bYesSeen = true;
  m_nLastYesTick = nNow;
  return true;
}

// Has the main window carry out the command and words the reply from its kActions row. Dispatch
// must have found that row first.
CString CApiDispatcher::RunUiAction(const TApiCommand& command) {
  const TAction* pAction = FindAction(command.nCode);
  CString strArgument = command.strA;
  switch (pAction->nAction) {
    case 9:
    case 16:
      // A button command carries a single key, so "12" presses and reports only "1".
      strArgument = command.strA.Left(1);
      break;
    case 14:
    case 21:
      // Pressing and releasing YES use the same guard, so a release within a second of the
      // accepted press is dropped with an empty reply.
      if (!PassYesGuard()) return CString();
      break;
    case 27:
      // This is no format string, so both percent signs reach the host as separator: "5" for call
      // 12 becomes "5%%12".
      strArgument = command.strA + "%%" + command.strC;
      break;
    default:
      break;
  }
  CString strOut;
  const bool bDone = m_pHost->ApiUiAction(pAction->nAction, strArgument, strOut);
  CString strReply;
  // Has to return before pszOk is read, since the row for this action holds a null pointer there.
  if (pAction->nAction == 27) {
    if (bDone)
      strReply.Format("SET CALL %s DTMF %s", command.strC.GetString(), command.strA.GetString());
    else
      strReply = "ERROR 9 No call found for callid " + command.strC;
    return strReply;
  }
  if (!bDone) {
    strReply.Format("ERROR %d Internal error", pAction->nError);
    return strReply;
  }
  strReply = pAction->pszOk;
  switch (pAction->nAction) {
    case 9:
    case 16:
      strReply += strArgument;
      break;
    case 28:
      // The host delivers a button id, not a word: "1052" gives "GET ACTIVETAB DIALPAD".
      strReply += PageWord(strOut);
      break;
    // For these actions the host's out text completes the reply, which is why their kActions texts
    // end in a space.
    case 25:
    case 26:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
      strReply += strOut;
      break;
    default:
      break;
  }
  return strReply;
}

// Splits the entries into five columns of equal length, so one index means the same call in each.
// The column order must follow the order of the history command codes, as ReplyHistoryEntry picks
// the column by subtraction.
void CApiDispatcher::FillHistoryColumns(const std::vector<TApiHistoryEntry>& entries) {
  for (auto& column : m_aHistory) column.clear();
  for (const TApiHistoryEntry& entry : entries) {
    m_aHistory[0].push_back(entry.strOtherParty);
    m_aHistory[1].push_back(CallTypeName(entry.nCallType));
    m_aHistory[2].push_back(entry.strDuration);
    m_aHistory[3].push_back(entry.strEndCause);
    m_aHistory[4].push_back(entry.strStartTime);
  }
}

CString CApiDispatcher::ReplyHistory(const std::vector<TApiHistoryEntry>& entries) {
  FillHistoryColumns(entries);
  CString strReply;
  // Reports the highest valid index, not the count: three entries give 2 and none gives -1. The
  // cast comes before the subtraction to keep an unsigned size from wrapping.
  strReply.Format("CALL_HISTORY %d", int32_t(entries.size()) - 1);
  return strReply;
}

// Answers one field of one history entry. It reads the columns already loaded, so indexes keep
// their meaning across queries until the next GET CALL_HISTORY.
CString CApiDispatcher::ReplyHistoryEntry(const TApiCommand& command) {
  bool bAnyEmpty = false;
  for (const auto& column : m_aHistory) bAnyEmpty = bAnyEmpty || column.empty();
  // The columns are filled together, so an empty one means that nothing is loaded. If the fetch
  // fails too, they stay empty and every id is answered with INVALID ID.
  if (bAnyEmpty) {
    std::vector<TApiHistoryEntry> entries;
    if (m_pHost->ApiGetCallHistory(entries)) FillHistoryColumns(entries);
  }
  const auto& column = m_aHistory[command.nCode - eApiGetCallHistoryOtherParty];
  const CString strHead = CommandName(command.nCode) + " ";
  // Up to nine digits can be read without overflow; anything longer is beyond
  // every column.
  if (!IsDigitsOnly(command.strA)) return strHead + command.strA + " INVALID ID";
  CString strDigits = command.strA;
  // Leading zeros must not count towards the length limit: "0000000007" is index 7. A text of
  // zeros only becomes empty and is read as index 0 below, while error replies repeat the id as it
  // was given.
  strDigits.TrimLeft('0');
  if (strDigits.GetLength() > 9) return strHead + command.strA + " INVALID ID";
  const size_t nIndex = strDigits.IsEmpty() ? 0 : size_t(atol(strDigits));
  if (nIndex >= column.size()) return strHead + command.strA + " INVALID ID";
  return strHead + column[nIndex];
}
