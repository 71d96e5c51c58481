#include "p2p/p2p_det.h"

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <cstring>
#include <vector>

#include "base/fileversion.h"
#include "p2p/p2p_udp.h"
#include "p2p/sip_probe.h"

namespace {

sockaddr_in SocketAddress(uint32_t nAddress, uint16_t nPort) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = nAddress;
  address.sin_port = htons(nPort);
  return address;
}

bool IsUsableAddress(const char* pszAddress) {
  return pszAddress != nullptr && pszAddress[0] != '\0' && std::strcmp(pszAddress, "0.0.0.0") != 0;
}

}  // namespace

bool GetIpAddress(uint32_t& nAddress) {
  ULONG nSize = 0;
  if (GetAdaptersInfo(nullptr, &nSize) != ERROR_BUFFER_OVERFLOW) return false;
  std::vector<uint8_t> buffer(nSize);
  auto* pAdapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(pAdapters, &nSize) != ERROR_SUCCESS) return false;
  // The first adapter with an address, unless one with a gateway has one
  // ("0.0.0.0" names no gateway, as it names no address).
  const char* pszTaken = nullptr;
  for (const IP_ADAPTER_INFO* p = pAdapters; p != nullptr && pszTaken == nullptr; p = p->Next)
    if (IsUsableAddress(p->IpAddressList.IpAddress.String)) pszTaken = p->IpAddressList.IpAddress.String;
  for (const IP_ADAPTER_INFO* p = pAdapters; p != nullptr; p = p->Next) {
    if (!IsUsableAddress(p->GatewayList.IpAddress.String)) continue;
    if (IsUsableAddress(p->IpAddressList.IpAddress.String)) pszTaken = p->IpAddressList.IpAddress.String;
    break;
  }
  in_addr address = {};
  if (pszTaken == nullptr || inet_pton(AF_INET, pszTaken, &address) != 1) return false;
  nAddress = ntohl(address.s_addr);
  return true;
}

CP2PDet::CP2PDet() : CNatDetector(static_cast<INatDetectorHost&>(*this)) {}

bool CP2PDet::Init(IP2PLock* pLock, const char* pszDomain, void* pContext, TEventCallback pfnEvent, CP2PUdp* pUdp,
                   TP2PChannelTable* pChannels) {
  if (m_bInitialized) return true;
  m_pDetLock = pLock;
  m_pEventContext = pContext;
  m_pfnEvent = pfnEvent;
  m_pDetUdp = pUdp;
  m_pDetChannels = pChannels;
  m_strDomain = pszDomain != nullptr ? pszDomain : "";
  SetEnabled(!m_strDomain.IsEmpty());
  if (!m_resolver.Init(&m_syncLock, m_strDomain, OnServerAddressResolved, this)) {
    m_resolver.Shutdown();
    return false;
  }
  m_bResolverStarted = true;
  m_detectionTimers.Start(OnDetectionTimer, this);
  m_heartbeatTimers.Start(OnHeartbeatTimer, this);
  m_bInitialized = true;
  return true;
}

void CP2PDet::Start(const char* pszUserName) { StartDetection(pszUserName != nullptr ? pszUserName : ""); }

void CP2PDet::Shutdown() {
  if (!m_bInitialized) return;
  {
    CP2PLockScope lock(m_pDetLock);
    StopAll();
  }
  // The timer threads and the resolver's worker take the owner's lock.
  m_detectionTimers.Stop();
  m_heartbeatTimers.Stop();
  m_resolver.Shutdown();
  m_bResolverStarted = false;
  m_bInitialized = false;
}

void CP2PDet::SetZStunServer(const sockaddr_in& server) { m_fixedServer = server; }

// --- Timers -----------------------------------------------------------------------

void CP2PDet::OnDetectionTimer(void* pUser) {
  auto* pSelf = static_cast<CP2PDet*>(pUser);
  pSelf->OnTimerQueue(pSelf->m_detectionTimers);
}

void CP2PDet::OnHeartbeatTimer(void* pUser) {
  auto* pSelf = static_cast<CP2PDet*>(pUser);
  pSelf->OnTimerQueue(pSelf->m_heartbeatTimers);
}

void CP2PDet::OnTimerQueue(CTimerQueue& queue) {
  CP2PLockScope lock(m_pDetLock);
  uint32_t nId = 0, nParameter = 0, nUnused1 = 0, nUnused2 = 0;
  if (!queue.GetExpiredTimer(nId, nParameter, nUnused1, nUnused2)) return;
  if (nId == kFixedServerTimer) {
    OnServerAddress(true, m_fixedServer.sin_addr.s_addr, ntohs(m_fixedServer.sin_port));
    return;
  }
  OnTimer(nId, nParameter);
}

void CP2PDet::SetTimer(uint32_t nId, uint32_t nParameter, uint32_t nDelayMs) {
  QueueOf(nId).SetTimer(nId, nParameter, 0, 0, nDelayMs, false);
}

void CP2PDet::KillTimer(uint32_t nId, uint32_t nParameter) {
  CTimerQueue& queue = QueueOf(nId);
  if (queue.IsTimerSet(nId, nParameter, 0, 0)) queue.KillTimer(nId, nParameter, 0, 0);
}

bool CP2PDet::IsTimerSet(uint32_t nId, uint32_t nParameter) { return QueueOf(nId).IsTimerSet(nId, nParameter, 0, 0); }

void CP2PDet::KillAllTimers(bool bHeartbeat) { (bHeartbeat ? m_heartbeatTimers : m_detectionTimers).KillAllTimers(); }

// --- The server's address ---------------------------------------------------------

bool CP2PDet::StartLookupService() {
  if (!m_bResolverStarted)
    m_bResolverStarted = m_resolver.Init(&m_syncLock, m_strDomain, OnServerAddressResolved, this);
  return m_bResolverStarted;
}

bool CP2PDet::LookUpServer() {
  if (m_fixedServer.sin_port != 0) {
    // Answered from the queue's thread, as a lookup would be.
    m_detectionTimers.SetTimer(kFixedServerTimer, 0, 0, 0, 0, false);
    return true;
  }
  if (!m_bResolverStarted) return false;
  // Asynchronous, port mode 1: the answer's port offset is added to 6901.
  m_resolver.GetRandomAddress(kServerLabel, CDnsResolver::kAsync | 1, kDefaultServerPort, &m_lookedUp, false);
  return true;
}

void CP2PDet::CancelLookups() {
  if (m_bResolverStarted) m_resolver.CancelAll();
  if (m_detectionTimers.IsTimerSet(kFixedServerTimer, 0, 0, 0)) m_detectionTimers.KillTimer(kFixedServerTimer, 0, 0, 0);
}

void CP2PDet::OnServerAddressResolved(void* pContext, const char*, int bFailed, sockaddr_in* pAddress) {
  auto* pSelf = static_cast<CP2PDet*>(pContext);
  CP2PLockScope lock(pSelf->m_pDetLock);
  if (bFailed || pAddress == nullptr) {
    pSelf->OnServerAddress(false, 0, 0);
    return;
  }
  pSelf->OnServerAddress(true, pAddress->sin_addr.s_addr, ntohs(pAddress->sin_port));
}

// --- Sockets ----------------------------------------------------------------------

bool CP2PDet::OpenSocket(ESocket eSocket, CString& strError) {
  if (eSocket == eSocketMain) return ReopenMainSocket(strError);
  SOCKET& s = SocketOf(eSocket);
  uint16_t nPort = 0;
  if (!m_pDetUdp->ReopenSocket(s, nPort, strError)) {
    s = 0;
    m_anPorts[eSocket] = 0;
    return false;
  }
  m_anPorts[eSocket] = nPort;
  return true;
}

void CP2PDet::CloseSocket(ESocket eSocket) {
  if (eSocket == eSocketMain) return;
  SOCKET& s = SocketOf(eSocket);
  if (s != 0) m_pDetUdp->CloseSocket(s, nullptr, nullptr, false);
  s = 0;
  m_anPorts[eSocket] = 0;
}

bool CP2PDet::IsSocketOpen(ESocket eSocket) {
  return eSocket == eSocketMain ? m_pDetUdp->GetMainSocket() != 0 : SocketOf(eSocket) != 0;
}

uint16_t CP2PDet::SocketPort(ESocket eSocket) {
  return eSocket == eSocketMain ? m_pDetUdp->GetMainPort() : m_anPorts[eSocket];
}

bool CP2PDet::SendFromSocket(SOCKET s, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                             CString& strError) {
  if (s == 0) {
    strError = "socket not open";
    return false;
  }
  int32_t nError = 0, nSysError = 0;
  if (m_pDetUdp->SendTo(s, SocketAddress(nAddress, nPort), pData, int(nLength), &nError, &nSysError, false, -1, -1))
    return true;
  strError = CP2PUdp::GetErrorText(nError, nSysError);
  return false;
}

bool CP2PDet::SendFrom(ESocket eSocket, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                       CString& strError) {
  const SOCKET s = eSocket == eSocketMain ? m_pDetUdp->GetMainSocket() : SocketOf(eSocket);
  return SendFromSocket(s, nAddress, nPort, pData, nLength, strError);
}

bool CP2PDet::ReopenMainSocket(CString& strError) {
  SOCKET s = m_pDetUdp->GetMainSocket();
  uint16_t nPort = 0;
  if (!m_pDetUdp->ReopenSocket(s, nPort, strError)) {
    m_pDetUdp->SetMainSocket(0, 0);
    return false;
  }
  m_pDetUdp->SetMainSocket(s, nPort);
  return true;
}

void CP2PDet::HandOverProbeSocket() {
  SOCKET& probe = SocketOf(eSocketProbe);
  if (probe == 0) return;
  const SOCKET main = m_pDetUdp->GetMainSocket();
  if (main != 0) m_pDetUdp->CloseSocket(main, nullptr, nullptr, false);
  m_pDetUdp->SetMainSocket(probe, m_anPorts[eSocketProbe]);
  probe = 0;
  m_anPorts[eSocketProbe] = 0;
}

// --- Channels ---------------------------------------------------------------------

TP2PChannel* CP2PDet::ChannelOf(int nChannel) {
  if (m_pDetChannels == nullptr || nChannel < 0 || nChannel >= kP2PChannels) return nullptr;
  return &(*m_pDetChannels)[size_t(nChannel)];
}

bool CP2PDet::OpenChannelSocket(int nChannel, CString& strError) {
  TP2PChannel* pChannel = ChannelOf(nChannel);
  if (pChannel == nullptr || !pChannel->bInUse) {
    strError = "channel not in use";
    return false;
  }
  SOCKET s = pChannel->socket;
  uint16_t nPort = 0;
  const bool bOpen = m_pDetUdp->ReopenSocket(s, nPort, strError);
  pChannel->socket = bOpen ? s : 0;
  pChannel->nSocketPort = bOpen ? nPort : 0;
  return bOpen;
}

uint16_t CP2PDet::ChannelSocketPort(int nChannel) {
  const TP2PChannel* pChannel = ChannelOf(nChannel);
  return pChannel != nullptr ? pChannel->nSocketPort : 0;
}

bool CP2PDet::SendFromChannel(int nChannel, uint32_t nAddress, uint16_t nPort, const uint8_t* pData,
                              uint32_t nLength, CString& strError) {
  const TP2PChannel* pChannel = ChannelOf(nChannel);
  return SendFromSocket(pChannel != nullptr ? pChannel->socket : 0, nAddress, nPort, pData, nLength, strError);
}

bool CP2PDet::GetChannelRequestId(int nChannel, uint32_t& nRequestId) {
  const TP2PChannel* pChannel = ChannelOf(nChannel);
  if (pChannel == nullptr || !pChannel->bInUse) return false;
  nRequestId = pChannel->nProbeRequestId;
  return true;
}

void CP2PDet::SetChannelRequestId(int nChannel, uint32_t nRequestId) {
  TP2PChannel* pChannel = ChannelOf(nChannel);
  if (pChannel != nullptr) pChannel->nProbeRequestId = nRequestId;
}

int CP2PDet::FindChannelByRequestId(uint32_t nRequestId) {
  for (int i = 0; i < kP2PChannels; ++i) {
    const TP2PChannel* pChannel = ChannelOf(i);
    if (pChannel != nullptr && pChannel->bInUse && pChannel->nProbeRequestId == nRequestId) return i;
  }
  return -1;
}

void CP2PDet::GetChannelOptions(int nChannel, uint8_t abOptions[4]) {
  const TP2PChannel* pChannel = ChannelOf(nChannel);
  if (pChannel == nullptr) return;
  const auto& record = pChannel->addressInfo;
  abOptions[0] = record.bShortForm;
  abOptions[1] = record.bCodecForm;
  abOptions[2] = record.bRtp;
  abOptions[3] = record.bGatewayRtp;
}

// --- Addresses --------------------------------------------------------------------

bool CP2PDet::ConvertAddress(const CString& strHost, uint16_t nPort, uint32_t& nAddress, CString& strError) {
  sockaddr_in address = {};
  int32_t nError = 0, nSysError = 0;
  if (!CAsyncUdp::ResolveAddress(strHost, nPort, &address, &nError, &nSysError)) {
    strError = CAsyncUdp::GetErrorText(nError, nSysError);
    return false;
  }
  nAddress = address.sin_addr.s_addr;
  return true;
}

std::vector<CString> CP2PDet::AdapterAddresses() {
  std::vector<CString> addresses;
  const MIB_IPADDRTABLE* pTable = m_pDetUdp->GetLocalAddressTable();
  if (pTable == nullptr) return addresses;
  for (DWORD i = 0; i < pTable->dwNumEntries; ++i)
    addresses.push_back(DottedText(ntohl(pTable->table[i].dwAddr)));
  return addresses;
}

CString CP2PDet::LocalAddressText() {
  const std::vector<CString> addresses = AdapterAddresses();
  for (const CString& strAddress : addresses)
    if (strAddress != "0.0.0.0" && strAddress.Left(4) != "127.") return strAddress;
  return addresses.empty() ? CString("0.0.0.0") : addresses.front();
}

CString CP2PDet::ProductName() { return GetFileVersionST()->GetProductName(); }
CString CP2PDet::ProductVersionText() { return GetFileVersionST()->GetProductVersionText(); }

// --- Traffic and events -----------------------------------------------------------

bool CP2PDet::IsDetectorSource(const sockaddr_in& source, bool& bZStun) const {
  bZStun = false;
  if (!IsServerResolved() || source.sin_addr.s_addr != ServerAddress()) return false;
  const uint16_t nPort = ntohs(source.sin_port);
  if (nPort == ServerPort()) {
    bZStun = true;
    return true;
  }
  if (nPort == kSipPort) return true;
  bZStun = IsProbePort(nPort);
  return bZStun;
}

void CP2PDet::OnDatagram(const sockaddr_in& source, const uint8_t* pData, int nLength, bool bZStun) {
  if (nLength <= 0) return;
  if (bZStun)
    OnZStunDatagram(ntohs(source.sin_port), pData, uint32_t(nLength));
  else
    OnSipDatagram(pData, uint32_t(nLength));
}

void CP2PDet::OnDetectorEvent(const TNatDetectorEvent& detected) {
  if (m_pfnEvent == nullptr) return;
  TP2PDetEvent event;
  event.nKind = detected.nKind;
  event.nCategory = detected.nCategory;
  event.nParameter = detected.nParameter;
  event.nChannel = detected.nCategory == TP2PDetEvent::eChannelProbe ? detected.nParameter : -1;
  event.address = SocketAddress(detected.nAddress, detected.nPort);
  if (detected.nAddress == 0 && detected.nPort == 0) event.address = sockaddr_in();
  event.nNatType = detected.nNatType;
  event.nPortPrediction = detected.nPortPrediction;
  event.pszText = detected.strText.GetString();
  event.addressInfo = detected.addressInfo;
  m_pfnEvent(m_pEventContext, event);
}
