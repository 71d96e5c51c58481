#include "operator/relay_handler.h"

#include <strings.h>

#include <istream>

#include "operator/sockets.h"

namespace loopop {

std::vector<int32_t> CRelayHandler::Types() const {
  return {MT_CALL_SETUP,   MT_CALL_REPLY, MT_CALL_RINGING, MT_CALL_CONNECT, MT_CALL_RELEASE, MT_CALL_RELEASE_COMPLETE,
          MT_SESSION_DATA, MT_FILE_START, MT_FILE_ANSWER,  MT_FILE_CANCEL,  MT_FILE_DATA,    MT_FILE_DATA_ACK};
}

void CRelayHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  using M = CVoipSignalingMessageV2;
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  if (session.strUser.empty()) {
    m_log.Add("relay type=" + std::to_string(nType) + " from " + session.strName + ": not logged on");
    return;
  }
  std::string strTo;
  if (nType == MT_CALL_SETUP && message.IsPresent(M::eDestinationV1))
    strTo = message.m_ieDestinationV1.strDestination.GetString();
  else if (message.IsPresent(M::eUsernameV1))
    strTo = message.m_ieUsernameV1.strText.GetString();
  const bool bToClient = message.IsPresent(M::eClientIdentifierV1);
  TClientSession* pTarget = nullptr;
  for (TClientSession* pCandidate : link.LoggedOnSessions()) {
    if (pCandidate == &session || strcasecmp(pCandidate->strUser.c_str(), strTo.c_str()) != 0) continue;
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
  relayed.m_ieClientIdentifierV1.nId = session.nClientId;
  relayed.SetPresent(M::eClientIdentifierV1);
  if (m_nBlackHole != 0 && relayed.IsPresent(M::eMediaInfoV2)) {
    relayed.m_ieMediaInfoV2.dwPrivateAddress = m_nBlackHole;
    relayed.m_ieMediaInfoV2.dwPublicAddress = m_nBlackHole;
  }
  m_log.Add("relay type=" + std::to_string(nType) + " from " + session.strUser + " to " + strTo + " via " +
            pTarget->strName);
  link.Send(*pTarget, relayed, true);
}

bool CRelayHandler::OnCommand(CServerLink&, const std::string& strVerb, std::istream& args,
                              std::vector<std::string>& reply) {
  if (strVerb != "relay-blackhole") return false;
  std::string strAddress;
  args >> strAddress;
  sockaddr_in address = {};
  if (strAddress == "off") {
    m_nBlackHole = 0;
  } else if (ParseAddress(strAddress, 0, address)) {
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
