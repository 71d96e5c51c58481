/*
 * Relays UDP datagrams between the two sides of a call, with one socket per side and one relay per
 * call key. Open creates both sockets and stores the relay, and Find reports the ports of an
 * existing one. Each socket's callback hands its datagrams to OnDatagram, which learns the
 * sender's address and forwards through the other socket. Pump has to be called regularly: it
 * drives the sockets and closes idle relays.
 */
#include "operator/p2p_proxy.h"

#include <algorithm>
#include <vector>

namespace loopop {

namespace {

constexpr uint64_t kIdleMs = 60000;

}  // namespace

CP2PProxy::TLegs CP2PProxy::LegsOf(const TRelay& relay, uint32_t nAddress) {
  TLegs legs;
  legs.nAddress = nAddress;
  legs.nCallerPort = relay.caller.pUdp->Port();
  legs.nCalleePort = relay.callee.pUdp->Port();
  return legs;
}

// Repeating Open for a known key returns the ports already in use. A new relay enters m_relays
// once both sockets are open, so a failure on the second leg releases the first with it.
bool CP2PProxy::Open(uint64_t nKey, TLegs& legs, std::string& strError) {
  if (Find(nKey, legs)) return true;
  auto pRelay = std::make_shared<TRelay>();
  for (bool bCaller : {true, false}) {
    TLeg& leg = bCaller ? pRelay->caller : pRelay->callee;
    leg.pUdp = std::make_unique<CUdpEndpoint>(m_loop, m_nSeed++);
    sockaddr_in address = m_address;
    // Port 0 lets the system pick a free port, which LegsOf reads back.
    address.sin_port = 0;
    if (!leg.pUdp->Open(address,
                        [this, nKey, bCaller](const sockaddr_in& from, std::vector<uint8_t>& datagram) {
                          OnDatagram(nKey, bCaller, from, datagram);
                        },
                        strError))
      return false;
  }
  legs = LegsOf(*pRelay, m_address.sin_addr.s_addr);
  m_log.Add("proxy open caller leg " + std::to_string(legs.nCallerPort) + " callee leg " +
            std::to_string(legs.nCalleePort));
  pRelay->nLastMs = NowMs();
  m_relays[nKey] = std::move(pRelay);
  return true;
}

bool CP2PProxy::Find(uint64_t nKey, TLegs& legs) const {
  auto it = m_relays.find(nKey);
  if (it == m_relays.end()) return false;
  legs = LegsOf(*it->second, m_address.sin_addr.s_addr);
  return true;
}

void CP2PProxy::Close(uint64_t nKey) {
  auto it = m_relays.find(nKey);
  if (it == m_relays.end()) return;
  // A leg may be inside its own callback: the relay goes once the loop is free.
  std::shared_ptr<TRelay> pRelay = std::move(it->second);
  m_relays.erase(it);
  m_log.Add("proxy closed after " + std::to_string(pRelay->nForwarded) + " datagrams");
  // The empty callback's captured pointer keeps the relay alive until it has run.
  m_loop.After(0, [pRelay] {});
}

void CP2PProxy::OnDatagram(uint64_t nKey, bool bFromCaller, const sockaddr_in& from,
                           std::vector<uint8_t>& datagram) {
  auto it = m_relays.find(nKey);
  if (it == m_relays.end()) return;
  TRelay& relay = *it->second;
  TLeg& in = bFromCaller ? relay.caller : relay.callee;
  TLeg& out = bFromCaller ? relay.callee : relay.caller;
  if (!in.bHeard || in.heard.sin_addr.s_addr != from.sin_addr.s_addr || in.heard.sin_port != from.sin_port)
    m_log.Add(std::string("proxy ") + (bFromCaller ? "caller" : "callee") + " heard from " + EndpointText(from));
  in.heard = from;
  relay.nLastMs = NowMs();
  // Tested before bHeard is set below, so this is logged once, by the leg heard second.
  if (!in.bHeard && out.bHeard) m_log.Add("proxy joined the legs");
  in.bHeard = true;
  if (!out.bHeard) return;
  out.pUdp->SendTo(out.heard, datagram.data(), datagram.size());
  ++relay.nForwarded;
}

uint64_t CP2PProxy::Pump(uint64_t nNowMs) {
  // Keys are collected first because Close erases from the map being walked. A relay last used at
  // 5000 goes once nNowMs reaches 65000.
  std::vector<uint64_t> idle;
  for (const auto& item : m_relays)
    if (nNowMs - item.second->nLastMs >= kIdleMs) idle.push_back(item.first);
  for (uint64_t nKey : idle) Close(nKey);
  uint64_t nWait = 1000;
  for (auto& item : m_relays) {
    nWait = std::min(nWait, item.second->caller.pUdp->Pump(nNowMs));
    nWait = std::min(nWait, item.second->callee.pUdp->Pump(nNowMs));
  }
  return nWait;
}

}  // namespace loopop
