/*
 * Adapts the interfaces the calls use to the kernel's session crypto and peer-to-peer channel
 * layer, converting ids, lengths and status codes on the way. A channel id is an index into the
 * table of m_p2p, and a channel is first taken for an owner, then given the peer's address and
 * key, and only then used for media. Keys arrive as the abstract type and are unwrapped to the
 * crypto object the channel layer works with.
 */
#include "calls/system_call_channels.h"

#include "kernel/kernel.h"
#include "kernel/system_transport.h"

// ---- The key object -------------------------------------------------------------------

bool CSystemCallSessionKey::AcquireContext(const char* pszContainer, uint32_t nProviderType) {
  return m_crypto.AcquireContext(pszContainer, nProviderType);
}

// The crypto writes its length through a DWORD pointer, hence the local. nLength changes only on
// success.
bool CSystemCallSessionKey::GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) {
  DWORD dwLength = 0;
  if (!m_crypto.GetPublicKeyBlob(pBuffer, nCapacity, &dwLength)) return false;
  nLength = dwLength;
  return true;
}

bool CSystemCallSessionKey::ImportSessionKey(const uint8_t* pBlob, uint32_t nLength) {
  // The import takes the length by address, so it needs a DWORD of its own.
  const DWORD dwLength = nLength;
  return m_crypto.ImportSessionKey(pBlob, &dwLength);
}

// pOut and nCapacity describe the caller's buffer; as with the public key, nLength is written only
// on success.
bool CSystemCallSessionKey::CreateSessionKey(const uint8_t* pPeerBlob, uint32_t nPeerLength, uint8_t* pOut,
                                             uint32_t nCapacity, uint32_t& nLength) {
  DWORD dwLength = 0;
  if (!m_crypto.CreateSessionKey(pPeerBlob, nPeerLength, pOut, nCapacity, &dwLength)) return false;
  nLength = dwLength;
  return true;
}

// ---- The channels ---------------------------------------------------------------------

namespace {

// Gives null for a null key and for another implementation of the interface. The result points
// into the key object, so that object must live as long as a channel uses it.
CSessionCrypto* CryptoOf(ICallSessionKey* pKey) {
  auto* pSystemKey = dynamic_cast<CSystemCallSessionKey*>(pKey);
  return pSystemKey ? &pSystemKey->Crypto() : nullptr;
}

}  // namespace

// Null when the kernel runs on another kind of transport; callers have to check.
CP2PInterface* CSystemCallChannels::InterfaceOf(CKernel& kernel) {
  auto* pTransport = dynamic_cast<CSystemTransport*>(&kernel.GetTransport());
  return pTransport ? &pTransport->P2P() : nullptr;
}

TP2PChannel* CSystemCallChannels::InUse(int32_t nId) {
  // The range is tested before the table is indexed, so a negative id or one equal to kP2PChannels
  // gives null, just like a free channel.
  if (nId < 0 || nId >= kP2PChannels) return nullptr;
  TP2PChannel& channel = m_p2p.Channel(nId);
  return channel.bInUse ? &channel : nullptr;
}

// When no channel is free, nId keeps its old value.
bool CSystemCallChannels::Take(void* pOwner, int32_t& nId) {
  int nChannel = -1;
  if (!m_p2p.AllocateChannel(nChannel)) return false;
  m_p2p.Channel(nChannel).pObject = pOwner;
  nId = nChannel;
  return true;
}

bool CSystemCallChannels::AllocateOutboundPstnChannel(void* pOwner, int32_t& nId, TMediaInfo& offer) {
  if (!Take(pOwner, nId)) return false;
  // Id 5 gives 0x45: the id stays readable in the low bits as long as it is below 0x40.
  offer.nChannelByte = uint32_t(nId) | 0x40;
  return true;
}

// The server's call id of an inbound call goes into the channel layer's
// call-id map, so that the server's later messages find the channel. An id
// out of range, or one that a live inbound call already holds, is refused
// and the call ends as the start failure.
bool CSystemCallChannels::AllocateInboundPstnChannel(void* pOwner, uint32_t nRequested, int32_t& nId,
                                                     TMediaInfo& media) {
  // Both tests come before a channel is opened, so a refusal leaves nothing to release.
  if (nRequested >= uint32_t(kP2PChannels) || m_p2p.FindChannelByCallId(nRequested) >= 0) return false;
  int nChannel = -1;
  if (!m_p2p.OpenGatewayChannelForCallId(pOwner, nRequested, nChannel, media)) return false;
  nId = nChannel;
  return true;
}

bool CSystemCallChannels::BindChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) {
  TP2PChannel* pChannel = InUse(nId);
  // Refused before the first change, so an existing binding survives a peer without a port.
  if (pChannel == nullptr || peer.nPublicPort == 0) return false;
  // The key's streams start afresh with each binding, as do the channel's own media flag and frame
  // count below.
  if (pKey) pKey->ResetStreams();
  pChannel->bPeerToPeer = false;
  pChannel->addressInfo = peer;
  pChannel->peerAddress = {};
  pChannel->peerAddress.sin_family = AF_INET;
  pChannel->peerAddress.sin_addr.s_addr = peer.dwPublicAddress;
  // The address is copied as it stands, in network order, but the port is held in host order and
  // must be swapped: 4000 (0x0FA0) is stored as the bytes 0F A0.
  pChannel->peerAddress.sin_port = htons(uint16_t(peer.nPublicPort));
  pChannel->bPeerKnown = true;
  pChannel->bMediaReceived = false;
  pChannel->nFramesSent = 0;
  pChannel->pKey = CryptoOf(pKey);
  return true;
}

// An update is a complete new binding, so the key's streams and the frame count restart here too.
bool CSystemCallChannels::UpdateChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) {
  return BindChannelMedia(nId, peer, pKey);
}

// Undoes the conversion of BindChannelMedia: the port comes back in host order, the address stays
// in network order. Both are left alone until a peer is known.
bool CSystemCallChannels::GetChannelAddress(int32_t nId, uint32_t& nAddress, uint16_t& nPort) {
  TP2PChannel* pChannel = InUse(nId);
  if (pChannel == nullptr || !pChannel->bPeerKnown) return false;
  nAddress = pChannel->peerAddress.sin_addr.s_addr;
  nPort = ntohs(pChannel->peerAddress.sin_port);
  return true;
}

// Calls between users: the channel layer's peer set-up. Its status codes
// are the calls' own (OK, wait for the probe result, no free id); an offer
// that allows no framing is refused like a channel that cannot be had.
int32_t CSystemCallChannels::StartOutboundP2PChannel(void* pOwner, int32_t& nId, TMediaInfo& offer,
                                                     uint32_t nZStunTimeoutMs, int32_t nProbeTimeoutMs) {
  int nChannel = -1;
  const int32_t nStatus = m_p2p.StartOutboundP2PSession(pOwner, nChannel, offer, nZStunTimeoutMs, nProbeTimeoutMs);
  // Every other status becomes the one failure the calls know, and nId is not written. The two
  // good ones pass through unchanged, so the caller can tell whether to wait for the probe.
  if (nStatus != eP2POk && nStatus != eP2PWaitForResult) return eStartNoFreeCallId;
  nId = nChannel;
  return nStatus;
}

bool CSystemCallChannels::ConnectP2PChannel(int32_t nId, const TMediaInfo& answer, ICallSessionKey* pKey,
                                            int32_t nPathMode, const uint32_t* pProxyValue) {
  return m_p2p.ConnectChannelToPeer(nId, answer, CryptoOf(pKey), nPathMode, pProxyValue);
}

int32_t CSystemCallChannels::StartInboundP2PChannel(void* pOwner, const TMediaInfo& offer, uint64_t nClientId,
                                                    uint32_t nPeerCallId, int32_t& nId, TMediaInfo& reply,
                                                    int32_t nOtherPartyType, const uint32_t* pProxyValue,
                                                    uint32_t nZStunTimeoutMs, int32_t nProbeTimeoutMs) {
  // The high half goes first: 0x0000000100000002 becomes {1, 2}.
  const uint32_t anClientId[2] = {uint32_t(nClientId >> 32), uint32_t(nClientId)};
  int nChannel = -1;
  const int32_t nStatus =
      m_p2p.StartInboundP2PSession(pOwner, offer, anClientId, int32_t(nPeerCallId), nChannel, reply, nOtherPartyType,
                                   pProxyValue, nZStunTimeoutMs, nProbeTimeoutMs);
  if (nStatus == eP2POk || nStatus == eP2PWaitForResult) {
    nId = nChannel;
    return nStatus;
  }
  // An offer with no usable framing leaves the index taken; nothing else
  // will close it.
  if (nStatus == eP2PError && nChannel >= 0) m_p2p.CloseChannel(nChannel, false, false);
  return eStartNoFreeCallId;
}

// The incoming side's key is its own answer's: set, the channel starts probing.
bool CSystemCallChannels::SetChannelCrypto(int32_t nId, ICallSessionKey* pKey) {
  // Probing begins only on a channel that is taken; a stale id returns false without reaching the
  // channel layer.
  if (InUse(nId) == nullptr) return false;
  return m_p2p.ConnectChannel(nId, CryptoOf(pKey));
}

// An id that is out of range or already free is ignored, so a late call does no harm to a closed
// channel.
void CSystemCallChannels::StartChannelKeepAlive(int32_t nId) {
  if (InUse(nId)) m_p2p.StartKeepAlive(nId);
}

void CSystemCallChannels::StopChannelKeepAlive(int32_t nId) {
  if (InUse(nId)) m_p2p.StopKeepAlive(nId);
}

bool CSystemCallChannels::ReuseChannelForPstn(int32_t nId, TMediaInfo& offer) {
  // The switch is not attempted, and the offer not touched, unless the channel is in use.
  return InUse(nId) && m_p2p.SwitchToGateway(nId, offer);
}

bool CSystemCallChannels::SendMedia(int32_t nId, uint16_t nSequence, uint8_t* pFrame, int32_t nSize,
                                    CString& strError) {
  return m_p2p.SendMedia(nId, nSequence, pFrame, nSize, &strError);
}

bool CSystemCallChannels::SetChannelCodec(int32_t nId, uint32_t nCodec) {
  TP2PChannel* pChannel = InUse(nId);
  if (pChannel == nullptr) return false;
  // Replaces only the first codec. BindChannelMedia overwrites the whole addressInfo, so a codec
  // set before a binding is lost.
  pChannel->addressInfo.anCodecs[0] = nCodec;
  return true;
}

// Takes a channel for the owner without preparing an offer, unlike AllocateOutboundPstnChannel.
bool CSystemCallChannels::AllocateChannel(void* pOwner, int32_t& nId) { return Take(pOwner, nId); }
