// CP2PInterface: the single front through which the kernel, the calls, the
// P2P sessions and the click-to-call objects send and receive. It owns the
// transport core (CP2PConnection) and the table of 64 channels; a channel's
// index is the call id of the object on it, and -1 stands for the server in
// the interface's own operations and callbacks.
//
// It routes outgoing signalling to the server or to a channel's peer,
// enciphered with the link's key; frames and sends media; takes every
// datagram and message of the transport apart into server traffic, NAT
// detector traffic and channel traffic, deciphers it and hands it to the
// kernel; and turns the transport's and detector's events into the kernel's
// callbacks.
//
// The lock given to Init serialises the whole layer. OnDatagram,
// OnConnectionEvent, the timer, GetChannelObject and GetChannelCount take
// it themselves; every other operation expects the caller to hold it.
// Shutdown stops threads that take it: call it without.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "afx/afxstr.h"
#include "base/timerqueue.h"
#include "p2p/channel_offer.h"
#include "p2p/p2p_channel.h"
#include "p2p/p2p_connection.h"
#include "p2p/p2p_event.h"
#include "p2p/p2p_lock.h"

class CSessionCrypto;
class CZelBase;
using Zel::Ng::Signalling::TP2PAddressInfo;

class CP2PInterface {
 public:
  // The kernel's callbacks; the user data comes first.
  typedef void (*P2PEventCallback)(void* pUser, const TP2PDetEvent* pEvent);
  // One received signalling message (nKind 0x00, from its flags byte on),
  // media payload (0x40) or control datagram (0x80). nChannel is -1 for the
  // server. bFromPeer: a peer-to-peer channel whose peer is known.
  typedef void (*P2PReceiveCallback)(void* pUser, uint8_t nKind, int nChannel, const uint8_t* pData, int nLength,
                                     bool bFromPeer, int32_t nCodecId, uint16_t nSequence);
  typedef void (*P2PChannelEventCallback)(void* pUser, int32_t nKind, int nChannel,
                                          const Zel::Ng::Signalling::TP2PAddressInfo* pInfo);
  typedef void (*P2PNatResultCallback)(void* pUser, int32_t nKind, const char* pszText, int nLength);
  typedef void (*P2PHeartbeatCallback)(void* pUser, int32_t nKind, int32_t nIntervalMs);

  enum ERoute : int32_t { eRouteAuto = 1, eRouteServer = 2, eRoutePeer = 3 };
  static constexpr int kServerChannel = -1;

  CP2PInterface();
  CP2PInterface(const CP2PInterface&) = delete;
  CP2PInterface& operator=(const CP2PInterface&) = delete;
  ~CP2PInterface() { Shutdown(); }

  bool Init(IP2PLock* pLock, const char* pszDomain, P2PEventCallback pfnEvent, P2PReceiveCallback pfnReceive,
            P2PChannelEventCallback pfnChannelEvent, P2PNatResultCallback pfnNatResult,
            P2PHeartbeatCallback pfnHeartbeat, void* pUser, int32_t nMethod, CZelBase* pSarLog, bool bLog);
  void Shutdown();
  // Forgets the server key; the kernel sets it again after its key exchange.
  bool Connect(const sockaddr_in& server, const char* pszUserName, const char* pszProxyUser,
               const char* pszProxyPassword);
  void SetServerCrypto(CSessionCrypto* pKey) { m_pServerKey = pKey; }
  // A server that sends its messages unenciphered after the key exchange
  // is heard only when this is set; otherwise such messages are dropped.
  void SetAllowPlaintextFromServer(bool bAllow) { m_bAllowPlaintextFromServer = bAllow; }
  void SetCommunicationMethod(int32_t nMethod) { m_connection.SetCommunicationMethod(nMethod); }
  int32_t GetCommunicationMethod() const { return m_connection.GetCommunicationMethod(); }
  bool GetDetectedProxy(sockaddr_in& proxy) const { return m_connection.GetDetectedProxy(proxy); }
  CString GetPublicAddressText() const { return m_strPublicAddress; }
  bool GetLocalPort(uint16_t& nPort);
  bool SetLocalPort(int32_t nPort);
  void HandOverProbeSocket() { m_connection.HandOverProbeSocket(); }
  void StartHeartbeatDetermination(uint32_t nIntervalMs) { m_connection.StartHeartbeatDetermination(nIntervalMs); }
  void StopHeartbeatDetermination() { m_connection.StopHeartbeatDetermination(); }
  bool IsHeartbeatDeterminationRunning() const { return m_connection.IsHeartbeatDeterminationRunning(); }
  bool IsHeartbeatDeterminationFinished() const { return m_connection.IsHeartbeatDeterminationFinished(); }

  // The message lies at pBuffer[12..nLength): its flags byte, then its body,
  // which is enciphered in place when bEncrypt and the link has a key. The
  // 12 lead bytes are the transport's. On success the route reads 2 or 3,
  // the way the message went.
  bool SendSignalingMessage(uint8_t* pBuffer, int nLength, bool bEncrypt, int32_t& nRoute, int nChannel);
  // The payload lies at pBuffer[12..nLength); the media header is built in
  // front of it. On failure the text says why, when asked for.
  bool SendMedia(int nChannel, uint16_t nSequence, uint8_t* pBuffer, int nLength, CString* pError = nullptr);

  void* GetChannelObject(int nChannel);
  int GetChannelCount();
  bool AllocateChannel(int& nChannel);
  void FreeChannel(int nChannel, bool bTerminate);
  // The channel entry, for the channel set-up and for tests (lock held).
  TP2PChannel& Channel(int nChannel) { return m_channels[size_t(nChannel)]; }
  CP2PConnection& Connection() { return m_connection; }

  // Channel set-up (p2p_channel_setup.cpp). Indexes are 0 to 63; every
  // operation but the two lookups expects the caller to hold the lock.
  //
  // Gateway channels (PSTN calls, click-to-call) and peer channels (calls
  // and sessions between clients). An offer carries the channel byte and,
  // fresh, the three peer framings; a peer offer or answer also the NAT
  // result. A Start operation that begins a channel probe returns
  // eP2PWaitForResult: the record then comes with the channel event.
  bool OpenGatewayChannel(void* pObject, int& nChannel, TP2PAddressInfo& offer);
  bool OpenGatewayChannelForCallId(void* pObject, uint32_t nCallId, int& nChannel, TP2PAddressInfo& offer);
  bool OpenClick2CallChannel(void* pObject, int& nChannel);
  // eP2POk, eP2PWaitForResult or eP2PNoFreeCallId; a probe time-out of -1
  // means none.
  int32_t StartOutboundP2PSession(void* pObject, int& nChannel, TP2PAddressInfo& offer, uint32_t nZStunTimeoutMs,
                                  int32_t nProbeTimeoutMs);
  // Also eP2PError when the offer allows no framing (the index stays
  // allocated: the caller's close frees it). Mode 3: the relay reaches
  // the peer at once.
  int32_t StartInboundP2PSession(void* pObject, const TP2PAddressInfo& peer, const uint32_t anPeerClientId[2],
                                 int32_t nPeerCallId, int& nChannel, TP2PAddressInfo& answer, int32_t nMode,
                                 const uint32_t* pRelayValue, uint32_t nZStunTimeoutMs, int32_t nProbeTimeoutMs);
  // The outgoing side takes the peer's answer, the incoming side its own
  // answer's key; both start probing.
  bool ConnectChannelToPeer(int nChannel, const TP2PAddressInfo& peer, CSessionCrypto* pKey, int32_t nMode,
                            const uint32_t* pRelayValue);
  bool ConnectChannel(int nChannel, CSessionCrypto* pKey);
  bool BindGatewayMedia(int nChannel, const TP2PAddressInfo& gateway, CSessionCrypto* pKey);
  bool UpdateGatewayMedia(int nChannel, const TP2PAddressInfo& gateway, CSessionCrypto* pKey);
  bool SetChannelCodec(int nChannel, uint32_t nCodecId);
  bool SwitchToGateway(int nChannel, TP2PAddressInfo& offer);
  bool GetPeerAddress(int nChannel, sockaddr_in& address);
  // The channel's control datagrams (to its peer, or to the candidates of
  // its record) and the probe timers (250 ms, and the probe time-out).
  void SendProbe(int nChannel);
  // One keep-alive a second to the peer in place of the probes.
  void StartKeepAlive(int nChannel);
  void StopKeepAlive(int nChannel);
  // The SIP probe to port 5060 of the peer's public address, from the
  // channel's socket.
  void SendSipProbe(int nChannel);
  static bool GetIpAddress(uint32_t& nAddress);
  // Keep entry: the channel's transport closes and the index stays;
  // otherwise the index is freed. Index 64: the server link's SAR connection.
  void CloseChannel(int nChannel, bool bTerminate, bool bKeepEntry);
  void CloseChannel(int nChannel, bool bTerminate) { CloseChannel(nChannel, bTerminate, true); }
  // These take the lock. -1 when none.
  int FindChannelByCallId(uint32_t nCallId);
  int FindChannelByPeer(const uint32_t anClientId[2], int32_t nPeerCallId);
  // The NAT result that offers carry.
  bool IsNatResultValid() const { return m_bNatResultValid; }
  uint32_t GetNatType() const { return m_nNatType; }

 private:
  enum ETimerKind : uint32_t { eTimerProbe = 0, eTimerProbeTimeout = 1 };

  static void OnDatagram(void* pUser, CP2PConnection* pConnection, uintptr_t hHandle, uint16_t nLocalPort,
                         const sockaddr_in& source, const uint8_t* pData, int nLength, int nViaSar, int nTransport);
  static void OnConnectionEvent(void* pUser, const TP2PDetEvent& event);
  static void OnTimer(void* pUser);

  void OnServerDatagram(uintptr_t hHandle, uint16_t nLocalPort, const sockaddr_in& source, uint8_t* pData,
                        int nLength, int nViaSar);
  void OnChannelDatagram(uintptr_t hHandle, uint16_t nLocalPort, const sockaddr_in& source, uint8_t* pData,
                         int nLength, int nViaSar, int nTransport);
  void OnControlDatagram(int nChannel, const sockaddr_in& source, const uint8_t* pData, int nLength,
                         int nTransport);
  // Whether traffic of the channel may come from this source: once its peer
  // is known, only from the peer's address (UDP) or connection (TCP).
  bool IsFromPeer(const TP2PChannel& channel, uintptr_t hHandle, const sockaddr_in& source, int nTransport) const;
  void LearnPeer(TP2PChannel& channel, const sockaddr_in& source, int nTransport);
  bool SendToServer(uint8_t* pBuffer, int nLength, bool bEncrypt, int32_t& nRoute);
  bool SendToPeer(int nChannel, uint8_t* pBuffer, int nLength, bool bEncrypt, int32_t& nRoute);
  bool IsChannelInUse(int nChannel) const;
  Zel::P2P::TOfferNat OfferNat() const;
  bool OpenOwnChannelSocket(TP2PChannel& channel);
  void UseRelay(TP2PChannel& channel, const TP2PAddressInfo& peer, int32_t nMode, uint32_t nRelayValue);
  void StopChannelTimers(int nChannel);
  void CloseChannelTransport(int nChannel, bool bTerminate);
  bool StartChannelProbe(int nChannel, int32_t eProbe, uint32_t nZStunTimeoutMs);

  bool m_bInitialized = false;
  IP2PLock* m_pLock = nullptr;
  void* m_pUser = nullptr;
  P2PEventCallback m_pfnEvent = nullptr;
  P2PReceiveCallback m_pfnReceive = nullptr;
  P2PChannelEventCallback m_pfnChannelEvent = nullptr;
  P2PNatResultCallback m_pfnNatResult = nullptr;
  P2PHeartbeatCallback m_pfnHeartbeat = nullptr;
  CTimerQueue m_channelTimers;
  sockaddr_in m_server = {};
  CSessionCrypto* m_pServerKey = nullptr;
  bool m_bAllowPlaintextFromServer = false;
  CP2PConnection m_connection;
  // The channels of this interface (one table per client, so that several
  // clients can live in one test process).
  TP2PChannelTable m_channels;
  uint8_t m_abCallIdMap[kP2PChannels] = {};
  uint8_t m_abFreeRing[kP2PChannels];
  int m_nRingRead = 0;
  int m_nRingWrite = 0;
  uint8_t m_nChannelsInUse = 0;
  bool m_bNatResultValid = false;
  CString m_strPublicAddress;
  uint32_t m_nPublicPort = 0;
  uint32_t m_nNatType = 0;
  int16_t m_nPortPrediction = 0;
};
