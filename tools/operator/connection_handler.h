// The handler of the connection family: MT_CONNECT opens a session with the
// key exchange (the client's RSA public key in, a fresh RC4 session key
// wrapped for it out, both in the clear) and a new session id. The logon
// family (session_handler.h) keeps the session alive.
#pragma once

#include "operator/server_link.h"

namespace loopop {

class CConnectionHandler : public IMessageHandler {
 public:
  explicit CConnectionHandler(CMessageLog& log) : m_log(log) {}
  std::vector<int32_t> Types() const override { return {MT_CONNECT}; }
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;

 private:
  void OnConnect(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);

  CMessageLog& m_log;
};

}  // namespace loopop
