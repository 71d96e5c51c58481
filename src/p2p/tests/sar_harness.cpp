/*
 * Runs SAR layers without a network or real time. An endpoint passes itself to its layer as the
 * user pointer, and the static callbacks turn that pointer back into the object to record packets,
 * deliveries and closes. In a pair, each endpoint's onSend pushes packets into the link towards
 * the other, and Step moves the shared clock to the next due time, hands over datagrams and then
 * runs due timers. Both layers read the same tick source.
 */
#include "p2p/tests/sar_harness.h"

namespace sartest {

CSarEndpoint::CSarEndpoint(ITickSource& ticks, const TConfig& config, uint16_t nResetSeed)
    : m_bFixedTimeout(config.bFixedTimeout) {
  layer.SetTickSource(&ticks);
  layer.SetFixedTimeout(config.bFixedTimeout);
  layer.SeedResetIds(nResetSeed);
  layer.Init(config.pLog, this, OnSend, OnClose, OnDeliver, config.nMaxPacket, config.nTimeoutMs, config.nTries,
             config.nMaxOutstanding, config.nHeaderOffset);
}

bool CSarEndpoint::Send(uint64_t nConnection, const Bytes& message) {
  // A connection not seen before gets false here. The flag is spent by this call even when the
  // layer refuses the message.
  bool& bRestart = m_restart[nConnection];
  const bool bTaken = layer.Send(nConnection, message.data(), uint32_t(message.size()), bRestart);
  bRestart = false;
  return bTaken;
}

std::vector<Bytes> CSarEndpoint::TakeSent() {
  std::vector<Bytes> packets;
  for (auto& item : sent) packets.push_back(std::move(item.second));
  sent.clear();
  return packets;
}

void CSarEndpoint::OnSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength) {
  auto* pSelf = static_cast<CSarEndpoint*>(pUser);
  Bytes packet(pPacket, pPacket + nLength);
  // Runs before the move below, which leaves packet without its bytes.
  if (pSelf->onSend) pSelf->onSend(nConnection, packet);
  pSelf->sent.emplace_back(nConnection, std::move(packet));
}

void CSarEndpoint::OnClose(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason) {
  static_cast<CSarEndpoint*>(pUser)->closed.emplace_back(nConnection, eReason);
}

void CSarEndpoint::OnDeliver(void* pUser, uint64_t nConnection, uint32_t, const uint8_t* pMessage, uint32_t nLength,
                             bool bFirst) {
  auto* pSelf = static_cast<CSarEndpoint*>(pUser);
  pSelf->m_restart[nConnection] = bFirst;
  pSelf->delivered.push_back({nConnection, Bytes(pMessage, pMessage + nLength), bFirst});
  // The reference points into delivered, so a callback that clears or grows that vector
  // invalidates it.
  if (pSelf->onDeliver) pSelf->onDeliver(pSelf->delivered.back());
}

CSarPair::CSarPair(const Zel::LinkSim::TLinkFaults& faults, uint64_t nSeed, const CSarEndpoint::TConfig& configA,
                   const CSarEndpoint::TConfig& configB)
    : a(ticks, configA, 0x1000), b(ticks, configB, 0x2000), aToB(nSeed), bToA(nSeed ^ 0x5bd1e995) {
  aToB.SetFaults(faults);
  bToA.SetFaults(faults);
  // Close to the wrap of the 32-bit tick count, so due times cross it.
  SetNow(0xFFFFFFFFull - 20000);
  m_nNextTickA = m_nNowMs + a.TickMs();
  m_nNextTickB = m_nNowMs + b.TickMs();
  // Captures this, so the pair must stay at its address.
  a.onSend = [this](uint64_t, const Bytes& packet) { aToB.Push(packet.data(), packet.size(), m_nNowMs); };
  b.onSend = [this](uint64_t, const Bytes& packet) { bToA.Push(packet.data(), packet.size(), m_nNowMs); };
}

void CSarPair::SetNow(uint64_t nNowMs) {
  m_nNowMs = nNowMs;
  // The 64-bit clock keeps growing while the layers see its low 32 bits: 0x100000005 reads as 5.
  ticks.m_nNowMs = uint32_t(nNowMs);
}

uint64_t CSarPair::NextEventMs() const {
  uint64_t nNext = m_nNextTickA < m_nNextTickB ? m_nNextTickA : m_nNextTickB;
  uint64_t nDue = 0;
  if (aToB.NextDue(nDue) && nDue < nNext) nNext = nDue;
  if (bToA.NextDue(nDue) && nDue < nNext) nNext = nDue;
  return nNext;
}

void CSarPair::RunUntil(uint64_t nEndMs) {
  while (NextEventMs() <= nEndMs) Step();
  if (nEndMs > m_nNowMs) SetNow(nEndMs);
}

void CSarPair::Step() {
  const uint64_t nNext = NextEventMs();
  // Keeps the clock from going back if something was already due.
  SetNow(nNext > m_nNowMs ? nNext : m_nNowMs);
  // The second loop can take b's answers that are due at once; a's replies to them wait for the
  // next Step.
  Bytes packet;
  while (aToB.Take(m_nNowMs, packet)) b.Receive(kConnection, packet);
  while (bToA.Take(m_nNowMs, packet)) a.Receive(kConnection, packet);
  if (m_nNowMs >= m_nNextTickA) {
    m_nNextTickA += a.TickMs();
    a.layer.OnTimer();
  }
  if (m_nNowMs >= m_nNextTickB) {
    m_nNextTickB += b.TickMs();
    b.layer.OnTimer();
  }
  // onSend has already passed these packets to the links.
  a.sent.clear();
  b.sent.clear();
}

bool CSarPair::RunUntilQuiet(uint64_t nMaxMs) {
  const uint64_t nEnd = m_nNowMs + nMaxMs;
  while (m_nNowMs < nEnd) {
    // Tested before stepping, so a pair already quiet leaves the clock alone.
    if (aToB.InFlight() == 0 && bToA.InFlight() == 0 && !a.layer.HasOutstanding(kConnection) &&
        !b.layer.HasOutstanding(kConnection) && a.layer.GetPendingCount(kConnection) == 0 &&
        b.layer.GetPendingCount(kConnection) == 0)
      return true;
    Step();
  }
  return false;
}

}  // namespace sartest
