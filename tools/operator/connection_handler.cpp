#include "operator/connection_handler.h"

#include <cstring>

namespace loopop {

void CConnectionHandler::OnMessage(CServerLink& link, TClientSession& session,
                                   const CVoipSignalingMessageV2& message) {
  OnConnect(link, session, message);
}

void CConnectionHandler::OnConnect(CServerLink& link, TClientSession& session,
                                   const CVoipSignalingMessageV2& message) {
  // A new session: nobody is logged on in it yet.
  session.nSessionId = link.NextSessionId();
  session.strUser.clear();
  CVoipSignalingMessageV2 reply;
  reply.m_ieHeaderV2.nMessageType = MT_CONNECT;
  reply.SetPresent(CVoipSignalingMessageV2::eResultV1);
  reply.m_ieProcessVersionV1 = {1, 1, 0, 1};
  reply.SetPresent(CVoipSignalingMessageV2::eProcessVersionV1);
  const auto& publicKey = message.m_ieCryptoKeyV1;
  blobkeys::Bytes sessionKey = blobkeys::NewSessionKey();
  blobkeys::Bytes wrapped;
  std::string strWhy = "no public key";
  if (message.IsPresent(CVoipSignalingMessageV2::eCryptoKeyV1) &&
      blobkeys::WrapSessionKey(blobkeys::Bytes(publicKey.abKey, publicKey.abKey + publicKey.nLength), sessionKey,
                               wrapped, strWhy) &&
      wrapped.size() <= sizeof(reply.m_ieCryptoKeyV1.abKey)) {
    reply.m_ieResultV1.nCode = 1;
    reply.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
    std::memcpy(reply.m_ieCryptoKeyV1.abKey, wrapped.data(), wrapped.size());
    reply.m_ieCryptoKeyV1.nLength = uint32_t(wrapped.size());
  } else {
    reply.m_ieResultV1.nCode = 0;
    reply.m_ieResultV1.strText = strWhy.c_str();
    sessionKey.clear();
    m_log.Add("key exchange with " + session.strName + " failed: " + strWhy);
  }
  // The answer goes in the clear; everything after it is enciphered.
  session.sessionKey.clear();
  link.Send(session, reply, false);
  session.sessionKey = sessionKey;
}

}  // namespace loopop
