#include "p2p/p2p_connection.h"

#include <cstring>
#include <vector>

#include "net/socket_texts.h"

namespace {

CString DottedAddress(const sockaddr_in& address) {
  const uint32_t n = ntohl(address.sin_addr.s_addr);
  CString str;
  str.Format("%u.%u.%u.%u", (n >> 24) & 0xFF, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
  return str;
}

constexpr char kNotConnected[] = "not connected";

}  // namespace

bool CP2PConnection::Init(IP2PLock* pLock, const char* pszDomain, TP2PChannelTable* pChannels, void* pUser,
                          TReceiveCallback pfnReceive, TEventCallback pfnEvent, int32_t nMethod, CZelBase* pSarLog,
                          bool bLog) {
  if (m_bInitialized) return true;
  CString strUrl;
  strUrl.Format("http://%s/", pszDomain != nullptr ? pszDomain : "");
  m_proxyDetector.Start(OnProxyDetected, this, strUrl);
  m_pLock = pLock;
  m_pChannels = pChannels;
  m_pUser = pUser;
  m_pfnReceive = pfnReceive;
  m_pfnEvent = pfnEvent;
  m_nMethod = nMethod;
  m_pSarLog = pSarLog;
  m_bLog = bLog;
  m_bServerConnected = false;
  m_hServerConnection = 0;
  m_bDirectAttempt = true;
  m_detectedProxy = sockaddr_in();
  if (!m_udp.Init(pLock, this, OnUdpReceive, OnUdpError, OnUdpSarClosed, pSarLog, bLog, 534, 4000, 4, 100)) {
    m_proxyDetector.Stop();
    return false;
  }
  if (!CP2PDet::Init(pLock, pszDomain, this, OnDetectorEvent, &m_udp, pChannels)) {
    CP2PDet::Shutdown();
    m_udp.Shutdown();
    m_proxyDetector.Stop();
    return false;
  }
  m_timers.Start(OnTimer, this);
  m_bInitialized = true;
  return true;
}

void CP2PConnection::Shutdown() {
  if (m_bSocksStarted) {
    {
      CP2PLockScope lock(m_pLock);
      m_timers.KillAllTimers();
      m_sar.RemoveAll();
    }
    m_socks.Shutdown();
    m_bSocksStarted = false;
  }
  if (!m_bInitialized) return;
  m_bInitialized = false;
  m_timers.Stop();
  m_proxyDetector.Stop();
  CP2PDet::Shutdown();
  m_udp.Shutdown();
  m_bServerConnected = false;
  m_hServerConnection = 0;
}

bool CP2PConnection::GetDetectedProxy(sockaddr_in& proxy) const {
  if (m_detectedProxy.sin_addr.s_addr == 0) return false;
  proxy = m_detectedProxy;
  return true;
}

bool CP2PConnection::StartHttpsEngine(int32_t nKind, const sockaddr_in& proxy) {
  int32_t nError = 0, nSysError = 0;
  const char* pszUser = m_strProxyUser.IsEmpty() ? nullptr : m_strProxyUser.GetString();
  const char* pszPassword = m_strProxyPassword.IsEmpty() ? nullptr : m_strProxyPassword.GetString();
  if (!m_socks.SetProxy(nKind, proxy, pszUser, pszPassword, OnSocketEvent, this, 0, 0, 0, 0, 0, &nError, &nSysError))
    return false;
  m_bSocksStarted = true;
  m_sar.Init(m_bLog ? m_pSarLog : nullptr, this, OnSarSend, OnSarClosed, OnSarDeliver, 534, 5000, 5, 200, 3);
  m_timers.SetTimer(eTimerSar, 0, 0, 0, CSarLayer::kTimerIntervalMs, true);
  return true;
}

bool CP2PConnection::Connect(const sockaddr_in& server, const char* pszUserName, const char* pszProxyUser,
                             const char* pszProxyPassword) {
  CP2PLockScope lock(m_pLock);
  m_server = server;
  if (pszProxyUser != nullptr) {
    m_strProxyUser = pszProxyUser;
    if (pszProxyPassword != nullptr) m_strProxyPassword = pszProxyPassword;
  }
  CP2PDet::StopDetection();
  CString strError;
  if (m_nMethod == eMethodUdp) {
    if (!m_udp.OpenMainSocket(strError)) return false;
    CP2PDet::Start(pszUserName);
    return true;
  }
  if (m_nMethod != eMethodHttps) return true;

  m_bDirectAttempt = true;
  m_detectedProxy = sockaddr_in();
  if (!m_bSocksStarted) {
    if (!StartHttpsEngine(CZelAsyncSocks::eDirectHttps, sockaddr_in())) return false;
  } else {
    // A link that is up, or still coming up, gives way to the new one.
    if (m_hServerConnection != 0) m_socks.EndConnection(m_hServerConnection, nullptr, nullptr);
    m_hServerConnection = 0;
    m_bServerConnected = false;
    m_socks.SetDirectHttps();
  }
  ConnectServer();
  m_udp.OpenMainSocket(strError);  // the UDP socket serves the channels
  return true;
}

void CP2PConnection::ConnectServer() {
  int32_t nError = 0, nSysError = 0;
  TConnectionHandle hConnection = 0;
  m_bServerConnected = false;
  if (!m_socks.Connect(DottedAddress(m_server), kHttpsPort, this, 0, &hConnection, &nError, &nSysError)) {
    m_hServerConnection = 0;
    const std::string strText = Zel::Net::SocketErrorText(nError, nSysError);
    OnServerConnectFailed(strText.c_str());
    return;
  }
  m_hServerConnection = hConnection;
  m_timers.SetTimer(eTimerConnectDeadline, 0, 0, 0, m_nConnectTimeoutMs, false);
}

void CP2PConnection::OnServerConnectFailed(const char* pszText) {
  m_timers.KillTimer(eTimerConnectDeadline, 0, 0, 0);
  m_bServerConnected = false;
  m_hServerConnection = 0;
  if (m_bDirectAttempt) {
    // No event yet: the system's proxy is tried first.
    m_bDirectAttempt = false;
    m_proxyDetector.Trigger();
    return;
  }
  RaiseLinkEvent(eP2PError, -1, pszText);
}

void CP2PConnection::RaiseLinkEvent(int32_t nKind, int32_t nChannel, const char* pszText, int32_t nDetail) {
  TP2PDetEvent event;
  event.nKind = nKind;
  event.nCategory = TP2PDetEvent::eLink;
  event.nParameter = nDetail;
  event.nChannel = nChannel;
  event.pszText = pszText;
  if (m_pfnEvent != nullptr) m_pfnEvent(m_pUser, event);
}

int32_t CP2PConnection::MethodFor(int nIndex, bool bPrivateAddress) const {
  const TP2PChannel* pChannel =
      nIndex >= 0 && nIndex < kP2PChannels ? &(*m_pChannels)[size_t(nIndex)] : nullptr;
  if (pChannel != nullptr && pChannel->bPeerToPeer) {
    if (pChannel->bPeerKnown) return pChannel->nLearnedTransport == eTransportTcp ? eMethodHttps : eMethodUdp;
    if (bPrivateAddress) return eMethodUdp;
  }
  return m_nMethod;
}

bool CP2PConnection::Send(int nIndex, const sockaddr_in& destination, const uint8_t* pData, int nLength,
                          bool bPrivateAddress, bool bReliable, int nChannelByte, CString* pError) {
  CP2PLockScope lock(m_pLock);
  if (nIndex < 0 || nIndex > kServerIndex || nLength < 0) return false;
  TP2PChannel* pChannel = ChannelOf(nIndex);
  const int32_t nMethod = MethodFor(nIndex, bPrivateAddress);
  int32_t nError = 0, nSysError = 0;
  if (nMethod == eMethodUdp) {
    const SOCKET s = pChannel != nullptr && pChannel->socket != 0 ? pChannel->socket : m_udp.GetMainSocket();
    if (s == 0) {  // the server link closed the main socket; the next connect opens one
      if (pError != nullptr) *pError = kNotConnected;
      return false;
    }
    if (m_udp.SendTo(s, destination, pData, nLength, &nError, &nSysError, bReliable, nIndex, nChannelByte)) return true;
    if (pError != nullptr) *pError = CP2PUdp::GetErrorText(nError, nSysError);
    return false;
  }
  if (nMethod != eMethodHttps) {
    if (pError != nullptr) *pError = "no communication method";
    return false;
  }
  TConnectionHandle hConnection = 0;
  if (nIndex == kServerIndex) {
    if (m_bServerConnected) hConnection = m_hServerConnection;
  } else if (pChannel->bTcpConnected) {
    hConnection = pChannel->hTcpConnection;
  }
  if (hConnection == 0) {
    if (pError != nullptr) *pError = kNotConnected;
    return false;
  }
  if (nIndex != kServerIndex && bReliable) {
    const bool bRestart = pChannel->bRestart;
    pChannel->bRestart = false;
    return m_sar.Send(uint64_t(nIndex), pData, uint32_t(nLength), bRestart);
  }
  if (m_socks.Send(hConnection, pData, uint32_t(nLength), nullptr, &nError, &nSysError)) return true;
  if (pError != nullptr) *pError = CZelAsyncSocket::GetErrorText(nError, nSysError);
  return false;
}

void CP2PConnection::PassToSar(uintptr_t hHandle, uint16_t nLocalPort, const sockaddr_in& source,
                               const uint8_t* pPacket, int nLength, int nIndex, int nPeerChannel) {
  CP2PLockScope lock(m_pLock);
  if (nLength < 0) return;
  TP2PChannel* pChannel = ChannelOf(nIndex);
  int32_t nMethod = MethodFor(nIndex, false);
  if (pChannel != nullptr && pChannel->bPeerToPeer && !pChannel->bPeerKnown)
    nMethod = pChannel->bTcpConnected ? eMethodHttps : eMethodUdp;
  if (nMethod == eMethodUdp) {
    m_udp.OnReliablePacket(SOCKET(hHandle), nLocalPort, source, pPacket, nLength, nIndex, nPeerChannel);
    return;
  }
  if (nMethod != eMethodHttps || pChannel == nullptr) return;
  if (pChannel->nPeerChannel == -1 && nPeerChannel >= 0 && nPeerChannel <= 63) pChannel->nPeerChannel = nPeerChannel;
  // Two spare bytes and the received channel byte make the 3-byte prefix.
  std::vector<uint8_t> packet(size_t(nLength) + 2, 0);
  if (nLength > 0) std::memcpy(packet.data() + 2, pPacket, size_t(nLength));
  m_sar.OnPacket(uint64_t(nIndex), 0, packet.data(), uint32_t(packet.size()));
}

bool CP2PConnection::CloseSocket(SOCKET s, int32_t* pnError, int32_t* pnSysError, bool bTerminate) {
  // The channels' own sockets are UDP sockets whatever the method.
  return m_udp.CloseSocket(s, pnError, pnSysError, bTerminate);
}

void CP2PConnection::ReleaseChannel(int nIndex, bool bTerminate) {
  CP2PLockScope lock(m_pLock);
  if (nIndex == kServerIndex) CP2PDet::StopDetection();
  m_udp.CloseConnection(nIndex, bTerminate);
}

void CP2PConnection::EndChannelHttps(int nIndex, bool bTerminate) {
  CP2PLockScope lock(m_pLock);
  TP2PChannel* pChannel = ChannelOf(nIndex);
  if (pChannel == nullptr) return;
  if (m_bSocksStarted) m_sar.Close(uint64_t(nIndex), bTerminate ? 1 : 0);
  if (pChannel->hTcpConnection != 0 && m_bSocksStarted) m_socks.EndConnection(pChannel->hTcpConnection, nullptr, nullptr);
  pChannel->hTcpConnection = 0;
  pChannel->bTcpConnected = false;
}

bool CP2PConnection::ConnectChannelHttps(int nIndex) {
  CP2PLockScope lock(m_pLock);
  TP2PChannel* pChannel = ChannelOf(nIndex);
  if (m_nMethod != eMethodHttps || pChannel == nullptr || !m_bSocksStarted) return false;
  int32_t nError = 0, nSysError = 0;
  TConnectionHandle hConnection = 0;
  const bool bStarted =
      m_socks.Connect(DottedAddress(pChannel->peerAddress), kHttpsPort, this, 0, &hConnection, &nError, &nSysError);
  pChannel->hTcpConnection = bStarted ? hConnection : 0;
  pChannel->bTcpConnected = false;
  return bStarted;
}

// --- Received traffic and events -----------------------------------------------

void CP2PConnection::OnUdpReceive(void* pUser, CP2PUdp*, SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom,
                                  const uint8_t* pData, int nLength, bool bReliable) {
  auto* pSelf = static_cast<CP2PConnection*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  if (pSelf->m_pfnReceive != nullptr)
    pSelf->m_pfnReceive(pSelf->m_pUser, pSelf, uintptr_t(s), nLocalPort, *pFrom, pData, nLength, bReliable ? 1 : 0,
                        eTransportUdp);
}

void CP2PConnection::OnUdpError(void* pUser, CP2PUdp*, SOCKET s, int, const char* pszText) {
  auto* pSelf = static_cast<CP2PConnection*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  int32_t nChannel = -1;
  if (s == pSelf->m_udp.GetMainSocket()) {
    nChannel = kServerIndex;
  } else {
    for (int i = 0; i < kP2PChannels; ++i) {
      const TP2PChannel& channel = (*pSelf->m_pChannels)[size_t(i)];
      if (channel.bInUse && channel.socket == s) {
        nChannel = i;
        break;
      }
    }
  }
  pSelf->RaiseLinkEvent(eP2PClosed, nChannel, pszText, 0);
}

void CP2PConnection::OnUdpSarClosed(void* pUser, CP2PUdp*, SOCKET s, const sockaddr_in* pPeer, int nPeerIndex,
                                    CSarLayer::ECloseReasons eReason) {
  auto* pSelf = static_cast<CP2PConnection*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  TP2PDetEvent event;
  event.nKind = eP2PClosed;
  event.nCategory = TP2PDetEvent::eSarClosed;
  event.hHandle = uintptr_t(s);
  event.address = *pPeer;
  event.nChannel = nPeerIndex;
  event.nReason = eReason;
  if (pSelf->m_pfnEvent != nullptr) pSelf->m_pfnEvent(pSelf->m_pUser, event);
}

void CP2PConnection::OnDetectorEvent(void* pContext, const TP2PDetEvent& event) {
  auto* pSelf = static_cast<CP2PConnection*>(pContext);
  CP2PLockScope lock(pSelf->m_pLock);
  if (pSelf->m_pfnEvent != nullptr) pSelf->m_pfnEvent(pSelf->m_pUser, event);
}

void CP2PConnection::OnServerTcpEvent(int32_t nEvent, const char* pszText) {
  switch (nEvent) {
    case Zel::Net::eConnected:
      m_timers.KillTimer(eTimerConnectDeadline, 0, 0, 0);
      m_bServerConnected = true;
      RaiseLinkEvent(eP2POk, -1, nullptr);
      break;
    case Zel::Net::eConnectError:
      OnServerConnectFailed(pszText);
      break;
    case Zel::Net::eClosed:
      m_timers.KillTimer(eTimerConnectDeadline, 0, 0, 0);
      m_hServerConnection = 0;
      if (m_bServerConnected) {
        m_bServerConnected = false;
        RaiseLinkEvent(eP2PClosed, kServerIndex, nullptr);
      }
      break;
    default:
      break;
  }
}

void CP2PConnection::OnChannelTcpEvent(int32_t nEvent, TConnectionHandle hConnection) {
  for (int i = 0; i < kP2PChannels; ++i) {
    TP2PChannel& channel = (*m_pChannels)[size_t(i)];
    if (!channel.bInUse || channel.hTcpConnection != hConnection) continue;
    if (nEvent == Zel::Net::eConnected) {
      channel.bTcpConnected = true;
    } else if (nEvent == Zel::Net::eConnectError) {
      channel.bTcpConnected = false;
      channel.hTcpConnection = 0;
    } else if (nEvent == Zel::Net::eClosed) {
      channel.bTcpConnected = false;
      channel.hTcpConnection = 0;
      RaiseLinkEvent(eP2PClosed, i, nullptr);
    }
    return;
  }
}

void CP2PConnection::OnSocketEvent(void* pContext, CZelAsyncSocket* pSocket, int32_t nEvent, int32_t nPort,
                                   TConnectionHandle hConnection, void*, int32_t, void*, int32_t, const void* pData,
                                   uint32_t nLength, uint32_t) {
  auto* pSelf = static_cast<CP2PConnection*>(pContext);
  CP2PLockScope lock(pSelf->m_pLock);
  if (!pSelf->m_bInitialized) return;
  if (nEvent == Zel::Net::eData) {
    sockaddr_in peer = {};
    pSocket->GetPeerAddress(hConnection, peer, nullptr, nullptr);
    if (pSelf->m_pfnReceive != nullptr)
      pSelf->m_pfnReceive(pSelf->m_pUser, pSelf, uintptr_t(hConnection), uint16_t(nPort), peer,
                          static_cast<const uint8_t*>(pData), int(nLength), 0, eTransportTcp);
    return;
  }
  const char* pszText = nEvent != Zel::Net::eConnected && pData != nullptr ? static_cast<const char*>(pData) : nullptr;
  if (hConnection != 0 && hConnection == pSelf->m_hServerConnection) {
    pSelf->OnServerTcpEvent(nEvent, pszText);
  } else {
    pSelf->OnChannelTcpEvent(nEvent, hConnection);
  }
}

void CP2PConnection::OnProxyDetected(void* pContext, uint8_t bFound, const sockaddr_in* pProxy,
                                     const CString* pMessage) {
  auto* pSelf = static_cast<CP2PConnection*>(pContext);
  CP2PLockScope lock(pSelf->m_pLock);
  if (!pSelf->m_bInitialized || pSelf->m_nMethod != eMethodHttps) return;
  if (!bFound || pProxy == nullptr) {
    pSelf->m_detectedProxy = sockaddr_in();
    CString strText;
    strText.Format("Https direct method failed and Proxy detection failed [%s]",
                   pMessage != nullptr ? pMessage->GetString() : "");
    pSelf->RaiseLinkEvent(eP2PError, -1, strText);
    return;
  }
  pSelf->m_detectedProxy = *pProxy;
  const char* pszUser = pSelf->m_strProxyUser.IsEmpty() ? nullptr : pSelf->m_strProxyUser.GetString();
  const char* pszPassword = pSelf->m_strProxyPassword.IsEmpty() ? nullptr : pSelf->m_strProxyPassword.GetString();
  if (!pSelf->m_bSocksStarted) {
    pSelf->StartHttpsEngine(CZelAsyncSocks::eHttpsProxy, *pProxy);  // the connect is tried anyway
  } else {
    pSelf->m_socks.SetHttpsProxy(*pProxy, pszUser, pszPassword);
  }
  pSelf->ConnectServer();
}

void CP2PConnection::OnSarSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength) {
  auto* pSelf = static_cast<CP2PConnection*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  TP2PChannel* pChannel = pSelf->ChannelOf(int(nConnection));
  if (pChannel == nullptr || !pChannel->bInUse || nLength < 3) return;
  const uint16_t nToken = pChannel->RelayToken();
  pPacket[0] = uint8_t(nToken >> 8);
  pPacket[1] = uint8_t(nToken);
  pPacket[2] = uint8_t(pChannel->nPeerChannel);
  pSelf->m_socks.Send(pChannel->hTcpConnection, pPacket, nLength, nullptr, nullptr, nullptr);
}

void CP2PConnection::OnSarClosed(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason) {
  auto* pSelf = static_cast<CP2PConnection*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  TP2PChannel* pChannel = pSelf->ChannelOf(int(nConnection));
  if (pChannel == nullptr || !pChannel->bInUse) return;
  TP2PDetEvent event;
  event.nKind = eP2PClosed;
  event.nCategory = TP2PDetEvent::eSarClosed;
  event.hHandle = uintptr_t(pChannel->hTcpConnection);
  event.nChannel = int32_t(nConnection);
  event.nReason = eReason;
  if (pSelf->m_pfnEvent != nullptr) pSelf->m_pfnEvent(pSelf->m_pUser, event);
}

void CP2PConnection::OnSarDeliver(void* pUser, uint64_t nConnection, uint32_t, const uint8_t* pMessage,
                                  uint32_t nLength, bool bFirst) {
  auto* pSelf = static_cast<CP2PConnection*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  TP2PChannel* pChannel = pSelf->ChannelOf(int(nConnection));
  if (pChannel == nullptr || !pChannel->bInUse) return;
  pChannel->bRestart = bFirst;
  sockaddr_in peer = {};
  pSelf->m_socks.GetPeerAddress(pChannel->hTcpConnection, peer, nullptr, nullptr);
  if (pSelf->m_pfnReceive != nullptr)
    pSelf->m_pfnReceive(pSelf->m_pUser, pSelf, uintptr_t(pChannel->hTcpConnection), kHttpsSarPort, peer, pMessage,
                        int(nLength), 1, eTransportTcp);
}

void CP2PConnection::OnTimer(void* pUser) {
  auto* pSelf = static_cast<CP2PConnection*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  uint32_t anKey[4];
  if (!pSelf->m_timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3])) return;
  if (anKey[0] == eTimerSar) {
    pSelf->m_sar.OnTimer();
  } else if (anKey[0] == eTimerConnectDeadline && pSelf->m_hServerConnection != 0 && !pSelf->m_bServerConnected) {
    // The connection (or the proxy's tunnel) took too long: it is given up
    // and handled as a failed one; its own final event is then ignored.
    pSelf->m_socks.EndConnection(pSelf->m_hServerConnection, nullptr, nullptr);
    pSelf->OnServerConnectFailed("Connection timed out");
  }
}
