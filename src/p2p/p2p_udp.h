// CP2PUdp: the UDP side of the client's transport. One socket object in its
// synchronous mode (a receive thread per socket) and two SAR layers tied to
// a table of 65 peers: peer 64 is the server link, on the first layer with
// no prefix; peers 0 to 63 are the channels, on the second layer, whose
// packets start with the channel number. It opens and closes the sockets,
// sends raw datagrams and reliable messages, hands every datagram to its
// owner (who picks out the SAR packets and gives them back through
// OnReliablePacket), delivers reassembled messages and tells its owner when
// a reliable connection closes. A timer of the SAR layers' interval drives the
// retransmissions.
//
// Every callback runs with the owner's lock held, and the operations that
// reach the peer table or a SAR layer take it too (it is re-entrant).
// Shutdown waits for threads that take that lock: call it without it.
#pragma once

#include <winsock2.h>

#include <array>
#include <cstdint>

#include "afx/afxstr.h"
#include "base/timerqueue.h"
#include "net/async_udp.h"
#include "p2p/p2p_lock.h"
#include "p2p/sar_layer.h"

class CZelBase;

class CP2PUdp {
 public:
  static constexpr int kServerPeer = 64;
  static constexpr int kPeers = 65;
  static constexpr int kMainReceiveBuffer = 2 * 1024 * 1024;

  // A raw datagram (bReliable false: everything that arrives on any of the
  // transport's sockets) or a whole message a SAR layer delivered (true:
  // socket, port and address of the peer entry).
  typedef void (*P2PUdpReceiveCallback)(void* pUser, CP2PUdp* pUdp, SOCKET s, uint16_t nLocalPort,
                                        const sockaddr_in* pFrom, const uint8_t* pData, int nLength, bool bReliable);
  typedef void (*P2PUdpErrorCallback)(void* pUser, CP2PUdp* pUdp, SOCKET s, int nLocalPort, const char* pszText);
  // A peer's SAR connection closed or went down; socket and address as the
  // peer entry held them.
  typedef void (*P2PUdpCloseCallback)(void* pUser, CP2PUdp* pUdp, SOCKET s, const sockaddr_in* pPeer, int nPeerIndex,
                                      CSarLayer::ECloseReasons eReason);

  CP2PUdp() = default;
  CP2PUdp(const CP2PUdp&) = delete;
  CP2PUdp& operator=(const CP2PUdp&) = delete;
  ~CP2PUdp() { Shutdown(); }

  bool Init(IP2PLock* pLock, void* pUser, P2PUdpReceiveCallback pfnReceive, P2PUdpErrorCallback pfnError,
            P2PUdpCloseCallback pfnClose, CZelBase* pLog, bool bLog, int32_t nMaxPacket, int32_t nTimeoutMs,
            int32_t nTries, int32_t nMaxOutstanding);
  void Shutdown();
  bool IsInitialized() const { return m_bInitialized; }

  // 0 to 65535 fixes the main socket's port; any other value lets it be random.
  void SetLocalPort(int32_t nPort);
  // (Re)opens the main socket; on failure the text says which step failed.
  bool OpenMainSocket(CString& strError);
  // Closes the socket when it is open and opens it afresh on a random port.
  bool ReopenSocket(SOCKET& s, uint16_t& nLocalPort, CString& strError);
  bool OpenSocket(uint16_t nPort, SOCKET& s, int nReceiveBuffer, int32_t& nError, int32_t& nSysError,
                  uint16_t& nLocalPort);
  // A socket in use by peers has their SAR connections closed (mode 1 with
  // bTerminate); it is closed once none of them holds it any more.
  bool CloseSocket(SOCKET s, int32_t* pnError, int32_t* pnSysError, bool bTerminate);

  // A raw datagram, or a reliable message to the peer (which records the
  // socket, address and channel); never to this host's own main address.
  bool SendTo(SOCKET s, const sockaddr_in& to, const uint8_t* pData, int nLength, int32_t* pnError,
              int32_t* pnSysError, bool bReliable, int nPeerIndex, int nChannel);
  // A SAR packet the owner picked out of the received datagrams.
  bool OnReliablePacket(SOCKET s, uint16_t nLocalPort, const sockaddr_in& from, const uint8_t* pPacket, int nLength,
                        int nPeerIndex, int nChannel);
  void CloseConnection(int nPeerIndex, bool bTerminate);

  SOCKET GetMainSocket() const { return m_mainSocket; }
  uint16_t GetMainPort() const { return m_nMainPort; }
  // NAT detection hands its probe socket over as the new main socket.
  void SetMainSocket(SOCKET s, uint16_t nPort) {
    m_mainSocket = s;
    m_nMainPort = nPort;
  }

  static CString GetErrorText(int32_t nError, int32_t nSysError) { return CAsyncUdp::GetErrorText(nError, nSysError); }
  CString GetHostName() const { return m_udp.GetHostName(); }
  const MIB_IPADDRTABLE* GetLocalAddressTable() const { return m_udp.GetLocalAddressTable(); }
  // For tests and diagnostics.
  CSarLayer& LinkLayer() { return m_linkLayer; }
  CSarLayer& ChannelLayer() { return m_channelLayer; }

 private:
  struct TP2PPeer {
    SOCKET socket = 0;
    uint16_t nLocalPort = 0;
    sockaddr_in peer = {};
    int32_t nChannel = -1;
    bool bRestart = false;
  };

  CSarLayer& LayerOf(int nPeerIndex) { return nPeerIndex == kServerPeer ? m_linkLayer : m_channelLayer; }
  bool IsOwnAddress(const sockaddr_in& to) const;
  // Whether an entry other than nExcept holds the socket.
  bool IsHeldByOtherPeer(SOCKET s, int nExcept) const;
  void OnPeerClosed(int nPeerIndex, CSarLayer::ECloseReasons eReason);

  static void OnSarSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength);
  static void OnLinkClosed(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason);
  static void OnChannelClosed(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason);
  static void OnSarDeliver(void* pUser, uint64_t nConnection, uint32_t nContext, const uint8_t* pMessage,
                           uint32_t nLength, bool bFirst);
  static void OnSocketData(void* pUser, CAsyncUdp* pUdp, SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom,
                           const uint8_t* pData, int nLength);
  static void OnSocketError(void* pUser, CAsyncUdp* pUdp, SOCKET s, int nLocalPort, const char* pszText);
  static void OnSocketRun(void* pUser, bool bBegin);
  static void OnTimer(void* pUser);

  volatile bool m_bInitialized = false;
  IP2PLock* m_pLock = nullptr;
  void* m_pUser = nullptr;
  P2PUdpReceiveCallback m_pfnReceive = nullptr;
  P2PUdpErrorCallback m_pfnError = nullptr;
  P2PUdpCloseCallback m_pfnClose = nullptr;
  CAsyncUdp m_udp;
  CTimerQueue m_timers;
  CSarLayer m_linkLayer;
  CSarLayer m_channelLayer;
  std::array<TP2PPeer, kPeers> m_peers;
  SOCKET m_mainSocket = 0;
  uint16_t m_nMainPort = 0;
  // The socket CloseSocket is closing, and whether the close handling
  // closed it meanwhile.
  SOCKET m_closingSocket = 0;
  bool m_bClosingSocketClosed = false;
  int32_t m_nFixedPort = 0;
  bool m_bFixedPortValid = false;
};
