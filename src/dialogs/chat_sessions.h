// CChatSessions: the sessions of one chat window, one entry per chat
// partner. It starts a partner's session when needed, sends the typed
// texts and typing notices over it, queues texts until the session is up,
// and turns the sessions' notices into transcript lines, status texts and
// history entries. The window supplies the kernel's session operations and
// its own controls through two small interfaces, so the rules run without
// a window.
//
// A queued text goes out as soon as its session is up, by whichever route
// (via the server, direct, or direct after a failed probe); when the
// session ends or fails first, the window reports the texts as not
// delivered. A session that could no longer send is closed before its
// replacement starts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "afx/afxstr.h"
#include "records/calendar_clock.h"
#include "dialogs/chat_notices.h"
#include "signalling/message.h"

class CChatHistory;

// The kernel's session operations a chat window uses.
class IChatSessionLink {
 public:
  // Starts an outbound session of the kind with the user; its id in nId.
  virtual bool StartSession(uint32_t nKind, const CString& strUserName, int32_t& nId) = 0;
  // Sends the message over an established session; false when it is not.
  virtual bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) = 0;
  virtual void CloseSession(int32_t nId, int32_t nReason) = 0;
  virtual bool GetPeerUserName(int32_t nId, CString& strName) = 0;
  // The peer's display name, else its user name.
  virtual CString GetPeerDisplayName(int32_t nId) = 0;

 protected:
  ~IChatSessionLink() = default;
};

// What the sessions change in their window.
class IChatWindowView {
 public:
  virtual void AddToTranscript(const CString& strUserName, const CString& strDisplayName, const CString& strText) = 0;
  virtual void SetChatEnabled(bool bOn) = 0;
  virtual void ShowChatWindow() = 0;
  // Status texts: the partner is typing; the time of the last text
  // received; nothing; texts to the partner that were not delivered.
  virtual void ShowTyping(const CString& strDisplayName) = 0;
  virtual void ShowLastReceived(int64_t nSeconds) = 0;
  virtual void ClearStatus() = 0;
  virtual void ShowNotDelivered(const CString& strDisplayName, int nTexts) = 0;
  // Starts (or restarts) the 5-second typing timer, or stops it.
  virtual void SetTypingTimer(bool bRun) = 0;

 protected:
  ~IChatWindowView() = default;
};

struct TChatIdentity {
  CString strOwnUserName;
  CString strOwnDisplayName;
  // The name every line and file of a support chat shows for the partner:
  // the product name followed by " Support staff".
  CString strSupportLabel;
  bool bSupport = false;
};

class CChatSessions {
 public:
  static constexpr uint32_t kKindChat = ChatNotice::kKindChat;
  static constexpr uint32_t kKindSupportChat = ChatNotice::kKindSupportChat;
  static constexpr uint32_t kTypingNotice = 1;
  static constexpr int32_t kCloseReason = 1;

  struct TPartner {
    int nHistoryId = -1;
    CString strUserName;
    int32_t nSessionId = -1;
    std::vector<std::unique_ptr<CVoipSignalingMessageV2>> queue;
  };

  CChatSessions(IChatSessionLink& link, IChatWindowView& view, CChatHistory* pHistory,
                Zel::Calls::ICalendarClock& clock, TChatIdentity identity);

  // A partner the user chats with (no session yet), or the other side of
  // an incoming session (no user name yet).
  void AddPartner(const CString& strUserName, int32_t nSessionId);
  // Starts the sessions of partners that have none and names the partners
  // of incoming sessions.
  void BringUpSessions();

  // Sends the text to every partner and writes it to the own transcript.
  void SendText(const CString& strText);
  // The input changed: announces typing, or that it stopped.
  void OnInputChanged(bool bInputEmpty);
  void OnTypingTimer();

  // A notice of a session; true when it was handled.
  bool OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2* pMessage);

  void FlushQueue(int32_t nSessionId);
  bool ClearSession(int32_t nSessionId);
  bool HasSession(int32_t nSessionId) const;
  bool HasUser(const CString& strUserName) const;
  // Closes every open session (the window is disabled or closes); texts
  // still queued are reported as not delivered.
  void CloseSessions();

  const std::vector<std::unique_ptr<TPartner>>& Partners() const { return m_partners; }
  bool TypingAnnounced() const { return m_bTypingAnnounced; }
  bool IsSupport() const { return m_identity.bSupport; }

 private:
  void SendToPartners(const CVoipSignalingMessageV2& message, bool bQueue);
  bool StartPartnerSession(TPartner& partner);
  void SendTypingNotice(bool bTyping);
  // Drops the partner's queue, reporting it as not delivered.
  void DropQueue(TPartner& partner, const CString& strDisplayName);
  TPartner* FindBySession(int32_t nSessionId);

  IChatSessionLink& m_link;
  IChatWindowView& m_view;
  CChatHistory* m_pHistory;
  Zel::Calls::ICalendarClock& m_clock;
  TChatIdentity m_identity;
  std::vector<std::unique_ptr<TPartner>> m_partners;
  bool m_bTypingAnnounced = false;
  bool m_bTextReceived = false;
  int64_t m_nLastReceived = 0;
};
