#include "operator/zstun_server.h"

#include <arpa/inet.h>

namespace loopop {

CZStunServer::CZStunServer(CEventLoop& loop, CMessageLog& log, uint16_t nBasePort)
    : m_loop(loop), m_log(log), m_responder(nBasePort, log) {}

bool CZStunServer::Open(const sockaddr_in& address, std::string& strError) {
  for (uint16_t i = 0; i <= CZStunResponder::kPorts; ++i) {
    const bool bSip = i == CZStunResponder::kPorts;
    const uint16_t nPort = bSip ? CZStunResponder::kSipPort : uint16_t(m_responder.BasePort() + i);
    sockaddr_in bound = address;
    bound.sin_port = htons(nPort);
    auto pEndpoint = std::make_unique<CUdpEndpoint>(m_loop, nPort);
    const bool bOpen = pEndpoint->Open(
        bound,
        [this, nPort, bSip](const sockaddr_in& from, std::vector<uint8_t>& datagram) {
          Send(bSip ? m_responder.OnSip(from, datagram.data(), datagram.size(), NowMs())
                    : m_responder.OnDatagram(nPort, from, datagram.data(), datagram.size(), NowMs()));
        },
        strError);
    if (!bOpen) {
      strError = "Z-Stun port " + std::to_string(nPort) + ": " + strError;
      return false;
    }
    m_endpoints.push_back(std::move(pEndpoint));
  }
  return true;
}

void CZStunServer::Send(const std::vector<TUdpOut>& out) {
  for (const TUdpOut& datagram : out) {
    const uint16_t nIndex = datagram.nFromPort == CZStunResponder::kSipPort
                                ? CZStunResponder::kPorts
                                : uint16_t(datagram.nFromPort - m_responder.BasePort());
    if (nIndex < m_endpoints.size())
      m_endpoints[nIndex]->SendTo(datagram.to, datagram.bytes.data(), datagram.bytes.size());
  }
}

uint64_t CZStunServer::Pump(uint64_t nNowMs) {
  uint64_t nNext = UINT64_MAX;
  for (auto& pEndpoint : m_endpoints) nNext = std::min(nNext, pEndpoint->Pump(nNowMs));
  return nNext;
}

bool CZStunServer::Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply) {
  if (strVerb != "nat") return false;
  std::string strSpec;
  std::getline(args >> std::ws, strSpec);
  TNatProfile profile;
  std::string strError;
  if (!ParseNatProfile(strSpec, profile, strError)) {
    reply.push_back("error " + strError);
    return true;
  }
  Model().SetProfile(profile);
  m_log.Add("nat " + strSpec);
  reply.push_back("ok");
  return true;
}

}  // namespace loopop
