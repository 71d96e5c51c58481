/*
 * Plays the telephone gateway towards clients: it answers calls to numbers, offers calls from
 * numbers, scripts click-to-call progress and logs statistics. OnMessage sorts incoming messages
 * and passes those of foreign calls to m_pPeerCalls when that is set. Calls that get past their
 * first answer are kept in m_calls under KeyOf, which later messages and the operator commands use
 * to find them. An entry owns its gateway stream, and Forget releases both. OnCommand sets the
 * modes that the next call starts read.
 */
#include "operator/pstn_handler.h"

#include "operator/message_checks.h"

namespace loopop {

using E = CVoipSignalingMessageV2;

// Shared with the relay handler, which sends the same answer for forwarded calls. The call id is
// left unset, so the sender has to fill it in before sending.
CVoipSignalingMessageV2 GatewayAnswer(const CMediaStub::TPstnStream& stream, int nCodec) {
  CVoipSignalingMessageV2 answer = ServerMessage(MT_CALL_REPLY, 1);
  auto& media = answer.m_ieMediaInfoV2;
  media.dwPublicAddress = stream.nAddress;
  media.nPublicPort = stream.nPort;
  media.nChannelByte = uint32_t(stream.nStream);
  media.nCodecCount = 1;
  media.anCodecs[0] = uint32_t(nCodec);
  media.bEncrypted = 1;
  media.bRtp = stream.bRtp ? 1 : 0;
  answer.SetPresent(E::eMediaInfoV2);
  return answer;
}

// A call start has no entry yet, so it is judged by its content: the click-to-call session type,
// or a destination of type 2. Later messages are judged by their key, which joins the session id
// and the low eight bits of the call id: session 3 with call 7 gives 3 * 256 + 7 = 775. Calls that
// were refused or left unanswered have no entry and so do not count as own.
bool CPstnHandler::IsOwn(const TClientSession& session, const CVoipSignalingMessageV2& message) const {
  if (message.m_ieHeaderV2.nMessageType == MT_CALL_SETUP)
    return message.m_ieSessionTypeV1.nValue == kClick2CallSession ||
           (message.IsPresent(E::eDestinationV1) && message.m_ieDestinationV1.nType == 2);
  return m_calls.count(KeyOf(session, message.m_ieCallIdV1.nId)) != 0;
}

void CPstnHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  // Statistics are taken before the ownership test because they arrive after the call's end, when
  // its entry is gone and IsOwn would send them to the peer handler.
  if (message.m_ieHeaderV2.nMessageType == MT_STATISTICS) {
    OnStatistics(session, message);
    return;
  }
  if (m_pPeerCalls && !IsOwn(session, message)) {
    m_pPeerCalls->OnMessage(link, session, message);
    return;
  }
  // This follows the hand-over above, so the peer handler applies its own logon rule to the
  // messages it gets.
  if (session.strUser.empty()) {
    m_log.Add("pstn message " + std::to_string(message.m_ieHeaderV2.nMessageType) + " without a logon dropped");
    return;
  }
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_CALL_SETUP:
      OnCallStart(link, session, message);
      break;
    case MT_CALL_RELEASE:
      OnCallEnd(link, session, message);
      break;
    // These are a client's answers to an inbound offer. They are logged without changing the
    // entry, which stays until one side ends the call.
    case MT_CALL_REPLY:
    case MT_CALL_RINGING:
    case MT_CALL_CONNECT:
      m_log.Add("pstn inbound " + std::to_string(message.m_ieHeaderV2.nMessageType) + " id " +
                std::to_string(message.m_ieCallIdV1.nId) +
                (message.IsPresent(E::eResultV1) ? " result " + std::to_string(message.m_ieResultV1.nCode) : ""));
      break;
    case MT_CALL_RELEASE_COMPLETE:
      m_log.Add("pstn end-ok id " + std::to_string(message.m_ieCallIdV1.nId));
      Forget(KeyOf(session, message.m_ieCallIdV1.nId));
      break;
    default:
      break;
  }
}

// Overwrites whatever call id the message had, so callers need not set one. The call may be a
// temporary that is not in m_calls; its session, id and direction are what is used here.
bool CPstnHandler::SendForCall(CServerLink& link, TCall& call, CVoipSignalingMessageV2& message) {
  // The server started an inbound call: its messages carry the id as the
  // originator's, which the client finds its channel by.
  message.m_ieCallIdV1 = {call.bInbound, call.nCallId};
  message.SetPresent(E::eCallIdV1);
  return link.Send(*call.pSession, message, true);
}

void CPstnHandler::OnCallStart(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  CheckElements(m_log, message, {E::eCallIdV1, E::eDestinationV1, E::eMediaInfoV2, E::eSourceV3});
  if (message.m_ieSessionTypeV1.nValue == kClick2CallSession) {
    OnClick2Call(link, session, message);
    return;
  }
  if (message.m_ieDestinationV1.nType != 2) return;  // not a telephone number
  const auto& offer = message.m_ieMediaInfoV2;
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  // The client's first codec is taken as its choice; an offer without codecs gives 0.
  const int nCodec = offer.nCodecCount > 0 ? int(offer.anCodecs[0]) : 0;
  // The caller ID the user chose for the call, when the offer carries one.
  const std::string strCli =
      message.IsPresent(E::eCallerIdV2) ? " cli " + std::string(message.m_ieCallerIdV2.strCallerId.GetString()) : "";
  m_log.Add("pstn call " + session.strUser + " to " + message.m_ieDestinationV1.strDestination.GetString() + " id " +
            std::to_string(nCallId) + " codec " + std::to_string(nCodec) + " mode " + m_strMode + strCli);
  // Filled in step by step and copied into m_calls at the very end. The early returns below
  // therefore leave no entry, and this local serves just to address their replies.
  TCall call;
  call.pSession = &session;
  call.nCallId = nCallId;
  if (m_strMode == "silent") return;
  if (m_strMode == "busy") {
    CVoipSignalingMessageV2 reply = ServerMessage(MT_CALL_REPLY, 30);
    reply.m_ieEndCauseV1 = {m_nBusyCause, CString("busy")};
    reply.SetPresent(E::eEndCauseV1);
    SendForCall(link, call, reply);
    return;
  }
  CMediaStub::TPstnStream stream;
  std::string strError;
  // A session without a key is refused before the media stub is asked, in which case the logged
  // error text is empty. The client gets the same refusal either way.
  if (session.sessionKey.empty() ||
      !m_media.AddPstnStream(session.sessionKey, int(offer.nChannelByte), nCodec, stream, strError)) {
    m_log.Add("pstn call id " + std::to_string(nCallId) + " has no gateway stream: " + strError);
    CVoipSignalingMessageV2 reply = ServerMessage(MT_CALL_REPLY, 30);
    reply.m_ieEndCauseV1 = {25, CString("no gateway")};
    reply.SetPresent(E::eEndCauseV1);
    SendForCall(link, call, reply);
    return;
  }
  call.nStream = stream.nStream;
  CVoipSignalingMessageV2 answer = GatewayAnswer(stream, nCodec);
  SendForCall(link, call, answer);
  CVoipSignalingMessageV2 ringing = ServerMessage(MT_CALL_RINGING);
  SendForCall(link, call, ringing);
  // A mode other than "answer", "busy" or "silent" stops at ringing. bConnected then stays false,
  // which is what lets pstn-connect pick the call up later. It has to be set before the copy into
  // m_calls below.
  if (m_strMode == "answer") {
    CVoipSignalingMessageV2 connect = ServerMessage(MT_CALL_CONNECT);
    SendForCall(link, call, connect);
    call.bConnected = true;
  }
  m_calls[KeyOf(session, nCallId)] = call;
}

// A call from a telephone number to the user: the offer carries the
// gateway stream's address, and the server's call id, which the client takes
// as its channel.
std::string CPstnHandler::Offer(CServerLink& link, const std::string& strUser, uint32_t nCallId,
                                const std::string& strNumber) {
  TClientSession* pSession = nullptr;
  // The name must match exactly, including case. The loop does not stop at a match, so with
  // several sessions of one user the last in the list gets the offer.
  for (TClientSession* pCandidate : link.LoggedOnSessions())
    if (pCandidate->strUser == strUser) pSession = pCandidate;
  if (pSession == nullptr) return "error " + strUser + " is not logged on";
  constexpr int kCodec = 2;
  CMediaStub::TPstnStream stream;
  std::string strError;
  // The server's call id doubles as the client's channel for the stream, since there is no client
  // offer to take a channel from.
  if (!m_media.AddPstnStream(pSession->sessionKey, int(nCallId), kCodec, stream, strError)) return "error " + strError;
  CVoipSignalingMessageV2 offer = ServerMessage(MT_CALL_SETUP);
  // The flag marks the id as the originator's. It must agree with bInbound below, from which
  // SendForCall sets the flag on later messages of this call.
  offer.m_ieCallIdV1 = {true, nCallId};
  offer.SetPresent(E::eCallIdV1);
  offer.m_ieSessionTypeV1.nValue = 1;
  offer.SetPresent(E::eSessionTypeV1);
  auto& media = offer.m_ieMediaInfoV2;
  media.dwPublicAddress = stream.nAddress;
  media.nPublicPort = stream.nPort;
  media.nChannelByte = uint32_t(stream.nStream);
  media.nCodecCount = 1;
  media.anCodecs[0] = kCodec;
  media.bEncrypted = 1;
  media.bRtp = stream.bRtp ? 1 : 0;
  offer.SetPresent(E::eMediaInfoV2);
  offer.m_ieDestinationV1.nType = 1;
  offer.m_ieDestinationV1.strDestination = strUser.c_str();
  offer.SetPresent(E::eDestinationV1);
  offer.m_ieDateTimeV1.date = {2026, 12, 12};
  offer.m_ieDateTimeV1.time = {12, 0, 0};
  offer.SetPresent(E::eDateTimeV1);
  // Source type 2: the caller is a telephone number, not a user.
  offer.m_ieSourceV3.nType = 2;
  offer.m_ieSourceV3.strUserName = strNumber.c_str();
  offer.SetPresent(E::eSourceV3);
  TCall call;
  call.pSession = pSession;
  call.nCallId = nCallId;
  call.nStream = stream.nStream;
  call.bInbound = true;
  // The entry is stored after a successful send, so on failure Forget could not find the stream
  // and it has to be closed here.
  if (!link.Send(*pSession, offer, true)) {
    m_media.CloseStream(stream.nStream);
    return "error not sent";
  }
  m_log.Add("pstn offer " + strUser + " from " + strNumber + " id " + std::to_string(nCallId));
  m_calls[KeyOf(*pSession, nCallId)] = call;
  return "ok";
}

// The servers ring the A side, then the B side, and join them; each step is
// one progress message (312 to 317) as scripted.
void CPstnHandler::OnClick2Call(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  m_log.Add("c2c " + session.strUser + " from " + message.m_ieSourceV3.strUserName.GetString() + " to " +
            message.m_ieDestinationV1.strDestination.GetString() + " id " + std::to_string(nCallId) + " mode " +
            m_strClick2CallMode);
  TCall call;
  call.pSession = &session;
  call.nCallId = nCallId;
  call.bClick2Call = true;
  if (m_strClick2CallMode == "silent") return;
  // The refusal is a release with the scripted cause, sent in place of progress messages. No entry
  // is kept, as the call is already over.
  if (m_strClick2CallMode == "busy") {
    CVoipSignalingMessageV2 end = ServerMessage(MT_CALL_RELEASE);
    end.m_ieEndCauseV1 = {m_nClick2CallCause, CString("busy")};
    end.SetPresent(E::eEndCauseV1);
    SendForCall(link, call, end);
    return;
  }
  constexpr int32_t kASideDialing = 312;
  constexpr int32_t kBSideAnswered = 317;
  // In "a-side" mode the last type is 312 + 1 = 313, so two messages go out; otherwise the loop
  // runs to 317 and sends six.
  const int32_t nLast = m_strClick2CallMode == "a-side" ? kASideDialing + 1 : kBSideAnswered;
  for (int32_t nType = kASideDialing; nType <= nLast; ++nType) {
    CVoipSignalingMessageV2 progress = ServerMessage(nType);
    SendForCall(link, call, progress);
  }
  // The entry has no stream, so nStream stays -1 and Forget closes nothing. It is kept so that the
  // client's release is recognised as belonging here and pstn-end can reach the call.
  m_calls[KeyOf(session, nCallId)] = call;
}

void CPstnHandler::OnCallEnd(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  const bool bResponse = message.IsPresent(E::eResponseRequiredV1);
  m_log.Add("pstn end id " + std::to_string(nCallId) + " cause " + std::to_string(message.m_ieEndCauseV1.nCause) +
            (bResponse ? " response" : ""));
  const uint32_t nKey = KeyOf(session, nCallId);
  auto it = m_calls.find(nKey);
  // A release is confirmed even for an id without an entry, using a temporary call. When the entry
  // exists it is preferred, because its bInbound decides the originator flag in the reply.
  if (bResponse) {
    TCall call;
    call.pSession = &session;
    call.nCallId = nCallId;
    CVoipSignalingMessageV2 endOk = ServerMessage(MT_CALL_RELEASE_COMPLETE);
    SendForCall(link, it != m_calls.end() ? it->second : call, endOk);
  }
  // Must come after the reply, which still uses the entry that this erases.
  Forget(nKey);
}

// A finished call's statistics, as the client reports them after its end.
void CPstnHandler::OnStatistics(const TClientSession& session, const CVoipSignalingMessageV2& message) {
  // A bandwidth test's run: its mode, run number, result and speeds.
  if (message.IsPresent(E::eBandwidthStatsV1)) {
    const auto& run = message.m_ieBandwidthStatsV1;
    // The run number and both speeds are printed as signed numbers, so a field holding 0xFFFFFFFF
    // is logged as -1.
    m_log.Add("bandwidth statistics " + session.strUser + " mode " + std::to_string(run.nValue1) + " run " +
              std::to_string(int32_t(run.nValue2)) + " result " + std::to_string(run.nState) + " upload " +
              std::to_string(int32_t(run.nFirstRate)) + " download " + std::to_string(int32_t(run.nSecondRate)) +
              " wans " + std::to_string(run.nCount) + " server " + run.strText.GetString());
    return;
  }
  if (message.IsPresent(E::eClientStatsV2)) {
    std::string strCounters;
    for (int i = 0; i < 10; ++i) strCounters += " " + std::to_string(message.m_ieClientStatsV2.anCounters[i]);
    m_log.Add("usage statistics " + session.strUser + strCounters);
    return;
  }
  if (!message.IsPresent(E::eCallStatsV3)) {
    m_log.Add("statistics from " + session.strUser + " without call statistics");
    return;
  }
  const auto& stats = message.m_ieCallStatsV3;
  m_log.Add("statistics " + session.strUser + " type " + std::to_string(stats.nCallType) + " from " +
            stats.strCallingParty.GetString() + " to " + stats.strCalledParty.GetString() + " codec " +
            std::to_string(stats.nCodec) + " cause " + std::to_string(stats.nEndCause) + " location " +
            std::to_string(stats.nEndLocation) + " talk " + std::to_string(stats.nTalkMs) + " ms received " +
            std::to_string(stats.nFramesReceived) + " lost " + std::to_string(stats.nFramesLost));
}

// An unknown key is ignored, so a release and a later release-complete for the same call can both
// end up here.
void CPstnHandler::Forget(uint32_t nKey) {
  auto it = m_calls.find(nKey);
  if (it == m_calls.end()) return;
  // 0 is a valid stream number; -1 stands for a call without one.
  if (it->second.nStream >= 0) m_media.CloseStream(it->second.nStream);
  m_calls.erase(it);
}

// Returns true when the verb is one of this handler's, even if the command itself failed; the
// outcome is in the reply. Mode changes affect later call starts, not calls already in m_calls.
bool CPstnHandler::OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                             std::vector<std::string>& reply) {
  if (strVerb == "pstn") {
    args >> m_strMode;
    // If the command gives no cause, the read leaves the earlier value in place, which is 2 at the
    // start.
    if (m_strMode == "busy") args >> m_nBusyCause;
    reply.push_back("ok");
    return true;
  }
  if (strVerb == "c2c") {
    args >> m_strClick2CallMode;
    if (m_strClick2CallMode == "busy") args >> m_nClick2CallCause;
    reply.push_back("ok");
    return true;
  }
  if (strVerb == "pstn-offer") {
    std::string strUser, strNumber;
    uint32_t nCallId = 0;
    args >> strUser >> nCallId >> strNumber;
    reply.push_back(Offer(link, strUser, nCallId, strNumber));
    return true;
  }
  if (strVerb == "pstn-connect") {
    int nSent = 0;
    for (auto& item : m_calls) {
      // Leaves the calls that are ringing at the server's side. Inbound calls are answered by the
      // client, and click-to-call has its own progress messages.
      if (item.second.bConnected || item.second.bInbound || item.second.bClick2Call) continue;
      CVoipSignalingMessageV2 connect = ServerMessage(MT_CALL_CONNECT);
      nSent += SendForCall(link, item.second, connect) ? 1 : 0;
      item.second.bConnected = true;
    }
    reply.push_back("ok " + std::to_string(nSent));
    return true;
  }
  if (strVerb == "pstn-end") {
    // Stays 1 when the command names no cause.
    uint32_t nCause = 1;
    args >> nCause;
    int nSent = 0;
    // Entries are not erased here. The release asks for a response, and the client's
    // release-complete then makes OnMessage call Forget, which also closes the stream.
    for (auto& item : m_calls) {
      CVoipSignalingMessageV2 end = ServerMessage(MT_CALL_RELEASE);
      end.m_ieEndCauseV1 = {nCause, CString()};
      end.SetPresent(E::eEndCauseV1);
      end.SetPresent(E::eResponseRequiredV1);
      nSent += SendForCall(link, item.second, end) ? 1 : 0;
    }
    reply.push_back("ok " + std::to_string(nSent));
    return true;
  }
  return false;
}

}  // namespace loopop
