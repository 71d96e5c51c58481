// The operator's Z-Stun server on its sockets: UDP ports P to P + 15 and
// the SIP port 5060 of the server's address, answering through the
// responder (zstun_responder.h) and its NAT model. Command:
//
//   nat <spec>|off                         the NAT model's profile (nat_model.h)
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "operator/event_loop.h"
#include "operator/udp_endpoint.h"
#include "operator/zstun_responder.h"

namespace loopop {

class CZStunServer {
 public:
  CZStunServer(CEventLoop& loop, CMessageLog& log, uint16_t nBasePort);

  // Binds the 16 ports and the SIP port on the address.
  bool Open(const sockaddr_in& address, std::string& strError);
  CNatModel& Model() { return m_responder.Model(); }
  uint16_t BasePort() const { return m_responder.BasePort(); }
  uint64_t Pump(uint64_t nNowMs);
  // A control command of the server (see control_channel.h); false when
  // the verb is not its own.
  bool Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply);

 private:
  void Send(const std::vector<TUdpOut>& out);

  CEventLoop& m_loop;
  CMessageLog& m_log;
  CZStunResponder m_responder;
  // Ports P to P + 15, then 5060.
  std::vector<std::unique_ptr<CUdpEndpoint>> m_endpoints;
};

}  // namespace loopop
