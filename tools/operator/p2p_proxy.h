// The operator's P2P proxy: the media relay of calls between users whose
// clients cannot reach each other directly. A proxied call has two legs,
// each a UDP socket of its own: the caller is told the caller leg as the
// callee's address and the callee the callee leg as the caller's. What
// arrives on one leg leaves by the other, to the address last heard on
// that other leg, so each client sees its peer at the leg it sends to.
// Until both legs have been heard from, datagrams are dropped: the
// clients' probes repeat. A relay closes with the call's end when the
// signalling shows it, else after a minute without a datagram.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "operator/message_log.h"
#include "operator/udp_endpoint.h"

namespace loopop {

class CP2PProxy {
 public:
  CP2PProxy(CEventLoop& loop, CMessageLog& log, const sockaddr_in& address, uint64_t nSeed)
      : m_loop(loop), m_log(log), m_address(address), m_nSeed(nSeed) {}

  // The legs of a call as the signalling names them.
  struct TLegs {
    uint32_t nAddress = 0;  // network order
    uint16_t nCallerPort = 0;
    uint16_t nCalleePort = 0;
  };
  // The relay of the call with the key, opened when it has none yet.
  bool Open(uint64_t nKey, TLegs& legs, std::string& strError);
  bool Find(uint64_t nKey, TLegs& legs) const;
  void Close(uint64_t nKey);
  uint64_t Pump(uint64_t nNowMs);

 private:
  struct TLeg {
    std::unique_ptr<CUdpEndpoint> pUdp;
    sockaddr_in heard = {};
    bool bHeard = false;
  };
  struct TRelay {
    TLeg caller;
    TLeg callee;
    uint64_t nForwarded = 0;
    uint64_t nLastMs = 0;  // when it last carried a datagram (or opened)
  };
  void OnDatagram(uint64_t nKey, bool bFromCaller, const sockaddr_in& from, std::vector<uint8_t>& datagram);
  static TLegs LegsOf(const TRelay& relay, uint32_t nAddress);

  CEventLoop& m_loop;
  CMessageLog& m_log;
  sockaddr_in m_address;
  uint64_t m_nSeed;
  std::map<uint64_t, std::shared_ptr<TRelay>> m_relays;
};

}  // namespace loopop
