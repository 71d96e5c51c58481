// The calls' channels and session keys over the program's P2P interface and
// CryptoAPI key object (the Windows build's adapters of call_services.h).
//
// A call through a gateway takes a channel, sends its media to the address
// of the gateway's record and hears the gateway on that address. A call
// between users takes a peer channel of the channel layer, which probes
// the peer's record (or goes through the relay) until the peer is heard.
#pragma once

#include <winsock2.h>

#include <memory>

#include "base/sessioncrypto.h"
#include "calls/call_services.h"
#include "p2p/p2p_interface.h"

class CKernel;

// One call's key object: CryptoAPI's RC4 keys, also the channel's cipher.
class CSystemCallSessionKey final : public ICallSessionKey {
 public:
  bool AcquireContext(const char* pszContainer, uint32_t nProviderType) override;
  bool GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) override;
  bool ImportSessionKey(const uint8_t* pBlob, uint32_t nLength) override;
  bool CreateSessionKey(const uint8_t* pPeerBlob, uint32_t nPeerLength, uint8_t* pOut, uint32_t nCapacity,
                        uint32_t& nLength) override;
  void ResetStreams() override { m_crypto.ResetStreams(); }
  CSessionCrypto& Crypto() { return m_crypto; }

 private:
  CSessionCrypto m_crypto;
};

class CSystemCallChannels final : public ICallChannels {
 public:
  explicit CSystemCallChannels(CP2PInterface& p2p) : m_p2p(p2p) {}

  // The channels of the kernel's system transport; null for another one.
  static CP2PInterface* InterfaceOf(CKernel& kernel);

  bool AllocateOutboundPstnChannel(void* pOwner, int32_t& nId, TMediaInfo& offer) override;
  bool AllocateInboundPstnChannel(void* pOwner, uint32_t nRequested, int32_t& nId, TMediaInfo& media) override;
  bool BindChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) override;
  bool UpdateChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) override;
  bool GetChannelAddress(int32_t nId, uint32_t& nAddress, uint16_t& nPort) override;
  int32_t StartOutboundP2PChannel(void* pOwner, int32_t& nId, TMediaInfo& offer, uint32_t nZStunTimeoutMs,
                                  int32_t nProbeTimeoutMs) override;
  bool ConnectP2PChannel(int32_t nId, const TMediaInfo& answer, ICallSessionKey* pKey, int32_t nPathMode,
                         const uint32_t* pProxyValue) override;
  int32_t StartInboundP2PChannel(void* pOwner, const TMediaInfo& offer, uint64_t nClientId, uint32_t nPeerCallId,
                                 int32_t& nId, TMediaInfo& reply, int32_t nOtherPartyType,
                                 const uint32_t* pProxyValue, uint32_t nZStunTimeoutMs,
                                 int32_t nProbeTimeoutMs) override;
  bool SetChannelCrypto(int32_t nId, ICallSessionKey* pKey) override;
  void StartChannelKeepAlive(int32_t nId) override;
  void StopChannelKeepAlive(int32_t nId) override;
  bool SendMedia(int32_t nId, uint16_t nSequence, uint8_t* pFrame, int32_t nSize, CString& strError) override;
  bool SetChannelCodec(int32_t nId, uint32_t nCodec) override;
  bool ReuseChannelForPstn(int32_t nId, TMediaInfo& offer) override;
  bool AllocateChannel(void* pOwner, int32_t& nId) override;

 private:
  TP2PChannel* InUse(int32_t nId);
  bool Take(void* pOwner, int32_t& nId);

  CP2PInterface& m_p2p;
};
