// The kernel's transport, resolver, session keys and settings over the P2P
// interface, the DNS resolver, CSessionCrypto and CUserSettings.
#include "kernel/system_transport.h"

#include "base/identity.h"
#include "kernel/kernel.h"
#include "net/async_udp.h"

namespace {

// The NAT detection result the stand-in detector gives: not found, so the
// kernel connects without NAT traversal.
constexpr int32_t kNatNotDetected = 3;

sockaddr_in ToSockaddr(const TServerAddress& address) {
  sockaddr_in socketAddress = {};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr.s_addr = address.nAddress;
  socketAddress.sin_port = htons(address.nPort);
  return socketAddress;
}

TServerAddress FromSockaddr(const sockaddr_in& address) {
  TServerAddress serverAddress;
  serverAddress.nAddress = address.sin_addr.s_addr;
  serverAddress.nPort = ntohs(address.sin_port);
  return serverAddress;
}

// The host (and port) of a web address: "http://127.0.0.2:8080/x" gives
// "127.0.0.2:8080".
CString HostOfUrl(const CString& strUrl) {
  CString strHost = strUrl;
  const int nScheme = strHost.Find("://");
  if (nScheme >= 0) strHost = strHost.Mid(nScheme + 3);
  const int nSlash = strHost.Find('/');
  return nSlash >= 0 ? strHost.Left(nSlash) : strHost;
}

}  // namespace

bool CKernelLockAdapter::Lock(int32_t nTimeoutMs) {
  return m_pLock->Lock(nTimeoutMs < 0 ? INFINITE : DWORD(nTimeoutMs)) != FALSE;
}

void CKernelLockAdapter::Unlock() { m_pLock->Unlock(); }

CSystemTransport::~CSystemTransport() { Shutdown(); }

bool CSystemTransport::Init(CSyncObject* pKernelLock, const CString& strDomain, CKernel* pKernel) {
  m_lock.SetLock(pKernelLock);
  m_pKernel = pKernel;
  if (!m_deferred.Start()) return false;
  return m_p2p.Init(&m_lock, strDomain, OnEvent, OnReceive, OnChannelEvent, OnNatResult, OnHeartbeat, this,
                    IKernelTransport::eUdp, nullptr, false);
}

void CSystemTransport::Shutdown() {
  m_deferred.Stop();
  m_p2p.Shutdown();
}

bool CSystemTransport::SetConnectionServerAddress(const TServerAddress& server, const CString& strUserName,
                                                  const CString& strProxyUser, const CString& strProxyPassword) {
  if (!m_p2p.Connect(ToSockaddr(server), strUserName, strProxyUser, strProxyPassword)) return false;
  // Under UDP the link's progress is the NAT detection's result. The
  // detector's own result can take many seconds, or not come while its
  // Z-Stun server cannot be found, so the connect goes on at once as with
  // nothing detected. The detector's result follows: the P2P interface
  // keeps it for the channels' offers, and the kernel hears of it once
  // logged on (OnNatResult).
  if (m_p2p.GetCommunicationMethod() == eUdp) {
    CKernel* pKernel = m_pKernel;
    m_deferred.Post([pKernel] { pKernel->OnNatResult(kNatNotDetected); });
  }
  return true;
}

void CSystemTransport::SetServerSessionKey(IKernelSessionKeys* pKeys) {
  auto* pSystemKeys = dynamic_cast<CSystemSessionKeys*>(pKeys);
  m_p2p.SetServerCrypto(pSystemKeys ? &pSystemKeys->Crypto() : nullptr);
}

uint16_t CSystemTransport::GetLocalPort() {
  uint16_t nPort = 0;
  return m_p2p.GetLocalPort(nPort) ? nPort : 0;
}

bool CSystemTransport::Send(uint8_t* pBuffer, uint32_t nLength, bool bEncrypt, int32_t& nRoute, int32_t nChannel) {
  return m_p2p.SendSignalingMessage(pBuffer, int(nLength), bEncrypt, nRoute, nChannel);
}

void CSystemTransport::ReleaseChannel(int32_t nChannel) {
  if (nChannel == kServerLink)
    m_p2p.Connection().ReleaseChannel(CP2PConnection::kServerIndex, true);
  else if (nChannel >= 0 && nChannel < kP2PChannels)
    m_p2p.FreeChannel(nChannel, true);
}

CSignalingObject* CSystemTransport::GetChannelObject(int32_t nChannel) {
  if (nChannel < 0 || nChannel >= kP2PChannels) return nullptr;
  return static_cast<CSignalingObject*>(m_p2p.GetChannelObject(nChannel));
}

TTransportAddressRecord CSystemTransport::GetAddressRecord() {
  TTransportAddressRecord record;
  record.strText = m_p2p.GetPublicAddressText();
  return record;
}

bool CSystemTransport::GetConnectionFlag() {
  sockaddr_in proxy = {};
  return m_p2p.GetDetectedProxy(proxy);
}

void CSystemTransport::OnEvent(void* pUser, const TP2PDetEvent* pEvent) {
  auto* pSelf = static_cast<CSystemTransport*>(pUser);
  TTransportStatus status;
  if (pEvent->nCategory == TP2PDetEvent::eLink) {
    status.nCode = pEvent->nKind;
    status.nSource = 0;
    status.nTcpLink = pEvent->nParameter;
    status.nChannel = pEvent->nChannel;
    status.strDetail = pEvent->pszText ? pEvent->pszText : "";
  } else if (pEvent->nCategory == TP2PDetEvent::eSarClosed) {
    status.nCode = eP2PClosed;
    status.nSource = 1;
    status.nSarChannel = pEvent->nChannel;
    status.nCloseReason = pEvent->nReason;
  } else {
    return;
  }
  pSelf->m_pKernel->OnTransportStatus(status);
}

void CSystemTransport::OnReceive(void* pUser, uint8_t nKind, int nChannel, const uint8_t* pData, int nLength,
                                 bool bFromPeer, int32_t, uint16_t nSequence) {
  auto* pSelf = static_cast<CSystemTransport*>(pUser);
  if (nLength < 0) return;
  pSelf->m_pKernel->OnMessageReceived(nKind, nChannel, pData, uint32_t(nLength), bFromPeer, nSequence);
}

int32_t CSystemTransport::FindChannelByClientId(uint64_t nClientId, uint32_t nCallId) {
  const uint32_t anClientId[2] = {uint32_t(nClientId >> 32), uint32_t(nClientId)};
  return m_p2p.FindChannelByPeer(anClientId, int32_t(nCallId));
}

void CSystemTransport::OnChannelEvent(void* pUser, int32_t nKind, int nChannel,
                                      const Zel::Ng::Signalling::TP2PAddressInfo* pInfo) {
  static_cast<CSystemTransport*>(pUser)->m_pKernel->OnPeerConnectResult(nKind, nChannel, pInfo);
}

void CSystemTransport::OnNatResult(void* pUser, int32_t nKind, const char*, int) {
  // Before the logon the connect has already gone on with "not detected":
  // a result then would make the kernel connect a second time, and the
  // second key exchange would overtake the logon that the first began.
  CKernel* pKernel = static_cast<CSystemTransport*>(pUser)->m_pKernel;
  if (pKernel->IsLoggedOn()) pKernel->OnNatResult(nKind);
}

void CSystemTransport::OnHeartbeat(void* pUser, int32_t nKind, int32_t nIntervalMs) {
  static_cast<CSystemTransport*>(pUser)->m_pKernel->OnHeartbeatDetermination(nKind, nIntervalMs);
}

CSystemResolver::~CSystemResolver() { Shutdown(); }

bool CSystemResolver::Init(CSyncObject* pKernelLock, const CString& strDomain, CKernel* pKernel) {
  m_pKernel = pKernel;
  // The operator's DNS-over-HTTP page is on its web site, which tests move.
  m_dns.SetServerNames("dns." + strDomain, HostOfUrl(GetWwwUrl()));
  return m_deferred.Start() && m_dns.Init(pKernelLock, strDomain, OnResolved, this);
}

void CSystemResolver::Shutdown() {
  m_dns.Shutdown();
  m_deferred.Stop();
}

void CSystemResolver::GetRandomAddress(const CString& strLabel, uint32_t nFlags, int32_t nPort, bool bFinal) {
  sockaddr_in address = {};
  m_dns.GetRandomAddress(strLabel, nFlags, nPort, &address, bFinal);
}

bool CSystemResolver::ResolveAddress(const CString& strHost, uint16_t nPort, TServerAddress& address) {
  sockaddr_in resolved = {};
  if (!CAsyncUdp::ResolveAddress(strHost, nPort, &resolved, nullptr, nullptr)) return false;
  address = FromSockaddr(resolved);
  return true;
}

// On the resolver's worker with the kernel lock held: an answer goes in at
// once; a failure waits outside the lock before it is reported.
void CSystemResolver::OnResolved(void* pContext, const char* pszHost, int bFailed, sockaddr_in* pAddress) {
  auto* pSelf = static_cast<CSystemResolver*>(pContext);
  const CString strHost = pszHost ? pszHost : "";
  if (!bFailed && pAddress) {
    pSelf->m_pKernel->OnAddressResolved(strHost, 0, FromSockaddr(*pAddress));
    return;
  }
  CKernel* pKernel = pSelf->m_pKernel;
  pSelf->m_deferred.Post([pKernel, strHost] { pKernel->OnAddressResolved(strHost, 1, TServerAddress()); });
}

bool CSystemSessionKeys::GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) {
  DWORD dwLength = 0;
  if (!m_crypto.GetPublicKeyBlob(pBuffer, nCapacity, &dwLength)) return false;
  nLength = dwLength;
  return true;
}

bool CSystemSessionKeys::ImportSessionKey(const uint8_t* pKey, uint32_t nLength) {
  const DWORD dwLength = nLength;
  return m_crypto.ImportSessionKey(pKey, &dwLength);
}
