#include "net/dns_resolver.h"

#include <cstdlib>
#include <cstring>

#include "net/async_udp.h"
#include "net/http_get.h"

namespace {

using Zel::Net::TDnsEndpoint;
using Zel::Net::TDnsRecord;

constexpr int kStageSystem = 1, kStageOperator = 2, kStageHttp = 3, kStagePlain = 4;

void CopyText(char* pszOut, size_t nSize, const char* pszIn) {
  strncpy(pszOut, pszIn != nullptr ? pszIn : "", nSize - 1);
  pszOut[nSize - 1] = '\0';
}

sockaddr_in ToSockaddr(const TDnsEndpoint& endpoint) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.nPort);
  address.sin_addr.s_addr = htonl(endpoint.nAddress);
  return address;
}

TDnsEndpoint ToEndpoint(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

CDnsResolver::~CDnsResolver() { Shutdown(); }

bool CDnsResolver::Init(CSyncObject* pOwnerLock, LPCTSTR pszDomain, DnsResolveCallback pfnCompletion,
                        void* pContext) {
  srand(GetTickCount());
  m_pOwnerLock = pOwnerLock;
  m_strDomain = pszDomain;
  m_strDomain.MakeLower();
  if (m_strDnsServerHost.IsEmpty()) m_strDnsServerHost = "dns." + m_strDomain;
  if (m_strWebServerHost.IsEmpty()) m_strWebServerHost = "www." + m_strDomain;
  m_pfnCompletion = pfnCompletion;
  m_pContext = pContext;
  // The last-resort lookup goes through the socket library.
  WSADATA wsa;
  if (!m_bSocketLibrary) m_bSocketLibrary = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  if (!m_dnsApi.Load()) return false;
  if (pfnCompletion == nullptr) return true;
  if (!m_stopEvent) m_stopEvent.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!m_stopEvent) return false;
  ResetEvent(m_stopEvent.Get());
  m_queue.Init(1);
  m_worker.Reset(CreateThread(nullptr, 0, WorkerThread, this, 0, &m_dwWorkerId));
  return bool(m_worker);
}

void CDnsResolver::Shutdown() {
  if (m_worker) {
    SetEvent(m_stopEvent.Get());
    m_queue.Close();
    Zel::Net::JoinThread(m_worker);
    m_dwWorkerId = 0;
    m_pfnCompletion = nullptr;
    m_pContext = nullptr;
    m_strDomain.Empty();
  }
  m_stopEvent.Reset();
  m_pOwnerLock = nullptr;
  m_dnsApi.Unload();
  if (m_bSocketLibrary) WSACleanup();
  m_bSocketLibrary = false;
}

void CDnsResolver::SetServerNames(LPCTSTR pszDnsServerHost, LPCTSTR pszWebServerHost) {
  m_strDnsServerHost = pszDnsServerHost;
  m_strWebServerHost = pszWebServerHost;
}

void CDnsResolver::CancelAll() {
  if (m_pOwnerLock == nullptr) return;
  CSingleLock lock(m_pOwnerLock, TRUE);
  ++m_nGeneration;
}

bool CDnsResolver::GetSearchName(CString& strHost, CString& strName) {
  if (!m_dnsApi.IsLoaded()) return false;
  strHost.MakeLower();
  strName = Zel::Net::MakeSearchName(strHost.GetString(), m_strDomain.GetString()).c_str();
  return true;
}

DWORD CDnsResolver::QueryOptions(bool bTcp) const {
  if (CDnsApi::IsWindows2000()) return bTcp ? DNS_QUERY_BYPASS_CACHE | DNS_QUERY_USE_TCP_ONLY : DNS_QUERY_BYPASS_CACHE;
  return bTcp ? DNS_QUERY_RETURN_MESSAGE | DNS_QUERY_USE_TCP_ONLY : DNS_QUERY_RETURN_MESSAGE;
}

bool CDnsResolver::GetRandomAddress(LPCTSTR pszHost, uint32_t nFlags, int nPort, sockaddr_in* pAddress, bool bTcp) {
  CString strHost = pszHost;
  CString strName;
  if (GetSearchName(strHost, strName)) {
    if ((nFlags & kAsync) != 0 && m_pfnCompletion != nullptr) {
      TDnsRequest request = {};
      CopyText(request.szSearchName, sizeof request.szSearchName, strName);
      CopyText(request.szHost, sizeof request.szHost, pszHost);
      request.nFlags = nFlags;
      request.nPort = nPort;
      request.address = *pAddress;
      request.bTcp = bTcp ? 1 : 0;
      request.nGeneration = m_nGeneration;
      m_queue.Put(request);
      return false;
    }
    if (HandleDnsQuery(strName, strHost, nFlags, nPort, pAddress, bTcp)) return true;
  }
  m_nLastStage = kStagePlain;
  return CAsyncUdp::ResolveAddress(strName, uint16_t(nPort), pAddress, nullptr, nullptr);
}

bool CDnsResolver::HandleDnsQuery(LPCTSTR pszSearchName, LPCTSTR pszHost, uint32_t nFlags, int nPort,
                                  sockaddr_in* pAddress, bool bTcp) {
  std::vector<sockaddr_in> answers;
  if (!FillAnswerArray(pszSearchName, pszHost, nFlags, nPort, answers, true, bTcp) || answers.empty()) return false;
  std::vector<TDnsEndpoint> endpoints;
  for (const sockaddr_in& address : answers) endpoints.push_back(ToEndpoint(address));
  *pAddress = ToSockaddr(Zel::Net::PickAnswer(endpoints, size_t(rand()), ToEndpoint(*pAddress)));
  return true;
}

bool CDnsResolver::FindDnsServer(DWORD* pAddress, bool bTcp) {
  PDNS_RECORD pRecords = nullptr;
  if (m_dnsApi.Query(m_strDnsServerHost, DNS_TYPE_A, QueryOptions(bTcp), nullptr, &pRecords) != 0) {
    m_dnsApi.Free(pRecords);
    return false;
  }
  bool bFound = false;
  for (const TDnsRecord& record : CDnsApi::ToRecords(pRecords)) {
    if (record.nType == TDnsRecord::eA && record.nSection == 1) {
      *pAddress = htonl(record.nAddress);
      bFound = true;
      break;
    }
  }
  m_dnsApi.Free(pRecords);
  return bFound;
}

bool CDnsResolver::FillAnswerArray(LPCTSTR pszSearchName, LPCTSTR pszHost, uint32_t nFlags, int nPort,
                                   std::vector<sockaddr_in>& answers, bool bCnameRequired, bool bTcp) {
  answers.clear();
  m_nLastStage = 0;
  std::vector<TDnsRecord> records;
  int nStage = 0;
  // Stage 1: the system resolver.
  PDNS_RECORD pRecords = nullptr;
  const DNS_STATUS status = m_dnsApi.Query(pszSearchName, DNS_TYPE_A, QueryOptions(bTcp), nullptr, &pRecords);
  if (status == 0) {
    records = CDnsApi::ToRecords(pRecords);
    bool bCname = false;
    for (const TDnsRecord& record : records) bCname |= record.nType == TDnsRecord::eCname && record.nSection == 1;
    if (!bCnameRequired || bCname) nStage = kStageSystem;
  }
  m_dnsApi.Free(pRecords);
  // Stage 2: the operator's DNS server, unless the system resolver timed out.
  if (nStage == 0 && status != ERROR_TIMEOUT && status != WSAETIMEDOUT) {
    DWORD dwServer = 0;
    if (FindDnsServer(&dwServer, bTcp)) {
      const std::vector<DWORD> servers = {dwServer};
      const DWORD dwOptions = bTcp ? DNS_QUERY_BYPASS_CACHE | DNS_QUERY_USE_TCP_ONLY : DNS_QUERY_BYPASS_CACHE;
      pRecords = nullptr;
      if (m_dnsApi.Query(pszSearchName, DNS_TYPE_A, dwOptions, &servers, &pRecords) == 0) {
        records = CDnsApi::ToRecords(pRecords);
        nStage = kStageOperator;
      }
      m_dnsApi.Free(pRecords);
    }
  }
  // Stage 3: DNS over HTTP.
  if (nStage == 0) {
    int32_t nErrorCode = 0;
    CString strErrorText;
    if (!HttpDnsQuery(m_strWebServerHost, pszSearchName, records, &nErrorCode, &strErrorText) || records.empty()) {
      return false;
    }
    nStage = kStageHttp;
  }
  std::vector<TDnsEndpoint> endpoints;
  // Records that pair into no address and port (a port list of empty or
  // junk tokens) are no answer: the caller must not hear "found".
  if (!Zel::Net::BuildAnswers(records, pszHost, m_strDomain.GetString(), nFlags & 0xFFFF, uint16_t(nPort),
                              endpoints) ||
      endpoints.empty()) {
    return false;
  }
  for (const TDnsEndpoint& endpoint : endpoints) answers.push_back(ToSockaddr(endpoint));
  m_nLastStage = nStage;
  return true;
}

bool CDnsResolver::HttpDnsQuery(LPCTSTR pszServerUrl, LPCTSTR pszSearchName, std::vector<TDnsRecord>& records,
                                int32_t* pnErrorCode, CString* pstrErrorText) {
  *pnErrorCode = 0;
  pstrErrorText->Empty();
  records.clear();
  const std::string strUrl = WithHttpScheme(std::string(pszServerUrl) + "/dnsserver.aspx?dnsrequest=" +
                                            Zel::Net::PercentEncode(pszSearchName));
  THttpGetResult result;
  // On the worker, Shutdown gives the exchange up.
  const HANDLE hAbort = GetCurrentThreadId() == m_dwWorkerId ? m_stopEvent.Get() : nullptr;
  HttpGet("dns lookup", strUrl, m_dwHttpTimeoutMs, hAbort, result);
  if (result.bFailed) {
    *pnErrorCode = int32_t(result.dwError);
    if (!result.strErrorMessage.empty()) *pstrErrorText = result.strErrorMessage.substr(0, 1023).c_str();
  } else if (result.bNoStatus) {
    *pnErrorCode = int32_t(result.dwError);
    *pstrErrorText = "QueryInfoStatusCode failed";
  } else if (result.dwStatus < 200 || result.dwStatus > 299) {
    *pnErrorCode = int32_t(result.dwStatus);
    *pstrErrorText = "QueryInfoStatusCode returned a http error";
  } else {
    Zel::Net::THttpDnsReply reply;
    Zel::Net::ParseHttpDnsReply(result.strBody, reply);
    for (uint32_t nAddress : reply.addresses) {
      TDnsRecord record;
      record.nType = TDnsRecord::eA;
      record.nAddress = nAddress;
      records.push_back(record);
    }
    for (const std::string& strName : reply.names) {
      TDnsRecord record;
      record.nType = TDnsRecord::eCname;
      record.strText = strName;
      records.push_back(record);
    }
    if (reply.bHasErrorCode) *pnErrorCode = reply.nErrorCode;
    if (reply.bHasErrorMessage) *pstrErrorText = reply.strErrorMessage.c_str();
  }
  return !records.empty();
}

bool CDnsResolver::ResolveAll(LPCTSTR pszSearchName, LPCTSTR pszHost, uint32_t** ppAddresses, int* pnCount,
                              bool bTcp) {
  if (*ppAddresses != nullptr) return false;
  std::vector<sockaddr_in> answers;
  if (!FillAnswerArray(pszSearchName, pszHost, kAllAddresses, 0, answers, false, bTcp) || answers.empty()) {
    return false;
  }
  auto* pAddresses = new uint32_t[answers.size()];
  for (size_t i = 0; i < answers.size(); ++i) pAddresses[i] = answers[i].sin_addr.s_addr;
  *ppAddresses = pAddresses;
  *pnCount = int(answers.size());
  return true;
}

bool CDnsResolver::GetAllAddresses(LPCTSTR pszHost, uint32_t** ppAddresses, int* pnCount, bool bTcp) {
  CString strHost = pszHost;
  CString strName;
  if (!GetSearchName(strHost, strName)) return false;
  return ResolveAll(strName, strHost, ppAddresses, pnCount, bTcp);
}

bool CDnsResolver::GetAllAddressesAsync(LPCTSTR pszHost, bool bTcp) {
  CString strHost = pszHost;
  CString strName;
  if (!GetSearchName(strHost, strName) || m_pfnCompletion == nullptr) return false;
  TDnsRequest request = {};
  CopyText(request.szSearchName, sizeof request.szSearchName, strName);
  CopyText(request.szHost, sizeof request.szHost, pszHost);
  request.nFlags = kAllAddresses;
  request.bTcp = bTcp ? 1 : 0;
  request.nGeneration = m_nGeneration;
  return m_queue.Put(request) == eQueueDone;
}

DWORD WINAPI CDnsResolver::WorkerThread(LPVOID pParam) {
  static_cast<CDnsResolver*>(pParam)->Work();
  return 0;
}

bool CDnsResolver::IsStopping() const { return WaitForSingleObject(m_stopEvent.Get(), 0) == WAIT_OBJECT_0; }

void CDnsResolver::Complete(TDnsRequest& request, int bFailed) {
  // A lookup that Shutdown cut short reports nothing.
  if (IsStopping()) return;
  CSingleLock lock(m_pOwnerLock, TRUE);
  if (request.nGeneration == m_nGeneration) m_pfnCompletion(m_pContext, request.szHost, bFailed, &request.address);
}

void CDnsResolver::Work() {
  srand(GetTickCount());
  for (;;) {
    TDnsRequest request;
    if (m_queue.Get(request, 0xFFFFFFFF) == eQueueDone && m_pfnCompletion != nullptr) {
      // The host was lowered when the search name was formed.
      CString strHost = request.szHost;
      strHost.MakeLower();
      if (request.nFlags == kAllAddresses) {
        uint32_t* pAddresses = nullptr;
        int nCount = 0;
        if (ResolveAll(request.szSearchName, strHost, &pAddresses, &nCount, request.bTcp != 0)) {
          for (int i = 0; i < nCount; ++i) {
            request.address.sin_family = AF_INET;
            request.address.sin_addr.s_addr = pAddresses[i];
            Complete(request, 0);
          }
          delete[] pAddresses;
        } else {
          request.address.sin_addr.s_addr = 0;
          Complete(request, 1);
        }
      } else {
        bool bOk = HandleDnsQuery(request.szSearchName, strHost, request.nFlags, request.nPort, &request.address,
                                  request.bTcp != 0);
        if (!bOk && !IsStopping()) {
          bOk = CAsyncUdp::ResolveAddress(request.szSearchName, uint16_t(request.nPort), &request.address, nullptr,
                                          nullptr);
        }
        Complete(request, bOk ? 0 : 1);
      }
    }
    if (IsStopping()) return;
  }
}
