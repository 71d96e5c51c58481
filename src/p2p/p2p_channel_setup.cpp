// The channel set-up of the P2P interface: opening gateway, click-to-call
// and peer channels, describing this end of a peer channel (the offer or
// answer) from the NAT result, taking in the far side's record, probing a
// path through both NATs, keeping it open and closing it.
#include <ws2tcpip.h>

#include <cstring>

#include "base/fileversion.h"
#include "base/sessioncrypto.h"
#include "p2p/channel_offer.h"
#include "p2p/media_framing.h"
#include "p2p/p2p_det.h"
#include "p2p/p2p_interface.h"
#include "p2p/rtp_packet.h"
#include "p2p/sip_probe.h"

using namespace Zel::P2P;

namespace {

constexpr uint32_t kProbeIntervalMs = 250;
constexpr uint32_t kKeepAliveIntervalMs = 1000;
constexpr uint16_t kSipPort = 5060;

sockaddr_in SocketAddress(uint32_t nAddress, uint32_t nPort) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = nAddress;
  address.sin_port = htons(uint16_t(nPort));
  return address;
}

// A record that asks for RTP must name a first codec that RTP can carry.
bool IsRtpUsable(const TP2PAddressInfo& record) {
  return !record.bRtp || record.nCodecCount == 0 || CodecToRtpPayloadType(int32_t(record.anCodecs[0])) >= 0;
}

}  // namespace

bool CP2PInterface::IsChannelInUse(int nChannel) const {
  return nChannel >= 0 && nChannel < kP2PChannels && m_channels[size_t(nChannel)].bInUse;
}

TOfferNat CP2PInterface::OfferNat() const {
  TOfferNat nat;
  nat.bValid = m_bNatResultValid;
  if (!nat.bValid) return nat;
  nat.nNatType = m_nNatType;
  nat.nPublicPort = m_nPublicPort;
  nat.nPortPrediction = m_nPortPrediction;
  sockaddr_in address = {};
  if (CAsyncUdp::ResolveAddress(m_strPublicAddress, uint16_t(m_nPublicPort), &address, nullptr, nullptr))
    nat.nPublicAddress = address.sin_addr.s_addr;
  return nat;
}

// The relay reaches the peer at its public address; mode 3: at once.
void CP2PInterface::UseRelay(TP2PChannel& channel, const TP2PAddressInfo& peer, int32_t nMode, uint32_t nRelayValue) {
  channel.nRelayValue = nRelayValue;
  channel.bRelayed = true;
  channel.peerAddress = SocketAddress(peer.dwPublicAddress, peer.nPublicPort);
  if (nMode == 3) channel.bPeerKnown = true;
}

bool CP2PInterface::OpenOwnChannelSocket(TP2PChannel& channel) {
  CString strError;
  SOCKET s = channel.socket;
  uint16_t nPort = 0;
  const bool bOpen = m_connection.Udp().ReopenSocket(s, nPort, strError);
  channel.socket = bOpen ? s : 0;
  channel.nSocketPort = bOpen ? nPort : 0;
  return bOpen;
}

// Starts what the probe choice asks for; true when a probe result is to come.
bool CP2PInterface::StartChannelProbe(int nChannel, int32_t eProbe, uint32_t nZStunTimeoutMs) {
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  switch (eProbe) {
    case eChannelProbeSip:
      channel.bSipProbeDue = true;
      m_connection.StartChannelSipProbe(nChannel);
      return true;
    case eChannelProbeZStun:
      m_connection.StartChannelZStunProbe(nChannel, nZStunTimeoutMs);
      return true;
    case eChannelProbeOwnSocket:
      OpenOwnChannelSocket(channel);
      return false;
    default:
      return false;
  }
}

// --- Opening ----------------------------------------------------------------------

bool CP2PInterface::OpenGatewayChannel(void* pObject, int& nChannel, TP2PAddressInfo& offer) {
  if (!AllocateChannel(nChannel)) return false;
  StartOffer(offer, nChannel);
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  channel.pObject = pObject;
  channel.bPeerToPeer = false;
  channel.bInbound = false;
  return true;
}

bool CP2PInterface::OpenGatewayChannelForCallId(void* pObject, uint32_t nCallId, int& nChannel,
                                                TP2PAddressInfo& offer) {
  if (nCallId >= uint32_t(kP2PChannels) || !AllocateChannel(nChannel)) return false;
  offer.nChannelByte = uint32_t(nChannel) | kOfferChannelKind;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  channel.pObject = pObject;
  channel.bPeerToPeer = false;
  channel.bInbound = true;
  m_abCallIdMap[nCallId] = uint8_t(nChannel);
  return true;
}

bool CP2PInterface::OpenClick2CallChannel(void* pObject, int& nChannel) {
  if (!AllocateChannel(nChannel)) return false;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  channel.pObject = pObject;
  channel.bPeerToPeer = false;
  channel.bInbound = false;
  return true;
}

int32_t CP2PInterface::StartOutboundP2PSession(void* pObject, int& nChannel, TP2PAddressInfo& offer,
                                               uint32_t nZStunTimeoutMs, int32_t nProbeTimeoutMs) {
  if (!AllocateChannel(nChannel)) return eP2PNoFreeCallId;
  StartOffer(offer, nChannel);
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  channel.pObject = pObject;
  channel.bPeerToPeer = true;
  channel.bInbound = false;
  channel.nProbeTimeoutMs = nProbeTimeoutMs;
  const TOfferNat nat = OfferNat();
  bool bProbing = false;
  if (nat.bValid) bProbing = StartChannelProbe(nChannel, OutgoingChannelProbe(nat.nNatType), nZStunTimeoutMs);
  FillFromNatResult(offer, nat, channel.nSocketPort, false);
  return bProbing ? eP2PWaitForResult : eP2POk;
}

int32_t CP2PInterface::StartInboundP2PSession(void* pObject, const TP2PAddressInfo& peer,
                                              const uint32_t anPeerClientId[2], int32_t nPeerCallId, int& nChannel,
                                              TP2PAddressInfo& answer, int32_t nMode, const uint32_t* pRelayValue,
                                              uint32_t nZStunTimeoutMs, int32_t nProbeTimeoutMs) {
  if (!AllocateChannel(nChannel)) return eP2PNoFreeCallId;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (pRelayValue != nullptr) UseRelay(channel, peer, nMode, *pRelayValue);
  channel.pObject = pObject;
  channel.addressInfo = peer;
  channel.nProbeTimeoutMs = nProbeTimeoutMs;
  // The index stays allocated with the object on it: the caller's close frees it.
  if (!ChooseAnswerFraming(peer, channel.addressInfo)) return eP2PError;
  channel.anPeerClientId[0] = anPeerClientId[0];
  channel.anPeerClientId[1] = anPeerClientId[1];
  channel.nPeerChannel = nPeerCallId;
  channel.bPeerIdentityValid = true;
  channel.bPeerToPeer = true;
  channel.bInbound = true;
  const TOfferNat nat = OfferNat();
  bool bProbing = false;
  if (nat.bValid && pRelayValue == nullptr) {
    bool bBothPredictable = false;
    const int32_t eProbe = IncomingChannelProbe(nat.nNatType, peer.nNatType, bBothPredictable);
    if (eProbe != eChannelProbeNone) channel.bSinglePrediction = bBothPredictable;
    bProbing = StartChannelProbe(nChannel, eProbe, nZStunTimeoutMs);
  }
  if (bProbing) return eP2PWaitForResult;
  answer.nChannelByte = uint32_t(nChannel) | kOfferChannelKind;
  answer.nPortSearchSpan = 1;
  answer.bShortForm = channel.addressInfo.bShortForm;
  answer.bCodecForm = channel.addressInfo.bCodecForm;
  answer.bRtp = channel.addressInfo.bRtp;
  answer.bGatewayRtp = channel.addressInfo.bGatewayRtp;
  FillFromNatResult(answer, nat, channel.nSocketPort, true);
  return eP2POk;
}

// --- Connecting -------------------------------------------------------------------

bool CP2PInterface::ConnectChannelToPeer(int nChannel, const TP2PAddressInfo& peer, CSessionCrypto* pKey, int32_t nMode,
                                         const uint32_t* pRelayValue) {
  if (!IsChannelInUse(nChannel)) return false;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (pRelayValue != nullptr) {
    UseRelay(channel, peer, nMode, *pRelayValue);
    m_connection.ConnectChannelHttps(nChannel);
  }
  if (!IsRtpUsable(peer)) return false;
  channel.addressInfo = peer;
  channel.pKey = pKey;
  if (pRelayValue == nullptr) {
    channel.bSinglePrediction = m_bNatResultValid && m_nNatType == 8 && peer.nNatType == 8;
    if (channel.bSipProbeDue) SendSipProbe(nChannel);
  }
  SendProbe(nChannel);
  return true;
}

bool CP2PInterface::ConnectChannel(int nChannel, CSessionCrypto* pKey) {
  if (!IsChannelInUse(nChannel)) return false;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (channel.bRelayed) m_connection.ConnectChannelHttps(nChannel);
  channel.pKey = pKey;
  if (!channel.bRelayed && channel.bSipProbeDue) SendSipProbe(nChannel);
  SendProbe(nChannel);
  return true;
}

bool CP2PInterface::BindGatewayMedia(int nChannel, const TP2PAddressInfo& gateway, CSessionCrypto* pKey) {
  if (!IsChannelInUse(nChannel) || !IsRtpUsable(gateway)) return false;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  channel.addressInfo = gateway;
  channel.bPeerKnown = true;
  channel.peerAddress = SocketAddress(gateway.dwPublicAddress, gateway.nPublicPort);
  channel.pKey = pKey;
  if (pKey != nullptr) pKey->ResetStreams();
  m_connection.ConnectChannelHttps(nChannel);
  return true;
}

bool CP2PInterface::UpdateGatewayMedia(int nChannel, const TP2PAddressInfo& gateway, CSessionCrypto* pKey) {
  if (!IsChannelInUse(nChannel) || !m_channels[size_t(nChannel)].bPeerKnown || !IsRtpUsable(gateway)) return false;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (gateway.dwPublicAddress != channel.addressInfo.dwPublicAddress ||
      gateway.nPublicPort != channel.addressInfo.nPublicPort) {
    channel.bPeerKnown = true;
    channel.peerAddress = SocketAddress(gateway.dwPublicAddress, gateway.nPublicPort);
    channel.bMediaReceived = false;
    channel.nFramesSent = 0;
  }
  if (gateway.bEncrypted != channel.addressInfo.bEncrypted) {
    if (gateway.bEncrypted) {
      if (pKey == nullptr) return false;
      channel.pKey = pKey;
    } else {
      channel.pKey = nullptr;
    }
  }
  channel.addressInfo = gateway;
  return true;
}

bool CP2PInterface::SetChannelCodec(int nChannel, uint32_t nCodecId) {
  if (!IsChannelInUse(nChannel)) return false;
  TP2PAddressInfo& record = m_channels[size_t(nChannel)].addressInfo;
  if (record.bRtp && CodecToRtpPayloadType(int32_t(nCodecId)) < 0) return false;
  record.anCodecs[0] = nCodecId;
  return true;
}

bool CP2PInterface::SwitchToGateway(int nChannel, TP2PAddressInfo& offer) {
  if (!IsChannelInUse(nChannel) || !m_channels[size_t(nChannel)].bPeerToPeer) return false;
  m_channels[size_t(nChannel)].bPeerToPeer = false;
  StartOffer(offer, nChannel);
  return true;
}

bool CP2PInterface::GetPeerAddress(int nChannel, sockaddr_in& address) {
  if (!IsChannelInUse(nChannel) || !m_channels[size_t(nChannel)].bPeerKnown) return false;
  address = m_channels[size_t(nChannel)].peerAddress;
  return true;
}

// --- Probing and keep-alive -------------------------------------------------------

void CP2PInterface::SendProbe(int nChannel) {
  if (nChannel < 0 || nChannel >= kP2PChannels) return;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (!channel.bInUse) {
    StopChannelTimers(nChannel);
    return;
  }
  const TP2PAddressInfo& record = channel.addressInfo;
  uint8_t abDatagram[4];
  if (channel.bRelayed) {
    const bool bWithToken = m_connection.GetCommunicationMethod() == CP2PConnection::eMethodHttps;
    const uint32_t nLength = BuildControlDatagram(abDatagram, uint8_t(record.nChannelByte), channel.nProbeState,
                                                  bWithToken, channel.RelayToken());
    m_connection.Send(nChannel, SocketAddress(record.dwPublicAddress, record.nPublicPort), abDatagram, int(nLength),
                      false, false, -1, nullptr);
  } else {
    const uint32_t nLength =
        BuildControlDatagram(abDatagram, uint8_t(record.nChannelByte), channel.nProbeState, false, 0);
    if (channel.bPeerKnown) {
      m_connection.Send(nChannel, channel.peerAddress, abDatagram, int(nLength), false, false, -1, nullptr);
    } else {
      // A failed send is not reported: probing repeats.
      for (const TProbeTarget& target : ProbeTargets(record, channel.bSinglePrediction))
        m_connection.Send(nChannel, SocketAddress(target.nAddress, target.nPort), abDatagram, int(nLength),
                          target.bPrivate, false, -1, nullptr);
    }
  }
  if (channel.bKeepAlive || channel.bProbing) return;
  channel.bProbing = true;
  m_channelTimers.SetTimer(eTimerProbe, uint32_t(nChannel), 0, 0, kProbeIntervalMs, true);
  if (channel.nProbeTimeoutMs != -1)
    m_channelTimers.SetTimer(eTimerProbeTimeout, uint32_t(nChannel), 0, 0, uint32_t(channel.nProbeTimeoutMs), false);
}

void CP2PInterface::StartKeepAlive(int nChannel) {
  if (!IsChannelInUse(nChannel)) return;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (channel.bProbing) {
    channel.bProbing = false;
    StopChannelTimers(nChannel);
  }
  if (channel.bKeepAlive) return;
  channel.nProbeState = eProbeKeepAlive;
  channel.bKeepAlive = true;
  m_channelTimers.SetTimer(eTimerProbe, uint32_t(nChannel), 0, 0, kKeepAliveIntervalMs, true);
}

void CP2PInterface::StopKeepAlive(int nChannel) {
  if (!IsChannelInUse(nChannel)) return;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  if (!channel.bKeepAlive) return;
  channel.bKeepAlive = false;
  StopChannelTimers(nChannel);
}

bool CP2PInterface::GetIpAddress(uint32_t& nAddress) { return ::GetIpAddress(nAddress); }

void CP2PInterface::SendSipProbe(int nChannel) {
  if (!IsChannelInUse(nChannel)) return;
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  TSipProbeText probe;
  if (!GetIpAddress(probe.nLocalAddress)) return;
  probe.nPort = channel.nSocketPort;
  probe.nCallId = m_connection.NextRequestId();
  channel.nProbeRequestId = probe.nCallId;
  probe.nSequence = uint32_t(nChannel);
  probe.strServer = DottedText(ntohl(channel.addressInfo.dwPublicAddress));
  probe.strProductName = GetFileVersionST()->GetProductName();
  probe.strProductVersion = GetFileVersionST()->GetProductVersionText();
  const std::string strText = BuildSipProbe(probe);
  CString strError;
  m_connection.Send(nChannel, SocketAddress(channel.addressInfo.dwPublicAddress, kSipPort),
                    reinterpret_cast<const uint8_t*>(strText.data()), int(strText.size()), false, false,
                    int(channel.addressInfo.nChannelByte & kChannelMask), &strError);
}

// --- Closing and lookup -----------------------------------------------------------

void CP2PInterface::CloseChannel(int nChannel, bool bTerminate, bool bKeepEntry) {
  if (nChannel < 0 || nChannel > CP2PConnection::kServerIndex) return;
  StopChannelTimers(nChannel);
  if (nChannel == CP2PConnection::kServerIndex) {
    m_connection.ReleaseChannel(CP2PConnection::kServerIndex, bTerminate);
    return;
  }
  TP2PChannel& channel = m_channels[size_t(nChannel)];
  channel.bProbing = false;
  channel.bKeepAlive = false;
  if (!bKeepEntry) {
    FreeChannel(nChannel, bTerminate);
    return;
  }
  CloseChannelTransport(nChannel, bTerminate);
}

int CP2PInterface::FindChannelByCallId(uint32_t nCallId) {
  CP2PLockScope lock(m_pLock);
  if (nCallId >= uint32_t(kP2PChannels)) return -1;
  const int nChannel = m_abCallIdMap[nCallId];
  const TP2PChannel& channel = m_channels[size_t(nChannel)];
  return channel.bInUse && channel.bInbound && !channel.bPeerToPeer ? nChannel : -1;
}

int CP2PInterface::FindChannelByPeer(const uint32_t anClientId[2], int32_t nPeerCallId) {
  CP2PLockScope lock(m_pLock);
  for (int i = 0; i < kP2PChannels; ++i) {
    const TP2PChannel& channel = m_channels[size_t(i)];
    if (channel.bInUse && channel.bPeerIdentityValid && channel.anPeerClientId[0] == anClientId[0] &&
        channel.anPeerClientId[1] == anClientId[1] && channel.nPeerChannel == nPeerCallId)
      return i;
  }
  return -1;
}
