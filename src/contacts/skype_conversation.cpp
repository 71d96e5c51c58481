/*
 * Runs a dialogue of text commands and replies as a state machine. OnAttach, OnReply and
 * OnAttachTimeout record an event under the lock and hand over to ProcessReplies, which picks its
 * branch from m_eStep, the flags and the last reply and sends the next command. This leads from
 * the protocol through the user status and the friend list to one result line per friend.
 * m_eResult is also the gate: with resNone a reply is stored but not worked on, and a finishing
 * value makes ReportLocked pass m_lines to the link.
 */
#include "contacts/skype_conversation.h"

#include "contacts/contact_file_codec.h"
#include "contacts/held_lock.h"

namespace {

bool StartsWith(const CString& strText, const char* pszPrefix) { return strText.Find(pszPrefix) == 0; }
bool Holds(const CString& strText, const char* pszPart) { return strText.Find(pszPart) >= 0; }

// The online statuses that need no change before the friend search.
const char* const kUsableUserStatuses[] = {
    "USERSTATUS ONLINE", "USERSTATUS OFFLINE",        "USERSTATUS SKYPE ME", "USERSTATUS AWAY",
    "USERSTATUS NOT AVAILABLE", "USERSTATUS DO NOT DISTURB", "USERSTATUS INVISIBLE"};

// Per status group, in query order: the status word of the online-status
// reply, the full-name command and the line pattern (full name, handle).
struct TGroupTexts {
  const char* pszStatus;
  const char* pszCommand;
  const char* pszLine;
};
// The row index is the EGroup value and also selects m_groups and m_abGroupQueried, so rows and
// enum must change together. The status words start with the blank that follows ONLINESTATUS in a
// reply.
const TGroupTexts kGroupTexts[] = {
    {" SKYPEOUT", "#1296_skype_out^ GET USER %s FULLNAME", "%s <%s><#SKYPEOUT#>"},
    {" NA", "#1296_skype_na^ GET USER %s FULLNAME", "%s <%s><#NA#>"},
    {" AWAY", "#1296_skype_away^ GET USER %s FULLNAME", "%s <%s><#AWAY#>"},
    {" ONLINE", "#1296_skype_online^ GET USER %s FULLNAME", "%s <%s><#ONLINE#>"},
    {" OFFLINE", "#1296_skype_offline^ GET USER %s FULLNAME", "%s <%s><#OFFLINE#>"},
};

// Under protocol 3 or below at most this many friends are queried.
constexpr int32_t kOldProtocolQueryLimit = 19;

// resPending keeps the dialogue open. resStopRequest is left out because the two places that set
// it call ReportLocked themselves.
bool IsFinishing(CSkypeConversation::EResult eResult) {
  switch (eResult) {
    case CSkypeConversation::resPending:
    case CSkypeConversation::resStopRequest:
      return false;
    default:
      return eResult >= CSkypeConversation::resNone && eResult <= CSkypeConversation::resMessageSuccess;
  }
}

}  // namespace

void CSkypeConversation::Start() {
  CHeldLock held(m_lock);
  m_eResult = resNone;
  m_bQueriesStarted = false;
  m_nPendingMessages = 0;
}

void CSkypeConversation::Reset() {
  CHeldLock held(m_lock);
  m_friends.RemoveAll();
  for (CStringArray& group : m_groups) group.RemoveAll();
  m_lines.RemoveAll();
  m_nReplies = 0;
  m_eResult = resNone;
  m_eStep = mesUndefined;
  m_bFinished = m_bProtocolRetried = m_bAwaitingUserStatus = m_bSetOnline = m_bSwitched = false;
  m_strLastReply.Empty();
}

void CSkypeConversation::Clear() {
  CHeldLock held(m_lock);
  m_friends.RemoveAll();
  for (CStringArray& group : m_groups) group.RemoveAll();
  m_lines.RemoveAll();
}

CSkypeConversation::EResult CSkypeConversation::GetResult() {
  CHeldLock held(m_lock);
  return m_eResult;
}

CSkypeConversation::EMessage CSkypeConversation::GetStep() {
  CHeldLock held(m_lock);
  return m_eStep;
}

void CSkypeConversation::OnAttach(uint32_t nStatus) {
  if (m_link.IsStopping()) return;
  CHeldLock held(m_lock);
  m_link.KillAttachTimeout();
  switch (nStatus) {
    case eAttachSuccess:
      m_eStep = mesProtocol;
      m_eResult = resPending;
      break;
    case eAttachPendingAuthorization:
      m_eResult = resPending;
      break;
    case eAttachRefused:
      m_eResult = resRefused;
      break;
    case eAttachNotAvailable:
      m_eResult = resNotOnline;
      break;
    // The result is left as it was. In the middle of a dialogue, ProcessReplies then sees the last
    // reply again with this step, and its mesApiAvailable cases go on to the next query instead of
    // storing that reply a second time.
    case eAttachApiAvailable:
      m_link.ForgetPeer();
      m_link.Discover();
      m_eStep = mesApiAvailable;
      break;
    default:
      break;
  }
  if (m_eResult != resNone) ProcessReplies();
}

void CSkypeConversation::OnReply(const CString& strReply) {
  if (m_link.IsStopping()) return;
  CHeldLock held(m_lock);
  ++m_nReplies;
  m_strLastReply = strReply;
  if (m_eResult != resNone) ProcessReplies();
}

void CSkypeConversation::OnAttachTimeout() {
  CHeldLock held(m_lock);
  m_link.KillAttachTimeout();
  m_eResult = resNotOnline;
  ProcessReplies();
}

bool CSkypeConversation::SendCommand(const CString& strCommand) {
  CHeldLock held(m_lock);
  m_eStep = mesSendMessage;
  m_eResult = resNone;
  m_nPendingMessages = -1;
  m_bMessagePending = true;
  m_bFinished = false;
  const CString command = m_bNewProtocol ? "#1296_mail_request^ " + strCommand : strCommand;
  if (SendLocked(command)) return true;
  m_link.Discover();
  return false;
}

bool CSkypeConversation::Cancel() {
  CHeldLock held(m_lock);
  if (m_bSetOnline) {
    // Set before the send, so that a CONNSTATUS OFFLINE reply is taken as the end of the
    // conversation even when it arrives during the send.
    m_bSwitched = true;
    SendLocked("SET USERSTATUS OFFLINE");
    return true;
  }
  m_eResult = resStopRequest;
  ReportLocked();
  return false;
}

// Call it with the lock held. Other entries can run while the lock is released, so the step or
// flag that the reply is matched against has to be set before the call, and state read earlier may
// have changed after it. An empty command counts as not taken, which QueryNextFriend turns into
// resError.
bool CSkypeConversation::SendLocked(const CString& strCommand) {
  if (strCommand.IsEmpty()) return false;
  m_lock.Unlock();
  const bool bTaken = m_link.Send(strCommand);
  m_lock.Lock();
  return bTaken;
}

void CSkypeConversation::ReportLocked() {
  m_link.KillAttachTimeout();
  // Set before the lock is released, so a reply that comes in during Report finds the conversation
  // finished and is not processed.
  m_bFinished = true;
  m_eStep = mesUndefined;
  m_strLastReply.Empty();
  // Copied because another thread can change m_eResult once the lock is released.
  const EResult eResult = m_eResult;
  m_lock.Unlock();
  m_link.Report(eResult, m_lines);
  m_lock.Lock();
}

void CSkypeConversation::ProcessReplies() {
  if (m_link.IsStopping() || m_bFinished) return;
  const CString reply = m_strLastReply;
  if (m_eStep == mesProtocol) {
    m_eStep = mesProtocolResult;
    if (!SendLocked("PROTOCOL 99999")) {
      // A first refusal only broadcasts the discover message again; from the second on the peer
      // window is forgotten as well.
      if (m_bProtocolRetried) m_link.ForgetPeer();
      m_bProtocolRetried = true;
      m_eStep = mesUndefined;
      m_link.Discover();
    }
  } else if (StartsWith(reply, "PROTOCOL") && m_eStep == mesProtocolResult) {
    const char chLast = reply.IsEmpty() ? 0 : reply[reply.GetLength() - 1];
    // Only the last character decides: "PROTOCOL 8" selects the new protocol, "PROTOCOL 3" the old
    // one without command prefixes.
    m_bNewProtocol = chLast >= '4' && chLast <= '9';
    m_bAwaitingUserStatus = true;
    if (!SendLocked("GET USERSTATUS")) m_eResult = resError;
  } else if (m_bAwaitingUserStatus && [&reply] {
               for (const char* pszStatus : kUsableUserStatuses)
                 if (StartsWith(reply, pszStatus)) return true;
               return false;
             }()) {
    m_eStep = mesSearchFriends;
    SearchFriends();
  } else if (StartsWith(reply, "USERSTATUS") && m_bAwaitingUserStatus) {
    // With the flag cleared, a USERSTATUS reply to the command below matches neither branch; the
    // search waits for CONNSTATUS ONLINE.
    m_bAwaitingUserStatus = false;
    m_bSetOnline = true;
    if (!SendLocked("SET USERSTATUS ONLINE")) m_eResult = resError;
  } else if (StartsWith(reply, "CONNSTATUS ONLINE") && m_bSetOnline) {
    m_bSwitched = true;
    m_eStep = mesSearchFriends;
    SearchFriends();
  } else if (StartsWith(reply, "CONNSTATUS OFFLINE") && m_bSwitched) {
    m_eResult = resStopRequest;
    ReportLocked();
    return;
  } else if (m_eStep == mesSearchFriends &&
             (StartsWith(reply, "#1296_search_friends^") || (!m_bNewProtocol && StartsWith(reply, "USERS")))) {
    m_eStep = mesSearchFriendsResult;
    ParseFriendList();
  } else if ((m_eStep == mesOnlineStatus || m_eStep == mesApiAvailable) &&
             (StartsWith(reply, "#1296_online_status^") ||
              (!m_bNewProtocol && (Holds(reply, "ONLINESTATUS") || Holds(reply, "FULLNAME"))))) {
    if (m_eStep == mesApiAvailable) {
      if (m_nFriendIndex < m_friends.GetSize()) QueryNextFriend();
    } else {
      m_eStep = mesOnlineStatusResult;
      StoreFriendReply();
    }
  } else if (Holds(reply, "FULLNAME") && (m_eStep == mesFullname || m_eStep == mesApiAvailable) &&
             [this] {
               for (bool bQueried : m_abGroupQueried)
                 if (bQueried) return true;
               return false;
             }()) {
    if (m_eStep == mesApiAvailable) {
      QueryNextFullName();
    } else {
      m_eStep = mesFullnameResult;
      StoreFullNameReply();
    }
  } else if (Holds(reply, "STATUS SENDING") && m_bMessagePending) {
    m_eStep = mesSendMessageResult;
    ++m_nPendingMessages;
  } else if (Holds(reply, "STATUS SENT") && m_bMessagePending) {
    m_eStep = mesSentMessage;
    // The count starts at -1 in SendCommand: two STATUS SENDING replies bring it to 1, and the
    // STATUS SENT that finds 1 sets resMessageSuccess. After a single SENDING it stands at 0, and
    // SENT does not finish.
    if (m_nPendingMessages-- == 1) {
      m_bMessagePending = false;
      m_eResult = resMessageSuccess;
    }
  } else if (Holds(reply, "Access denied")) {
    m_eStep = mesAccessDenied;
    m_eResult = m_bNewProtocol ? resError : resOldVersionOfSkype;
  }
  // The helpers only set m_eResult and return; it is reported here. The m_bFinished test matters
  // because Cancel may have reported while a send had the lock released.
  if (!m_bFinished && IsFinishing(m_eResult)) ReportLocked();
}

void CSkypeConversation::SearchFriends() {
  m_nFriendIndex = 0;
  if (!SendLocked(m_bNewProtocol ? "#1296_search_friends^ SEARCH FRIENDS" : "SEARCH FRIENDS")) m_eResult = resError;
}

void CSkypeConversation::ParseFriendList() {
  CString list = m_strLastReply;
  // "USERS abc, def" becomes "abc, def": the comma is at 3 and the next piece starts at 5. The
  // new-protocol pattern leaves the blank after USERS, so there the first comma is at 4.
  list.Replace(m_bNewProtocol ? "#1296_search_friends^ USERS" : "USERS ", "");
  // The handles are separated by ", ": each piece starts two characters
  // after the comma before it, so the first keeps a blank that leads it.
  int nStart = 0;
  while (nStart <= list.GetLength()) {
    if (m_link.IsStopping()) {
      m_eResult = resStoppedByApplication;
      return;
    }
    int nComma = list.Find(',', nStart);
    const int nEnd = nComma < 0 ? list.GetLength() : nComma;
    const CString piece = list.Mid(nStart, nEnd - nStart);
    // A reply without handles leaves at most a blank, which is skipped; with m_friends still
    // empty, QueryNextFriend ends with resError.
    if (!piece.IsEmpty() && piece.CompareNoCase(" ") != 0) m_friends.Add(piece);
    if (nComma < 0) break;
    nStart = nComma + 2;
  }
  QueryNextFriend();
}

void CSkypeConversation::QueryNextFriend() {
  m_eStep = mesOnlineStatus;
  if (m_friends.GetSize() == 0 || m_nFriendIndex >= m_friends.GetSize()) {
    m_eResult = resError;
    return;
  }
  m_bQueriesStarted = true;
  CString command;
  if (m_bNewProtocol) {
    command.Format("#1296_online_status^ GET USER %s ONLINESTATUS", m_friends[m_nFriendIndex].GetString());
  } else {
    while (m_nFriendIndex < m_friends.GetSize() && m_friends[m_nFriendIndex].IsEmpty()) {
      if (m_link.IsStopping()) {
        m_eResult = resStoppedByApplication;
        return;
      }
      m_friends.RemoveAt(m_nFriendIndex);
    }
    if (m_nFriendIndex < m_friends.GetSize())
      command.Format("GET USER %s FULLNAME", m_friends[m_nFriendIndex].GetString());
  }
  ++m_nFriendIndex;
  // With 30 friends, the call that raises the index from 18 to 19 sends nothing: 18 have been
  // asked. Moving the index to the end makes StoreFriendReply go straight to the result, and
  // m_bLimitReached keeps it from turning the last reply into a second line.
  if (!m_bNewProtocol && m_nFriendIndex >= kOldProtocolQueryLimit) {
    m_bLimitReached = true;
    m_nFriendIndex = int32_t(m_friends.GetSize());
    StoreFriendReply();
    return;
  }
  m_bLimitReached = false;
  if (!SendLocked(command)) m_eResult = resError;
}

void CSkypeConversation::CutFullNameReply(CString& strHandle, CString& strFullName) const {
  CString reply = m_strLastReply;
  CContactFileCodec::ConvertUtf8Characters(reply);
  const int nUser = reply.Find("USER ");
  const int nFullName = reply.Find(" FULLNAME");
  // In "USER abc FULLNAME Al" the handle starts at 5 and " FULLNAME" at 8, giving "abc"; the word
  // itself is at 9, so the name starts at 18. Searching for the words skips a command prefix in
  // front.
  const int nHandle = nUser < 0 ? 0 : nUser + 5;
  strHandle = nFullName > nHandle ? reply.Mid(nHandle, nFullName - nHandle) : CString();
  const int nNameStart = reply.Find("FULLNAME");
  strFullName = nNameStart < 0 ? CString() : reply.Mid(nNameStart + 9);
  if (strFullName.IsEmpty()) strFullName = "???";
}

void CSkypeConversation::StoreFriendReply() {
  if (m_bNewProtocol) {
    const int nWord = m_strLastReply.Find("ONLINESTATUS");
    if (nWord >= 0 && m_nFriendIndex > 0) {
      const CString status = m_strLastReply.Mid(nWord + 12);
      for (int nGroup = 0; nGroup < eGroups; ++nGroup) {
        if (StartsWith(status, kGroupTexts[nGroup].pszStatus)) {
          // The index was raised when the query was sent, so the reply belongs to the friend
          // before it.
          m_groups[nGroup].Add(m_friends[m_nFriendIndex - 1]);
          break;
        }
      }
    }
  } else if (!m_bLimitReached) {
    CString handle, fullName;
    CutFullNameReply(handle, fullName);
    CString line;
    line.Format(kGroupTexts[eOffline].pszLine, fullName.GetString(), handle.GetString());
    m_lines.Add(line);
  }
  if (m_nFriendIndex < m_friends.GetSize()) {
    QueryNextFriend();
  } else if (m_bNewProtocol) {
    // The countdown runs over the friends that have a group: a friend whose
    // status fits none is left out without failing the others. When none
    // has a group, nothing was read.
    m_nFriendIndex = 0;
    // From here on m_nFriendIndex is no position in m_friends but the number of full names still
    // to ask: three groups of 2, 0 and 1 give 3.
    for (const CStringArray& group : m_groups) m_nFriendIndex += int32_t(group.GetSize());
    if (m_nFriendIndex == 0)
      m_eResult = resError;
    else
      QueryNextFullName();
  } else {
    m_eResult = m_lines.GetSize() == 0 ? resOldVersionOfSkype : resSuccess;
  }
}

// Asks one name at a time, from the first group that still has handles, and marks that group so
// StoreFullNameReply knows which status the reply gets. The count is tested only after the
// previous reply was stored, so reaching 0 means success.
void CSkypeConversation::QueryNextFullName() {
  m_eStep = mesFullname;
  if (m_nFriendIndex <= 0) {
    m_eResult = resSuccess;
    return;
  }
  for (bool& bQueried : m_abGroupQueried) bQueried = false;
  for (int nGroup = 0; nGroup < eGroups; ++nGroup) {
    CStringArray& group = m_groups[nGroup];
    if (group.GetSize() == 0) continue;
    CString command;
    command.Format(kGroupTexts[nGroup].pszCommand, group[0].GetString());
    m_abGroupQueried[nGroup] = true;
    group.RemoveAt(0);
    --m_nFriendIndex;
    if (!SendLocked(command)) m_eResult = resError;
    return;
  }
  m_eResult = resError;
}

void CSkypeConversation::StoreFullNameReply() {
  CString handle, fullName;
  CutFullNameReply(handle, fullName);
  for (int nGroup = 0; nGroup < eGroups; ++nGroup) {
    if (!m_abGroupQueried[nGroup]) continue;
    CString line;
    line.Format(kGroupTexts[nGroup].pszLine, fullName.GetString(), handle.GetString());
    if (!line.IsEmpty()) m_lines.Add(line);
    break;
  }
  QueryNextFullName();
}

// For an unknown value the pointer leads into strBuffer, so it is valid only while the caller
// keeps that buffer unchanged. The names are indexed by value and must follow EResult.
const char* CSkypeConversation::ResultName(int32_t nResult, CString& strBuffer) {
  static const char* const kNames[] = {"resNone", "resSuccess", "resError", "resNotOnline", "resOldVersionOfSkype",
                                       "resSkypeNotInstalled", "resSkypeNotAvailForCurrentUser", "resReset",
                                       "resRefused", "resPending", "resStoppedByApplication", "resMessageSuccess",
                                       "resStopRequest"};
  if (nResult >= 0 && nResult < int32_t(sizeof kNames / sizeof kNames[0])) return kNames[nResult];
  strBuffer.Format("Unhandled EResult (%d)", int(nResult));
  return strBuffer;
}

// Works like ResultName, with its names in EMessage order.
const char* CSkypeConversation::MessageName(int32_t nStep, CString& strBuffer) {
  static const char* const kNames[] = {"mesUndefined",          "mesProtocol",         "mesProtocolResult",
                                       "mesSearchFriends",      "mesSearchFriendsResult", "mesAccessDenied",
                                       "mesOnlineStatus",       "mesOnlineStatusResult", "mesFullname",
                                       "mesFullnameResult",     "mesSendMessage",      "mesSendMessageResult",
                                       "mesSentMessage",        "mesApiAvailable"};
  if (nStep >= 0 && nStep < int32_t(sizeof kNames / sizeof kNames[0])) return kNames[nStep];
  strBuffer.Format("Unhandled EMessage (%d)", int(nStep));
  return strBuffer;
}
