/*
 * Passes call, session data and file messages from one logged-on client to another, found by user
 * name. OnMessage first lets OnForwarded take messages of calls that were converted to a telephone
 * number, then tries the echo user, then a forwarding rule, and relays what is left. On the way
 * ThroughProxy may replace the media address with a proxy leg. m_forwards holds the rules set by
 * command, while m_forwarded holds the converted calls and their gateway streams.
 */
#include "operator/relay_handler.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <istream>
#include <utility>

#include "operator/message_checks.h"
#include "operator/pstn_handler.h"
#include "operator/sockets.h"

namespace loopop {

namespace {

using M = CVoipSignalingMessageV2;

// The unsigned char parameter matters: std::tolower is undefined for negative values other than
// EOF, which plain char can give for non-ASCII bytes.
std::string Lower(std::string str) {
  std::transform(str.begin(), str.end(), str.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return str;
}

// Private and public address are both replaced, so whichever the client tries leads to the same
// place.
void PointAt(Zel::Ng::Signalling::TP2PAddressInfo& media, uint32_t nAddress, uint16_t nPort) {
  media.dwPrivateAddress = media.dwPublicAddress = nAddress;
  media.nPrivatePort = media.nPublicPort = nPort;
}

}  // namespace

std::vector<int32_t> CRelayHandler::Types() const {
  return {MT_CALL_SETUP,   MT_CALL_REPLY, MT_CALL_RINGING, MT_CALL_CONNECT, MT_CALL_RELEASE, MT_CALL_RELEASE_COMPLETE,
          MT_CALL_HOLD,    MT_CALL_RESUME, MT_CALL_MEDIA_UPDATE,
          MT_SESSION_DATA, MT_FILE_START, MT_FILE_ANSWER,  MT_FILE_CANCEL,  MT_FILE_DATA,    MT_FILE_DATA_ACK};
}

void CRelayHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  if (session.strUser.empty()) {
    m_log.Add("relay type=" + std::to_string(nType) + " from " + session.strName + ": not logged on");
    return;
  }
  // Comes before routing by name, because a converted call is now between this client and the
  // gateway and must not reach the original callee.
  if (OnForwarded(link, session, message)) return;
  std::string strTo;
  // A call start names its target in the destination element, other messages in the user name
  // element. A start without a destination falls back to the latter.
  if (nType == MT_CALL_SETUP && message.IsPresent(M::eDestinationV1))
    strTo = message.m_ieDestinationV1.strDestination.GetString();
  else if (message.IsPresent(M::eUsernameV1))
    strTo = message.m_ieUsernameV1.strText.GetString();
  if (m_pEcho != nullptr && CEchoUser::IsEchoUser(strTo)) {
    m_pEcho->OnMessage(link, session, message);
    return;
  }
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  auto forward = m_forwards.find(Lower(strTo));
  // OnForwarded uses m_pMedia without a test of its own, relying on this one before the entry is
  // made. The overrule element lets a caller reach the user despite the rule.
  if (nType == MT_CALL_SETUP && forward != m_forwards.end() && m_pMedia != nullptr &&
      !message.IsPresent(M::eOverruleForwardingV1)) {
    // The callee forwards to a number: the caller's client converts the call.
    m_forwarded[CallKey(session.nClientId, nCallId)] = {forward->second, -1};
    m_log.Add("forward call id " + std::to_string(nCallId) + " from " + session.strUser + " to " + strTo +
              " converted to " + forward->second);
    CVoipSignalingMessageV2 reply = CallMessage(MT_CALL_REPLY, nCallId, 31);
    reply.m_ieStartForwardInfoV1.bFlag1 = true;
    reply.SetPresent(M::eStartForwardInfoV1);
    link.Send(session, reply, true);
    return;
  }
  const bool bToClient = message.IsPresent(M::eClientIdentifierV1);
  TClientSession* pTarget = nullptr;
  for (TClientSession* pCandidate : link.LoggedOnSessions()) {
    if (pCandidate == &session || strcasecmp(pCandidate->strUser.c_str(), strTo.c_str()) != 0) continue;
    // A user may be logged on with several clients; the identifier, when present, picks one of
    // them. Without it the first match is taken, and the sender itself is skipped.
    if (bToClient && pCandidate->nClientId != message.m_ieClientIdentifierV1.nId) continue;
    pTarget = pCandidate;
    break;
  }
  if (pTarget == nullptr) {
    m_log.Add("relay type=" + std::to_string(nType) + " from " + session.strUser + " to " + strTo +
              ": no such client");
    return;
  }
  CVoipSignalingMessageV2 relayed(message);
  // The receiver gets the sender's client id in place of its own. Its answer can then name that
  // client, which the target search above and the proxy lookup for replies depend on.
  relayed.m_ieClientIdentifierV1.nId = session.nClientId;
  relayed.SetPresent(M::eClientIdentifierV1);
  // ThroughProxy runs first and has priority: the black hole address is used just for media that
  // was not pointed at a proxy leg. Ports are left as they are.
  if (!ThroughProxy(session, message, relayed) && m_nBlackHole != 0 && relayed.IsPresent(M::eMediaInfoV2)) {
    relayed.m_ieMediaInfoV2.dwPrivateAddress = m_nBlackHole;
    relayed.m_ieMediaInfoV2.dwPublicAddress = m_nBlackHole;
  }
  if (nType == MT_CALL_RELEASE && m_pProxy != nullptr) {
    // Either side's end closes the call's relay.
    m_pProxy->Close(CallKey(session.nClientId, nCallId));
    // Relays are keyed by the caller's client id, but either side may end the call. If client 5
    // called client 9 with call id 3, the callee's release comes from 9 and names 5, so this
    // second Close hits the key of 5 and 3.
    if (message.IsPresent(M::eClientIdentifierV1)) m_pProxy->Close(CallKey(message.m_ieClientIdentifierV1.nId, nCallId));
  }
  m_log.Add("relay type=" + std::to_string(nType) + " from " + session.strUser + " to " + strTo + " via " +
            pTarget->strName);
  link.Send(*pTarget, relayed, true);
}

// Returns true when the media address in relayed was replaced. It reads the client identifier from
// message, since relayed already carries the sender's id there.
bool CRelayHandler::ThroughProxy(TClientSession& session, const CVoipSignalingMessageV2& message,
                                 CVoipSignalingMessageV2& relayed) {
  if (m_pProxy == nullptr || !relayed.IsPresent(M::eMediaInfoV2)) return false;
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  CP2PProxy::TLegs legs;
  if (nType == MT_CALL_SETUP && message.IsPresent(M::eUseP2PProxyV1)) {
    std::string strError;
    // Without a relay the call still goes on, with the client's own media address or the black
    // hole one.
    if (!m_pProxy->Open(CallKey(session.nClientId, nCallId), legs, strError)) {
      m_log.Add("proxy for call id " + std::to_string(nCallId) + " not opened: " + strError);
      return false;
    }
    // The callee sends to the callee leg.
    PointAt(relayed.m_ieMediaInfoV2, legs.nAddress, legs.nCalleePort);
    return true;
  }
  // The callee's answer names the caller's client: the caller sends to the
  // caller leg.
  if (nType == MT_CALL_REPLY && message.IsPresent(M::eClientIdentifierV1) &&
      m_pProxy->Find(CallKey(message.m_ieClientIdentifierV1.nId, nCallId), legs)) {
    PointAt(relayed.m_ieMediaInfoV2, legs.nAddress, legs.nCallerPort);
    return true;
  }
  return false;
}

// Returns true when the message was consumed here, and false when OnMessage should route it as
// usual.
bool CRelayHandler::OnForwarded(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  const uint64_t nKey = CallKey(session.nClientId, nCallId);
  auto it = m_forwarded.find(nKey);
  if (it == m_forwarded.end()) return false;
  TForwarded& call = it->second;
  // (A copy of a message made here would lose its header: only elements
  // marked present are copied, and the header is marked when encoded.)
  const auto Send = [&](CVoipSignalingMessageV2&& reply) {
    reply.m_ieCallIdV1 = {false, nCallId};
    reply.SetPresent(M::eCallIdV1);
    link.Send(session, reply, true);
  };
  switch (nType) {
    case MT_CALL_SETUP:
      // A new start with the same id: the forwarded call is over.
      if (call.nStream >= 0) m_pMedia->CloseStream(call.nStream);
      m_forwarded.erase(it);
      // Returning false sends the new start through normal routing, where it may be forwarded
      // again under a fresh entry.
      return false;
    case MT_CALL_MEDIA_UPDATE: {
      const auto& offer = message.m_ieMediaInfoV2;
      const int nCodec = offer.nCodecCount > 0 ? int(offer.anCodecs[0]) : 0;
      m_log.Add("forward media update id " + std::to_string(nCallId) + " to " + call.strNumber + " codec " +
                std::to_string(nCodec));
      // A repeated update during the call is consumed without a second stream or answer.
      if (call.nStream >= 0) return true;
      CMediaStub::TPstnStream stream;
      std::string strError;
      if (session.sessionKey.empty() ||
          !m_pMedia->AddPstnStream(session.sessionKey, int(offer.nChannelByte), nCodec, stream, strError)) {
        // The entry stays with nStream at -1, so another media update from the client tries for a
        // stream again.
        CVoipSignalingMessageV2 refusal = ServerMessage(MT_CALL_REPLY, 30);
        refusal.m_ieEndCauseV1 = {25, CString("no gateway")};
        refusal.SetPresent(M::eEndCauseV1);
        Send(std::move(refusal));
        return true;
      }
      call.nStream = stream.nStream;
      Send(GatewayAnswer(stream, nCodec));
      Send(ServerMessage(MT_CALL_RINGING));
      Send(ServerMessage(MT_CALL_CONNECT));
      return true;
    }
    case MT_CALL_RELEASE:
      m_log.Add("forward end id " + std::to_string(nCallId) + " cause " + std::to_string(message.m_ieEndCauseV1.nCause));
      // The confirmation is sent if asked for, then the cleanup shared with release-complete
      // follows.
      if (message.IsPresent(M::eResponseRequiredV1)) Send(ServerMessage(MT_CALL_RELEASE_COMPLETE));
      [[fallthrough]];
    case MT_CALL_RELEASE_COMPLETE:
      if (call.nStream >= 0) m_pMedia->CloseStream(call.nStream);
      m_forwarded.erase(it);
      return true;
    default:
      m_log.Add("forward message " + std::to_string(nType) + " id " + std::to_string(nCallId));
      return true;
  }
}

// Forwarding rules are read when a call starts, so changing or removing one leaves calls already
// converted untouched.
bool CRelayHandler::OnCommand(CServerLink&, const std::string& strVerb, std::istream& args,
                              std::vector<std::string>& reply) {
  if (strVerb == "forward") {
    std::string strUser, strNumber;
    args >> strUser >> strNumber;
    if (strUser.empty() || strNumber.empty()) {
      reply.push_back("error forward <user> <number>|off");
      return true;
    }
    // Names are stored in lower case to match the lookup in OnMessage, so "Bob" and "bob" share
    // one rule.
    if (strNumber == "off")
      m_forwards.erase(Lower(strUser));
    else
      m_forwards[Lower(strUser)] = strNumber;
    m_log.Add("forward " + strUser + " " + strNumber);
    reply.push_back("ok");
    return true;
  }
  if (strVerb != "relay-blackhole") return false;
  std::string strAddress;
  args >> strAddress;
  sockaddr_in address = {};
  if (strAddress == "off") {
    // Zero switches the replacement off, as OnMessage tests for it.
    m_nBlackHole = 0;
  } else if (ParseAddress(strAddress, 0, address)) {
    // Kept in network order, the same form that the proxy legs' addresses have.
    m_nBlackHole = address.sin_addr.s_addr;
  } else {
    reply.push_back("error not an address: " + strAddress);
    return true;
  }
  m_log.Add("relay-blackhole " + strAddress);
  reply.push_back("ok");
  return true;
}

}  // namespace loopop
