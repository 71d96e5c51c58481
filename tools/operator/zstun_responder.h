// The operator's Z-Stun server without its sockets: what it answers to a
// datagram that reached one of its ports P to P + 15, or its SIP port, as
// the NAT model in front of the client lets it see and reach the client.
//
//   type 1 (address request)  a type 2 reply from the port it reached, with
//                             the request id and the public address and
//                             port seen; with the second-reply flag also
//                             from the port one above
//   type 4 (heartbeat)        registration (reply-here flag): a type 2
//                             reply to the sender with the public port
//                             seen; check: a type 2 reply from P to the
//                             public port the request names, when the NAT
//                             still has that mapping
//   type 3 (result)           recorded in the log, answered with nothing
//   SIP INVITE on port 5060   echoed back with Call-ID and CSeq kept, the
//                             From tag set to the address seen (as one
//                             number, first octet most significant) and
//                             the Via's rport to the port seen; a SIP-aware
//                             NAT also rewrites the advertised port
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "operator/message_log.h"
#include "operator/nat_model.h"

namespace loopop {

// A datagram to send: from which of the server's ports, to whom.
struct TUdpOut {
  uint16_t nFromPort = 0;
  sockaddr_in to = {};
  std::vector<uint8_t> bytes;
};

class CZStunResponder {
 public:
  static constexpr uint16_t kPorts = 16;
  static constexpr uint16_t kSipPort = 5060;

  CZStunResponder(uint16_t nBasePort, CMessageLog& log) : m_nBasePort(nBasePort), m_model(nBasePort), m_log(log) {}

  uint16_t BasePort() const { return m_nBasePort; }
  CNatModel& Model() { return m_model; }

  std::vector<TUdpOut> OnDatagram(uint16_t nPort, const sockaddr_in& from, const uint8_t* pData, size_t nLength,
                                  uint64_t nNowMs);
  std::vector<TUdpOut> OnSip(const sockaddr_in& from, const uint8_t* pData, size_t nLength, uint64_t nNowMs);

 private:
  void AddReply(std::vector<TUdpOut>& out, uint16_t nFromPort, const sockaddr_in& to, uint32_t nRequestId,
                const TPublicMapping& seen, uint64_t nNowMs);

  uint16_t m_nBasePort;
  CNatModel m_model;
  CMessageLog& m_log;
};

}  // namespace loopop
