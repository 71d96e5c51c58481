// A scriptable model of the NAT in front of a client, for the operator's
// Z-Stun server. Every client of the tests sends from loopback; the model
// decides under which public address and port the server "sees" each of
// its sockets, which replies the NAT would let through, and when an idle
// mapping is forgotten. The server then reports those mappings and drops
// what the NAT would drop, and the client's NAT detection finds the NAT
// type the test scripted.
//
// Sockets fall into two classes: the main sockets (the ports a test names,
// or else the first socket seen) and all others, each with a behaviour of
// its own, so that the main socket and the detector's probe socket can act
// differently.
//
// Spec (the control command "nat <spec>", words in any order):
//   off                       no NAT: the real source is reported
//   main=<behaviour>          how main sockets map (default eim)
//   other=<behaviour>         how other sockets map (default eim)
//     <behaviour> = comma list of: eim | pdm (a new mapping per server
//     port), step:<n> (pdm: the step between mappings), filtered (replies
//     from server ports not sent to are dropped), preserve (the first
//     mapping keeps the local port)
//   address=<dotted>          the public address (default 198.51.100.7)
//   second=<dotted>           server port P + 2 sees this address instead
//   alg                       a SIP-aware NAT: the SIP echo shows the
//                             mapping of the advertised socket toward P
//   expiry=<ms>               an idle mapping is forgotten after this long
//   ports=<p>[,<p>...]        the local ports of the main sockets
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace loopop {

struct TNatBehaviour {
  bool bPortDependent = false;
  int32_t nStep = 1;
  bool bFiltered = false;
  bool bPreserveFirst = false;
};

struct TNatProfile {
  bool bActive = false;
  std::string strPublicAddress = "198.51.100.7";
  std::string strSecondAddress;
  TNatBehaviour main;
  TNatBehaviour other;
  bool bSipAlg = false;
  uint64_t nExpiryMs = 0;
  std::set<uint16_t> mainPorts;
};

// Parses a spec; false (and why) when a word is not understood.
bool ParseNatProfile(const std::string& strSpec, TNatProfile& profile, std::string& strError);

struct TPublicMapping {
  std::string strAddress;
  uint16_t nPort = 0;
};

class CNatModel {
 public:
  // The server's base port P: the "second" address is seen from P + 2.
  explicit CNatModel(uint16_t nBasePort) : m_nBasePort(nBasePort) {}
  void SetProfile(const TNatProfile& profile);
  const TNatProfile& Profile() const { return m_profile; }

  // A datagram leaves the client's socket for the server port: the
  // mapping it goes out under (made or refreshed).
  TPublicMapping Outbound(const sockaddr_in& local, uint16_t nServerPort, uint64_t nNowMs);
  // Whether the NAT lets a datagram from the server port through to the socket.
  bool Admits(const sockaddr_in& local, uint16_t nServerPort, uint64_t nNowMs) const;
  // A datagram it let through keeps the mapping alive, as outbound ones do.
  void Inbound(const sockaddr_in& local, uint16_t nServerPort, uint64_t nNowMs);
  // The socket behind a public port, when its mapping toward the server
  // port (or, for endpoint-independent mappings, any) is still alive.
  // Without a NAT there is no mapping to look up: false.
  bool Reverse(uint16_t nPublicPort, uint16_t nServerPort, sockaddr_in& local, uint64_t nNowMs) const;

 private:
  typedef std::tuple<uint32_t, uint16_t> TSocketKey;             // local address, port
  typedef std::tuple<uint32_t, uint16_t, uint16_t> TMappingKey;  // + server port (0: any)
  struct TMapping {
    uint16_t nPublicPort = 0;
    uint64_t nLastUsedMs = 0;
  };
  struct TSocketState {
    bool bMain = false;
    uint32_t nMappings = 0;  // mappings made so far
    uint16_t nBasePort = 0;
  };

  const TNatBehaviour& BehaviourOf(const TSocketState& socket) const {
    return socket.bMain ? m_profile.main : m_profile.other;
  }
  bool Alive(const TMapping& mapping, uint64_t nNowMs) const {
    return m_profile.nExpiryMs == 0 || nNowMs - mapping.nLastUsedMs <= m_profile.nExpiryMs;
  }
  TSocketState& Socket(const sockaddr_in& local);

  uint16_t m_nBasePort;
  TNatProfile m_profile;
  std::map<TSocketKey, TSocketState> m_sockets;
  std::map<TMappingKey, TMapping> m_mappings;
  // Server ports each socket sent to, with the time, for the filter.
  std::map<TMappingKey, uint64_t> m_contacted;
  uint32_t m_nSocketsSeen = 0;
};

}  // namespace loopop
