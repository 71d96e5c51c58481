#include "p2p/p2p_interface.h"

#include <cstring>
#include <vector>

#include "base/sessioncrypto.h"
#include "p2p/media_framing.h"
#include "signalling/message.h"

using namespace Zel::P2P;

namespace {

// A channel's or the server link's key as the framing and the signalling
// path use it.
class CSessionCipher : public IChannelCipher {
 public:
  explicit CSessionCipher(CSessionCrypto* pKey) : m_pKey(pKey) {}
  bool Encipher(uint8_t* pData, uint32_t nLength, bool bPacketMode, uint32_t nPosition) override {
    return m_pKey->EncryptStream(pData, nLength, bPacketMode, nPosition) != 0;
  }
  bool Decipher(uint8_t* pData, uint32_t nLength, bool bPacketMode, uint32_t nPosition) override {
    return m_pKey->DecryptStream(pData, nLength, bPacketMode, nPosition) != 0;
  }

 private:
  CSessionCrypto* m_pKey;
};

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The bytes after a message's flags byte, enciphered or deciphered in packet
// mode.
bool CipherBody(CSessionCrypto* pKey, uint8_t* pMessage, int nLength, bool bEncipher) {
  if (nLength <= 1) return true;
  CSessionCipher cipher(pKey);
  return bEncipher ? cipher.Encipher(pMessage + 1, uint32_t(nLength - 1), true, 0)
                   : cipher.Decipher(pMessage + 1, uint32_t(nLength - 1), true, 0);
}

}  // namespace

CP2PInterface::CP2PInterface() {
  for (int i = 0; i < kP2PChannels; ++i) m_abFreeRing[i] = uint8_t(i);
}

bool CP2PInterface::Init(IP2PLock* pLock, const char* pszDomain, P2PEventCallback pfnEvent,
                         P2PReceiveCallback pfnReceive, P2PChannelEventCallback pfnChannelEvent,
                         P2PNatResultCallback pfnNatResult, P2PHeartbeatCallback pfnHeartbeat, void* pUser,
                         int32_t nMethod, CZelBase* pSarLog, bool bLog) {
  if (m_bInitialized) return true;
  m_pLock = pLock;
  m_pUser = pUser;
  m_pfnEvent = pfnEvent;
  m_pfnReceive = pfnReceive;
  m_pfnChannelEvent = pfnChannelEvent;
  m_pfnNatResult = pfnNatResult;
  m_pfnHeartbeat = pfnHeartbeat;
  if (m_connection.Init(pLock, pszDomain, &m_channels, this, OnDatagram, OnConnectionEvent, nMethod, pSarLog,
                        bLog)) {
    m_channelTimers.Start(OnTimer, this);
    m_bInitialized = true;
  }
  return m_bInitialized;
}

void CP2PInterface::Shutdown() {
  if (!m_bInitialized) return;
  m_bInitialized = false;
  m_channelTimers.Stop();
  m_connection.Shutdown();
}

bool CP2PInterface::Connect(const sockaddr_in& server, const char* pszUserName, const char* pszProxyUser,
                            const char* pszProxyPassword) {
  if (!m_bInitialized) return false;
  m_server = server;
  m_pServerKey = nullptr;
  return m_connection.Connect(server, pszUserName, pszProxyUser, pszProxyPassword);
}

bool CP2PInterface::GetLocalPort(uint16_t& nPort) {
  if (!m_bInitialized) return false;
  nPort = m_connection.Udp().GetMainPort();
  return true;
}

bool CP2PInterface::SetLocalPort(int32_t nPort) {
  if (!m_bInitialized) return false;
  m_connection.Udp().SetLocalPort(nPort);
  return true;
}

// --- Channels ---------------------------------------------------------------------

void* CP2PInterface::GetChannelObject(int nChannel) {
  CP2PLockScope lock(m_pLock);
  if (nChannel < 0 || nChannel >= kP2PChannels || !m_channels[size_t(nChannel)].bInUse) return nullptr;
  return m_channels[size_t(nChannel)].pObject;
}

int CP2PInterface::GetChannelCount() {
  CP2PLockScope lock(m_pLock);
  return m_nChannelsInUse;
}

void CP2PInterface::StopChannelTimers(int nChannel) {
  m_channelTimers.KillTimer(eTimerProbeTimeout, uint32_t(nChannel), 0, 0);
  m_channelTimers.KillTimer(eTimerProbe, uint32_t(nChannel), 0, 0);
}

// The channel's own socket closes, or else its SAR connection on the main socket.
void CP2PInterface::CloseChannelTransport(int nChannel, bool bTerminate) {
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (channel.socket != 0) {
    m_connection.CloseSocket(channel.socket, nullptr, nullptr, bTerminate);
    channel.socket = 0;
    channel.nSocketPort = 0;
  } else {
    m_connection.ReleaseChannel(nChannel, bTerminate);
  }
}

bool CP2PInterface::AllocateChannel(int& nChannel) {
  if (m_nChannelsInUse >= kP2PChannels) return false;
  const int nIndex = m_abFreeRing[m_nRingRead];
  m_nRingRead = (m_nRingRead + 1) % kP2PChannels;
  TP2PChannel& channel = m_channels[size_t(nIndex)];
  if (channel.bInUse) return false;
  ++m_nChannelsInUse;
  channel.bInUse = true;
  nChannel = nIndex;
  return true;
}

void CP2PInterface::FreeChannel(int nChannel, bool bTerminate) {
  if (nChannel < 0 || nChannel >= kP2PChannels) return;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (!channel.bInUse) return;
  m_abFreeRing[m_nRingWrite] = uint8_t(nChannel);
  m_nRingWrite = (m_nRingWrite + 1) % kP2PChannels;
  StopChannelTimers(nChannel);
  CloseChannelTransport(nChannel, bTerminate);
  // A channel's TCP connection ends with the channel.
  m_connection.EndChannelHttps(nChannel, bTerminate);
  channel.Reset();
  --m_nChannelsInUse;
}

// --- Sending ----------------------------------------------------------------------

bool CP2PInterface::SendToServer(uint8_t* pBuffer, int nLength, bool bEncrypt, int32_t& nRoute) {
  uint8_t* pMessage = pBuffer + kLeadBytes;
  const int nMessage = nLength - int(kLeadBytes);
  if (m_pServerKey != nullptr && bEncrypt && !CipherBody(m_pServerKey, pMessage, nMessage, true)) return false;
  nRoute = eRouteServer;
  return m_connection.Send(CP2PConnection::kServerIndex, m_server, pMessage, nMessage, false, true, kKindMedia,
                           nullptr);
}

bool CP2PInterface::SendToPeer(int nChannel, uint8_t* pBuffer, int nLength, bool bEncrypt, int32_t& nRoute) {
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  const uint8_t nFarIndex = uint8_t(channel.addressInfo.nChannelByte & kChannelMask);
  pBuffer[kLeadBytes - 1] = nFarIndex;
  if (channel.pKey != nullptr && bEncrypt &&
      !CipherBody(channel.pKey, pBuffer + kLeadBytes, nLength - int(kLeadBytes), true))
    return false;
  nRoute = eRoutePeer;
  return m_connection.Send(nChannel, channel.peerAddress, pBuffer + kLeadBytes - 1, nLength - int(kLeadBytes) + 1,
                           false, true, nFarIndex, nullptr);
}

bool CP2PInterface::SendSignalingMessage(uint8_t* pBuffer, int nLength, bool bEncrypt, int32_t& nRoute,
                                         int nChannel) {
  if (pBuffer == nullptr || nLength <= int(kLeadBytes)) return false;  // not even a flags byte
  if (nChannel == kServerChannel) return SendToServer(pBuffer, nLength, bEncrypt, nRoute);
  if (nChannel < 0 || nChannel >= kP2PChannels || !m_channels[size_t(nChannel)].bInUse) return false;
  const TP2PChannel& channel = m_channels[size_t(nChannel)];
  const bool bPeerReachable = channel.bPeerToPeer && channel.bPeerKnown;
  switch (nRoute) {
    case eRouteAuto:
      return bPeerReachable ? SendToPeer(nChannel, pBuffer, nLength, bEncrypt, nRoute)
                            : SendToServer(pBuffer, nLength, bEncrypt, nRoute);
    case eRouteServer: return SendToServer(pBuffer, nLength, bEncrypt, nRoute);
    case eRoutePeer: return bPeerReachable && SendToPeer(nChannel, pBuffer, nLength, bEncrypt, nRoute);
    default: return false;
  }
}

bool CP2PInterface::SendMedia(int nChannel, uint16_t nSequence, uint8_t* pBuffer, int nLength, CString* pError) {
  auto Fail = [pError](const char* pszWhy) {
    if (pError != nullptr) *pError = pszWhy;
    return false;
  };
  if (nChannel < 0 || nChannel >= kP2PChannels || !m_channels[size_t(nChannel)].bInUse)
    return Fail("channel not in use");
  if (pBuffer == nullptr || nLength < int(kLeadBytes)) return Fail("no room for the media header");
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  TMediaSender sender;
  sender.pRecord = &channel.addressInfo;
  sender.bPeerToPeer = channel.bPeerToPeer;
  sender.bRelayed = channel.bRelayed;
  sender.bWithToken = channel.bRelayed && m_connection.GetCommunicationMethod() == CP2PConnection::eMethodHttps;
  sender.nRelayToken = channel.RelayToken();
  sender.nOwnIndex = nChannel;
  CSessionCipher cipher(channel.pKey);
  const int32_t nStart = BuildMediaDatagram(pBuffer, uint32_t(nLength), nSequence,
                                            channel.mediaSequence.Extend(nSequence), sender,
                                            channel.pKey != nullptr ? &cipher : nullptr);
  if (nStart < 0) return Fail("the media could not be enciphered");

  // Until the gateway's media arrives, every 50th frame goes out as the
  // bare header.
  bool bSend = true;
  bool bBare = false;
  if (!channel.bPeerToPeer && !channel.bMediaReceived) {
    bSend = channel.nFramesSent % 50 == 0;
    bBare = true;
    ++channel.nFramesSent;
  }
  if (!channel.bPeerKnown) return Fail("peer address unknown");
  if (m_channelTimers.IsTimerSet(eTimerProbe, uint32_t(nChannel), 0, 0)) {
    // Media takes over from probing and keep-alive.
    StopChannelTimers(nChannel);
    channel.bProbing = false;
    channel.bKeepAlive = false;
  }
  if (!bSend) return true;
  const int nSent = bBare ? int(kLeadBytes) - nStart : nLength - nStart;
  CString strError;
  if (!m_connection.Send(nChannel, channel.peerAddress, pBuffer + nStart, nSent, false, false, -1, &strError))
    return Fail(strError);
  return true;
}

// --- Receiving --------------------------------------------------------------------

void CP2PInterface::OnDatagram(void* pUser, CP2PConnection*, uintptr_t hHandle, uint16_t nLocalPort,
                               const sockaddr_in& source, const uint8_t* pData, int nLength, int nViaSar,
                               int nTransport) {
  auto* pSelf = static_cast<CP2PInterface*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  if ((nViaSar != 0 && nViaSar != 1) || nLength < 0) return;
  // Deciphering happens in place, in a copy of the transport's bytes.
  uint8_t abLocal[2048];
  std::vector<uint8_t> large;
  uint8_t* pCopy = abLocal;
  if (size_t(nLength) > sizeof(abLocal)) {
    large.resize(size_t(nLength));
    pCopy = large.data();
  }
  if (nLength > 0) std::memcpy(pCopy, pData, size_t(nLength));

  CP2PConnection& connection = pSelf->m_connection;
  const bool bUdp = connection.GetCommunicationMethod() == CP2PConnection::eMethodUdp;
  if ((bUdp && nTransport == CP2PConnection::eTransportUdp && SameEndpoint(source, pSelf->m_server)) ||
      (!bUdp && nTransport == CP2PConnection::eTransportTcp && connection.IsServerConnection(hHandle))) {
    pSelf->OnServerDatagram(hHandle, nLocalPort, source, pCopy, nLength, nViaSar);
    return;
  }
  bool bZStun = false;
  if (nTransport == CP2PConnection::eTransportUdp && connection.IsDetectorSource(source, bZStun)) {
    connection.OnDatagram(source, pCopy, nLength, bZStun);
    return;
  }
  pSelf->OnChannelDatagram(hHandle, nLocalPort, source, pCopy, nLength, nViaSar, nTransport);
}

void CP2PInterface::OnServerDatagram(uintptr_t hHandle, uint16_t nLocalPort, const sockaddr_in& source,
                                     uint8_t* pData, int nLength, int nViaSar) {
  if (nViaSar == 0 && m_connection.GetCommunicationMethod() == CP2PConnection::eMethodUdp) {
    m_connection.PassToSar(hHandle, nLocalPort, source, pData, nLength, CP2PConnection::kServerIndex, -1);
    return;
  }
  if (nLength < 1) return;  // no flags byte: not a message
  if (m_pServerKey != nullptr) {
    if (CVoipSignalingMessageV2::IsEncrypted(pData[0])) {
      if (!CipherBody(m_pServerKey, pData, nLength, false)) return;
    } else if (!m_bAllowPlaintextFromServer) {
      // After the key exchange only the key exchange itself comes in the clear.
      CVoipSignalingMessageV2 peeker;
      CVoipSignalingMessageV2::IEHeaderV2 header;
      if (!peeker.PeekHeader(pData, uint32_t(nLength), header) || header.nMessageType != MT_CONNECT) return;
    }
  }
  m_pfnReceive(m_pUser, kKindSignalling, kServerChannel, pData, nLength, false, 0, 0);
}

bool CP2PInterface::IsFromPeer(const TP2PChannel& channel, uintptr_t hHandle, const sockaddr_in& source,
                               int nTransport) const {
  if (!channel.bPeerKnown) return true;
  if (nTransport == CP2PConnection::eTransportTcp) return hHandle == uintptr_t(channel.hTcpConnection);
  return SameEndpoint(source, channel.peerAddress);
}

void CP2PInterface::LearnPeer(TP2PChannel& channel, const sockaddr_in& source, int nTransport) {
  if (channel.bPeerKnown) return;
  channel.bPeerKnown = true;
  channel.peerAddress = source;
  channel.nLearnedTransport = nTransport;
}

void CP2PInterface::OnChannelDatagram(uintptr_t hHandle, uint16_t nLocalPort, const sockaddr_in& source,
                                      uint8_t* pData, int nLength, int nViaSar, int nTransport) {
  // A gateway is known by its address (or its connection), whatever the
  // first byte holds.
  int nChannel = -1;
  uint8_t nKind = 0;
  for (int i = 0; i < kP2PChannels && nChannel < 0; ++i) {
    const TP2PChannel& channel = m_channels[size_t(i)];
    if (!channel.bInUse || channel.bPeerToPeer) continue;
    const bool bMatch = nTransport == CP2PConnection::eTransportUdp
                            ? channel.bPeerKnown && SameEndpoint(source, channel.peerAddress)
                            : hHandle == uintptr_t(channel.hTcpConnection);
    if (bMatch) {
      nChannel = i;
      nKind = kKindMedia;
    }
  }
  if (nChannel < 0 && nLength >= 1) {
    const int nIndex = pData[0] & kChannelMask;
    if (m_channels[size_t(nIndex)].bInUse) {
      nChannel = nIndex;
      nKind = uint8_t(pData[0] & kKindUnused);
    }
  }
  if (nChannel < 0) return;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  switch (nKind) {
    case kKindSignalling:
      if (nViaSar == 0) {
        // A SAR packet of the channel; from anywhere but its known peer it
        // is dropped, so it cannot take the channel over.
        if (!IsFromPeer(channel, hHandle, source, nTransport)) return;
        m_connection.PassToSar(hHandle, nLocalPort, source, pData, nLength, nChannel,
                               int(channel.addressInfo.nChannelByte & kChannelMask));
        return;
      }
      LearnPeer(channel, source, nTransport);
      if (nLength > 1) {
        if (CVoipSignalingMessageV2::IsEncrypted(pData[1])) {
          if (channel.pKey != nullptr && !CipherBody(channel.pKey, pData + 1, nLength - 1, false)) return;
        } else if (channel.pKey != nullptr) {
          return;  // a channel with a key hears nothing in the clear
        }
      }
      m_pfnReceive(m_pUser, kKindSignalling, nChannel, pData + 1, nLength - 1, channel.bPeerToPeer && channel.bPeerKnown,
                   0, 0);
      return;
    case kKindMedia: {
      if (!IsFromPeer(channel, hHandle, source, nTransport)) return;
      LearnPeer(channel, source, nTransport);
      if (!channel.bPeerToPeer) channel.bMediaReceived = true;
      CSessionCipher cipher(channel.pKey);
      TMediaFrame frame;
      if (!ReadMediaDatagram(pData, uint32_t(nLength), IncomingMediaForm(channel.addressInfo),
                             channel.pKey != nullptr ? &cipher : nullptr, frame))
        return;
      m_pfnReceive(m_pUser, kKindMedia, nChannel, frame.pPayload, int(frame.nPayload),
                   channel.bPeerToPeer && channel.bPeerKnown, frame.nCodecId, frame.nSequence);
      return;
    }
    case kKindControl:
      OnControlDatagram(nChannel, source, pData, nLength, nTransport);
      return;
    default:
      return;  // 0xC0 is not used
  }
}

void CP2PInterface::OnControlDatagram(int nChannel, const sockaddr_in& source, const uint8_t* pData, int nLength,
                                      int nTransport) {
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  // Only the far side's announced addresses, or the relay a relayed
  // channel goes through, may set or move the channel's peer.
  const uint32_t nSource = source.sin_addr.s_addr;
  const bool bTrusted = nSource == channel.addressInfo.dwPrivateAddress ||
                        nSource == channel.addressInfo.dwPublicAddress ||
                        (channel.bRelayed && channel.bPeerKnown && nSource == channel.peerAddress.sin_addr.s_addr);
  if (nLength == 2) {
    const uint8_t nState = pData[1];
    if (nState < eProbeKeepAlive) {
      if (nState < eProbeAnswerToAnswer) {
        channel.nProbeState = uint8_t(nState + 1);
        SendProbe(nChannel);
      }
      if (nState >= eProbeAnswer && bTrusted) {
        channel.bPeerKnown = true;
        channel.peerAddress = source;
        channel.nLearnedTransport = nTransport;
      }
    }
  } else if (bTrusted) {
    LearnPeer(channel, source, nTransport);
  }
  if (channel.bPeerToPeer && channel.bPeerKnown)
    m_pfnReceive(m_pUser, kKindControl, nChannel, pData, nLength, true, 0, 0);
}

// --- Events and timers ------------------------------------------------------------

void CP2PInterface::OnConnectionEvent(void* pUser, const TP2PDetEvent& event) {
  auto* pSelf = static_cast<CP2PInterface*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  switch (event.nCategory) {
    case TP2PDetEvent::eLink:
    case TP2PDetEvent::eSarClosed:
      pSelf->m_pfnEvent(pSelf->m_pUser, &event);
      break;
    case TP2PDetEvent::eChannelProbe:
      if (pSelf->m_pfnChannelEvent != nullptr)
        pSelf->m_pfnChannelEvent(pSelf->m_pUser, event.nKind, event.nParameter, &event.addressInfo);
      break;
    case TP2PDetEvent::eNat: {
      if (event.nKind == eP2POk || event.nKind == eP2POkSwitchSocket) {
        const uint32_t n = ntohl(event.address.sin_addr.s_addr);
        pSelf->m_strPublicAddress.Format("%u.%u.%u.%u", (n >> 24) & 0xFF, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
        pSelf->m_nPublicPort = ntohs(event.address.sin_port);
        pSelf->m_nNatType = event.nNatType;
        pSelf->m_nPortPrediction = event.nPortPrediction;
        pSelf->m_bNatResultValid = true;
      } else if (event.nKind == eP2PError) {
        pSelf->m_strPublicAddress.Empty();
        pSelf->m_bNatResultValid = false;
      }
      if (pSelf->m_pfnNatResult != nullptr) {
        const char* pszText = event.pszText != nullptr ? event.pszText : "";
        pSelf->m_pfnNatResult(pSelf->m_pUser, event.nKind, pszText, int(std::strlen(pszText)));
      }
      break;
    }
    case TP2PDetEvent::eHeartbeat:
      if (pSelf->m_pfnHeartbeat != nullptr) pSelf->m_pfnHeartbeat(pSelf->m_pUser, event.nKind, event.nParameter);
      break;
    default:
      break;
  }
}

void CP2PInterface::OnTimer(void* pUser) {
  auto* pSelf = static_cast<CP2PInterface*>(pUser);
  CP2PLockScope lock(pSelf->m_pLock);
  uint32_t nKind = 0, nChannel = 0, nUnused1 = 0, nUnused2 = 0;
  if (!pSelf->m_channelTimers.GetExpiredTimer(nKind, nChannel, nUnused1, nUnused2) || nChannel >= kP2PChannels)
    return;
  if (nKind == eTimerProbe) {
    pSelf->SendProbe(int(nChannel));
  } else if (nKind == eTimerProbeTimeout) {
    pSelf->m_channelTimers.KillTimer(eTimerProbe, nChannel, 0, 0);
    if (pSelf->m_pfnChannelEvent != nullptr)
      pSelf->m_pfnChannelEvent(pSelf->m_pUser, eP2PTimeout, int(nChannel), &pSelf->m_channels[nChannel].addressInfo);
  }
}
