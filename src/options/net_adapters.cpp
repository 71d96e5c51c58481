/*
 * Connects the bandwidth and WAN tests to the program's TCP engine, DNS query service and UDP
 * sockets. Calls go down with the lower layer's error codes mostly dropped, so the tests see
 * little more than success or failure. Events come back through static callbacks or sink methods,
 * which find their object from the pointer given when the work was started and pass the event on
 * to the test's own interface. Those objects must therefore live as long as events can still
 * arrive.
 */
#include "options/net_adapters.h"

#include "net/framing.h"

namespace {

std::vector<CString> Items(const CStringList& list) {
  std::vector<CString> items;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) items.push_back(list.GetNext(pos));
  return items;
}

}  // namespace

bool CBandwidthSockets::Connect(const char* pszHost, uint16_t nPort, IBandwidthSocketOwner* pOwner,
                                uint32_t& hConnection) {
  // The owner is given to the engine as the connection's context, which is how OnEvent knows whom
  // to tell. hConnection is written on success only.
  int32_t nError = 0, nSysError = 0;
  TConnectionHandle h = 0;
  if (!m_pSocket || !m_pSocket->Connect(pszHost, nPort, nullptr, 0, Zel::Net::eFramingTyped, &h, nullptr, &nError,
                                        &nSysError, &CBandwidthSockets::OnEvent, pOwner))
    return false;
  hConnection = h;
  return true;
}

bool CBandwidthSockets::Send(uint32_t hConnection, const void* pData, uint32_t nLength) {
  int32_t nError = 0, nSysError = 0;
  return m_pSocket && m_pSocket->Send(hConnection, pData, nLength, nullptr, &nError, &nSysError);
}

void CBandwidthSockets::Close(uint32_t hConnection) {
  int32_t nError = 0, nSysError = 0;
  if (m_pSocket) m_pSocket->CloseConnection(hConnection, &nError, &nSysError);
}

CString CBandwidthSockets::PeerName(uint32_t hConnection) {
  int32_t nError = 0, nSysError = 0;
  CString strName;
  if (m_pSocket && m_pSocket->GetPeerAddressText(hConnection, strName, &nError, &nSysError)) return strName;
  return CString();
}

void CBandwidthSockets::OnEvent(void* pContext, CZelAsyncSocket*, int32_t nEvent, int32_t, TConnectionHandle hConnection,
                                void*, int32_t, void*, int32_t, const void* pData, uint32_t nLength, uint32_t, int32_t,
                                int32_t) {
  auto* pOwner = static_cast<IBandwidthSocketOwner*>(pContext);
  if (pOwner) pOwner->OnSocketEvent(nEvent, hConnection, static_cast<const uint8_t*>(pData), nLength);
}

// An operator server or HTTP page left empty makes its method return false without starting a
// query. There is one sink for all queries, so a later call with another sink also redirects
// answers still to come; the request id tells the answers apart.
bool CBandwidthResolver::Query(int nMethod, const char* pszName, IBandwidthDnsSink* pSink, uint32_t nRequestId) {
  using Zel::Ng::Dns::CDnsQuery;
  // Stored before the query starts, so an answer that arrives before QueryAsync returns already
  // finds its sink.
  m_pSink = pSink;
  switch (nMethod) {
    case eSystem:
      return m_pQuery->QueryAsync(pszName, CDnsQuery::eTypeAddress, this, nRequestId);
    case eOperatorServer:
      return !m_strOperatorServer.IsEmpty() &&
             m_pQuery->QueryAsync(pszName, m_strOperatorServer, CDnsQuery::eTypeAddress, this, nRequestId);
    case eOverHttp:
      return !m_strHttpPage.IsEmpty() &&
             m_pQuery->QueryAsyncHttp(pszName, m_strHttpPage, CDnsQuery::eTypeAddress, this, nRequestId);
    default:
      return false;
  }
}

void CBandwidthResolver::OnQueryFailed(uint32_t nRequestId, const CString&, uint32_t) {
  if (m_pSink) m_pSink->OnQueryFailed(nRequestId);
}

void CBandwidthResolver::OnQueryResult(uint32_t nRequestId, const CStringList& addresses, const CStringList& names,
                                       const CStringList&) {
  if (m_pSink) m_pSink->OnQueryResult(nRequestId, Items(addresses), Items(names));
}

CWanDns::CWanDns(const char* pszOperatorServer) : m_strOperatorServer(pszOperatorServer) {
  // Without the library every lookup fails, and so does every test.
  static_cast<void>(m_query.Start(nullptr));
}

bool CWanDns::QueryTexts(const char* pszName, bool bOperatorServer, std::vector<CString>& texts) {
  using Zel::Ng::Dns::CDnsQuery;
  CStringList addresses, names, found;
  bool bOk;
  if (bOperatorServer)
    bOk = !m_strOperatorServer.IsEmpty() &&
          m_query.Query(pszName, m_strOperatorServer, CDnsQuery::eTypeText, &addresses, &names, &found);
  else
    bOk = m_query.Query(pszName, CDnsQuery::eTypeText, &addresses, &names, &found);
  // The caller's list is replaced even when the query failed. A query that succeeds without any
  // text still counts as a failure.
  texts = Items(found);
  return bOk && !texts.empty();
}

bool CWanDns::ResolveAddresses(const char* pszHost, std::vector<uint32_t>& addresses) {
  using Zel::Ng::Dns::CDnsQuery;
  CStringList found, names, texts;
  if (!m_query.Query(pszHost, CDnsQuery::eTypeAddress, &found, &names, &texts)) return false;
  // A failed query leaves the caller's list alone; from here on its old contents are gone, even if
  // no address can be read.
  addresses.clear();
  for (const CString& strAddress : Items(found)) {
    // inet_addr gives the address in network byte order, the form that CWanUdpSocket::SendTo
    // expects. Text that is no IPv4 address gives INADDR_NONE and is dropped.
    const unsigned long nAddress = inet_addr(strAddress);
    if (nAddress != INADDR_NONE) addresses.push_back(uint32_t(nAddress));
  }
  return !addresses.empty();
}

bool CWanUdpSocket::Open(IWanUdpReceiver* pReceiver, CString& strError) {
  // Allows Open to be called again on an object that is already open.
  Close();
  m_pReceiver = pReceiver;
  int32_t nError = 0, nSysError = 0;
  if (!m_udp.Init(false, &CWanUdpSocket::OnReceive, &CWanUdpSocket::OnError, this, 0, THREAD_PRIORITY_NORMAL, &nError,
                  &nSysError)) {
    strError += CAsyncUdp::GetErrorText(nError, nSysError);
    return false;
  }
  // From here on Close has to shut the UDP service down as well, also when no port is found below.
  m_bInitialised = true;
  // A random port may be in use already, so up to kPortTries ports are tried and the first that
  // opens is kept.
  for (int nTry = 0; nTry < kPortTries; ++nTry) {
    uint16_t nBound = 0;
    if (m_udp.OpenSocket(m_udp.GetRandomPort(), &m_socket, 0, 1, IPPROTO_UDP, false, nullptr, &nError, &nSysError,
                         &nBound))
      return true;
  }
  strError += "CRtpTransceiver::Start - could not find a valid udp port to listen on";
  Close();
  return false;
}

// nAddress is in network byte order and goes in unchanged; nPort is in host order and is converted
// here.
bool CWanUdpSocket::SendTo(uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength) {
  if (m_socket == INVALID_SOCKET) return false;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = nAddress;
  to.sin_port = htons(nPort);
  int32_t nError = 0, nSysError = 0;
  return m_udp.SendTo(m_socket, &to, pData, int(nLength), &nError, &nSysError);
}

// The socket goes before the service that runs it. Each has its own mark, so a second call, such
// as the destructor's after an explicit Close, does nothing.
void CWanUdpSocket::Close() {
  if (m_socket != INVALID_SOCKET) {
    int32_t nError = 0, nSysError = 0;
    m_udp.CloseSocket(m_socket, &nError, &nSysError);
    m_socket = INVALID_SOCKET;
  }
  if (m_bInitialised) m_udp.Shutdown();
  m_bInitialised = false;
}

// Address and port are handed on in the same byte orders that SendTo takes, so a receiver can
// answer with them as they are.
void CWanUdpSocket::OnReceive(void* pUser, CAsyncUdp*, SOCKET, uint16_t, const sockaddr_in* pFrom,
                              const uint8_t* pData, int nLength) {
  auto* pThis = static_cast<CWanUdpSocket*>(pUser);
  if (pThis->m_pReceiver && pFrom && nLength >= 0)
    pThis->m_pReceiver->OnReceive(pFrom->sin_addr.s_addr, ntohs(pFrom->sin_port), pData, uint32_t(nLength));
}
