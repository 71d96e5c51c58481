#include "p2p/p2p_udp.h"

#include <cstring>

#include "base/zelbase.h"

namespace {

// The failing step of an opening operation, as the error texts number it.
constexpr int kStepCloseMain = 662;
constexpr int kStepBindFixed = 680;
constexpr int kStepBindRandom = 696;
constexpr int kStepReopen = 725;

CString OpenError(int nStep, int32_t nError, int32_t nSysError) {
  CString strText;
  strText.Format("P2PUdp(%d) ERR(%s)", nStep, CAsyncUdp::GetErrorText(nError, nSysError).GetString());
  return strText;
}

}  // namespace

bool CP2PUdp::Init(IP2PLock* pLock, void* pUser, P2PUdpReceiveCallback pfnReceive, P2PUdpErrorCallback pfnError,
                   P2PUdpCloseCallback pfnClose, CZelBase* pLog, bool bLog, int32_t nMaxPacket, int32_t nTimeoutMs,
                   int32_t nTries, int32_t nMaxOutstanding) {
  if (m_bInitialized) return true;
  m_pLock = pLock;
  m_pUser = pUser;
  m_pfnReceive = pfnReceive;
  m_pfnError = pfnError;
  m_pfnClose = pfnClose;
  int32_t nError = 0, nSysError = 0;
  if (!m_udp.Init(true, OnSocketData, OnSocketError, this, 0, THREAD_PRIORITY_TIME_CRITICAL, &nError, &nSysError))
    return false;
  // The layer's lock is the owner's, which its other threads hold for long
  // stretches: the receive threads take it once for all the datagrams
  // waiting, so the media of the calls does not pile up behind the waits.
  m_udp.SetReceiveBatchCallback(OnSocketRun);
  CZelBase* pSarLog = bLog ? pLog : nullptr;
  m_linkLayer.Init(pSarLog, this, OnSarSend, OnLinkClosed, OnSarDeliver, nMaxPacket, nTimeoutMs, nTries,
                   nMaxOutstanding, 0);
  m_channelLayer.Init(pSarLog, this, OnSarSend, OnChannelClosed, OnSarDeliver, nMaxPacket, nTimeoutMs, nTries,
                      nMaxOutstanding, 1);
  m_timers.Start(OnTimer, this);
  {
    CP2PLockScope lock(m_pLock);
    m_timers.SetTimer(0, 0, 0, 0, CSarLayer::kTimerIntervalMs, true);
    m_peers.fill(TP2PPeer());
  }
  m_mainSocket = 0;
  m_nMainPort = 0;
  m_bFixedPortValid = false;
  m_bInitialized = true;
  return true;
}

void CP2PUdp::Shutdown() {
  if (m_bInitialized) {
    m_bInitialized = false;
    m_timers.Stop();
    {
      // A receive thread may still be inside a layer: empty them under the lock.
      CP2PLockScope lock(m_pLock);
      m_channelLayer.RemoveAll();
      m_linkLayer.RemoveAll();
    }
    m_udp.Shutdown();
  }
  CP2PLockScope lock(m_pLock);
  m_peers.fill(TP2PPeer());
  m_mainSocket = 0;
  m_nMainPort = 0;
}

void CP2PUdp::SetLocalPort(int32_t nPort) {
  m_nFixedPort = nPort;
  m_bFixedPortValid = nPort >= 0 && nPort <= 65535;
}

bool CP2PUdp::OpenSocket(uint16_t nPort, SOCKET& s, int nReceiveBuffer, int32_t& nError, int32_t& nSysError,
                         uint16_t& nLocalPort) {
  return m_udp.OpenSocket(nPort, &s, nReceiveBuffer, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError, &nLocalPort);
}

bool CP2PUdp::OpenMainSocket(CString& strError) {
  int32_t nError = 0, nSysError = 0;
  if (m_mainSocket != 0) {
    if (!CloseSocket(m_mainSocket, &nError, &nSysError, false)) {
      strError = OpenError(kStepCloseMain, nError, nSysError);
      return false;
    }
    m_mainSocket = 0;
  }
  SOCKET s = 0;
  uint16_t nBound = 0;
  const bool bFixed = m_bFixedPortValid;
  const uint16_t nPort = bFixed ? uint16_t(m_nFixedPort) : 0;
  // A busy fixed port is not replaced by another one.
  if (!OpenSocket(nPort, s, kMainReceiveBuffer, nError, nSysError, nBound)) {
    strError = OpenError(bFixed && nPort != 0 ? kStepBindFixed : kStepBindRandom, nError, nSysError);
    return false;
  }
  m_mainSocket = s;
  m_nMainPort = nBound;  // also for a fixed port of 0, which binds a random one
  return true;
}

bool CP2PUdp::ReopenSocket(SOCKET& s, uint16_t& nLocalPort, CString& strError) {
  if (s != 0) {
    m_udp.CloseSocket(s, nullptr, nullptr);
    s = 0;
  }
  int32_t nError = 0, nSysError = 0;
  if (!OpenSocket(0, s, kMainReceiveBuffer, nError, nSysError, nLocalPort)) {
    s = 0;
    strError = OpenError(kStepReopen, nError, nSysError);
    return false;
  }
  return true;
}

bool CP2PUdp::IsHeldByOtherPeer(SOCKET s, int nExcept) const {
  for (int i = 0; i < kPeers; ++i) {
    if (i != nExcept && m_peers[size_t(i)].socket == s) return true;
  }
  return false;
}

bool CP2PUdp::CloseSocket(SOCKET s, int32_t* pnError, int32_t* pnSysError, bool bTerminate) {
  CP2PLockScope lock(m_pLock);
  m_closingSocket = s;
  m_bClosingSocketClosed = false;
  bool bUsed = false;
  for (int i = 0; i < kPeers; ++i) {
    if (m_peers[size_t(i)].socket != s) continue;
    bUsed = true;
    CloseConnection(i, bTerminate);
    // A peer with nothing to close (it only ever received) lets go at once.
    if (m_peers[size_t(i)].socket == s && !LayerOf(i).HasOutstanding(uint64_t(i))) m_peers[size_t(i)] = TP2PPeer();
  }
  // Closed now unless a peer still finishes its connection on it (the close
  // handling then closes it) or the close handling has closed it already.
  const bool bClosed = m_bClosingSocketClosed;
  m_closingSocket = 0;
  if (bClosed || (bUsed && IsHeldByOtherPeer(s, -1))) return true;
  return m_udp.CloseSocket(s, pnError, pnSysError);
}

bool CP2PUdp::IsOwnAddress(const sockaddr_in& to) const {
  if (ntohs(to.sin_port) != m_nMainPort) return false;
  const MIB_IPADDRTABLE* pTable = m_udp.GetLocalAddressTable();
  if (pTable == nullptr) return false;
  for (DWORD i = 0; i < pTable->dwNumEntries; ++i) {
    if (pTable->table[i].dwAddr == to.sin_addr.s_addr) return true;
  }
  return false;
}

bool CP2PUdp::SendTo(SOCKET s, const sockaddr_in& to, const uint8_t* pData, int nLength, int32_t* pnError,
                     int32_t* pnSysError, bool bReliable, int nPeerIndex, int nChannel) {
  if (!m_bInitialized || IsOwnAddress(to)) return false;
  if (!bReliable) return m_udp.SendTo(s, &to, pData, nLength, pnError, pnSysError);
  if (nPeerIndex < 0 || nPeerIndex >= kPeers || nLength < 0) return false;
  CP2PLockScope lock(m_pLock);
  TP2PPeer& peer = m_peers[size_t(nPeerIndex)];
  peer.socket = s;
  peer.peer = to;
  peer.nChannel = nChannel;
  const bool bRestart = peer.bRestart;
  peer.bRestart = false;
  LayerOf(nPeerIndex).Send(uint64_t(nPeerIndex), pData, uint32_t(nLength), bRestart);
  return true;
}

bool CP2PUdp::OnReliablePacket(SOCKET s, uint16_t nLocalPort, const sockaddr_in& from, const uint8_t* pPacket,
                               int nLength, int nPeerIndex, int nChannel) {
  if (!m_bInitialized || nPeerIndex < 0 || nPeerIndex >= kPeers || nLength < 0) return false;
  CP2PLockScope lock(m_pLock);
  if (!m_bInitialized) return false;
  TP2PPeer& peer = m_peers[size_t(nPeerIndex)];
  peer.socket = s;
  peer.nLocalPort = nLocalPort;
  peer.peer = from;
  if (peer.nChannel == -1 && nChannel >= 0 && nChannel <= 63) peer.nChannel = nChannel;
  LayerOf(nPeerIndex).OnPacket(uint64_t(nPeerIndex), 0, pPacket, uint32_t(nLength));
  return true;
}

void CP2PUdp::CloseConnection(int nPeerIndex, bool bTerminate) {
  if (nPeerIndex < 0 || nPeerIndex >= kPeers) return;
  CP2PLockScope lock(m_pLock);
  if (m_peers[size_t(nPeerIndex)].socket == 0) return;
  LayerOf(nPeerIndex).Close(uint64_t(nPeerIndex), bTerminate ? 1 : 0);
}

void CP2PUdp::OnSarSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength) {
  auto* pSelf = static_cast<CP2PUdp*>(pUser);
  if (nConnection >= uint64_t(kPeers)) return;
  CP2PLockScope lock(pSelf->m_pLock);
  const TP2PPeer& peer = pSelf->m_peers[size_t(nConnection)];
  if (nConnection != uint64_t(kServerPeer)) pPacket[0] = uint8_t(peer.nChannel & 0x3F);
  pSelf->m_udp.SendTo(peer.socket, &peer.peer, pPacket, int(nLength), nullptr, nullptr);
}

void CP2PUdp::OnPeerClosed(int nPeerIndex, CSarLayer::ECloseReasons eReason) {
  CP2PLockScope lock(m_pLock);
  const TP2PPeer peer = m_peers[size_t(nPeerIndex)];
  if (m_pfnClose != nullptr) {
    // The server link takes its socket with it. A channel's socket is
    // closed only when it is one of its own: the channels may share the
    // main socket and the server link's.
    const bool bClose = nPeerIndex == kServerPeer ||
                        (peer.socket != m_mainSocket && !IsHeldByOtherPeer(peer.socket, nPeerIndex));
    if (bClose && peer.socket != 0) {
      m_udp.CloseSocket(peer.socket, nullptr, nullptr);
      if (peer.socket == m_closingSocket) m_bClosingSocketClosed = true;
      // A closed main socket is forgotten: its handle may soon name another
      // socket, which sends and the next opening would otherwise reach.
      if (peer.socket == m_mainSocket) {
        m_mainSocket = 0;
        m_nMainPort = 0;
      }
    }
    m_pfnClose(m_pUser, this, peer.socket, &peer.peer, nPeerIndex, eReason);
  }
  m_peers[size_t(nPeerIndex)] = TP2PPeer();
}

void CP2PUdp::OnLinkClosed(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason) {
  if (nConnection == uint64_t(kServerPeer)) static_cast<CP2PUdp*>(pUser)->OnPeerClosed(kServerPeer, eReason);
}

void CP2PUdp::OnChannelClosed(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason) {
  if (nConnection < uint64_t(kServerPeer)) static_cast<CP2PUdp*>(pUser)->OnPeerClosed(int(nConnection), eReason);
}

void CP2PUdp::OnSarDeliver(void* pUser, uint64_t nConnection, uint32_t, const uint8_t* pMessage, uint32_t nLength,
                           bool bFirst) {
  auto* pSelf = static_cast<CP2PUdp*>(pUser);
  if (nConnection >= uint64_t(kPeers)) return;
  CP2PLockScope lock(pSelf->m_pLock);
  TP2PPeer& peer = pSelf->m_peers[size_t(nConnection)];
  peer.bRestart = bFirst;
  const TP2PPeer copy = peer;  // the owner may change the entry from its callback
  if (pSelf->m_pfnReceive != nullptr)
    pSelf->m_pfnReceive(pSelf->m_pUser, pSelf, copy.socket, copy.nLocalPort, &copy.peer, pMessage, int(nLength),
                        true);
}

void CP2PUdp::OnSocketData(void* pUser, CAsyncUdp*, SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom,
                           const uint8_t* pData, int nLength) {
  auto* pSelf = static_cast<CP2PUdp*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  if (pSelf->m_bInitialized && pSelf->m_pfnReceive != nullptr)
    pSelf->m_pfnReceive(pSelf->m_pUser, pSelf, s, nLocalPort, pFrom, pData, nLength, false);
}

void CP2PUdp::OnSocketRun(void* pUser, bool bBegin) {
  IP2PLock* pLock = static_cast<CP2PUdp*>(pUser)->m_pLock;
  if (pLock == nullptr) return;
  if (bBegin)
    pLock->Lock(-1);
  else
    pLock->Unlock();
}

void CP2PUdp::OnSocketError(void* pUser, CAsyncUdp*, SOCKET s, int nLocalPort, const char* pszText) {
  auto* pSelf = static_cast<CP2PUdp*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  if (pSelf->m_bInitialized && pSelf->m_pfnError != nullptr)
    pSelf->m_pfnError(pSelf->m_pUser, pSelf, s, nLocalPort, pszText);
}

void CP2PUdp::OnTimer(void* pUser) {
  auto* pSelf = static_cast<CP2PUdp*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  uint32_t anKey[4];
  if (!pSelf->m_timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3])) return;
  if (anKey[0] == 0 && pSelf->m_bInitialized) {
    pSelf->m_linkLayer.OnTimer();
    pSelf->m_channelLayer.OnTimer();
  }
}
