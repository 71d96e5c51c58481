/*
 * Carries one chat window's texts and typing notices between the user and the partners' sessions.
 * Outgoing messages pass through SendToPartners, which replaces a session that cannot send and
 * queues texts on the partner. OnSessionNotice is the way back: it flushes the queue when a
 * session comes up and turns incoming messages into transcript, status and history entries. A
 * session id of -1 stands for no session throughout, and the typing flag is kept in step with the
 * view's timer.
 */
#include "dialogs/chat_sessions.h"

#include "dialogs/chat_history.h"
#include "dialogs/chat_notices.h"

namespace {

constexpr uint32_t kMessageTypeResult = 302;

}  // namespace

using namespace ChatNotice;

// Link, view, clock and history are not owned and must outlive this object. The history may be
// null; then nothing is recorded.
CChatSessions::CChatSessions(IChatSessionLink& link, IChatWindowView& view, CChatHistory* pHistory,
                             Zel::Calls::ICalendarClock& clock, TChatIdentity identity)
    : m_link(link), m_view(view), m_pHistory(pHistory), m_clock(clock), m_identity(std::move(identity)) {}

void CChatSessions::AddPartner(const CString& strUserName, int32_t nSessionId) {
  auto pPartner = std::make_unique<TPartner>();
  pPartner->strUserName = strUserName;
  pPartner->nSessionId = nSessionId;
  m_partners.push_back(std::move(pPartner));
}

void CChatSessions::BringUpSessions() {
  for (auto& pPartner : m_partners) {
    // An outgoing partner has a name but no session, an incoming one a session but no name. A
    // start that fails leaves -1, so the next call tries again.
    if (!pPartner->strUserName.IsEmpty() && pPartner->nSessionId == -1) {
      StartPartnerSession(*pPartner);
    } else if (pPartner->strUserName.IsEmpty() && pPartner->nSessionId != -1) {
      m_link.GetPeerUserName(pPartner->nSessionId, pPartner->strUserName);
    }
  }
}

bool CChatSessions::StartPartnerSession(TPartner& partner) {
  int32_t nId = -1;
  const uint32_t nKind = m_identity.bSupport ? kKindSupportChat : kKindChat;
  if (!m_link.StartSession(nKind, partner.strUserName, nId)) {
    partner.nSessionId = -1;
    return false;
  }
  partner.nSessionId = nId;
  return true;
}

void CChatSessions::SendToPartners(const CVoipSignalingMessageV2& message, bool bQueue) {
  const bool bText = message.IsPresent(CVoipSignalingMessageV2::eChatTextV1);
  for (auto& pPartner : m_partners) {
    TPartner& partner = *pPartner;
    // The link takes a non-const reference, so each partner gets its own copy and the original
    // stays unchanged for the next one and for the queue.
    CVoipSignalingMessageV2 copy(message);
    const bool bSent = partner.nSessionId != -1 && m_link.SendSessionMessage(partner.nSessionId, copy);
    if (!bSent) {
      // The session cannot carry it (not up yet, or gone): a new one takes
      // its place, and the old one is closed so it does not linger.
      if (partner.nSessionId != -1) m_link.CloseSession(partner.nSessionId, kCloseReason);
      // The queue belongs to the partner, not to the session. If session 5 cannot send, it is
      // closed, session 6 starts, and FlushQueue(6) later sends the texts queued under either.
      // Typing notices are not queued, as they would be stale by then.
      if (StartPartnerSession(partner) && bQueue) {
        partner.queue.push_back(std::make_unique<CVoipSignalingMessageV2>(message));
      }
    }
    CString strPeer;
    if (partner.nSessionId == -1 || !bText || !m_pHistory || !m_link.GetPeerUserName(partner.nSessionId, strPeer)) {
      continue;
    }
    CString strPeerDisplay = m_link.GetPeerDisplayName(partner.nSessionId);
    // The label replaces both names, so support chats share one history file whoever answers.
    if (m_identity.bSupport) strPeer = strPeerDisplay = m_identity.strSupportLabel;
    m_pHistory->AddMessage(partner.nHistoryId, m_identity.strOwnUserName, strPeer, m_identity.strOwnDisplayName,
                           strPeerDisplay, message.m_ieChatTextV1.strText);
  }
}

void CChatSessions::SendText(const CString& strText) {
  CVoipSignalingMessageV2 message;
  message.m_ieChatTextV1.strText = strText;
  message.SetPresent(CVoipSignalingMessageV2::eChatTextV1);
  SendToPartners(message, true);
  // Sending ends the typing state without a separate notice: at the other end an arriving text
  // already replaces the typing status.
  m_view.SetTypingTimer(false);
  m_bTypingAnnounced = false;
  m_view.AddToTranscript(m_identity.strOwnUserName, m_identity.strOwnDisplayName, strText);
}

void CChatSessions::SendTypingNotice(bool bTyping) {
  CVoipSignalingMessageV2 message;
  message.m_ieChatInfoV1.nKind = kTypingNotice;
  message.m_ieChatInfoV1.bValue = bTyping;
  message.SetPresent(CVoipSignalingMessageV2::eChatInfoV1);
  SendToPartners(message, false);
}

// Announces only changes of state. Typing "a" sends a notice and starts the timer, "ab" only
// restarts the timer, and emptying the input stops it and sends the opposite notice.
void CChatSessions::OnInputChanged(bool bInputEmpty) {
  if (!m_bTypingAnnounced && !bInputEmpty) {
    m_bTypingAnnounced = true;
    SendTypingNotice(true);
    m_view.SetTypingTimer(true);
  } else if (m_bTypingAnnounced && bInputEmpty) {
    m_view.SetTypingTimer(false);
    m_bTypingAnnounced = false;
    SendTypingNotice(false);
  } else if (m_bTypingAnnounced) {
    m_view.SetTypingTimer(true);
  }
}

void CChatSessions::OnTypingTimer() {
  m_view.SetTypingTimer(false);
  if (!m_bTypingAnnounced) return;
  // With the flag cleared, the next keystroke announces typing afresh.
  m_bTypingAnnounced = false;
  SendTypingNotice(false);
}

CChatSessions::TPartner* CChatSessions::FindBySession(int32_t nSessionId) {
  // Partners without a session all hold -1, so searching for it would return an unrelated one.
  if (nSessionId == -1) return nullptr;
  for (auto& pPartner : m_partners) {
    if (pPartner->nSessionId == nSessionId) return pPartner.get();
  }
  return nullptr;
}

void CChatSessions::DropQueue(TPartner& partner, const CString& strDisplayName) {
  if (partner.queue.empty()) return;
  // Counted before clearing, because the report needs the number.
  const int nTexts = int(partner.queue.size());
  partner.queue.clear();
  m_view.ShowNotDelivered(strDisplayName, nTexts);
}

bool CChatSessions::OnSessionNotice(uint32_t nCode, int32_t nSessionId, const CVoipSignalingMessageV2* pMessage) {
  CString strPeer;
  m_link.GetPeerUserName(nSessionId, strPeer);
  // The real name is kept because a support chat overwrites strPeer with the label, and the
  // partner search below compares real names.
  const CString strRealPeer = strPeer;
  CString strPeerDisplay = m_link.GetPeerDisplayName(nSessionId);
  if (m_identity.bSupport) strPeer = strPeerDisplay = m_identity.strSupportLabel;

  switch (nCode) {
    case kEnded:
    case kOutboundFailed:
      if (TPartner* pPartner = FindBySession(nSessionId)) {
        DropQueue(*pPartner, strPeerDisplay.IsEmpty() ? pPartner->strUserName : strPeerDisplay);
        if (nCode == kOutboundFailed) pPartner->nSessionId = -1;
      }
      if (nCode == kOutboundFailed) m_view.SetChatEnabled(false);
      return true;
    case kViaServer:
    case kDirect:
    case kProbeFailed:
      m_view.SetChatEnabled(true);
      FlushQueue(nSessionId);
      return true;
    default:
      break;
  }
  // The remaining codes matter only through the message they carry.
  if (!pMessage) return false;

  if (pMessage->m_ieHeaderV2.nMessageType == kMessageTypeResult && pMessage->IsPresent(CVoipSignalingMessageV2::eResultV1)) {
    m_view.SetChatEnabled(pMessage->m_ieResultV1.nCode == 1);
  }
  bool bHandled = false;
  if (pMessage->IsPresent(CVoipSignalingMessageV2::eChatTextV1)) {
    const CString& strText = pMessage->m_ieChatTextV1.strText;
    m_view.ShowChatWindow();
    m_view.AddToTranscript(strPeer, strPeerDisplay, strText);
    m_bTextReceived = true;
    m_nLastReceived = m_clock.NowSeconds();
    // Partners are matched by peer name, not session id, so a text arriving over another session
    // with the same user still joins that partner's history. The search stops at the first match,
    // which keeps the text from being recorded twice.
    for (auto& pPartner : m_partners) {
      CString strEntryPeer;
      if (pPartner->nSessionId == -1 || !m_link.GetPeerUserName(pPartner->nSessionId, strEntryPeer)) continue;
      if (strEntryPeer.CompareNoCase(strRealPeer) != 0) continue;
      if (m_pHistory) {
        m_pHistory->AddMessage(pPartner->nHistoryId, m_identity.strOwnUserName, strPeer, strPeerDisplay,
                               m_identity.strOwnDisplayName, strText);
      }
      break;
    }
    m_view.ShowLastReceived(m_nLastReceived);
    bHandled = true;
  }
  // Tested separately from the text, since one message can carry both. When typing stops, the
  // status returns to the time of the last text, or to nothing if none has arrived.
  if (pMessage->IsPresent(CVoipSignalingMessageV2::eChatInfoV1) && pMessage->m_ieChatInfoV1.nKind == kTypingNotice) {
    if (pMessage->m_ieChatInfoV1.bValue) {
      m_view.ShowTyping(strPeerDisplay);
    } else if (m_bTextReceived) {
      m_view.ShowLastReceived(m_nLastReceived);
    } else {
      m_view.ClearStatus();
    }
    bHandled = true;
  }
  return bHandled;
}

void CChatSessions::FlushQueue(int32_t nSessionId) {
  TPartner* pPartner = FindBySession(nSessionId);
  if (!pPartner) return;
  // Taken out before sending, so the loop does not run over a queue that a send might change.
  // Texts that fail are counted and reported, not queued again: one failure among three reports 1.
  auto queue = std::move(pPartner->queue);
  pPartner->queue.clear();
  int nFailed = 0;
  for (auto& pMessage : queue) {
    if (!m_link.SendSessionMessage(nSessionId, *pMessage)) ++nFailed;
  }
  if (nFailed) m_view.ShowNotDelivered(m_link.GetPeerDisplayName(nSessionId), nFailed);
}

// Only forgets the id; closing the session through the link is left to CloseSessions and
// SendToPartners.
bool CChatSessions::ClearSession(int32_t nSessionId) {
  TPartner* pPartner = FindBySession(nSessionId);
  if (!pPartner) return false;
  pPartner->nSessionId = -1;
  return true;
}

bool CChatSessions::HasSession(int32_t nSessionId) const {
  if (nSessionId == -1) return false;
  for (const auto& pPartner : m_partners) {
    if (pPartner->nSessionId == nSessionId) return true;
  }
  return false;
}

bool CChatSessions::HasUser(const CString& strUserName) const {
  for (const auto& pPartner : m_partners) {
    if (pPartner->strUserName.CompareNoCase(strUserName) == 0) return true;
  }
  return false;
}

void CChatSessions::CloseSessions() {
  for (auto& pPartner : m_partners) {
    if (pPartner->nSessionId == -1) continue;
    m_link.CloseSession(pPartner->nSessionId, kCloseReason);
    // The partner stays in the list without a session, so BringUpSessions can start a new one for
    // it later.
    pPartner->nSessionId = -1;
    DropQueue(*pPartner, pPartner->strUserName);
  }
}
