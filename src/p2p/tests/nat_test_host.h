// The NAT detector's world for host tests: a fake clock with the
// detector's timers, sockets on 127.0.0.1 with made-up ports, and a network
// that carries datagrams (after a short delay) to the operator's Z-Stun
// responder and its NAT model, and the answers back to the sockets they
// were sent to. The test advances the clock; nothing sleeps.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "operator/message_log.h"
#include "operator/zstun_responder.h"
#include "p2p/nat_detector.h"

namespace p2ptest {

class CNatTestHost : public INatDetectorHost {
 public:
  static constexpr uint16_t kBasePort = 6901;
  static constexpr uint16_t kMainPort = 50000;
  static constexpr uint32_t kDelayMs = 10;
  static constexpr uint32_t kLocalAddress = 0xC0A8010A;  // 192.168.1.10, the adapter's

  CNatTestHost() : responder(kBasePort, log), detector(*this) {
    m_sockets[eSocketMain] = kMainPort;
    detector.SetEnabled(true);
  }

  // The model in front of the client ("nat" spec of the operator).
  void SetNat(const std::string& strSpec) {
    loopop::TNatProfile profile;
    std::string strError;
    if (!loopop::ParseNatProfile(strSpec, profile, strError)) throw std::runtime_error(strError);
    responder.Model().SetProfile(profile);
  }

  // Runs the clock to the time, firing timers and deliveries in order.
  void AdvanceTo(uint64_t nTimeMs);
  void Advance(uint64_t nMs) { AdvanceTo(m_nNowMs + nMs); }
  uint64_t Now() const { return m_nNowMs; }
  // Advances until the predicate holds or the time limit passes.
  bool RunUntil(const std::function<bool()>& fnDone, uint64_t nLimitMs);

  // What the detector reported.
  std::vector<TNatDetectorEvent> events;
  std::vector<TNatDetectorEvent> Events(int32_t nCategory, int32_t nKind = -1) const;
  size_t CountLog(const std::string& strText) const;

  // Test levers: the network drops what the filter refuses (server port,
  // outbound); the lookup fails; sockets cannot be opened; sends fail.
  std::function<bool(uint16_t nServerPort, bool bOutbound)> fnPass;
  bool bLookupFails = false;
  bool bOpenFails = false;
  bool bSendFails = false;
  int nProbeSocketOpens = 0;
  std::vector<CString> adapters{"192.168.1.10"};
  int nSends = 0;
  std::map<uint16_t, int> sentTo;  // requests by server port

  // Channels: request ids, sockets and option bytes.
  struct TChannel {
    bool bInUse = true;
    uint32_t nRequestId = 0;
    uint16_t nSocketPort = 0;
    uint8_t abOptions[4] = {};
  };
  std::map<int, TChannel> channels;

  loopop::CMessageLog log;
  loopop::CZStunResponder responder;
  CNatDetector detector;

  // INatDetectorHost.
  bool OpenSocket(ESocket eSocket, CString& strError) override;
  void CloseSocket(ESocket eSocket) override { m_sockets.erase(eSocket); }
  bool IsSocketOpen(ESocket eSocket) override { return m_sockets.count(eSocket) != 0; }
  uint16_t SocketPort(ESocket eSocket) override { return IsSocketOpen(eSocket) ? m_sockets[eSocket] : 0; }
  bool SendFrom(ESocket eSocket, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                CString& strError) override;
  bool ReopenMainSocket(CString&) override {
    m_sockets[eSocketMain] = NewPort();
    return true;
  }
  bool OpenChannelSocket(int nChannel, CString& strError) override;
  uint16_t ChannelSocketPort(int nChannel) override { return channels[nChannel].nSocketPort; }
  bool SendFromChannel(int nChannel, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                       CString& strError) override;
  bool GetChannelRequestId(int nChannel, uint32_t& nRequestId) override;
  void SetChannelRequestId(int nChannel, uint32_t nRequestId) override { channels[nChannel].nRequestId = nRequestId; }
  int FindChannelByRequestId(uint32_t nRequestId) override;
  void GetChannelOptions(int nChannel, uint8_t abOptions[4]) override;
  bool ConvertAddress(const CString& strHost, uint16_t nPort, uint32_t& nAddress, CString& strError) override;
  CString LocalAddressText() override { return "192.168.1.10"; }
  std::vector<CString> AdapterAddresses() override { return adapters; }
  bool GetIpAddress(uint32_t& nAddress) override {
    nAddress = kLocalAddress;
    return true;
  }
  void SetTimer(uint32_t nId, uint32_t nParameter, uint32_t nDelayMs) override {
    m_timers[{nId, nParameter}] = m_nNowMs + nDelayMs;
  }
  void KillTimer(uint32_t nId, uint32_t nParameter) override { m_timers.erase({nId, nParameter}); }
  bool IsTimerSet(uint32_t nId, uint32_t nParameter) override { return m_timers.count({nId, nParameter}) != 0; }
  void KillAllTimers(bool bHeartbeat) override;
  bool StartLookupService() override { return true; }
  bool LookUpServer() override;
  void CancelLookups() override {}
  void OnDetectorEvent(const TNatDetectorEvent& event) override { events.push_back(event); }
  CString ProductName() override { return "Phonaro"; }
  CString ProductVersionText() override { return "4.2 build 500"; }

 private:
  // A datagram on its way, with the socket it left or goes to.
  struct TFlight {
    uint64_t nDueMs = 0;
    bool bOutbound = true;
    uint16_t nLocalPort = 0;
    uint16_t nServerPort = 0;
    std::vector<uint8_t> bytes;
  };
  uint16_t NewPort() { return m_nNextPort++; }
  bool Send(uint16_t nLocalPort, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength);
  void Deliver(const TFlight& flight);
  bool IsLocalPortOpen(uint16_t nPort);

  uint64_t m_nNowMs = 0;
  uint16_t m_nNextPort = 40000;
  std::map<ESocket, uint16_t> m_sockets;
  std::map<std::pair<uint32_t, uint32_t>, uint64_t> m_timers;
  std::vector<TFlight> m_flights;
  uint64_t m_nLookupDueMs = UINT64_MAX;
};

}  // namespace p2ptest
