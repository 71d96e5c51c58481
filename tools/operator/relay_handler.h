// The handler of the peer families: the call messages of P2P sessions
// (301 to 306), session data (310) and file transfers (319 to 323) are
// relayed between two clients that are logged on. The
// destination is the user the message names (DestinationV1 of a set-up,
// else UsernameV1), narrowed to one client when ClientIdentifierV1 names
// it; the relayed message carries the sender's client identifier instead,
// so that the receiver can answer that client.
//
// A client is known by the user it logged on as (TClientSession::strUser).
//
// Fault: with a black-hole address set, the addresses of relayed
// MediaInfoV2 records are replaced by it, so that the peers' probes lead
// nowhere and their sessions go on through the server. Command:
//
//   relay-blackhole <address>|off
#pragma once

#include <netinet/in.h>

#include <string>

#include "operator/server_link.h"

namespace loopop {

class CRelayHandler : public IMessageHandler {
 public:
  explicit CRelayHandler(CMessageLog& log) : m_log(log) {}
  std::vector<int32_t> Types() const override;
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;

 private:
  CMessageLog& m_log;
  uint32_t m_nBlackHole = 0;  // network order; 0: none
};

}  // namespace loopop
