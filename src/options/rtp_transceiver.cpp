/*
 * Measures loss and round-trip time per WAN with numbered UDP probes. Start picks the server index
 * and opens the socket, the owner then calls SendNext once per tick until it returns true, and
 * GetResults turns the probe table into a ranking. The pass number travels as the RTP sequence
 * number and is also the index of the probe's record. Echoes arrive on a worker thread, so m_lock
 * guards the table and m_clockLock the clock.
 */
#include "options/rtp_transceiver.h"

#include <algorithm>

#include "p2p/rtp_packet.h"

CRtpTransceiver::CRtpTransceiver(IWanUdp* pUdp, ITickSource* pTicks)
    : m_pUdp(pUdp), m_ticks(pTicks ? *pTicks : MultimediaTickSource()), m_clock(m_ticks) {
  m_clock.Reset();
}

CRtpTransceiver::~CRtpTransceiver() { Stop(); }

uint64_t CRtpTransceiver::Now() {
  CSingleLock lock(&m_clockLock, TRUE);
  return m_clock.Read() + m_nClockBaseMs;
}

// Closes the socket without holding m_lock, which OnReceive takes on its own thread. The records
// are dropped too, so results must be fetched before this call.
void CRtpTransceiver::Stop() {
  if (m_bOpen && m_pUdp) m_pUdp->Close();
  m_bOpen = false;
  CSingleLock lock(&m_lock, TRUE);
  m_probes.clear();
}

bool CRtpTransceiver::Start(const TWanList* pList, CString& strError, int32_t& nServerIndex) {
  Stop();
  m_pList = pList;
  m_nWanIndex = m_nSent = m_nPass = m_nWaitTicks = 0;
  m_nServerIndex = -1;
  nServerIndex = -1;
  m_nWanCount = pList ? uint32_t(pList->size()) : 0;
  m_nTotal = m_nWanCount * kPasses;
  if (m_nWanCount == 0) {
    strError += "CRtpTransceiver::Start - Supplied configuration does not contain a valid nr of Wans";
    return false;
  }
  // One index has to be valid in each WAN, so the tick count is reduced by the shortest server
  // list: with lists of 3, 5 and 4 and a tick of 1000, the index is 1000 % 3 = 1.
  size_t nMinServers = 1000000;
  for (const TWanEntry& entry : *pList) nMinServers = std::min(nMinServers, entry.servers.size());
  if (nMinServers == 0) {
    strError += "CRtpTransceiver::Start - Supplied configuration does not contain a valid nr of Wans";
    return false;
  }
  m_nServerIndex = int32_t(m_ticks.GetTickMs() % nMinServers);
  nServerIndex = m_nServerIndex;
  if (!m_pUdp || !m_pUdp->Open(this, strError)) return false;
  m_bOpen = true;
  return true;
}

// Goes through all WANs before the pass number rises. With 3 WANs, 150 calls send, 50 more only
// wait, and the 201st returns true.
bool CRtpTransceiver::SendNext() {
  if (m_nWanCount == 0) return true;
  if (m_nPass >= kPasses) {
    if (m_nWaitTicks >= kWaitTicks) return true;
    ++m_nWaitTicks;
    return false;
  }
  const TWanEntry& entry = (*m_pList)[m_nWanIndex];
  SendProbe(entry.nWan, entry.servers[size_t(m_nServerIndex)]);
  ++m_nSent;
  if (++m_nWanIndex >= m_nWanCount) {
    m_nWanIndex = 0;
    ++m_nPass;
  }
  return false;
}

void CRtpTransceiver::SendProbe(uint32_t nWan, uint32_t nAddress) {
  CRtpPacket packet;
  packet.m_nSequenceNumber = m_nPass;
  const uint64_t nNow = Now();
  packet.m_nTimestamp = uint32_t(nNow);
  uint8_t abProbe[CRtpPacket::kHeaderBytes + kPayloadBytes];
  for (uint32_t i = 0; i < kPayloadBytes; ++i) abProbe[CRtpPacket::kHeaderBytes + i] = uint8_t(i);
  packet.WriteHeader(abProbe);
  // The record is written before the probe leaves, so an echo that comes
  // back at once finds its send time.
  {
    CSingleLock lock(&m_lock, TRUE);
    std::vector<TProbe>& probes = m_probes[nAddress];
    // All passes get a slot at once, so any sequence number below kPasses is a valid index in
    // OnReceive.
    if (probes.empty()) probes.resize(kPasses);
    TProbe& probe = probes[m_nPass];
    probe.nWan = nWan;
    probe.nAddress = nAddress;
    probe.nPass = m_nPass;
    probe.nSendMs = nNow;
    probe.nReceiveMs = 0;
    probe.bSent = true;
  }
  if (m_pUdp && m_bOpen && m_pUdp->SendTo(nAddress, kProbePort, abProbe, sizeof abProbe)) return;
  // A probe that could not go out keeps an empty record and counts as lost.
  CSingleLock lock(&m_lock, TRUE);
  TProbe& probe = m_probes[nAddress][m_nPass];
  // Clearing bSent makes OnReceive ignore an echo for this pass. The WAN number is put back
  // because GetResults reads it from the first record.
  probe = TProbe();
  probe.nWan = nWan;
}

void CRtpTransceiver::OnReceive(uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength) {
  CRtpPacket packet;
  if (nPort != kProbePort || !packet.Parse(pData, nLength)) return;
  if (packet.m_nVersion != 2 || packet.m_nSequenceNumber >= kPasses) return;
  // The time is taken before waiting for m_lock, so that the wait does not lengthen the round
  // trip.
  const uint64_t nNow = Now();
  CSingleLock lock(&m_lock, TRUE);
  auto it = m_probes.find(nAddress);
  if (it == m_probes.end()) return;
  // Only an echo of a probe that was sent: an unsolicited datagram with a
  // future pass number cannot make a round trip of its own.
  TProbe& probe = it->second[packet.m_nSequenceNumber];
  if (!probe.bSent) return;
  probe.nReceiveMs = nNow;
}

// Waiting ticks count like probes: 3 WANs after 75 probes give 75 * 100 / 200 = 37. The divisor is
// at least kWaitTicks, so it is not zero even before Start.
uint32_t CRtpTransceiver::Progress() const {
  return uint32_t(uint64_t(m_nSent + m_nWaitTicks) * 100 / (m_nTotal + kWaitTicks));
}

CRtpTransceiver::EResult CRtpTransceiver::GetResults(std::vector<TWanResult>& results) {
  results.clear();
  if (m_nPass < kPasses || m_nWaitTicks < kWaitTicks) return eResultNotReady;
  {
    CSingleLock lock(&m_lock, TRUE);
    for (const auto& server : m_probes) {
      TWanResult result;
      result.nWan = server.second.front().nWan;
      uint64_t nSum = 0;
      uint32_t nReceived = 0;
      uint64_t nMin = 1000000, nMax = 0;
      for (const TProbe& probe : server.second) {
        if (probe.nReceiveMs == 0) {
          ++result.nLost;
          continue;
        }
        const uint64_t nRoundTrip = probe.nReceiveMs - probe.nSendMs;
        nSum += nRoundTrip;
        ++nReceived;
        nMin = std::min(nMin, nRoundTrip);
        nMax = std::max(nMax, nRoundTrip);
      }
      // With 50 passes, 3 lost probes make 6 percent.
      result.nLossPercent = result.nLost * 100 / kPasses;
      if (nReceived) {
        result.nAvgLatencyMs = uint32_t(nSum / nReceived);
        result.nMinLatencyMs = uint32_t(nMin);
        result.nMaxLatencyMs = uint32_t(nMax);
      }
      results.push_back(result);
    }
  }
  RankWanResults(results);
  // After ranking, the first entry has the fewest losses; if it lost each pass, so did the others.
  return results.empty() || results.front().nLost >= kPasses ? eResultAllLost : eResultOk;
}

void RankWanResults(std::vector<TWanResult>& results) {
  // Loss outweighs speed: no loss at 80 ms ranks ahead of one lost probe at 20 ms.
  std::stable_sort(results.begin(), results.end(), [](const TWanResult& a, const TWanResult& b) {
    if (a.nLost != b.nLost) return a.nLost < b.nLost;
    if (a.nAvgLatencyMs != b.nAvgLatencyMs) return a.nAvgLatencyMs < b.nAvgLatencyMs;
    if (a.nMaxLatencyMs != b.nMaxLatencyMs) return a.nMaxLatencyMs < b.nMaxLatencyMs;
    return a.nWan < b.nWan;
  });
}
