// CP2PDet: the NAT detector on the client's transport, the first part of
// the server connection. The detection, the channel probes and the
// heartbeat-interval determination are CNatDetector's (nat_detector.h);
// this part gives them their world: extra sockets of the UDP transport,
// the channel table, two timer queues (detection ids 0 to 4, heartbeat ids
// 5 to 7), the DNS lookup of the operator's Z-Stun server ("ZStun" in the
// operator's domain, port 6901 plus the answer's offset), and the owner's
// event callback.
//
// Every entry expects the owner's lock held, except the timer and lookup
// callbacks, which take it, and Shutdown, which stops threads that take it.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "afx/afxmt.h"
#include "base/timerqueue.h"
#include "net/dns_resolver.h"
#include "p2p/nat_detector.h"
#include "p2p/p2p_channel.h"
#include "p2p/p2p_event.h"
#include "p2p/p2p_lock.h"

class CP2PUdp;

// The owner's lock as the DNS resolver takes it.
class CP2PSyncLock : public CSyncObject {
 public:
  explicit CP2PSyncLock(IP2PLock*& pLock) : m_pLock(pLock) {}
  BOOL Lock(DWORD dwTimeout = INFINITE) override {
    return m_pLock->Lock(dwTimeout == INFINITE ? -1 : int32_t(dwTimeout)) ? TRUE : FALSE;
  }
  BOOL Unlock() override {
    m_pLock->Unlock();
    return TRUE;
  }

 private:
  IP2PLock*& m_pLock;
};

// The first IPv4 address of the host's adapters, preferring the first
// adapter with a gateway; host order. False when there is none.
bool GetIpAddress(uint32_t& nAddress);

class CP2PDet : private INatDetectorHost, public CNatDetector {
 public:
  typedef void (*TEventCallback)(void* pContext, const TP2PDetEvent& event);
  static constexpr char kServerLabel[] = "ZStun";

  CP2PDet();
  CP2PDet(const CP2PDet&) = delete;
  CP2PDet& operator=(const CP2PDet&) = delete;
  ~CP2PDet() override { Shutdown(); }

  // Fails, with nothing started, when the resolver cannot start.
  bool Init(IP2PLock* pLock, const char* pszDomain, void* pContext, TEventCallback pfnEvent, CP2PUdp* pUdp,
            TP2PChannelTable* pChannels);
  void Start(const char* pszUserName);
  void Shutdown();
  // The Z-Stun server at this address instead of the one the lookup finds
  // (tests point the detector at the loopback operator).
  void SetZStunServer(const sockaddr_in& server);

  // Whether a datagram from this source is the detector's: from its Z-Stun
  // server's port or probe ports (bZStun) or its SIP echo.
  bool IsDetectorSource(const sockaddr_in& source, bool& bZStun) const;
  void OnDatagram(const sockaddr_in& source, const uint8_t* pData, int nLength, bool bZStun);
  // The probe socket, when open, becomes the transport's main socket.
  void HandOverProbeSocket();

 private:
  static constexpr uint32_t kFixedServerTimer = 8;

  static void OnDetectionTimer(void* pUser);
  static void OnHeartbeatTimer(void* pUser);
  static void OnServerAddressResolved(void* pContext, const char* pszHost, int bFailed, sockaddr_in* pAddress);
  void OnTimerQueue(CTimerQueue& queue);
  CTimerQueue& QueueOf(uint32_t nId) {
    return nId >= eTimerHeartbeatTrial && nId != kFixedServerTimer ? m_heartbeatTimers : m_detectionTimers;
  }
  TP2PChannel* ChannelOf(int nChannel);
  SOCKET& SocketOf(ESocket eSocket) { return m_aSockets[eSocket]; }
  bool SendFromSocket(SOCKET s, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                      CString& strError);

  // INatDetectorHost.
  bool OpenSocket(ESocket eSocket, CString& strError) override;
  void CloseSocket(ESocket eSocket) override;
  bool IsSocketOpen(ESocket eSocket) override;
  uint16_t SocketPort(ESocket eSocket) override;
  bool SendFrom(ESocket eSocket, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                CString& strError) override;
  bool ReopenMainSocket(CString& strError) override;
  bool OpenChannelSocket(int nChannel, CString& strError) override;
  uint16_t ChannelSocketPort(int nChannel) override;
  bool SendFromChannel(int nChannel, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                       CString& strError) override;
  bool GetChannelRequestId(int nChannel, uint32_t& nRequestId) override;
  void SetChannelRequestId(int nChannel, uint32_t nRequestId) override;
  int FindChannelByRequestId(uint32_t nRequestId) override;
  void GetChannelOptions(int nChannel, uint8_t abOptions[4]) override;
  bool ConvertAddress(const CString& strHost, uint16_t nPort, uint32_t& nAddress, CString& strError) override;
  CString LocalAddressText() override;
  std::vector<CString> AdapterAddresses() override;
  bool GetIpAddress(uint32_t& nAddress) override { return ::GetIpAddress(nAddress); }
  void SetTimer(uint32_t nId, uint32_t nParameter, uint32_t nDelayMs) override;
  void KillTimer(uint32_t nId, uint32_t nParameter) override;
  bool IsTimerSet(uint32_t nId, uint32_t nParameter) override;
  void KillAllTimers(bool bHeartbeat) override;
  bool StartLookupService() override;
  bool LookUpServer() override;
  void CancelLookups() override;
  void OnDetectorEvent(const TNatDetectorEvent& event) override;
  CString ProductName() override;
  CString ProductVersionText() override;

  IP2PLock* m_pDetLock = nullptr;
  CP2PSyncLock m_syncLock{m_pDetLock};
  CP2PUdp* m_pDetUdp = nullptr;
  TP2PChannelTable* m_pDetChannels = nullptr;
  void* m_pEventContext = nullptr;
  TEventCallback m_pfnEvent = nullptr;
  bool m_bInitialized = false;
  CString m_strDomain;
  CDnsResolver m_resolver;
  bool m_bResolverStarted = false;
  sockaddr_in m_fixedServer = {};
  sockaddr_in m_lookedUp = {};
  CTimerQueue m_detectionTimers;
  CTimerQueue m_heartbeatTimers;
  SOCKET m_aSockets[eSocketHeartbeat2 + 1] = {};
  uint16_t m_anPorts[eSocketHeartbeat2 + 1] = {};
};
