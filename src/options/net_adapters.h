// The test engines' ports on the program's network services: the TCP
// engine with its typed framing, the DNS query service and the UDP sockets.
#pragma once

#include <winsock2.h>

#include "net/async_udp.h"
#include "net/dns_query.h"
#include "net/zel_async_socket.h"
#include "options/bandwidth_ports.h"
#include "options/rtp_transceiver.h"
#include "options/wan_config.h"

// Connections of the bandwidth test; each reports to its owner. Without a
// socket engine every connection is refused.
class CBandwidthSockets : public IBandwidthSockets {
 public:
  explicit CBandwidthSockets(CZelAsyncSocket* pSocket) : m_pSocket(pSocket) {}
  bool Connect(const char* pszHost, uint16_t nPort, IBandwidthSocketOwner* pOwner, uint32_t& hConnection) override;
  bool Send(uint32_t hConnection, const void* pData, uint32_t nLength) override;
  void Close(uint32_t hConnection) override;
  CString PeerName(uint32_t hConnection) override;
  CZelAsyncSocket* Engine() const { return m_pSocket; }

 private:
  static void OnEvent(void* pContext, CZelAsyncSocket* pSocket, int32_t nEvent, int32_t nPort,
                      TConnectionHandle hConnection, void* pListenReference, int32_t nListenReferenceLength,
                      void* pReference, int32_t nReferenceLength, const void* pData, uint32_t nLength, uint32_t nTag,
                      int32_t nError, int32_t nSysError);
  CZelAsyncSocket* m_pSocket;
};

// The three resolvers of the bandwidth test: the system's, the operator's
// name server and its DNS-over-HTTP page.
class CBandwidthResolver : public IBandwidthResolver, private Zel::Ng::Dns::IDnsQuery {
 public:
  CBandwidthResolver(Zel::Ng::Dns::CDnsQuery* pQuery, const char* pszOperatorServer, const char* pszHttpPage)
      : m_pQuery(pQuery), m_strOperatorServer(pszOperatorServer), m_strHttpPage(pszHttpPage) {}
  bool Query(int nMethod, const char* pszName, IBandwidthDnsSink* pSink, uint32_t nRequestId) override;

 private:
  void OnQueryFailed(uint32_t nRequestId, const CString& strError, uint32_t nErrorCode) override;
  void OnQueryResult(uint32_t nRequestId, const CStringList& addresses, const CStringList& names,
                     const CStringList& texts) override;

  Zel::Ng::Dns::CDnsQuery* m_pQuery;
  CString m_strOperatorServer;
  CString m_strHttpPage;
  IBandwidthDnsSink* m_pSink = nullptr;
};

// The WAN test's lookups, made synchronously on its worker, on a query
// service of their own (the system's DNS library only): a worker still
// waiting for an answer keeps them after the test and the window are gone.
class CWanDns : public IWanDns {
 public:
  explicit CWanDns(const char* pszOperatorServer);
  bool QueryTexts(const char* pszName, bool bOperatorServer, std::vector<CString>& texts) override;
  bool ResolveAddresses(const char* pszHost, std::vector<uint32_t>& addresses) override;

 private:
  Zel::Ng::Dns::CDnsQuery m_query;
  CString m_strOperatorServer;
};

// The probes' socket: one UDP socket on a random port, on completion-port
// workers of its own.
class CWanUdpSocket : public IWanUdp {
 public:
  ~CWanUdpSocket() override { Close(); }
  bool Open(IWanUdpReceiver* pReceiver, CString& strError) override;
  bool SendTo(uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength) override;
  void Close() override;

  static constexpr int kPortTries = 199;

 private:
  static void OnReceive(void* pUser, CAsyncUdp* pUdp, SOCKET s, uint16_t nLocalPort, const sockaddr_in* pFrom,
                        const uint8_t* pData, int nLength);
  static void OnError(void*, CAsyncUdp*, SOCKET, int, const char*) {}

  CAsyncUdp m_udp;
  SOCKET m_socket = INVALID_SOCKET;
  bool m_bInitialised = false;
  IWanUdpReceiver* m_pReceiver = nullptr;
};
