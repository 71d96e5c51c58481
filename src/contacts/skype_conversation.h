// CSkypeConversation: the client side of the other messenger's control
// API once the window messages are taken care of. The other program
// attaches, the client asks for the protocol and the user's status (setting
// it online when needed), searches the friend list, asks for each friend's
// online status and then, group by group, for the full names, and collects
// one marked line per friend ("%s <%s><#ONLINE#>": full name, handle,
// status mark). Under protocol 3 or below the commands carry no identifier
// prefix, every friend is marked offline and at most 18 are queried.
//
// The owner (CSkypeImportClient) feeds it the attach message, each reply
// and the attach time-out, and gives it the link through which commands go
// out and the result comes back. Every entry takes the conversation's lock;
// commands and the result are passed on without holding it.
#pragma once

#include <cstdint>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "os/os.h"

class CSkypeConversation {
 public:
  enum EResult : int32_t {
    resNone = 0,
    resSuccess = 1,
    resError = 2,
    resNotOnline = 3,
    resOldVersionOfSkype = 4,
    resSkypeNotInstalled = 5,
    resSkypeNotAvailForCurrentUser = 6,
    resReset = 7,
    resRefused = 8,
    resPending = 9,
    resStoppedByApplication = 10,
    resMessageSuccess = 11,
    resStopRequest = 12,
  };

  enum EMessage : int32_t {
    mesUndefined = 0,
    mesProtocol = 1,
    mesProtocolResult = 2,
    mesSearchFriends = 3,
    mesSearchFriendsResult = 4,
    mesAccessDenied = 5,
    mesOnlineStatus = 6,
    mesOnlineStatusResult = 7,
    mesFullname = 8,
    mesFullnameResult = 9,
    mesSendMessage = 10,
    mesSendMessageResult = 11,
    mesSentMessage = 12,
    mesApiAvailable = 13,
  };

  // The attach message's status (its lparam).
  enum EAttachStatus : uint32_t {
    eAttachSuccess = 0,
    eAttachPendingAuthorization = 1,
    eAttachRefused = 2,
    eAttachNotAvailable = 3,
    eAttachApiAvailable = 0x8001,
  };

  class ILink {
   public:
    // Sends one command to the attached program; false when it was not taken.
    virtual bool Send(const CString& strCommand) = 0;
    // Broadcasts the discover message again.
    virtual void Discover() = 0;
    // The attached program's window is no longer known.
    virtual void ForgetPeer() = 0;
    virtual void KillAttachTimeout() = 0;
    // The conversation has ended with the result; the lines stay owned by the
    // conversation.
    virtual void Report(EResult eResult, const CStringArray& lines) = 0;
    // True once the owner's stop event is set: nothing more is done.
    virtual bool IsStopping() = 0;

   protected:
    ~ILink() = default;
  };

  explicit CSkypeConversation(ILink& link) : m_link(link) {}
  CSkypeConversation(const CSkypeConversation&) = delete;
  CSkypeConversation& operator=(const CSkypeConversation&) = delete;

  // A new start: no result, no queries, no pending chat message.
  void Start();
  // The worker's fresh state before it discovers: arrays, counters, flags
  // and the last reply emptied.
  void Reset();
  // The attach message. On success the owner has taken the peer's window
  // from it already (when it knew none), since the first command goes out
  // from here.
  void OnAttach(uint32_t nStatus);
  // A reply from the attached program.
  void OnReply(const CString& strReply);
  void OnAttachTimeout();
  // A chat message or other command of the wizard's choosing; false when the
  // command was not taken.
  bool SendCommand(const CString& strCommand);
  // True when the client had set the user's status online and now asked to
  // go offline (the result comes with the offline report); false when the
  // conversation ended at once with resStopRequest.
  bool Cancel();
  // Empties every list (at shutdown).
  void Clear();

  EResult GetResult();
  EMessage GetStep();
  // The commands and line marks use these; the result lines are valid until
  // the next Start.
  const CStringArray& GetLines() const { return m_lines; }

  static const char* ResultName(int32_t nResult, CString& strBuffer);
  static const char* MessageName(int32_t nStep, CString& strBuffer);

 private:
  enum EGroup { eSkypeOut, eNotAvailable, eAway, eOnline, eOffline, eGroups };

  // All below run with the lock held; SendLocked releases it around the send.
  bool SendLocked(const CString& strCommand);
  void ProcessReplies();
  void SearchFriends();
  void ParseFriendList();
  void QueryNextFriend();
  void StoreFriendReply();
  void QueryNextFullName();
  void StoreFullNameReply();
  void CutFullNameReply(CString& strHandle, CString& strFullName) const;
  void ReportLocked();

  ILink& m_link;
  Zel::Os::CLock m_lock;
  int32_t m_nPendingMessages = 0;
  int32_t m_nFriendIndex = 0;
  int32_t m_nReplies = 0;
  bool m_bNewProtocol = false;
  bool m_abGroupQueried[eGroups] = {};
  bool m_bMessagePending = false;
  bool m_bQueriesStarted = false;
  bool m_bFinished = false;
  bool m_bProtocolRetried = false;
  bool m_bAwaitingUserStatus = false;
  bool m_bSetOnline = false;
  bool m_bSwitched = false;
  bool m_bLimitReached = false;
  CString m_strLastReply;
  CStringArray m_friends;
  CStringArray m_groups[eGroups];
  CStringArray m_lines;
  EResult m_eResult = resNone;
  EMessage m_eStep = mesUndefined;
};
