#include "p2p/tests/nat_test_host.h"

#include <algorithm>

namespace p2ptest {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

sockaddr_in Local(uint16_t nPort) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kLoopback);
  address.sin_port = htons(nPort);
  return address;
}

}  // namespace

bool CNatTestHost::OpenSocket(ESocket eSocket, CString& strError) {
  if (bOpenFails) {
    strError = "P2PUdp(725) ERR(no sockets left)";
    return false;
  }
  if (eSocket == eSocketProbe) ++nProbeSocketOpens;
  m_sockets[eSocket] = NewPort();
  return true;
}

bool CNatTestHost::OpenChannelSocket(int nChannel, CString& strError) {
  if (bOpenFails) {
    channels[nChannel].nSocketPort = 0;
    strError = "P2PUdp(725) ERR(no sockets left)";
    return false;
  }
  channels[nChannel].nSocketPort = NewPort();
  return true;
}

bool CNatTestHost::GetChannelRequestId(int nChannel, uint32_t& nRequestId) {
  auto it = channels.find(nChannel);
  if (it == channels.end() || !it->second.bInUse) return false;
  nRequestId = it->second.nRequestId;
  return true;
}

int CNatTestHost::FindChannelByRequestId(uint32_t nRequestId) {
  for (const auto& item : channels)
    if (item.second.bInUse && item.second.nRequestId == nRequestId) return item.first;
  return -1;
}

void CNatTestHost::GetChannelOptions(int nChannel, uint8_t abOptions[4]) {
  std::copy(channels[nChannel].abOptions, channels[nChannel].abOptions + 4, abOptions);
}

bool CNatTestHost::ConvertAddress(const CString& strHost, uint16_t, uint32_t& nAddress, CString& strError) {
  in_addr address = {};
  if (inet_pton(AF_INET, strHost.GetString(), &address) != 1) {
    strError = "not an address";
    return false;
  }
  nAddress = address.s_addr;
  return true;
}

void CNatTestHost::KillAllTimers(bool bHeartbeat) {
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    const bool bHeartbeatTimer = it->first.first >= CNatDetector::eTimerHeartbeatTrial;
    it = bHeartbeatTimer == bHeartbeat ? m_timers.erase(it) : std::next(it);
  }
}

bool CNatTestHost::LookUpServer() {
  m_nLookupDueMs = m_nNowMs + 1;
  return true;
}

bool CNatTestHost::Send(uint16_t nLocalPort, uint32_t nAddress, uint16_t nPort, const uint8_t* pData,
                        uint32_t nLength) {
  ++nSends;
  ++sentTo[nPort];
  if (bSendFails || nLocalPort == 0 || ntohl(nAddress) != kLoopback) return false;
  if (!fnPass || fnPass(nPort, true))
    m_flights.push_back({m_nNowMs + kDelayMs, true, nLocalPort, nPort, std::vector<uint8_t>(pData, pData + nLength)});
  return true;
}

bool CNatTestHost::SendFrom(ESocket eSocket, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                            CString& strError) {
  if (!Send(SocketPort(eSocket), nAddress, nPort, pData, nLength)) {
    strError = "P2PUdp(2) ERR(send failed)";
    return false;
  }
  return true;
}

bool CNatTestHost::SendFromChannel(int nChannel, uint32_t nAddress, uint16_t nPort, const uint8_t* pData,
                                   uint32_t nLength, CString& strError) {
  if (!Send(channels[nChannel].nSocketPort, nAddress, nPort, pData, nLength)) {
    strError = "P2PUdp(2) ERR(send failed)";
    return false;
  }
  return true;
}

bool CNatTestHost::IsLocalPortOpen(uint16_t nPort) {
  for (const auto& item : m_sockets)
    if (item.second == nPort) return true;
  for (const auto& item : channels)
    if (item.second.nSocketPort == nPort) return true;
  return false;
}

void CNatTestHost::Deliver(const TFlight& flight) {
  if (flight.bOutbound) {
    const sockaddr_in from = Local(flight.nLocalPort);
    const std::vector<loopop::TUdpOut> replies =
        flight.nServerPort == loopop::CZStunResponder::kSipPort
            ? responder.OnSip(from, flight.bytes.data(), flight.bytes.size(), m_nNowMs)
            : responder.OnDatagram(flight.nServerPort, from, flight.bytes.data(), flight.bytes.size(), m_nNowMs);
    for (const loopop::TUdpOut& reply : replies)
      if (!fnPass || fnPass(reply.nFromPort, false))
        m_flights.push_back({m_nNowMs + kDelayMs, false, ntohs(reply.to.sin_port), reply.nFromPort, reply.bytes});
    return;
  }
  // The transport hands the detector what comes from the server's port,
  // its probe ports and 5060, on a socket that is still open.
  if (!IsLocalPortOpen(flight.nLocalPort)) return;
  if (flight.nServerPort == loopop::CZStunResponder::kSipPort)
    detector.OnSipDatagram(flight.bytes.data(), uint32_t(flight.bytes.size()));
  else if (flight.nServerPort == detector.ServerPort() || detector.IsProbePort(flight.nServerPort))
    detector.OnZStunDatagram(flight.nServerPort, flight.bytes.data(), uint32_t(flight.bytes.size()));
}

void CNatTestHost::AdvanceTo(uint64_t nTimeMs) {
  for (;;) {
    // The earliest of: a flight, a timer, the lookup's answer.
    uint64_t nNext = m_nLookupDueMs;
    for (const TFlight& flight : m_flights) nNext = std::min(nNext, flight.nDueMs);
    auto itTimer = std::min_element(m_timers.begin(), m_timers.end(),
                                    [](const auto& a, const auto& b) { return a.second < b.second; });
    if (itTimer != m_timers.end()) nNext = std::min(nNext, itTimer->second);
    if (nNext > nTimeMs) break;
    m_nNowMs = std::max(m_nNowMs, nNext);
    if (nNext == m_nLookupDueMs) {
      m_nLookupDueMs = UINT64_MAX;
      detector.OnServerAddress(!bLookupFails, htonl(kLoopback), kBasePort);
      continue;
    }
    auto itFlight =
        std::find_if(m_flights.begin(), m_flights.end(), [&](const TFlight& f) { return f.nDueMs == nNext; });
    if (itFlight != m_flights.end()) {
      const TFlight flight = *itFlight;
      m_flights.erase(itFlight);
      Deliver(flight);
      continue;
    }
    const auto key = itTimer->first;
    m_timers.erase(itTimer);
    detector.OnTimer(key.first, key.second);
  }
  m_nNowMs = std::max(m_nNowMs, nTimeMs);
}

bool CNatTestHost::RunUntil(const std::function<bool()>& fnDone, uint64_t nLimitMs) {
  const uint64_t nEnd = m_nNowMs + nLimitMs;
  while (!fnDone()) {
    if (m_nNowMs >= nEnd) return false;
    Advance(10);
  }
  return true;
}

std::vector<TNatDetectorEvent> CNatTestHost::Events(int32_t nCategory, int32_t nKind) const {
  std::vector<TNatDetectorEvent> matching;
  for (const TNatDetectorEvent& event : events)
    if (event.nCategory == nCategory && (nKind < 0 || event.nKind == nKind)) matching.push_back(event);
  return matching;
}

size_t CNatTestHost::CountLog(const std::string& strText) const {
  return size_t(std::count_if(log.Lines().begin(), log.Lines().end(),
                              [&](const std::string& strLine) { return strLine.find(strText) != std::string::npos; }));
}

}  // namespace p2ptest
