// The kernel's transport, resolver, session keys and settings over the real
// P2P interface, DNS resolver, CryptoAPI key object and registry settings.
#pragma once

#include <winsock2.h>

#include "base/sessioncrypto.h"
#include "base/usersettings.h"
#include "kernel/deferred_calls.h"
#include "kernel/kernel_services.h"
#include "net/dns_resolver.h"
#include "p2p/p2p_interface.h"

// The kernel lock as the P2P layer takes it.
class CKernelLockAdapter final : public IP2PLock {
 public:
  void SetLock(CSyncObject* pLock) { m_pLock = pLock; }
  bool Lock(int32_t nTimeoutMs) override;
  void Unlock() override;

 private:
  CSyncObject* m_pLock = nullptr;
};

class CSystemSessionKeys final : public IKernelSessionKeys {
 public:
  bool AcquireContext(const char* pszContainer, uint32_t nProviderType) override {
    return m_crypto.AcquireContext(pszContainer, nProviderType);
  }
  uint32_t GetLastError() override { return m_crypto.GetLastError(); }
  bool GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) override;
  bool GetPublicKeyHex(CString& strText, int nLimit) override { return m_crypto.GetPublicKeyHex(strText, nLimit); }
  bool ImportSessionKey(const uint8_t* pKey, uint32_t nLength) override;
  CSessionCrypto& Crypto() { return m_crypto; }

 private:
  CSessionCrypto m_crypto;
};

class CSystemSettings final : public IKernelSettings {
 public:
  explicit CSystemSettings(CSyncObject* pKernelLock) : m_settings(pKernelLock) {}
  void Load(const CString& strUserName) override { m_settings.Load(strUserName); }
  void SetDefaults() override { m_settings.SetDefaults(); }
  bool GetProxyAuthentication() override { return m_settings.GetProxyAuthentication(); }
  CString GetProxyUsername() override { return m_settings.GetProxyUsername(); }
  CString GetProxyPassword() override { return m_settings.GetProxyPassword(); }
  CString GetMyDisplayPicture() override { return m_settings.GetMyDisplayPicture(); }

 private:
  CUserSettings m_settings;
};

class CSystemTransport final : public IKernelTransport {
 public:
  ~CSystemTransport() override;
  bool Init(CSyncObject* pKernelLock, const CString& strDomain, CKernel* pKernel) override;
  void Shutdown() override;
  bool SetConnectionServerAddress(const TServerAddress& server, const CString& strUserName,
                                  const CString& strProxyUser, const CString& strProxyPassword) override;
  void SetCommunicationMethod(int32_t nMethod) override { m_p2p.SetCommunicationMethod(nMethod); }
  int32_t GetCommunicationMethod() override { return m_p2p.GetCommunicationMethod(); }
  void SetServerSessionKey(IKernelSessionKeys* pKeys) override;
  void ApplyNatSwitch() override { m_p2p.HandOverProbeSocket(); }
  void StartHeartbeatDetermination(uint32_t nIntervalMs) override { m_p2p.StartHeartbeatDetermination(nIntervalMs); }
  void StopHeartbeatDetermination() override { m_p2p.StopHeartbeatDetermination(); }
  bool IsHeartbeatDeterminationRunning() override { return m_p2p.IsHeartbeatDeterminationRunning(); }
  bool IsHeartbeatDeterminationFinished() override { return m_p2p.IsHeartbeatDeterminationFinished(); }
  void SetLocalPort(int32_t nPort) override { m_p2p.SetLocalPort(nPort); }
  uint16_t GetLocalPort() override;
  bool Send(uint8_t* pBuffer, uint32_t nLength, bool bEncrypt, int32_t& nRoute, int32_t nChannel) override;
  void ReleaseChannel(int32_t nChannel) override;
  CSignalingObject* GetChannelObject(int32_t nChannel) override;
  // The channel of a server call id, and of a peer's client id and call id.
  int32_t FindChannelByPeerCallId(uint32_t nPeerCallId) override { return m_p2p.FindChannelByCallId(nPeerCallId); }
  int32_t FindChannelByClientId(uint64_t nClientId, uint32_t nCallId) override;
  bool AreChannelsInUse() override { return m_p2p.GetChannelCount() > 0; }
  uint8_t GetStatusByte() override { return 0; }
  TTransportAddressRecord GetAddressRecord() override;
  bool GetConnectionFlag() override;
  // The P2P interface, for the calls' channels (the kernel lock held).
  CP2PInterface& P2P() { return m_p2p; }

 private:
  static void OnEvent(void* pUser, const TP2PDetEvent* pEvent);
  static void OnReceive(void* pUser, uint8_t nKind, int nChannel, const uint8_t* pData, int nLength, bool bFromPeer,
                        int32_t nCodecId, uint16_t nSequence);
  static void OnChannelEvent(void* pUser, int32_t nKind, int nChannel,
                             const Zel::Ng::Signalling::TP2PAddressInfo* pInfo);
  static void OnNatResult(void* pUser, int32_t nKind, const char* pszText, int nLength);
  static void OnHeartbeat(void* pUser, int32_t nKind, int32_t nIntervalMs);

  CKernelLockAdapter m_lock;
  CKernel* m_pKernel = nullptr;
  CDeferredCalls m_deferred;
  CP2PInterface m_p2p;
};

class CSystemResolver final : public IKernelResolver {
 public:
  ~CSystemResolver() override;
  bool Init(CSyncObject* pKernelLock, const CString& strDomain, CKernel* pKernel) override;
  void Shutdown() override;
  void GetRandomAddress(const CString& strLabel, uint32_t nFlags, int32_t nPort, bool bFinal) override;
  bool ResolveAddress(const CString& strHost, uint16_t nPort, TServerAddress& address) override;

 private:
  static void OnResolved(void* pContext, const char* pszHost, int bFailed, sockaddr_in* pAddress);

  CKernel* m_pKernel = nullptr;
  CDeferredCalls m_deferred;
  CDnsResolver m_dns;
};
